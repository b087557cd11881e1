#pragma once
// Files and folders. Paths are written with "/"; helpers accept "\" too.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace os {

bool FileExists(const std::string& path);  // a regular, non-hidden file; no wildcards
bool PathExists(const std::string& path);  // any file or directory; never throws
bool IsDirectory(const std::string& path);
// A regular file (following links), hidden or not: what may be handed to a
// reader without blocking it (a FIFO, a socket or a device never is).
bool IsRegularFile(const std::string& path);
// What a path that is neither a regular file nor a folder is ("a pipe
// (FIFO)", "a socket", "a device"; links followed); "" for a file, a folder
// or nothing.
std::string NonFileKind(const std::string& path);
// The first file that a reader of the dataset at `path` may open with it
// and that is a pipe, a socket or a device (NonFileKind), which would hold
// the reader in its open or feed it without end: an entry beside it named
// after it (its stem followed by "." or "_rpc", ignoring case:
// "dem.tif.aux.xml", "dem.tfw", "zones.dbf", "zones.shx"), and for a folder
// dataset (a GRID, a geodatabase) an entry directly inside it. "" when there
// is none.
std::string NonFileCompanion(const std::string& path);

// What a path names, told apart from another file put under the same name
// (renamed over it, or deleted and made again): the file's device and inode,
// and for a folder (an ESRI GRID) the names and inodes of the files
// directly inside it as well. Writing into the same file keeps it. Nothing
// for a path that names nothing.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t contents = 0;  // a folder's files, hashed; 0 for a file
  bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> IdentityOf(const std::string& path);

// Whole reads and writes at an offset of an open descriptor, straight
// through the operating system (no seek, an interrupted call taken up
// again): false unless all `size` bytes were transferred.
bool ReadAt(int fd, void* data, size_t size, int64_t offset);
bool WriteAt(int fd, const void* data, size_t size, int64_t offset);

std::vector<std::string> ListFiles(const std::string& folder);    // regular non-hidden files, names, sorted
std::vector<std::string> ListEntries(const std::string& folder);  // files and directories, names, sorted

// Failures raise os::Error 20004 with the system's reason.
void DeleteFile(const std::string& path);
void DeleteTree(const std::string& path);
void RemoveEmptyFolder(const std::string& path);
void DeleteFilesIn(const std::string& folder);
void CreateFolder(const std::string& path);  // with parents
void CopyFile(const std::string& from, const std::string& to, bool overwrite);
void Rename(const std::string& from, const std::string& to);

// The file a path finally names: symbolic links followed, also a link whose
// target does not exist yet (a write creates the target, the link stays).
std::string FollowLinks(const std::string& path);

// Temporary file next to the target, fsync, rename over it; on failure the
// temporary is removed and an existing target is untouched. A symbolic link
// is followed (the file it names is replaced, the link stays); a replaced
// file keeps its mode, and its owner and group where the process may set them.
void WriteFileAtomic(const std::string& path, const std::string& bytes);
// A file made under a name that nothing has yet: written to a temporary
// beside it, then moved under the name unless that is taken meanwhile. No
// link is followed, a dangling one included: a name that is a link is
// taken. Error 20002 when the name is taken, 20004 on another failure; the
// temporary never stays.
void WriteNewFile(const std::string& path, const std::string& bytes);
// Renames from to to unless to is taken (a dangling link included); false
// when it is. Error 20004 on another failure.
bool RenameUnlessTaken(const std::string& from, const std::string& to);
// The temporaries of WriteFileAtomic and WriteNewFile for `path` that their
// writers left when they died mid-write (".<name>.tmp-<pid>-<n>" beside the
// file, of a process that no longer runs, regular files of this user); the
// next holder of the file removes them. Returns how many went.
int RemoveDeadWritersTemporaries(const std::string& path);

std::string TempFolder();         // $TMPDIR or /tmp, with a trailing "/"
std::string SessionTempFolder();  // <TempFolder>quarnel-<pid>-<8 hex>/, created on first use
void RemoveSessionTempFolder();   // deletes it (shut-down)
// Deletes the session folders in TempFolder() that processes of this user
// left when they died without shutting down (killed, crashed). Folders of
// running processes and of other users stay. Returns how many went.
int RemoveStaleSessionFolders();
std::string CurrentFolder();
// A relative path resolved against the current folder, as command-line tools
// do; "." and ".." are folded. Absolute and empty paths come back unchanged.
std::string AbsolutePath(const std::string& path);
std::string LongPathName(const std::string& path);
// The folder of the shared object holding the address (no trailing "/");
// QUARNEL_LIBRARY_DIR overrides.
std::string ModuleFolder(const void* addressInModule);

// Splitting at the last separator ("/" or "\"); no separator: no folder part.
std::string PathFolder(const std::string& path);
std::string PathName(const std::string& path);
// The text after the last "." of the last component, unless that "." starts it.
std::string PathExtension(const std::string& path);

}  // namespace os

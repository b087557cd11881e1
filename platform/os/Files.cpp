/*
 * Wraps the system's file calls for the rest of the program. Queries answer a missing or
 * unreadable path with false or an empty result, while failed changes to files and folders are
 * mostly thrown as Error through Fail. Whole-file writes go to a temporary beside the target, are
 * synced, and only then take the final name, so a reader meets either the old state or the
 * complete new one. Temporaries and session folders carry the process id in their names, which
 * lets the two sweeps recognise and remove what ended processes left behind.
 */
#include "platform/os/Files.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/os/Error.h"
#include "platform/os/Processes.h"
#include "platform/os/Random.h"

namespace os {
namespace {

const char* const kFilesSource = "Quarnel.Platform.Files";

// Deletes, renames and folder creation end here as well as writes, so all of them carry the number
// WriteFailed. The code is a parameter because cleanup before the throw could overwrite errno.
[[noreturn]] void Fail(const std::string& what, const std::string& path, int code) {
  throw Error(err::WriteFailed, kFilesSource, what + " '" + path + "': " + std::strerror(code));
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string LastComponent(const std::string& path) {
  // Trailing separators are cut first, so "maps/a/" gives "a"; the root "/" gives an empty name.
  size_t end = path.size();
  while (end > 1 && IsSeparator(path[end - 1])) --end;
  const std::string trimmed = path.substr(0, end);
  const size_t pos = trimmed.find_last_of("/\\");
  return pos == std::string::npos ? trimmed : trimmed.substr(pos + 1);
}

std::vector<std::string> List(const std::string& folder, bool withDirectories) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  // A folder that cannot be opened lists as empty, so callers cannot tell it from one without
  // entries.
  if (!dir) return names;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // stat follows links: a link to a file is listed as a file, and a dangling link is skipped.
    if (stat((folder + "/" + name).c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode)) {
      // Dot names appear only in the listing that also has folders, which the sweeps for hidden
      // temporaries depend on.
      if (withDirectories || name[0] != '.') names.push_back(name);
    } else if (withDirectories && S_ISDIR(st.st_mode)) {
      names.push_back(name);
    }
  }
  closedir(dir);
  // readdir promises no order; sorting makes the result repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

// Shared by the session folder functions: empty until SessionTempFolder picks a name, and empty
// again after removal.
std::string& SessionFolder() {
  static std::string folder;
  return folder;
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const std::string name = LastComponent(path);
  // Hidden files count as absent here; PathExists and IsRegularFile do see them.
  return !name.empty() && name[0] != '.';
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return std::nullopt;
  FileIdentity identity;
  identity.device = static_cast<uint64_t>(st.st_dev);
  identity.inode = static_cast<uint64_t>(st.st_ino);
  // Replacing a file inside a folder leaves the folder's own inode as it was, so a folder also
  // gets a hash over the regular files directly in it. Subfolders do not contribute, nor does a
  // file rewritten in place under the same inode.
  if (!S_ISDIR(st.st_mode)) return identity;
  std::vector<std::pair<std::string, uint64_t>> files;
  if (DIR* dir = opendir(path.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      struct stat inside {};
      const std::string name = entry->d_name;
      if (name == "." || name == ".." || stat((path + "/" + name).c_str(), &inside) != 0 || !S_ISREG(inside.st_mode))
        continue;
      files.emplace_back(name, static_cast<uint64_t>(inside.st_ino));
    }
    closedir(dir);
  }
  // Sorted so that the order readdir happens to use cannot change the hash.
  std::sort(files.begin(), files.end());
  // FNV-1a over the names and inodes.
  uint64_t hash = 1469598103934665603ull;
  const auto mix = [&hash](const void* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) hash = (hash ^ static_cast<const unsigned char*>(bytes)[i]) * 1099511628211ull;
  };
  for (const auto& [name, inode] : files) {
    // The extra byte is the terminating NUL, which marks where the name ends and the inode begins.
    mix(name.data(), name.size() + 1);
    mix(&inode, sizeof inode);
  }
  identity.contents = hash;
  return identity;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string NonFileKind(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return "";
  if (S_ISFIFO(st.st_mode)) return "a pipe (FIFO)";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "a device";
}

namespace {

bool StartsWithIgnoringCase(const std::string& text, const std::string& start) {
  if (text.size() < start.size()) return false;
  for (size_t i = 0; i < start.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(start[i])))
      return false;
  return true;
}

// The first entry of folder that keep() accepts and that is no file or folder.
template <typename Keep>
std::string FirstNonFileIn(const std::string& folder, Keep keep) {
  // An empty folder means the current one, but the path returned then has no "./" in front.
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return "";
  std::string found;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || !keep(name)) continue;
    // Files and folders are the common case; their type in the entry spares a stat.
    if (e->d_type == DT_REG || e->d_type == DT_DIR) continue;
    const std::string path = (folder.empty() ? std::string() : folder + "/") + name;
    // Links and entries whose type the file system does not report get this far; the check follows
    // a link to what it points at.
    if (!NonFileKind(path).empty()) {
      found = path;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

std::string NonFileCompanion(const std::string& path) {
  std::string own = path;
  while (own.size() > 1 && IsSeparator(own.back())) own.pop_back();
  const std::string name = PathName(own);
  const size_t dot = name.rfind('.');
  // For "roads.shp" the stem is "roads", so "ROADS.dbf" and "roads_rpc.txt" beside it are examined
  // but "roads2.shp" is not. A leading dot is no extension: ".cfg" stays whole.
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  if (stem.empty()) return "";
  const std::string beside = FirstNonFileIn(PathFolder(own), [&](const std::string& entry) {
    return StartsWithIgnoringCase(entry, stem + ".") || StartsWithIgnoringCase(entry, stem + "_rpc");
  });
  // Neighbours come first; only when they raise nothing and the path is itself a folder are its
  // own entries examined, whatever their names.
  if (!beside.empty() || !IsDirectory(own)) return beside;
  return FirstNonFileIn(own, [](const std::string&) { return true; });
}

std::vector<std::string> ListFiles(const std::string& folder) { return List(folder, false); }
std::vector<std::string> ListEntries(const std::string& folder) { return List(folder, true); }

void DeleteFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) Fail("Cannot delete", path, errno);
}

void DeleteTree(const std::string& path) {
  std::error_code ec;
  // A path that does not exist is no error: nothing is removed and ec stays clear.
  std::filesystem::remove_all(path, ec);
  if (ec) Fail("Cannot delete", path, ec.value());
}

void RemoveEmptyFolder(const std::string& path) {
  if (::rmdir(path.c_str()) != 0) Fail("Cannot remove folder", path, errno);
}

void DeleteFilesIn(const std::string& folder) {
  // The wider listing is used so that hidden files go too; subfolders stay. A link to a file is
  // itself unlinked, not the file it names.
  for (const std::string& name : List(folder, true)) {
    const std::string p = folder + "/" + name;
    struct stat st {};
    if (stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) DeleteFile(p);
  }
}

void CreateFolder(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) Fail("Cannot create folder", path, ec.value());
  // Checked once more so that a path which exists but is no folder cannot pass as success.
  if (!IsDirectory(path)) Fail("Cannot create folder", path, ENOTDIR);
}

void CopyFile(const std::string& from, const std::string& to, bool overwrite) {
  std::error_code ec;
  const auto opt = overwrite ? std::filesystem::copy_options::overwrite_existing : std::filesystem::copy_options::none;
  // A refusal that comes without an error code is reported as a taken name.
  if (!std::filesystem::copy_file(from, to, opt, ec) || ec) Fail("Cannot copy to", to, ec ? ec.value() : EEXIST);
}

void Rename(const std::string& from, const std::string& to) {
  // An existing file under the new name is replaced; RenameUnlessTaken is the variant that
  // refuses.
  if (std::rename(from.c_str(), to.c_str()) != 0) Fail("Cannot rename", from, errno);
}

std::string FollowLinks(const std::string& path) {
  std::filesystem::path p(path);
  // The bound ends a circle of links, returning the path reached by then. A dangling link yields
  // the missing name it points to, so a write through it creates that file.
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(p, ec)) return p.string();
    const std::filesystem::path target = std::filesystem::read_symlink(p, ec);
    if (ec) return p.string();
    // A relative target counts from the link's own folder: "/a/b" pointing to "../c" becomes
    // "/a/../c".
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  return p.string();
}

namespace {

// "<folder>/.<name>.tmp-<pid>-<n>" beside target: the temporary a write
// goes to before it is moved under its name.
std::string TemporaryBeside(const std::string& target) {
  // The counter separates writes within this process, the pid separates processes; atomic because
  // threads may write at the same time.
  static std::atomic<unsigned> counter{0};
  const std::string folder = PathFolder(target);
  return (folder.empty() ? std::string() : folder + "/") + "." + PathName(target) + ".tmp-" + std::to_string(getpid()) +
         "-" + std::to_string(counter++);
}

// Writes bytes into the open temporary fd and syncs it; 0 or the errno.
int WriteAndSync(int fd, const std::string& bytes) {
  int code = 0;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      code = errno;
      break;
    }
    // write may take only part of the bytes, so the next turn goes on from what was done.
    done += static_cast<size_t>(n);
  }
  // Synced before the caller renames, or a crash could leave the final name on a file whose data
  // never reached the disk.
  if (code == 0 && ::fsync(fd) != 0) code = errno;
  // Closes on failure too, and a close error counts only when no earlier one is being reported.
  if (::close(fd) != 0 && code == 0) code = errno;
  return code;
}

}  // namespace

void WriteFileAtomic(const std::string& path, const std::string& bytes) {
  // Written beside the file a link points to, and renamed over that file: the
  // link stays a link and the document it names is the one that changes.
  const std::string target = FollowLinks(path);
  // It must lie in the target's folder, since a rename cannot cross file systems.
  const std::string temp = TemporaryBeside(target);
  struct stat old {};
  // A file being replaced has its temporary opened with 0600, so the new bytes are not readable
  // more widely before the old rights are put on.
  const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  // A new file gets the user's usual rights (0666 less the umask); a
  // replaced one keeps its own, and its owner and group where we may set them.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, replacing ? 0600 : 0666);
  if (fd < 0) Fail("Cannot write", path, errno);
  int code = 0;
  if (replacing) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Not the owner: the group alone may still be ours to keep.
      if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Keeping our own group is the best that can be done.
      }
    }
    // Follows fchown because a change of owner may clear the set-user-ID and set-group-ID bits.
    // The mask keeps the permission bits and drops the file type.
    if (::fchmod(fd, old.st_mode & 07777) != 0) code = errno;
  }
  if (code == 0) {
    code = WriteAndSync(fd, bytes);
  } else {
    ::close(fd);
  }
  // Up to this step the old file is untouched; the rename swaps in the new one in a single step.
  if (code == 0 && std::rename(temp.c_str(), target.c_str()) != 0) code = errno;
  if (code != 0) {
    ::unlink(temp.c_str());
    Fail("Cannot write", path, code);
  }
}

bool RenameUnlessTaken(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  // These codes mean that the flag is not supported here; other errors are real failures and are
  // thrown.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) Fail("Cannot move '" + from + "' to", to, errno);
  // A file system that cannot rename without replacing: a hard link does
  // the same, and fails on a taken name as well.
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return false;
    Fail("Cannot move '" + from + "' to", to, errno);
  }
  ::unlink(from.c_str());
  // On this path the file had both names for a moment, between link and unlink.
  return true;
}

void WriteNewFile(const std::string& path, const std::string& bytes) {
  // Links are not followed here, unlike in WriteFileAtomic: a link already under this name, even a
  // dangling one, makes the name taken.
  const std::string temp = TemporaryBeside(path);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) Fail("Cannot write", path, errno);
  int code = WriteAndSync(fd, bytes);
  bool taken = false;
  if (code == 0) {
    // Caught only to remove the temporary, then passed on unchanged.
    try {
      taken = !RenameUnlessTaken(temp, path);
    } catch (const Error&) {
      ::unlink(temp.c_str());
      throw;
    }
  }
  if (code != 0 || taken) {
    ::unlink(temp.c_str());
    if (taken)
      throw Error(err::AlreadyExists, kFilesSource, "Cannot write '" + path + "': the name is taken meanwhile");
    Fail("Cannot write", path, code);
  }
}

int RemoveDeadWritersTemporaries(const std::string& path) {
  const std::string target = FollowLinks(path);
  const std::string folder = PathFolder(target);
  const std::string prefix = "." + PathName(target) + ".tmp-";
  const std::string where = folder.empty() ? std::string(".") : folder;
  int removed = 0;
  for (const std::string& name : ListEntries(where)) {
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // .<name>.tmp-<pid>-<n>, exactly as TemporaryBeside names them.
    unsigned long long pid = 0;
    unsigned long long n = 0;
    int used = 0;
    // For "a.txt", the entry ".a.txt.tmp-812-3" leaves "812-3": pid 812, n 3, used 5. The first
    // character is tested because %llu would also accept blanks and a sign, and used must reach
    // the end so that longer names are left alone.
    const std::string rest = name.substr(prefix.size());
    if (rest.empty() || rest[0] < '0' || rest[0] > '9' ||
        std::sscanf(rest.c_str(), "%llu-%llu%n", &pid, &n, &used) != 2 || used != static_cast<int>(rest.size()))
      continue;
    if (pid == 0 || pid > static_cast<unsigned long long>(INT64_MAX)) continue;
    // This process's own temporaries are spared because another thread may be writing one right
    // now.
    if (static_cast<int64_t>(pid) == CurrentProcessId() || ProcessIsRunning(static_cast<int64_t>(pid))) continue;
    const std::string entry = where + "/" + name;
    struct stat st {};
    // lstat judges the entry itself, so a link is never taken for a temporary, and other users'
    // files are left alone.
    if (::lstat(entry.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (::unlink(entry.c_str()) == 0) ++removed;
  }
  return removed;
}

std::string TempFolder() {
  const char* t = std::getenv("TMPDIR");
  std::string folder = t && *t ? t : "/tmp";
  // Callers append names directly, so the result must end in a slash.
  if (folder.back() != '/') folder += '/';
  return folder;
}

std::string SessionTempFolder() {
  std::string& folder = SessionFolder();
  if (folder.empty()) {
    Random r;
    r.SeedFromClock();
    char hex[9];
    // Eight hex digits and the NUL fill the buffer; a draw of 0.5 gives "80000000".
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(r.Next() * 4294967296.0));
    folder = TempFolder() + "quarnel-" + std::to_string(getpid()) + "-" + hex + "/";
  }
  // Runs on every call, so a folder deleted in the meantime is made again under the same name.
  if (!IsDirectory(folder)) CreateFolder(folder);
  return folder;
}

void RemoveSessionTempFolder() {
  std::string& folder = SessionFolder();
  if (!folder.empty() && IsDirectory(folder)) DeleteTree(folder);
  // Reached only if the deletion did not throw; the next SessionTempFolder call then picks a new
  // name.
  folder.clear();
}

int RemoveStaleSessionFolders() {
  const std::string temp = TempFolder();
  int removed = 0;
  for (const std::string& name : ListEntries(temp)) {
    // quarnel-<pid>-<8 hex>, exactly as SessionTempFolder() names them.
    unsigned long long pid = 0;
    char hex[9] = {};
    int used = 0;
    // %n is not counted in the result, hence 2. "quarnel-812-0a1b2c3d" gives used 20, its full
    // length; anything after the digits makes the lengths differ.
    if (std::sscanf(name.c_str(), "quarnel-%llu-%8[0-9a-f]%n", &pid, hex, &used) != 2 ||
        used != static_cast<int>(name.size()) || std::strlen(hex) != 8)
      continue;
    const std::string path = temp + name;
    struct stat st {};
    // Only real folders of this user qualify; lstat keeps a link from standing in for one.
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) continue;
    if (pid > static_cast<unsigned long long>(INT64_MAX) || ProcessIsRunning(static_cast<int64_t>(pid))) continue;
    if (path + "/" == SessionFolder()) continue;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    // A folder that cannot be fully removed is passed over without an error and not counted.
    if (!ec) ++removed;
  }
  return removed;
}

std::string CurrentFolder() {
  std::error_code ec;
  return std::filesystem::current_path(ec).string();
}

std::string AbsolutePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  // Normalised as text only: "a/../b" in "/w" gives "/w/b" without looking at whether a is a link.
  // A path that is already absolute was returned above as given.
  std::filesystem::path resolved = (std::filesystem::path(CurrentFolder()) / path).lexically_normal();
  std::string text = resolved.string();
  // "out/" names the folder out: keep a trailing separator only when given.
  if (text.size() > 1 && text.back() == '/' && path.back() != '/' && path.back() != '\\') text.pop_back();
  return text;
}

std::string LongPathName(const std::string& path) { return path; }

std::string ModuleFolder(const void* addressInModule) {
  // A non-empty variable overrides the lookup, and trailing slashes are cut to match the form of
  // the other results.
  if (const char* o = std::getenv("QUARNEL_LIBRARY_DIR"); o && *o) {
    std::string s = o;
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
  }
  Dl_info info{};
  if (addressInModule && dladdr(addressInModule, &info) != 0 && info.dli_fname) {
    std::error_code ec;
    // Resolves links so the folder is where the library really lies; the loader's own name serves
    // if that fails.
    auto p = std::filesystem::weakly_canonical(info.dli_fname, ec);
    return (ec ? std::filesystem::path(info.dli_fname) : p).parent_path().string();
  }
  return CurrentFolder();
}

std::string PathFolder(const std::string& path) {
  const size_t pos = path.find_last_of("/\\");
  if (pos == std::string::npos) return "";
  // "/a" gives "/", while a bare "a" gives an empty string rather than ".", which callers test
  // before adding a slash.
  return pos == 0 ? "/" : path.substr(0, pos);
}

std::string PathName(const std::string& path) {
  const size_t pos = path.find_last_of("/\\");
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string PathExtension(const std::string& path) {
  const std::string name = PathName(path);
  const size_t dot = name.find_last_of('.');
  // "a.tar.gz" gives "gz"; ".profile" has no extension because its only dot leads the name.
  if (dot == std::string::npos || dot == 0) return "";
  return name.substr(dot + 1);
}

bool ReadAt(int fd, void* data, size_t size, int64_t offset) {
  auto* at = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::pread(fd, at, size, offset);
    if (n < 0 && errno == EINTR) continue;
    // The end of the file before size bytes is a failure too, and data may by then be partly
    // filled. pread leaves the descriptor's own position alone.
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

bool WriteAt(int fd, const void* data, size_t size, int64_t offset) {
  const auto* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, at, size, offset);
    if (n < 0 && errno == EINTR) continue;
    // On false some leading bytes may already be in the file, since each turn writes what the
    // system accepts.
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

}  // namespace os

#pragma once
// Taking paths apart and testing what exists on disk. Paths are written with
// "/"; "\" is accepted as a separator on input. A path splits into folder and
// name at its last separator only: nothing is trimmed and no quote groups
// anything, so every folder name survives as it stands.

#include <string>
#include <string_view>

namespace quarnel {

// The folder part, ending in its separator: "/data/dem.tif" gives "/data/".
// A final separator is not a split point ("/data/" gives "/"); a path with no
// separator is taken as a folder and gets "/" appended. An empty path, or
// one of separators only, is a reported subscript error and gives "".
std::string ReturnDir(std::string_view path);

// The last part: "/data/dem.tif" gives "dem.tif", "/data/" gives "data".
// Errors as ReturnDir.
std::string ReturnFilename(std::string_view path);

// The path without the extension of its last component and without the "."
// before it; a "." that begins the component is no extension, and a "." in a
// folder name never counts. An empty path is a reported error and gives "".
std::string ClipExtension(std::string_view path);

// ClipExtension(path) + "." + extension (extension given without its ".").
std::string SetExtension(std::string_view path, std::string_view extension);

// A regular file that is not hidden (a folder is not a file).
bool FileExists(const std::string& path);

// Any file, folder or symbolic link (dangling or not), hidden ones
// included; never fails.
bool ExistFileDir(const std::string& path);

// The system's temporary folder, ending in "/".
std::string TempPathLocation();

// The long form of a path; the path unchanged when there is none.
std::string GetFullFileString(const std::string& path);

}  // namespace quarnel

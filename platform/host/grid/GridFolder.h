#pragma once
// What the writer and the delete share about a folder of grids.

#include <string>

namespace host::grid {

// A directory that holds nothing but the pending-grid marker.
bool IsPendingReservation(const std::string& path);

// The folder without trailing "/".
std::string TrimFolder(const std::string& folder);
// <folder>/<name>
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace host::grid

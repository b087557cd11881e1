#pragma once
// Opening files, web and mail links with the desktop's handler: xdg-open with
// an argument vector, never a shell string.

#include <functional>
#include <string>
#include <vector>

namespace os {

// Spawns {"xdg-open", target}; false when the spawn fails (callers may ignore it).
bool ShellOpen(const std::string& target, const std::string& workingFolder = "");

using ShellOpener = std::function<bool(const std::string& target, const std::string& workingFolder)>;
// Replaces the opener (tests and the scripted run install a recorder); empty restores xdg-open.
void SetShellOpener(ShellOpener opener);

// The argument vector ShellOpen spawns for a target.
std::vector<std::string> ShellOpenArguments(const std::string& target);

}  // namespace os

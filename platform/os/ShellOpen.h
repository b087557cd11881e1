#pragma once
// Opening files, web and mail links with the desktop's handler: xdg-open with
// an argument vector, never a shell string.

#include <functional>
#include <string>
#include <vector>

namespace os {

// Spawns {"xdg-open", target}; for a PDF file xdg-open has no program for,
// an installed PDF viewer of a common desktop. False when nothing could open
// it (the spawn failed or every opener exited with a failure), so that the
// caller can say so. Waits up to a second for an opener's verdict.
bool ShellOpen(const std::string& target, const std::string& workingFolder = "");

using ShellOpener = std::function<bool(const std::string& target, const std::string& workingFolder)>;
// Replaces the opener (tests and the scripted run install a recorder); empty restores xdg-open.
void SetShellOpener(ShellOpener opener);

// The argument vector ShellOpen spawns for a target.
std::vector<std::string> ShellOpenArguments(const std::string& target);

}  // namespace os

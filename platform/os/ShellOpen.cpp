#include "platform/os/ShellOpen.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

#include "platform/os/CallRecorder.h"
#include "platform/os/ChildReaper.h"

extern char** environ;

namespace os {
namespace {

using namespace std::chrono_literals;

// How long an opener has to say that it failed. xdg-open without a program
// for the target exits within a tenth of a second; with one it may run the
// program in its own foreground and not exit while the document is open.
constexpr auto kVerdictTime = 1000ms;

// PDF viewers of the common desktops, for a manual xdg-open has no program
// registered for while one is installed.
const char* const kPdfViewers[] = {"evince", "okular", "atril", "xreader", "qpdfview", "zathura", "mupdf", "xpdf"};

ShellOpener& Opener() {
  static ShellOpener opener;
  return opener;
}

// Spawns argv with the standard streams on /dev/null and waits a moment for
// its verdict: false when it could not start or exited with a failure; true
// when it succeeded or is still running (then it is reaped when it ends:
// ReapWhenDone).
bool Run(const std::vector<std::string>& args, const std::string& workingFolder) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&fa, workingFolder.c_str());
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return false;
  const auto until = std::chrono::steady_clock::now() + kVerdictTime;
  while (std::chrono::steady_clock::now() < until) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (done < 0) return true;  // reaped elsewhere: no verdict to read
    std::this_thread::sleep_for(10ms);
  }
  ReapWhenDone(pid);
  return true;
}

bool IsPdfFile(const std::string& target) {
  if (target.size() < 4) return false;
  std::string end = target.substr(target.size() - 4);
  std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
  struct stat st {};
  return end == ".pdf" && stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::vector<std::string> ShellOpenArguments(const std::string& target) { return {"xdg-open", target}; }

bool ShellOpen(const std::string& target, const std::string& workingFolder) {
  RecordCall("Shell", "Open", target + (workingFolder.empty() ? "" : " in " + workingFolder));
  if (Opener()) return Opener()(target, workingFolder);
  if (Run(ShellOpenArguments(target), workingFolder)) return true;
  if (IsPdfFile(target)) {
    for (const char* viewer : kPdfViewers) {
      if (Run({viewer, target}, workingFolder)) {
        RecordCall("Shell", "Viewer", viewer);
        return true;
      }
    }
  }
  RecordCall("Shell", "Failed", target);
  return false;
}

void SetShellOpener(ShellOpener opener) { Opener() = std::move(opener); }

}  // namespace os

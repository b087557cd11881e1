#include "platform/os/ShellOpen.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "platform/os/CallRecorder.h"

extern char** environ;

namespace os {
namespace {

ShellOpener& Opener() {
  static ShellOpener opener;
  return opener;
}

// Spawns argv with the standard streams on /dev/null; the child is reaped by a
// detached thread that does nothing but wait for it.
bool Spawn(const std::vector<std::string>& args, const std::string& workingFolder) {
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
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace

std::vector<std::string> ShellOpenArguments(const std::string& target) { return {"xdg-open", target}; }

bool ShellOpen(const std::string& target, const std::string& workingFolder) {
  RecordCall("Shell", "Open", target + (workingFolder.empty() ? "" : " in " + workingFolder));
  if (Opener()) return Opener()(target, workingFolder);
  return Spawn(ShellOpenArguments(target), workingFolder);
}

void SetShellOpener(ShellOpener opener) { Opener() = std::move(opener); }

}  // namespace os

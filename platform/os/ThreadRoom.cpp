#include "platform/os/ThreadRoom.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "platform/os/Threads.h"

namespace os {

namespace {

// Room beyond this many threads is more than any pool here asks for.
constexpr int64_t kFarRoom = 4096;

std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// A whole non-negative number, or -1.
int64_t Number(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::strtoll(text.c_str(), nullptr, 10);
}

void Tighten(TaskLimit& tightest, int64_t room, const std::string& description) {
  if (room < 0) room = 0;  // (a group already over its limit, moved into it)
  if (tightest.room < 0 || room < tightest.room) tightest = {room, description};
}

std::vector<std::string> Fields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> fields;
  for (std::string f; in >> f;) fields.push_back(f);
  return fields;
}

// The folder of each pids hierarchy this process is in: the mount point of
// the hierarchy joined with the process's path below the mount's root.
struct GroupFolder {
  std::string mount;   // the hierarchy's mount point (the walk stops there)
  std::string folder;  // the process's group
  std::string path;    // the group's path as the process sees it
};

std::vector<GroupFolder> PidsGroups() {
  // "<id>:<controllers>:<path>"; version 2 is "0::<path>".
  std::string v1Path, v2Path;
  bool v1 = false, v2 = false;
  {
    std::ifstream in("/proc/self/cgroup");
    for (std::string line; std::getline(in, line);) {
      const size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
      if (b == std::string::npos) continue;
      const std::string controllers = "," + line.substr(a + 1, b - a - 1) + ",";
      const std::string path = line.substr(b + 1);
      if (controllers == ",,")
        v2 = true, v2Path = path;
      else if (controllers.find(",pids,") != std::string::npos)
        v1 = true, v1Path = path;
    }
  }
  std::vector<GroupFolder> groups;
  std::ifstream in("/proc/self/mountinfo");
  for (std::string line; std::getline(in, line);) {
    // "<id> <parent> <dev> <root> <mount point> <options> [tags] - <type> <source> <super options>"
    const std::vector<std::string> f = Fields(line);
    size_t dash = 0;
    while (dash < f.size() && f[dash] != "-") ++dash;
    if (f.size() < 5 || dash + 1 >= f.size()) continue;
    const std::string& type = f[dash + 1];
    const std::string super = dash + 3 < f.size() ? "," + f[dash + 3] + "," : ",";
    const bool pidsV1 = v1 && type == "cgroup" && super.find(",pids,") != std::string::npos;
    const bool unified = v2 && type == "cgroup2";
    if (!pidsV1 && !unified) continue;
    const std::string& root = f[3];
    const std::string& path = pidsV1 ? v1Path : v2Path;
    // A group outside the mounted part of the hierarchy is not to be read.
    if (root != "/" && path.compare(0, root.size(), root) != 0) continue;
    const std::string below = root == "/" ? path : path.substr(root.size());
    groups.push_back({f[4], f[4] + (below == "/" ? "" : below), path});
  }
  return groups;
}

// Each level from the process's group up to the hierarchy's root.
void AddGroupLimits(TaskLimit& tightest) {
  for (const GroupFolder& g : PidsGroups()) {
    std::string folder = g.folder, path = g.path;
    for (;;) {
      const int64_t most = Number(FirstLine(folder + "/pids.max"));
      const int64_t current = Number(FirstLine(folder + "/pids.current"));
      if (most >= 0 && current >= 0)
        Tighten(
            tightest, most - current,
            "task limit of the control group " + (path.empty() ? "/" : path) + ": pids.max = " + std::to_string(most));
      if (folder.size() <= g.mount.size()) break;
      folder.erase(folder.rfind('/'));
      const size_t cut = path.rfind('/');
      path.erase(cut == 0 ? 1 : cut);
    }
  }
}

// The tasks of a user, counted over /proc (the kernel holds a user other
// than root to RLIMIT_NPROC over all its processes' threads).
int64_t TasksOfUser(uid_t uid) {
  int64_t tasks = 0;
  DIR* proc = ::opendir("/proc");
  if (!proc) return -1;
  while (const dirent* e = ::readdir(proc)) {
    if (Number(e->d_name) < 0) continue;
    std::ifstream in(std::string("/proc/") + e->d_name + "/status");
    bool mine = false;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("Uid:", 0) == 0) {
        const std::vector<std::string> f = Fields(line);
        mine = f.size() > 1 && Number(f[1]) == static_cast<int64_t>(uid);
        if (!mine) break;
      } else if (mine && line.rfind("Threads:", 0) == 0) {
        const std::vector<std::string> f = Fields(line);
        if (f.size() > 1 && Number(f[1]) > 0) tasks += Number(f[1]);
        break;
      }
    }
  }
  ::closedir(proc);
  return tasks;
}

// Every task of the system (-1 when unknown).
int64_t TasksOfSystem() {
  // "<1 min> <5 min> <15 min> <running>/<all tasks> <last pid>"
  const std::vector<std::string> f = Fields(FirstLine("/proc/loadavg"));
  if (f.size() < 4 || f[3].find('/') == std::string::npos) return -1;
  return Number(f[3].substr(f[3].find('/') + 1));
}

void AddUserLimit(TaskLimit& tightest, int64_t allTasks) {
  rlimit limit{};
  const uid_t uid = ::getuid();
  if (uid == 0 || ::getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  const auto most = static_cast<int64_t>(limit.rlim_cur);
  const std::string description = "process limit of the user: ulimit -u = " + std::to_string(most);
  // (The user has no more tasks than the system: a limit that far away needs
  // no count of them.)
  if (allTasks >= 0 && most - allTasks >= kFarRoom) return Tighten(tightest, most - allTasks, description);
  const int64_t tasks = TasksOfUser(uid);
  if (tasks >= 0) Tighten(tightest, most - tasks, description);
}

void AddKernelLimit(TaskLimit& tightest, int64_t allTasks) {
  const int64_t most = Number(FirstLine("/proc/sys/kernel/threads-max"));
  if (most >= 0 && allTasks >= 0)
    Tighten(tightest, most - allTasks, "thread limit of the system: kernel.threads-max = " + std::to_string(most));
}

}  // namespace

TaskLimit TightestTaskLimit() {
  TaskLimit tightest;
  AddGroupLimits(tightest);
  const int64_t allTasks = TasksOfSystem();
  AddUserLimit(tightest, allTasks);
  AddKernelLimit(tightest, allTasks);
  return tightest;
}

int64_t ThreadsOfProcess() {
  // (The 20th field of stat, counted after the command's closing parenthesis.)
  const std::string stat = FirstLine("/proc/self/stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 1;
  const std::vector<std::string> f = Fields(stat.substr(close + 1));
  return f.size() > 17 && Number(f[17]) > 0 ? Number(f[17]) : 1;
}

int64_t ThreadRoom() {
  int64_t room = std::numeric_limits<int64_t>::max();
  if (const TaskLimit limit = TightestTaskLimit(); limit.room >= 0) room = limit.room;
  if (const int64_t held = ThreadsWhenRefused(); held > 0)
    room = std::min(room, std::max<int64_t>(0, held - ThreadsOfProcess()));
  return room;
}

}  // namespace os

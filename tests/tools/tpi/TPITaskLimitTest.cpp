// A TPI run under a task limit, as containers and services set one: the
// host program is moved into a control group of its own whose pids.max
// holds only a few threads (the main one among them). The run must end in
// a bounded time, never abort nor hang, and either write the very bytes an
// unlimited run writes or fail with a message that names the limit and
// leave nothing under the output's name. GDAL's compression pool hangs when
// one of its threads is refused, and a std::thread refused while others are
// joinable ends the process; both happened at these limits.
//
// The machine must let this process make a child group of a pids hierarchy
// (cgroup v1's pids controller or cgroup v2 with pids enabled) and move a
// process into it; where it does not, the test says why and skips.

#include <fcntl.h>
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/ParallelFor.h"
#include "tests/fixtures/Fixtures.h"

namespace {

constexpr int kLimitDemCells = 2048;
// A run that has not ended by then hangs (a normal one takes a second or
// two on two cores).
constexpr auto kLongestRun = std::chrono::seconds(60);

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

// A deflated, tiled Float32 DEM of ridges and valleys.
void WriteLimitDem(const std::string& path) {
  GDALAllRegister();
  const char* options[] = {"TILED=YES", "COMPRESS=DEFLATE", "PREDICTOR=3", nullptr};
  GDALDataset* ds = GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
      path.c_str(), kLimitDemCells, kLimitDemCells, 1, GDT_Float32, const_cast<char**>(options));
  ASSERT_NE(ds, nullptr);
  double gt[6] = {500000, 30, 0, 4500000, 0, -30};
  ds->SetGeoTransform(gt);
  ds->GetRasterBand(1)->SetNoDataValue(-9999);
  std::vector<float> row(kLimitDemCells);
  for (int r = 0; r < kLimitDemCells; ++r) {
    for (int c = 0; c < kLimitDemCells; ++c)
      row[c] = static_cast<float>(1500 + 0.2 * c + 0.1 * r + 120 * std::sin(c * 0.011) * std::cos(r * 0.007) +
                                  30 * std::sin((c + r) * 0.05));
    ASSERT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Write, 0, r, kLimitDemCells, 1, row.data(), kLimitDemCells, 1,
                                             GDT_Float32, 0, 0, nullptr),
              CE_None);
  }
  GDALClose(ds);
}

// The folder of a pids hierarchy in which this process may make a group:
// its own group there. Empty, with the reason, when there is none.
struct PidsParent {
  std::string folder;
  std::string why;
};

PidsParent FindPidsParent() {
  std::string v1Path, v2Path;
  bool v2 = false;
  {
    std::ifstream in("/proc/self/cgroup");
    for (std::string line; std::getline(in, line);) {
      const size_t a = line.find(':'), b = line.find(':', a + 1);
      if (a == std::string::npos || b == std::string::npos) continue;
      const std::string controllers = "," + line.substr(a + 1, b - a - 1) + ",";
      if (controllers == ",,") v2 = true, v2Path = line.substr(b + 1);
      if (controllers.find(",pids,") != std::string::npos) v1Path = line.substr(b + 1);
    }
  }
  std::ifstream in("/proc/self/mountinfo");
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string x; fields >> x;) f.push_back(x);
    size_t dash = 0;
    while (dash < f.size() && f[dash] != "-") ++dash;
    if (f.size() < 5 || dash + 1 >= f.size()) continue;
    const std::string super = dash + 3 < f.size() ? "," + f[dash + 3] + "," : "";
    const bool pidsV1 = !v1Path.empty() && f[dash + 1] == "cgroup" && super.find(",pids,") != std::string::npos;
    const bool unified = v2 && f[dash + 1] == "cgroup2";
    if (!pidsV1 && !unified) continue;
    const std::string& path = pidsV1 ? v1Path : v2Path;
    if (f[3] != "/" && path.rfind(f[3], 0) != 0) continue;
    const std::string folder = f[4] + (f[3] == "/" ? path : path.substr(f[3].size()));
    // (Version 2 offers pids.max in a child only where the group hands the
    // controller down.)
    if (unified && ReadAll(folder + "/cgroup.subtree_control").find("pids") == std::string::npos) continue;
    return {folder, ""};
  }
  return {"", "no pids controller this process can reach (neither cgroup v1's nor v2's with pids enabled)"};
}

// A child group of `parent` holding at most `limit` tasks, gone with it.
class LimitGroup {
 public:
  LimitGroup(const std::string& parent, int limit)
      : folder_(parent + "/quarnel_task_limit_" + std::to_string(::getpid()) + "_" + std::to_string(limit)) {
    if (::mkdir(folder_.c_str(), 0755) != 0 && errno != EEXIST) {
      why_ = "cannot make a control group in " + parent + ": " + std::strerror(errno);
      folder_.clear();
      return;
    }
    if (!WriteText(folder_ + "/pids.max", std::to_string(limit))) why_ = "cannot set pids.max in " + folder_;
  }
  ~LimitGroup() {
    if (folder_.empty()) return;
    // (A group empties once its last task is reaped; the kernel may take a
    // moment to drop it.)
    for (int i = 0; i < 100 && ::rmdir(folder_.c_str()) != 0 && errno == EBUSY; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  LimitGroup(const LimitGroup&) = delete;
  LimitGroup& operator=(const LimitGroup&) = delete;
  const std::string& Folder() const { return folder_; }
  const std::string& Why() const { return why_; }

 private:
  std::string folder_;
  std::string why_;
};

struct LimitedRun {
  int status = 0;
  bool hung = false;
  double seconds = 0;
  std::string err;
};

// quarnel-host run in `dir`, moved first into `group` (none: unlimited); its
// standard error kept. A run that outlives kLongestRun is killed.
LimitedRun RunTpiIn(const std::string& dir, const std::string& group) {
  const std::string host = std::string(QUARNEL_BINARY_DIR) + "/bin/quarnel-host";
  const std::string procs = group.empty() ? "" : group + "/cgroup.procs";
  const std::string errPath = dir + "/stderr.txt", outPath = dir + "/stdout.txt";
  const auto began = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls here: the test process may hold threads.
    if (!procs.empty()) {
      const int fd = ::open(procs.c_str(), O_WRONLY);
      char text[32];
      int n = 0;
      for (pid_t p = ::getpid(); p > 0; p /= 10) text[n++] = static_cast<char>('0' + p % 10);
      for (int i = 0; i < n / 2; ++i) std::swap(text[i], text[n - 1 - i]);
      if (fd < 0 || ::write(fd, text, static_cast<size_t>(n)) != n) ::_exit(125);
      ::close(fd);
    }
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(out, 1);
    ::dup2(err, 2);
    const char* argv[] = {host.c_str(),     "run",      "map.json", "--command",
                          "Quarnel.cmdTPI", "--script", "s.json",   nullptr};
    ::execv(host.c_str(), const_cast<char**>(argv));
    ::_exit(127);
  }
  LimitedRun run;
  if (pid < 0) {
    run.err = std::string("fork: ") + std::strerror(errno);
    run.status = -1;
    return run;
  }
  for (;;) {
    const pid_t done = ::waitpid(pid, &run.status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() - began > kLongestRun) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &run.status, 0);
      run.hung = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  run.err = ReadAll(errPath);
  return run;
}

// A run folder with the DEM, its map document and the TPI script (a circle
// of 10 cells, TIFF out to out.tif).
void MakeRunFolder(const std::string& dir, const std::string& dem) {
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(dem, dir + "/dem.tif");
  const nlohmann::json layer = {
      {"kind", "raster"},
      {"name", "dem"},
      {"visible", true},
      {"dataSource",
       {{"workspace", "."}, {"workspaceKind", "RasterFolder"}, {"dataset", "dem.tif"}, {"band", nullptr}}},
      {"renderer", nullptr}};
  const nlohmann::json doc = {
      {"format", "quarnel-map-document"},
      {"version", 1},
      {"maps",
       {{{"name", "Layers"}, {"focus", true}, {"layers", {layer}}, {"standaloneTables", nlohmann::json::array()}}}},
      {"selectedItem", nullptr},
      {"tableWindows", nlohmann::json::array()},
      {"extensions", nlohmann::json::object()}};
  ASSERT_TRUE(WriteText(dir + "/map.json", doc.dump(2)));
  const auto act = [](const char* verb, const char* control, const char* key, const std::string& value) {
    return nlohmann::json{{"form", "frmBasicTPI"}, {"do", verb}, {"control", control}, {key, value}};
  };
  const nlohmann::json script = {{"clock", "real"},
                                 {"actions",
                                  {act("pick", "cbxLayers", "text", "dem"),
                                   act("pick", "cbxTPIOption", "text", "TPI"),
                                   act("pick", "cbxNbrHoodType", "text", "Circle"),
                                   act("pick", "cbxSizeUnits", "text", "Cells"),
                                   act("set", "txtNbr1", "value", "10"),
                                   act("pick", "cbxFormat", "text", "TIFF File"),
                                   act("set", "txtOutput", "value", dir + "/out.tif"),
                                   {{"form", "frmBasicTPI"}, {"do", "press"}, {"control", "cmdOK"}},
                                   {{"form", "frmReportDialog"}, {"do", "press"}, {"control", "cmdOK"}}}}};
  ASSERT_TRUE(WriteText(dir + "/s.json", script.dump(2)));
}

std::vector<std::string> OutputFiles(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("out.", 0) == 0 || name.rfind("core", 0) == 0) names.push_back(name);
  }
  return names;
}

TEST(TPITaskLimit, ARunUnderAFewTasksEndsWithTheUnlimitedBytesOrNamesTheLimit) {
  const PidsParent parent = FindPidsParent();
  if (parent.folder.empty()) GTEST_SKIP() << parent.why;
  {
    LimitGroup probe(parent.folder, 1000);
    if (probe.Folder().empty() || !probe.Why().empty()) GTEST_SKIP() << probe.Why();
  }

  fixtures::TempDir dir;
  const std::string dem = dir / "dem.tif";
  WriteLimitDem(dem);
  MakeRunFolder(dir / "unlimited", dem);
  const LimitedRun free = RunTpiIn(dir / "unlimited", "");
  ASSERT_TRUE(WIFEXITED(free.status) && WEXITSTATUS(free.status) == 0) << free.err;
  const std::string expected = ReadAll(dir / "unlimited/out.tif");
  ASSERT_FALSE(expected.empty());

  // A few threads fewer than the workers, and a few more: GDAL's pool once
  // hung where the evaluation's workers fit and its own threads did not.
  std::vector<int> limits = {6, 10, 16};
  if (const int beyond = os::DefaultWorkerCount() + 8; beyond > 16) limits.push_back(beyond);
  for (const int limit : limits) {
    SCOPED_TRACE("pids.max = " + std::to_string(limit));
    LimitGroup group(parent.folder, limit);
    ASSERT_TRUE(group.Why().empty()) << group.Why();
    const std::string runDir = dir / ("limit" + std::to_string(limit));
    MakeRunFolder(runDir, dem);
    const LimitedRun run = RunTpiIn(runDir, group.Folder());
    // (Each limit is tried whatever the one before did.)
    if (run.hung) {
      ADD_FAILURE() << "still running after " << kLongestRun.count() << " s: " << run.err;
      continue;
    }
    if (!WIFEXITED(run.status)) {
      ADD_FAILURE() << "ended by signal " << WTERMSIG(run.status) << (WCOREDUMP(run.status) ? " (core dumped)" : "")
                    << ": " << run.err;
      continue;
    }
    const int code = WEXITSTATUS(run.status);
    if (code == 125) GTEST_SKIP() << "this process may not move a process into " << group.Folder();
    EXPECT_NE(code, 134) << run.err;
    if (code == 0) {
      EXPECT_TRUE(ReadAll(runDir + "/out.tif") == expected) << "the output differs from the unlimited run's";
    } else {
      EXPECT_NE(run.err.find("pids.max = " + std::to_string(limit)), std::string::npos) << run.err;
      EXPECT_EQ(OutputFiles(runDir), std::vector<std::string>{}) << run.err;
    }
    for (const auto& name : OutputFiles(runDir)) EXPECT_NE(name.rfind("core", 0), 0u) << name;
    std::cout << "[          ] pids.max = " << limit << ": exit " << code << " in " << run.seconds << " s\n";
  }
}

}  // namespace

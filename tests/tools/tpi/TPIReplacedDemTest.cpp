// A DEM renamed over while a Standardized TPI runs on it, through
// quarnel-host: the run fails naming the change and writes nothing. It once
// gave the new DEM's TPI standardized with the old one's mean and standard
// deviation, reported as success. The run is held at its first status
// message (--verbose echoes it on standard error, here a pipe already
// full), with the DEM open, while the new DEM is put in its place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/Files.h"
#include "platform/os/TextFiles.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/HostScripts.h"

namespace {

void WriteDem(const std::string& path, double tilt) {
  fixtures::RasterSpec spec;
  spec.width = 30;
  spec.height = 20;
  spec.geotransform = {500000, 30, 0, 4000000, 0, -30};
  std::vector<float> cells;
  for (int r = 0; r < spec.height; ++r)
    for (int c = 0; c < spec.width; ++c)
      cells.push_back(static_cast<float>(1000 + tilt * c + 15 * std::sin(c * 0.7) * std::cos(r * 0.5)));
  fixtures::WriteFloatTiff(path, spec, cells);
}

std::string Read(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether the process waits to write into a full pipe, with `file` open.
bool HeldWithFileOpen(pid_t pid, const std::string& file) {
  // ("pipe_write", or "anon_pipe_write" on newer kernels)
  if (Read("/proc/" + std::to_string(pid) + "/wchan").find("pipe_write") == std::string::npos) return false;
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
    if (std::filesystem::read_symlink(fd.path(), ec) == std::filesystem::canonical(file, ec)) return true;
  return false;
}

TEST(TPIReplacedDem, ADemRenamedOverDuringTheRunFailsItNamingTheChange) {
  fixtures::TempDir dir;
  const std::string dem = dir / "dem.tif";
  WriteDem(dem, 5);
  WriteDem(dir / "other.tif", -40);
  const auto made = fixtures::RunHost("new " + dir / "map.json" + " --raster " + dem);
  ASSERT_EQ(made.exitCode, 0) << made.out;
  os::CreateFolder(dir / "out");
  auto act = [](const std::string& verb, const std::string& control, const std::string& key, const std::string& value) {
    return "{\"form\":\"frmBasicTPI\",\"do\":\"" + verb + "\",\"control\":\"" + control + "\",\"" + key + "\":\"" +
           value + "\"},";
  };
  std::ofstream(dir / "script.json") << "{\"clock\":\"fake\",\"actions\":[" + act("pick", "cbxLayers", "text", "dem") +
                                            act("pick", "cbxTPIOption", "text", "Standardized TPI") +
                                            act("pick", "cbxNbrHoodType", "text", "Circle") +
                                            act("pick", "cbxSizeUnits", "text", "Cells") +
                                            act("set", "txtNbr1", "value", "3") +
                                            act("pick", "cbxFormat", "text", "TIFF File") +
                                            act("set", "txtOutput", "value", dir / "out/std.tif") +
                                            "{\"form\":\"frmBasicTPI\",\"do\":\"press\",\"control\":\"cmdOK\"},"
                                            "{\"form\":\"frmReportDialog\",\"do\":\"press\",\"control\":\"cmdOK\"}]}";

  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const int capacity = fcntl(pipeEnds[1], F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  const std::string filler(static_cast<size_t>(capacity), '\n');
  ASSERT_EQ(write(pipeEnds[1], filler.data(), filler.size()), capacity);
  const std::string host = std::string(QUARNEL_BINARY_DIR) + "/bin/quarnel-host";
  const std::string map = dir / "map.json", script = dir / "script.json", out = dir / "stdout.txt";
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeEnds[1], 2);
    const int stdoutFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(stdoutFile, 1);
    close(pipeEnds[0]);
    execl(host.c_str(), "quarnel-host", "run", map.c_str(), "--command", "Quarnel.cmdTPI", "--script", script.c_str(),
          "--verbose", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeEnds[1]);
  bool held = false;
  for (int k = 0; k < 6000 && !held; ++k) {
    held = HeldWithFileOpen(child, dem);
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(held) << "the run never waited at its first status message";
  ASSERT_EQ(std::rename((dir / "other.tif").c_str(), dem.c_str()), 0);
  std::string errors;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) errors.append(buffer, static_cast<size_t>(n));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);

  const std::string text = Read(out) + errors;
  EXPECT_NE(text.find("\"" + dem + "\" was replaced"), std::string::npos) << text;
  EXPECT_NE(text.find("Function failed..."), std::string::npos) << text;
  EXPECT_EQ(text.find("Function Complete"), std::string::npos) << text;
  EXPECT_TRUE(os::ListEntries(dir / "out").empty());
}

}  // namespace

#pragma once
// quarnel-host run as a user runs it, for the end-to-end tests: in the
// foreground with its output and status, or in the background held at a
// gate of the test extension, in a folder of its own per test.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/fixtures/Fixtures.h"

namespace apptest {

struct Result {
  int status = -1;
  std::string out, err;
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class HostProgram : public ::testing::Test {
 protected:
  fixtures::TempDir dir;
  int documents_ = 0;

  // A run that does not end in two minutes (one that waits on a pipe for
  // ever) is stopped and has status 124. It runs in `workingFolder` when
  // one is given.
  Result Run(const std::vector<std::string>& args, const std::string& workingFolder = "") {
    std::string command = (workingFolder.empty() ? "" : "cd " + Quote(workingFolder) + " && ") + "timeout -k 5 120 " +
                          Quote(QUARNEL_HOST_EXE);
    for (const auto& a : args) command.append(" ").append(Quote(a));
    command.append(" >").append(Quote(dir / "stdout.txt")).append(" 2>").append(Quote(dir / "stderr.txt"));
    int raw = std::system(command.c_str());
    Result r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadAll(dir / "stdout.txt");
    r.err = ReadAll(dir / "stderr.txt");
    return r;
  }

  Result RunCommand(const std::string& doc, const std::string& progID, const std::string& script) {
    WriteAll(dir / "script.json", script);
    return Run({"run", doc, "--command", progID, "--script", dir / "script.json", "--library", QUARNEL_TEST_EXTENSION});
  }

  std::string EmptyDocument() {
    std::string doc = dir / ("empty" + std::to_string(++documents_) + ".qmd");
    EXPECT_EQ(Run({"new", doc}).status, 0);
    return doc;
  }

  // A run in the background: its output goes to <name>.out and .err, its
  // exit status to <name>.rc when it ends.
  void Start(const std::vector<std::string>& args, const std::string& name, const std::string& environment = "") {
    std::string command = environment + " " + Quote(QUARNEL_HOST_EXE);
    for (const auto& a : args) command.append(" ").append(Quote(a));
    command = "(" + command + " >" + Quote(dir / (name + ".out")) + " 2>" + Quote(dir / (name + ".err")) +
              "; echo $? >" + Quote(dir / (name + ".tmp")) + "; mv " + Quote(dir / (name + ".tmp")) + " " +
              Quote(dir / (name + ".rc")) + ") &";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  // A run of TestExt.cmdNameLayer that has read the document, holds it and
  // waits at its gate (until Open(name)) before it names a layer.
  void StartHeld(const std::string& doc, const std::string& name, const std::string& layer) {
    WriteAll(dir / (name + ".json"), NameLayerScript(layer));
    auto args = NameLayerRun(doc, dir / (name + ".json"));
    args.push_back("--verbose");
    Start(args, name, "QUARNEL_TEST_GATE=" + Quote(dir / (name + ".gate")));
    ASSERT_TRUE(WaitForText(dir / (name + ".err"), "Naming a layer"));
  }
  void Open(const std::string& name) { WriteAll(dir / (name + ".gate"), ""); }

  Result Finished(const std::string& name) {
    const std::string rc = dir / (name + ".rc");
    for (int i = 0; i < 600 && !std::filesystem::exists(rc); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Result r;
    r.status = std::filesystem::exists(rc) ? std::stoi(ReadAll(rc)) : -1;
    r.out = ReadAll(dir / (name + ".out"));
    r.err = ReadAll(dir / (name + ".err"));
    return r;
  }

  static bool WaitForText(const std::string& path, const std::string& text) {
    for (int i = 0; i < 600; ++i) {
      if (ReadAll(path).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  static std::string LockFile(const std::string& doc) {
    const std::filesystem::path p(doc);
    return (p.parent_path() / ("." + p.filename().string() + ".lock")).string();
  }

  static std::string NameLayerScript(const std::string& name) {
    return R"({"actions": [{"form": "frmAsk", "do": "set", "control": "txtValue", "value": ")" + name +
           R"("}, {"form": "frmAsk", "do": "press", "control": "cmdOK"}]})";
  }

  std::vector<std::string> NameLayerRun(const std::string& doc, const std::string& script) {
    return {"run", doc, "--command", "TestExt.cmdNameLayer", "--script", script, "--library", QUARNEL_TEST_EXTENSION};
  }

  static constexpr const char* kPressExit =
      R"({"actions": [{"form": "frmReportDialog", "do": "press", "control": "cmdOK"}]})";
};

}  // namespace apptest

#pragma once
// Running quarnel-host on a map document with a script of dialog actions, as
// a user of the slope-position tools would.

#include <sys/wait.h>

#include <string>
#include <vector>

#include "tests/fixtures/Commands.h"

namespace quarnel {

struct HostRun {
  int exitCode = -1;
  std::string out;  // standard output and error together
};

inline HostRun RunHost(const std::string& args) {
  const auto run = fixtures::RunCommand(std::string(QUARNEL_BINARY_DIR) + "/bin/quarnel-host " + args + " 2>&1");
  return {WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1, run.output};
}

// One action of a script: "pick" gives a list's text, the others a value.
inline std::string Action(const std::string& form, const std::string& verb, const std::string& control,
                          const std::string& value = "") {
  std::string a = "{\"form\":\"" + form + "\",\"do\":\"" + verb + "\",\"control\":\"" + control + "\"";
  if (!value.empty()) a += ",\"" + std::string(verb == "pick" ? "text" : "value") + "\":\"" + value + "\"";
  return a + "}";
}

// A script on the fake clock.
inline std::string Script(const std::vector<std::string>& actions) {
  std::string script = "{\"clock\":\"fake\",\"actions\":[";
  for (const auto& a : actions) script += a + ",";
  if (!actions.empty()) script.pop_back();
  return script + "]}";
}

}  // namespace quarnel

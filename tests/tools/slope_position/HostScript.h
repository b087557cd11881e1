#pragma once
// Running quarnel-host on a map document with a script of dialog actions, as
// a user of the slope-position tools would.

#include <string>
#include <vector>

#include "tests/fixtures/HostScripts.h"

namespace quarnel {

using fixtures::HostRun;
using fixtures::RunHost;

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

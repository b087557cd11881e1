/*
 * Keeps registry-like string values in one in-memory map whose keys are the normalised hive, key
 * and value name joined together. Reading, setting and removing go through the same normalisation,
 * so spellings that differ in case or slashes meet in one entry. Reseed fills the map in rising
 * order of precedence: the built-in version, the settings file, then the environment. Changes made
 * by SetString stay in memory and are lost at the next Reseed.
 */
#include "platform/os/Registry.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

namespace os {
namespace {

const char* const kVersionHive = "HKEY_LOCAL_MACHINE";
const char* const kVersionKey = "Software\\ESRI\\ArcGIS";
const char* const kVersionValue = "RealVersion";

std::string Lower(std::string s) {
  for (char& c : s) {
    // Plain ASCII ranges keep the result independent of the locale and leave the bytes of UTF-8
    // characters alone.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '/') c = '\\';
  }
  return s;
}

std::string ConfigPath() {
  // A variable that is set but empty counts as unset, here and for HOME.
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/quarnel/registry.json";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.config/quarnel/registry.json";
  return "";
}

}  // namespace

std::string Registry::Normalise(const std::string& hive, const std::string& key, const std::string& valueName) {
  std::string k = Lower(key);
  while (!k.empty() && k.back() == '\\') k.pop_back();
  while (!k.empty() && k.front() == '\\') k.erase(0, 1);
  // The \x01 marks where the key ends, so key "a\b" with value "c" stays apart from key "a" with
  // value "b\c".
  return Lower(hive) + "\\" + k + '\x01' + Lower(valueName);
}

std::optional<std::string> Registry::GetString(const std::string& hive, const std::string& key,
                                               const std::string& valueName) const {
  auto it = values_.find(Normalise(hive, key, valueName));
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void Registry::SetString(const std::string& hive, const std::string& key, const std::string& valueName,
                         const std::string& value) {
  values_[Normalise(hive, key, valueName)] = value;
}

void Registry::Remove(const std::string& hive, const std::string& key, const std::string& valueName) {
  values_.erase(Normalise(hive, key, valueName));
}

void Registry::Reseed() {
  values_.clear();
  SetString(kVersionHive, kVersionKey, kVersionValue, "10.0");
  const std::string path = ConfigPath();
  if (!path.empty()) {
    std::ifstream in(path);
    if (in) {
      // A damaged settings file is ignored rather than stopping the program.
      nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
      if (j.is_object()) {
        for (auto& [fullKey, values] : j.items()) {
          if (!values.is_object()) continue;
          // Lower replaces byte for byte, so a position found in norm also fits fullKey:
          // "HKEY_USERS/Abc" splits at 10 into "HKEY_USERS" and "Abc". A name without a separator
          // is a hive with an empty key.
          std::string norm = Lower(fullKey);
          const size_t sep = norm.find('\\');
          const std::string hive = sep == std::string::npos ? fullKey : fullKey.substr(0, sep);
          const std::string key = sep == std::string::npos ? "" : fullKey.substr(sep + 1);
          for (auto& [name, v] : values.items())
            if (v.is_string()) SetString(hive, key, name, v.get<std::string>());
        }
      }
    }
  }
  if (const char* v = std::getenv("QUARNEL_HOST_VERSION"); v && *v)
    SetString(kVersionHive, kVersionKey, kVersionValue, v);
}

Registry& Registry::Instance() {
  // Allocated and not destroyed at exit, so destructors of other static objects can still use it.
  static Registry* r = [] {
    auto* reg = new Registry;
    reg->Reseed();
    return reg;
  }();
  return *r;
}

std::optional<std::string> HostVersionText() {
  return Registry::Instance().GetString(kVersionHive, kVersionKey, kVersionValue);
}

}  // namespace os

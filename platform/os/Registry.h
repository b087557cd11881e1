#pragma once
// A stand-in for the few registry values the system reads, seeded from
// $XDG_CONFIG_HOME/quarnel/registry.json and QUARNEL_HOST_VERSION.

#include <map>
#include <optional>
#include <string>

namespace os {

class Registry {
 public:
  // Keys compare ASCII case-insensitively, "\" and "/" alike.
  std::optional<std::string> GetString(const std::string& hive, const std::string& key,
                                       const std::string& valueName) const;
  void SetString(const std::string& hive, const std::string& key, const std::string& valueName,
                 const std::string& value);
  void Remove(const std::string& hive, const std::string& key, const std::string& valueName);

  // The process-wide registry, seeded on first use.
  static Registry& Instance();
  // Drops every value and seeds again from the file and the environment.
  void Reseed();

 private:
  static std::string Normalise(const std::string& hive, const std::string& key, const std::string& valueName);
  std::map<std::string, std::string> values_;
};

// The host version ("10.0" unless set); empty when the value was removed.
std::optional<std::string> HostVersionText();

}  // namespace os

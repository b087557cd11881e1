#pragma once
// The host's version, read afresh from the registry on every call, and the
// small number the tools compare: below 2 means no file geodatabases, above
// 3 means major version 10.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/os/Object.h"

namespace host {
class BrowseFilterCollection;
}

namespace quarnel {

inline constexpr std::string_view kUnknownHostVersion = "Unable to determine ArcGIS Version!";

// The registry value, or kUnknownHostVersion when it cannot be read.
std::string ReturnArcGISVersion();

// 9.0 -> 0, 9.1 -> 1, 9.2 -> 2, 9.3.x -> 3, any 10.x or 10 -> 4, a text
// without "." -> 1, another major version -> its minor part. A version that
// cannot be read or converted is a reported error and gives 0. application
// is not consulted.
int32_t ReturnArcGISVersionAlt(const std::shared_ptr<os::Object>& application = nullptr);

// True when the version up to its first ".", blanks trimmed, is "10".
bool IsVersion10();

// "Software\" + company + "\" + product [+ "\" + rest]: a registry key.
std::string SubKey(std::string_view company, std::string_view product, std::string_view rest);

// Adds the filter of version 9.2 catalog items to a save dialog's filters.
// Errors go on to the caller.
void AddVersion92Filter(const std::shared_ptr<host::BrowseFilterCollection>& filters, bool isDefault);

}  // namespace quarnel

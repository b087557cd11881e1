/*
 * Reads the host's version text from the registry and boils it down to what the tools test: a
 * small integer, or a yes for major version 10. Both tests start from the same text and cut it at
 * the first dot. A version that cannot be read travels as a fixed message, which the integer form
 * fails to convert and the yes/no form simply finds unequal to "10".
 */
#include "common/HostVersion.h"

#include "common/ErrorHandling.h"
#include "common/ModuleNames.h"
#include "platform/host/app/BrowseDialog.h"
#include "platform/os/Error.h"
#include "platform/os/Locale.h"
#include "platform/os/Registry.h"

namespace quarnel {

namespace {

std::string TrimBlanks(std::string_view s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return "";
  const auto e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

// The system's number conversion: a text that is not a number is a type mismatch.
double ToNumber(std::string_view text) {
  const auto value = os::ParseNumber(text);
  if (!value) RaiseError(os::err::TypeMismatch, os::StandardDescription(os::err::TypeMismatch));
  return *value;
}

}  // namespace

std::string SubKey(std::string_view company, std::string_view product, std::string_view rest) {
  std::string key = "Software\\" + std::string(company) + "\\" + std::string(product);
  if (!rest.empty()) key += "\\" + std::string(rest);
  return key;
}

std::string ReturnArcGISVersion() {
  std::string result(kUnknownHostVersion);
  try {
    const auto value =
        os::Registry::Instance().GetString("HKEY_LOCAL_MACHINE", SubKey("ESRI", "ArcGIS", ""), "RealVersion");
    // An absent value is no error here: the message set above stays as the result.
    if (value) result = *value;
    return result;
  } catch (...) {
    HandleProcedureError(true, "ReturnArcGISVersion", kAmlFuncModule);
    return result;
  }
}

int32_t ReturnArcGISVersionAlt(const std::shared_ptr<os::Object>&) {
  try {
    const std::string text = ReturnArcGISVersion();
    std::string major = text;
    std::string minor = "1";
    if (const auto dot = text.find('.'); dot != std::string::npos) {
      major = text.substr(0, dot);
      const std::string rest = text.substr(dot + 1);
      // For "9.3.1" rest is "3.1" and minor becomes "3"; without a second dot find gives npos and
      // substr keeps all of rest.
      minor = rest.substr(0, rest.find('.'));
    }
    major = TrimBlanks(major);
    // Major 10 overrides whatever minor was found, so "10.2" gives 4, not 2. The unknown-version
    // message has no dot, arrives here whole and raises a type mismatch.
    if (ToNumber(major) == 10.0) minor = "4";
    return os::CLng(ToNumber(minor));
  } catch (...) {
    HandleProcedureError(true, "ReturnArcGISVersionAlt", kAmlFuncModule);
    return 0;
  }
}

bool IsVersion10() {
  try {
    std::string text = ReturnArcGISVersion();
    if (const auto dot = text.find('.'); dot != std::string::npos) text = text.substr(0, dot);
    return TrimBlanks(text) == "10";
  } catch (...) {
    HandleProcedureError(true, "IsVersion10", kAmlFuncModule);
    return false;
  }
}

void AddVersion92Filter(const std::shared_ptr<host::BrowseFilterCollection>& filters, bool isDefault) {
  if (!filters) RaiseError(host::err::ObjectNotSet, os::StandardDescription(host::err::ObjectNotSet));
  filters->AddFilter(std::make_shared<host::Version92BrowseFilter>(), isDefault);
}

}  // namespace quarnel

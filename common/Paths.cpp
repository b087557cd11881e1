#include "common/Paths.h"

#include <sys/stat.h>

#include "common/ErrorHandling.h"
#include "common/ModuleNames.h"
#include "platform/os/Error.h"
#include "platform/os/Files.h"

namespace quarnel {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

struct Split {
  std::string_view folder;  // up to and including the last separator; empty when none
  std::string_view name;
};

// Splits at the last separator, a final separator not counting as one. An
// empty path or one of separators only has no parts.
Split SplitPath(std::string_view path) {
  std::string_view p = path;
  if (!p.empty() && IsSeparator(p.back())) p.remove_suffix(1);
  if (p.find_first_not_of("/\\") == std::string_view::npos)
    RaiseError(os::err::SubscriptOutOfRange, os::StandardDescription(os::err::SubscriptOutOfRange));
  const auto last = p.find_last_of("/\\");
  if (last == std::string_view::npos) return {{}, p};
  return {p.substr(0, last + 1), p.substr(last + 1)};
}

}  // namespace

std::string ReturnDir(std::string_view path) {
  try {
    const Split s = SplitPath(path);
    if (s.folder.empty()) return std::string(s.name) + "/";
    return std::string(s.folder);
  } catch (...) {
    HandleProcedureError(true, "ReturnDir", kAmlFuncModule);
    return "";
  }
}

std::string ReturnFilename(std::string_view path) {
  try {
    return std::string(SplitPath(path).name);
  } catch (...) {
    HandleProcedureError(true, "ReturnFilename", kAmlFuncModule);
    return "";
  }
}

std::string ClipExtension(std::string_view path) {
  try {
    if (path.empty()) RaiseError(os::err::SubscriptOutOfRange, os::StandardDescription(os::err::SubscriptOutOfRange));
    const auto last = path.find_last_of("/\\");
    const std::size_t start = last == std::string_view::npos ? 0 : last + 1;
    const auto dot = path.find_last_of('.');
    if (dot == std::string_view::npos || dot <= start) return std::string(path);
    return std::string(path.substr(0, dot));
  } catch (...) {
    HandleProcedureError(true, "ClipExtension", kAmlFuncModule);
    return "";
  }
}

std::string SetExtension(std::string_view path, std::string_view extension) {
  try {
    return ClipExtension(path) + "." + std::string(extension);
  } catch (...) {
    HandleProcedureError(true, "SetExtension", kAmlFuncModule);
    return "";
  }
}

bool FileExists(const std::string& path) {
  try {
    return !path.empty() && os::FileExists(path);
  } catch (...) {
    HandleProcedureError(true, "FileExists", kAmlFuncModule);
    return false;
  }
}

bool ExistFileDir(const std::string& path) {
  // The path's own attributes: a link counts, also one whose target is
  // missing, so no name that is a link is ever taken as free.
  struct stat st {};
  return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

std::string TempPathLocation() {
  try {
    return os::TempFolder();
  } catch (...) {
    HandleProcedureError(true, "TempPathLocation", kAmlFuncModule);
    return "";
  }
}

std::string GetFullFileString(const std::string& path) {
  try {
    std::string longForm = os::LongPathName(path);
    return longForm.empty() ? path : longForm;
  } catch (...) {
    HandleProcedureError(true, "GetFullFileString", kAmlFuncModule);
    return path;
  }
}

}  // namespace quarnel

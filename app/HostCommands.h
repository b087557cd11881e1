#pragma once
// The four forms of quarnel-host. Each returns the process exit status:
// 0 success, 1 an error report was raised, 2 usage or input errors.

#include <string>

#include "app/Arguments.h"

namespace app {

inline constexpr int kExitOk = 0;
inline constexpr int kExitReported = 1;
inline constexpr int kExitUsage = 2;

int RunNew(const Arguments& args);
int RunLayers(const Arguments& args);
int RunMenu(const Arguments& args);
int RunCommandForm(const Arguments& args);

// <program dir>/../lib/libquarnel.so
std::string DefaultLibraryPath();

}  // namespace app

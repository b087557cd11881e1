#pragma once
// The names the error reports give the modules of the shared library, whose
// procedures are spread over several of our files.

namespace quarnel {

inline constexpr const char* kAmlFuncModule = "aml_func_mod";
inline constexpr const char* kGeneralOperationsModule = "MyGeneralOperations";
inline constexpr const char* kQuarnFunctionsModule = "Quarn_Functions";

}  // namespace quarnel

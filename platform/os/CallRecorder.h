#pragma once
// The OS services record what they did (shell opens, clipboard changes, print
// requests, beeps) through one hook; the host's call log subscribes to it.

#include <functional>
#include <string>

namespace os {

using CallRecorder = std::function<void(const std::string& object, const std::string& call, const std::string& args)>;

void SetCallRecorder(CallRecorder recorder);  // an empty function detaches
void RecordCall(const std::string& object, const std::string& call, const std::string& args);

}  // namespace os

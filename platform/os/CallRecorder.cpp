/*
 * Keeps one process-wide hook in a function-local static, built on first use; while none is set,
 * calls are dropped.
 */
#include "platform/os/CallRecorder.h"

namespace os {
namespace {
CallRecorder& Recorder() {
  static CallRecorder r;
  return r;
}
}  // namespace

void SetCallRecorder(CallRecorder recorder) { Recorder() = std::move(recorder); }

void RecordCall(const std::string& object, const std::string& call, const std::string& args) {
  if (Recorder()) Recorder()(object, call, args);
}

}  // namespace os

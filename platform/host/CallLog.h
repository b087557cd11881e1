#pragma once
// The application's call log: every recorded no-op, refresh, status-bar,
// table-window, command-dispatch and shell-open call, in order.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/Error.h"

namespace host {

struct CallEntry {
  int64_t sequence = 0;
  std::string object;
  std::string call;
  std::string args;
};

class CallLog : public os::Object {
 public:
  std::string ClassName() const override { return "CallLog"; }

  void Record(const std::string& object, const std::string& call, const std::string& args = "");
  const std::vector<CallEntry>& Entries() const { return entries_; }
  // Entries of one call (and optionally one object), for tests.
  std::vector<CallEntry> Find(const std::string& call, const std::string& object = "") const;
  size_t Count(const std::string& call, const std::string& object = "") const { return Find(call, object).size(); }
  // One line per entry: "<sequence> <object>.<call>(<args>)".
  std::string Text() const;
  void Clear() { entries_.clear(); }

 private:
  std::vector<CallEntry> entries_;
  int64_t next_ = 1;
};

// The log of the running application (one per process at a time); objects
// that are not handed the application record through it. Nothing is
// recorded while no application runs.
void SetActiveLog(std::shared_ptr<CallLog> log);
std::shared_ptr<CallLog> ActiveLog();
void RecordCall(const std::string& object, const std::string& call, const std::string& args = "");

}  // namespace host

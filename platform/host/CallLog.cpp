/*
 * Appends numbered call entries to a log and routes the free RecordCall to whichever log is
 * active, dropping the call when there is none.
 */
#include "platform/host/CallLog.h"

namespace host {

void CallLog::Record(const std::string& object, const std::string& call, const std::string& args) {
  // Numbering continues after Clear, so a sequence number is not reused within one log.
  entries_.push_back(CallEntry{next_++, object, call, args});
}

std::vector<CallEntry> CallLog::Find(const std::string& call, const std::string& object) const {
  std::vector<CallEntry> result;
  // An empty object name matches every object; the entries returned are copies in recording order.
  for (const auto& e : entries_)
    if (e.call == call && (object.empty() || e.object == object)) result.push_back(e);
  return result;
}

std::string CallLog::Text() const {
  std::string text;
  for (const auto& e : entries_)
    text += std::to_string(e.sequence) + " " + e.object + "." + e.call + "(" + e.args + ")\n";
  return text;
}

namespace {
std::shared_ptr<CallLog>& Active() {
  // Created on first use, so it is ready even for calls made during static initialisation.
  static std::shared_ptr<CallLog> log;
  return log;
}
}  // namespace

void SetActiveLog(std::shared_ptr<CallLog> log) { Active() = std::move(log); }
std::shared_ptr<CallLog> ActiveLog() { return Active(); }
void RecordCall(const std::string& object, const std::string& call, const std::string& args) {
  if (Active()) Active()->Record(object, call, args);
}

}  // namespace host

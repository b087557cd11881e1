/*
 * Counts refresh requests and writes each one to the call log with its arguments as text; nothing
 * is drawn here.
 */
#include "platform/host/app/ActiveView.h"

#include "platform/host/CallLog.h"

namespace host {

void ActiveView::PartialRefresh(int32_t phase, std::shared_ptr<os::Object> data, const host::Envelope* envelope) {
  ++refreshes_;
  std::string args = std::to_string(phase) + ", " + (data ? data->ClassName() : std::string("Nothing")) + ", ";
  // A null envelope and an empty one are logged alike, as Nothing; otherwise the order is XMin,
  // YMin, XMax, YMax.
  if (envelope && !envelope->IsEmpty()) {
    args.append("[").append(std::to_string(envelope->XMin())).append(" ").append(std::to_string(envelope->YMin()));
    args.append(" ").append(std::to_string(envelope->XMax())).append(" ").append(std::to_string(envelope->YMax()));
    args.append("]");
  } else {
    args.append("Nothing");
  }
  RecordCall("ActiveView", "PartialRefresh", args);
}

void ActiveView::Refresh() {
  ++refreshes_;
  RecordCall("ActiveView", "Refresh");
}

}  // namespace host

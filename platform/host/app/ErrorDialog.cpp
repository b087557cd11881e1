/*
 * Keeps the shown text, logs the call, then hands the text to the presenter or, without one, to
 * stderr.
 */
#include "platform/host/app/ErrorDialog.h"

#include <cstdio>

#include "platform/host/CallLog.h"

namespace host {

void ErrorDialog::Show(bool modal) {
  shown_.push_back(text_);
  RecordCall(ClassName(), "Show", modal ? "modal" : "modeless");
  if (presenter_) {
    presenter_(text_, modal);
  } else {
    std::fprintf(stderr, "%s\n", text_.c_str());
  }
}

}  // namespace host

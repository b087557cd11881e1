#pragma once
// What every fuzz target shares: a forms driver that answers whatever a
// reader's error handling asks and keeps nothing, so that memory stays flat
// over millions of inputs.

#include <string>

#include "platform/forms/Driver.h"

namespace quarnel::fuzz {

class SilentDriver : public forms::Driver {
 public:
  void RunModal(forms::Form&) override {}
  int Pump() override { return 0; }
  int AnswerMessageBox(const forms::MessageBoxRequest&) override;
  forms::FileDialogAnswer AnswerFileDialog(const forms::FileDialogRequest&) override { return {}; }
  forms::PrinterAnswer AnswerPrinter(const forms::PrinterRequest&) override { return {}; }
  forms::BrowseAnswer AnswerBrowse(const forms::BrowseRequest&) override { return {}; }
  void ShowErrorReport(const std::string&, bool) override { ++errorReports; }

  long errorReports = 0;
};

// Installs a SilentDriver once and returns it.
SilentDriver& InstallSilentDriver();

// A fault the sanitizers cannot see (a round trip that does not return what
// it was given): printed, then the run stops as a crash does.
[[noreturn]] void Fault(const std::string& what);

}  // namespace quarnel::fuzz

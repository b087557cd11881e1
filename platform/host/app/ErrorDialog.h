#pragma once
// The host's error-report dialog (one per application). Showing it hands the
// text to the current forms driver; the reports are also kept for tests and
// for the host program's exit status.

#include <functional>
#include <string>
#include <vector>

#include "platform/host/Error.h"

namespace host {

class ErrorDialog : public os::Object {
 public:
  std::string ClassName() const override { return "ErrorDialog"; }
  void SetText(const std::string& text) { text_ = text; }
  const std::string& Text() const { return text_; }
  void Show(bool modal);

  // Every text shown, in order.
  const std::vector<std::string>& Shown() const { return shown_; }

  // Where the report goes; by default the forms driver.
  using Presenter = std::function<void(const std::string& text, bool modal)>;
  void SetPresenter(Presenter presenter) { presenter_ = std::move(presenter); }

 private:
  std::string text_;
  std::vector<std::string> shown_;
  Presenter presenter_;
};

}  // namespace host

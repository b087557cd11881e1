#pragma once
// What --verbose prints to standard error while a command runs: each new
// status-bar message, and each progress meter's step and percentage. A meter
// that moves fast is echoed at most once per interval (a few lines a second
// on the real clock); its last state is always printed when it ends.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace forms {
class Form;
}

namespace app {

class ProgressEcho {
 public:
  using Out = std::function<void(const std::string&)>;
  using Clock = std::function<int64_t()>;  // milliseconds, any origin

  ProgressEcho(Out out, Clock clock, int64_t intervalMs);

  void Status(const std::string& text);
  // A meter's state as one line; a line equal to the last one is dropped.
  void Meter(const std::string& meter, const std::string& line);
  // The meter ended (hidden or unloaded): a line held back by the interval is printed.
  void MeterEnded(const std::string& meter);

 private:
  struct State {
    std::string printed;
    std::string pending;
    std::optional<int64_t> printedAt;
  };
  Out out_;
  Clock clock_;
  int64_t intervalMs_;
  std::string lastStatus_;
  std::map<std::string, State> meters_;
};

// "Progress 40 of 200 (20%): Calculating..." for the host's step progress bar.
std::string StepProgressLine(int32_t min, int32_t max, int32_t position, const std::string& message);
// The step, percentage and task a progress-meter form shows (its lblIndex,
// lblRecordNumber and lblPercentDone labels and the inner bar's "Short"
// twins); nothing for a form without them.
std::optional<std::string> MeterFormLine(forms::Form& form);

}  // namespace app

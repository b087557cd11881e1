/*
 * Keeps the state of a status bar and its two progress indicators in memory and writes each change
 * to a shared call log. The step bar holds its position within its range and tells its observer
 * about position, message and visibility changes. StatusBar drives that bar and also copies the
 * progress message to pane 0, from where it reaches the history and the echo callback.
 */
#include "platform/host/app/StatusBar.h"

#include <algorithm>

#include "platform/host/CallLog.h"

namespace host {

namespace {
void Log(const std::shared_ptr<CallLog>& log, const char* object, const std::string& call,
         const std::string& args = "") {
  // Without a log the indicators still keep their state; only the recording is skipped.
  if (log) log->Record(object, call, args);
}
std::string B(bool b) { return b ? "true" : "false"; }
}  // namespace

void AnimationProgressor::Show() {
  visible_ = true;
  Log(log_, "AnimationProgressor", "Show");
}
void AnimationProgressor::Hide() {
  visible_ = false;
  Log(log_, "AnimationProgressor", "Hide");
}
void AnimationProgressor::Play(int32_t delay, bool loop, bool show) {
  playing_ = true;
  if (show) visible_ = true;
  Log(log_, "AnimationProgressor", "Play", std::to_string(delay) + ", " + B(loop) + ", " + B(show));
}
void AnimationProgressor::Stop() {
  playing_ = false;
  Log(log_, "AnimationProgressor", "Stop");
}

// Takes the ends in either order, because the range is reversed for a moment while its two ends
// are set one after the other; std::clamp needs low <= high.
int32_t StepProgressor::Clamp(int64_t value) const {
  int64_t low = std::min(min_, max_), high = std::max(min_, max_);
  return static_cast<int32_t>(std::clamp<int64_t>(value, low, high));
}
void StepProgressor::SetMinRange(int32_t value) {
  min_ = value;
  position_ = Clamp(position_);
  Log(log_, "StepProgressor", "MinRange", std::to_string(value));
}
void StepProgressor::SetMaxRange(int32_t value) {
  max_ = value;
  position_ = Clamp(position_);
  Log(log_, "StepProgressor", "MaxRange", std::to_string(value));
}
void StepProgressor::SetStepValue(int32_t value) {
  step_ = value;
  Log(log_, "StepProgressor", "StepValue", std::to_string(value));
}
void StepProgressor::SetPosition(int32_t value) {
  position_ = Clamp(value);
  // Logs the value asked for, not the clamped one: with a range of 0 to 100, setting 150 logs 150
  // and stores 100. Step logs the clamped result instead.
  Log(log_, "StepProgressor", "Position", std::to_string(value));
  Notify();
}
void StepProgressor::SetMessage(const std::string& text) {
  message_ = text;
  Log(log_, "StepProgressor", "Message", text);
  Notify();
}
void StepProgressor::Show() {
  visible_ = true;
  Log(log_, "StepProgressor", "Show");
  Notify();
}
void StepProgressor::Hide() {
  visible_ = false;
  Log(log_, "StepProgressor", "Hide");
  Notify();
}
void StepProgressor::Step() {
  // The sum is formed in 64 bits so that a position near the int32_t limit cannot overflow before
  // it is clamped.
  position_ = Clamp(static_cast<int64_t>(position_) + step_);
  Log(log_, "StepProgressor", "Step", std::to_string(position_));
  Notify();
}

// Both indicators copy log_, which works because log_ is declared before them and so is
// initialised first.
StatusBar::StatusBar(std::shared_ptr<CallLog> log)
    : log_(std::move(log)),
      animation_(std::make_shared<AnimationProgressor>(log_)),
      bar_(std::make_shared<StepProgressor>(log_)) {}

std::string StatusBar::Message(int32_t pane) const {
  if (pane < 0 || pane > 3) throw Error(err::SubscriptOutOfRange, ClassName());
  return panes_[static_cast<size_t>(pane)];
}

void StatusBar::SetMessage(int32_t pane, const std::string& text) {
  if (pane < 0 || pane > 3) throw Error(err::SubscriptOutOfRange, ClassName());
  panes_[static_cast<size_t>(pane)] = text;
  history_.push_back(text);
  Log(log_, "StatusBar", "Message", std::to_string(pane) + ", " + text);
  if (pane == 0 && echo_) echo_(text);
}

void StatusBar::ShowProgressBar(const std::string& message, int32_t min, int32_t max, int32_t step, bool onePane) {
  Log(log_, "StatusBar", "ShowProgressBar",
      message + ", " + std::to_string(min) + ", " + std::to_string(max) + ", " + std::to_string(step) + ", " +
          B(onePane));
  // The range goes in before the position, which would otherwise be clamped to the old one. From 0
  // to 100 at 0, a new range of 200 to 300 moves the position to 100, then 200.
  bar_->SetMinRange(min);
  bar_->SetMaxRange(max);
  bar_->SetStepValue(step);
  bar_->SetPosition(min);
  bar_->SetMessage(message);
  SetMessage(0, message);
  bar_->Show();
}

void StatusBar::HideProgressBar() {
  Log(log_, "StatusBar", "HideProgressBar");
  bar_->Hide();
}

void StatusBar::StepProgressBar() {
  Log(log_, "StatusBar", "StepProgressBar");
  bar_->Step();
}

}  // namespace host

#pragma once
// The application's status bar: four message panes, an animation and a step
// progress bar. Nothing is drawn; every call is recorded in order.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/Error.h"

namespace host {

class CallLog;

class AnimationProgressor : public os::Object {
 public:
  explicit AnimationProgressor(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
  std::string ClassName() const override { return "AnimationProgressor"; }
  void Show();
  void Hide();
  void Play(int32_t delay = 0, bool loop = true, bool show = true);
  void Stop();
  bool Visible() const { return visible_; }
  bool Playing() const { return playing_; }

 private:
  std::shared_ptr<CallLog> log_;
  bool visible_ = false, playing_ = false;
};

class StepProgressor : public os::Object {
 public:
  explicit StepProgressor(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
  std::string ClassName() const override { return "StepProgressor"; }
  int32_t MinRange() const { return min_; }
  int32_t MaxRange() const { return max_; }
  int32_t StepValue() const { return step_; }
  int32_t Position() const { return position_; }
  std::string Message() const { return message_; }
  bool Visible() const { return visible_; }
  void SetMinRange(int32_t value);
  void SetMaxRange(int32_t value);
  void SetStepValue(int32_t value);
  void SetPosition(int32_t value);  // clamped to [MinRange, MaxRange]
  void SetMessage(const std::string& text);
  void Show();
  void Hide();
  void Step();  // Position += StepValue, clamped

  // Called after each change of the position or the message and at Show and
  // Hide (the host program's --verbose).
  void SetObserver(std::function<void(const StepProgressor&)> observer) { observer_ = std::move(observer); }

 private:
  int32_t Clamp(int64_t value) const;
  void Notify() const {
    if (observer_) observer_(*this);
  }
  std::function<void(const StepProgressor&)> observer_;
  std::shared_ptr<CallLog> log_;
  int32_t min_ = 0, max_ = 100, step_ = 1, position_ = 0;
  std::string message_;
  bool visible_ = false;
};

class StatusBar : public os::Object {
 public:
  explicit StatusBar(std::shared_ptr<CallLog> log);
  std::string ClassName() const override { return "StatusBar"; }

  // Panes 0..3; others: error 9.
  std::string Message(int32_t pane) const;
  void SetMessage(int32_t pane, const std::string& text);
  std::shared_ptr<AnimationProgressor> ProgressAnimation() const { return animation_; }
  std::shared_ptr<StepProgressor> ProgressBar() const { return bar_; }
  void ShowProgressBar(const std::string& message, int32_t min, int32_t max, int32_t step, bool onePane);
  void HideProgressBar();
  void StepProgressBar();

  // Every message text set, in order.
  const std::vector<std::string>& History() const { return history_; }
  // Called with each pane-0 message (the host program's --verbose).
  void SetEcho(std::function<void(const std::string&)> echo) { echo_ = std::move(echo); }

 private:
  std::shared_ptr<CallLog> log_;
  std::array<std::string, 4> panes_;
  std::vector<std::string> history_;
  std::shared_ptr<AnimationProgressor> animation_;
  std::shared_ptr<StepProgressor> bar_;
  std::function<void(const std::string&)> echo_;
};

}  // namespace host

#pragma once
// The screen driver: every form shown becomes a window, the user answers it
// with mouse and keyboard, and the standard dialogs are Qt dialogs. A modal
// show runs a nested event loop until the form is hidden or unloaded; a pump
// (DoEvents) lets the screen's events in, so a Stop button works while a job
// runs; timers fire on the real clock.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/forms/Driver.h"

class QEventLoop;
class QTimer;
class QWidget;

namespace forms {
class Control;
}

namespace screen {

class FormWindow;

class ScreenDriver : public forms::Driver {
 public:
  // Whether a window system can be reached: a display named in DISPLAY (or
  // WAYLAND_DISPLAY), or a Qt platform that needs none (QT_QPA_PLATFORM).
  // `why` says what is missing when none can.
  static bool DisplayAvailable(std::string* why = nullptr);

  // Makes the process's QApplication when there is none (once; it stays).
  ScreenDriver();
  ~ScreenDriver() override;
  ScreenDriver(const ScreenDriver&) = delete;
  ScreenDriver& operator=(const ScreenDriver&) = delete;

  void RunModal(forms::Form& form) override;
  void ModelessShown(forms::Form& form) override;
  void ModelessHidden(forms::Form& form) override;
  int Pump() override;
  int AnswerMessageBox(const forms::MessageBoxRequest& request) override;
  forms::FileDialogAnswer AnswerFileDialog(const forms::FileDialogRequest& request) override;
  forms::PrinterAnswer AnswerPrinter(const forms::PrinterRequest& request) override;
  forms::BrowseAnswer AnswerBrowse(const forms::BrowseRequest& request) override;
  void ShowErrorReport(const std::string& text, bool modal) override;
  void Refreshed(forms::Form& form) override;
  void FormShown(forms::Form& form, bool modal) override;
  void FormHidden(forms::Form& form) override;
  void FormUnloaded(forms::Form& form) override;

  // Shows the current state of every form on screen.
  void SyncAll();
  // A user action went into a form (counted by the pump).
  void ActionRun() { ++actionsRun_; }

  // The window of a form on screen, the widget of a control (null when none).
  QWidget* WindowOf(const forms::Form& form) const;
  QWidget* WidgetOf(const forms::Control& control) const;

  // Called at each show of a form, modal or not (the host program prints reports from it).
  void SetShowObserver(std::function<void(forms::Form&, bool modal)> observer);
  // Runs `step` from the event loop at the next show of the named form, once
  // its window is on screen; steps for one form run at its shows in order.
  // This is how a test drives the windows with real input.
  void WhenShown(const std::string& formName, std::function<void(forms::Form&)> step);
  size_t PendingSteps() const { return steps_.size(); }

 protected:
  // Runs from the event loop at each show that has no step queued, once the
  // form's window is on screen (a test's driver looks at every form here).
  virtual void Shown(forms::Form& form, bool modal) {
    (void)form;
    (void)modal;
  }

 private:
  struct Loop {
    forms::Form* form;
    QEventLoop* loop;
  };
  FormWindow* EnsureWindow(forms::Form& form);
  // The window a form's window is transient for: the top modal form's
  // window, else the main window, else the program's active window.
  QWidget* OpenerOf(const forms::Form& form) const;
  void Present(forms::Form& form, bool modal);
  void Drop(forms::Form* form);
  void DropGone();
  void QuitLoops(forms::Form& form);
  void Tick();

  std::map<forms::Form*, FormWindow*> windows_;
  std::vector<Loop> loops_;
  std::vector<std::pair<std::string, std::function<void(forms::Form&)>>> steps_;
  std::function<void(forms::Form&, bool)> showObserver_;
  QTimer* ticker_ = nullptr;
  int64_t lastPumpMs_ = 0;
  int actionsRun_ = 0;
  bool syncing_ = false;
};

}  // namespace screen

#include "platform/screen/ScreenDriver.h"

#include <QApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/forms/Control.h"
#include "platform/forms/Form.h"
#include "platform/forms/Units.h"
#include "platform/os/Clipboard.h"
#include "platform/screen/FormWindow.h"
#include "platform/screen/ScreenClipboard.h"
#include "platform/screen/ScreenDialogs.h"
#include "platform/screen/ScreenStyle.h"
#include "platform/screen/ScreenUnits.h"
#include "platform/screen/SidePlacement.h"

namespace screen {

namespace {

// Timers and the screen's view of the forms are brought up to date this often
// while an event loop runs; a pump lets events in at most this often, so a job
// pumping at every row pays little for it.
constexpr int kTickMs = 15;
constexpr int64_t kPumpMs = 10;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

bool IsAlive(forms::Form* form) {
  const auto loaded = forms::LoadedForms();
  return std::find(loaded.begin(), loaded.end(), form) != loaded.end();
}

// Screen drivers alive (a new one may be made before the last goes).
int& Drivers() {
  static int count = 0;
  return count;
}

void EnsureApplication() {
  if (QApplication::instance()) return;
  static int argc = 1;
  static char name[] = "quarnel";
  static char* argv[] = {name, nullptr};
  // Lives as long as the process: windows may outlive any one driver.
  new QApplication(argc, argv);
}

}  // namespace

bool ScreenDriver::DisplayAvailable(std::string* why) {
  const std::string platform = Env("QT_QPA_PLATFORM");
  if (platform == "offscreen" || platform == "minimal" || platform == "vnc") return true;
  if (!Env("WAYLAND_DISPLAY").empty() && platform != "xcb") return true;
  const std::string display = Env("DISPLAY");
  if (display.empty()) {
    if (why) *why = "no display is set (DISPLAY is empty)";
    return false;
  }
  // A local display ":N" has its socket; anything else is left to Qt.
  if (display[0] == ':') {
    const std::string number = display.substr(1, display.find('.') - 1);
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + number)) {
      if (why) *why = "the display " + display + " is not running";
      return false;
    }
  }
  return true;
}

ScreenDriver::ScreenDriver() {
  EnsureApplication();
  // One clipboard: what the program copies is what its boxes paste.
  UseScreenStyle();
  if (Drivers()++ == 0) os::Clipboard::SetSystem(QtClipboard());
  // The forms place themselves on the screen they are shown on, not on a
  // virtual one of another size.
  if (const QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect area = s->availableGeometry();
    forms::Screen::SetSize(Twips(area.width()), Twips(area.height()));
  }
  ticker_ = new QTimer();
  ticker_->setInterval(kTickMs);
  QObject::connect(ticker_, &QTimer::timeout, [this] { Tick(); });
  ticker_->start();
}

ScreenDriver::~ScreenDriver() {
  if (--Drivers() == 0) {
    os::Clipboard::SetSystem({});
    forms::Screen::SetSize(0, 0);
  }
  delete ticker_;
  for (auto& [form, window] : windows_) {
    window->Detach();
    delete window;
  }
}

void ScreenDriver::Tick() {
  forms::FireDueTimers();
  SyncAll();
}

void ScreenDriver::SyncAll() {
  if (syncing_) return;
  syncing_ = true;
  DropGone();
  const auto windows = windows_;
  for (auto& [form, window] : windows)
    if (windows_.count(form)) window->Sync();
  syncing_ = false;
}

void ScreenDriver::DropGone() {
  std::vector<forms::Form*> gone;
  for (auto& [form, window] : windows_)
    if (!IsAlive(form)) gone.push_back(form);
  for (forms::Form* form : gone) Drop(form);
}

void ScreenDriver::Drop(forms::Form* form) {
  auto it = windows_.find(form);
  if (it == windows_.end()) return;
  FormWindow* window = it->second;
  windows_.erase(it);
  window->Detach();
  window->hide();
  // Its own signal may be running (the button that unloaded the form).
  window->deleteLater();
}

FormWindow* ScreenDriver::EnsureWindow(forms::Form& form) {
  auto it = windows_.find(&form);
  if (it != windows_.end()) return it->second;
  auto* window = new FormWindow(*this, form);
  windows_[&form] = window;
  return window;
}

QWidget* ScreenDriver::WindowOf(const forms::Form& form) const {
  auto it = windows_.find(const_cast<forms::Form*>(&form));
  return it == windows_.end() ? nullptr : it->second;
}

QWidget* ScreenDriver::WidgetOf(const forms::Control& control) const {
  auto it = windows_.find(&control.Parent());
  return it == windows_.end() ? nullptr : it->second->WidgetOf(control);
}

void ScreenDriver::SetShowObserver(std::function<void(forms::Form&, bool)> observer) {
  showObserver_ = std::move(observer);
}

void ScreenDriver::WhenShown(const std::string& formName, std::function<void(forms::Form&)> step) {
  steps_.emplace_back(formName, std::move(step));
}

QWidget* ScreenDriver::OpenerOf(const forms::Form& form) const {
  const QWidget* own = WindowOf(form);
  for (auto it = loops_.rbegin(); it != loops_.rend(); ++it) {
    if (it->form == &form || !IsAlive(it->form)) continue;
    if (QWidget* w = WindowOf(*it->form); w && w->isVisible()) return w;
  }
  // Nothing modal: the program's main window, else whatever window it has active.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w) && w->isVisible()) return w;
  QWidget* active = QApplication::activeWindow();
  return active && active != own ? active : nullptr;
}

void ScreenDriver::Present(forms::Form& form, bool modal) {
  FormWindow* window = EnsureWindow(form);
  QWidget* opener = OpenerOf(form);
  // Transient for its opener before it is mapped: the window manager reads
  // WM_TRANSIENT_FOR when the window first shows.
  window->winId();
  if (QWindow* handle = window->windowHandle())
    handle->setTransientParent(opener && opener->windowHandle() ? opener->windowHandle() : nullptr);
  window->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
  window->Sync();
  window->ShowWithin();
  // A dialog opened from a modal one leaves the buttons of that one in sight.
  if (modal && !loops_.empty() && loops_.back().form != &form && IsAlive(loops_.back().form))
    if (QWidget* parent = WindowOf(*loops_.back().form))
      KeepOffButtons(*window, *parent, form.Left() == 0 && form.Top() == 0);
  window->raise();
  window->activateWindow();
  SyncAll();
  std::function<void(forms::Form&)> fn;
  auto step = std::find_if(steps_.begin(), steps_.end(), [&](const auto& s) { return s.first == form.Name(); });
  if (step != steps_.end()) {
    fn = std::move(step->second);
    steps_.erase(step);
  }
  forms::Form* target = &form;
  QTimer::singleShot(0, window, [this, target, modal, fn = std::move(fn)] {
    if (!IsAlive(target)) return;
    if (fn)
      fn(*target);
    else
      Shown(*target, modal);
  });
}

void ScreenDriver::RunModal(forms::Form& form) {
  Present(form, true);
  QEventLoop loop;
  QTimer tick;  // the driver's own ticker does not fire while one of its timeouts runs a nested loop
  tick.setInterval(kTickMs);
  QObject::connect(&tick, &QTimer::timeout, [this] { Tick(); });
  tick.start();
  loops_.push_back({&form, &loop});
  while (IsAlive(&form) && form.IsLoaded() && form.Visible()) loop.exec();
  loops_.erase(std::remove_if(loops_.begin(), loops_.end(), [&](const Loop& l) { return l.loop == &loop; }),
               loops_.end());
}

void ScreenDriver::ModelessShown(forms::Form& form) { Present(form, false); }

void ScreenDriver::ModelessHidden(forms::Form& form) {
  auto it = windows_.find(&form);
  if (it != windows_.end()) it->second->hide();
}

void ScreenDriver::QuitLoops(forms::Form& form) {
  for (Loop& l : loops_)
    if (l.form == &form) l.loop->quit();
}

void ScreenDriver::FormShown(forms::Form& form, bool modal) {
  if (showObserver_) showObserver_(form, modal);
}

void ScreenDriver::FormHidden(forms::Form& form) {
  auto it = windows_.find(&form);
  if (it != windows_.end()) it->second->hide();
  QuitLoops(form);
}

void ScreenDriver::FormUnloaded(forms::Form& form) {
  Drop(&form);
  QuitLoops(form);
}

void ScreenDriver::Refreshed(forms::Form& form) {
  auto it = windows_.find(&form);
  if (it == windows_.end()) return;
  it->second->Sync();
  it->second->update();
}

int ScreenDriver::Pump() {
  const int before = actionsRun_;
  const int64_t now = NowMs();
  if (now - lastPumpMs_ >= kPumpMs) {
    lastPumpMs_ = now;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    SyncAll();
  }
  const int fired = forms::FireDueTimers();
  return actionsRun_ - before + fired;
}

int ScreenDriver::AnswerMessageBox(const forms::MessageBoxRequest& request) {
  ++actionsRun_;
  return ShowMessageBox(request);
}

forms::FileDialogAnswer ScreenDriver::AnswerFileDialog(const forms::FileDialogRequest& request) {
  ++actionsRun_;
  return ShowFileDialog(request);
}

forms::PrinterAnswer ScreenDriver::AnswerPrinter(const forms::PrinterRequest& request) {
  ++actionsRun_;
  return ShowPrinterDialog(request);
}

forms::BrowseAnswer ScreenDriver::AnswerBrowse(const forms::BrowseRequest& request) {
  ++actionsRun_;
  return ShowBrowseDialog(request);
}

void ScreenDriver::ShowErrorReport(const std::string& text, bool modal) { ShowErrorReportDialog(text, modal); }

}  // namespace screen

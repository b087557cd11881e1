// The process-wide state of the forms facility: the driver, the loaded forms,
// the modal stack and the handler of errors escaping event handlers.

#include <algorithm>
#include <iostream>

#include "platform/forms/DoEvents.h"
#include "platform/forms/Driver.h"
#include "platform/forms/Form.h"
#include "platform/forms/TestDriver.h"
#include "platform/forms/Timer.h"
#include "platform/os/CallRecorder.h"
#include "platform/os/Clock.h"
#include "platform/os/Error.h"

namespace forms {

namespace detail {
// Being a function-local static, the list is built on first use, so it can be called even while
// another file's statics are still being initialised. It holds plain pointers and owns no form.
std::vector<Form*>& AllForms() {
  static std::vector<Form*> forms;
  return forms;
}
std::vector<Form*>& Modal() {
  static std::vector<Form*> stack;
  return stack;
}
// Compares addresses only and does not read through f, so it can be asked about a pointer whose
// form may already be gone.
bool IsAlive(Form* f) {
  const auto& all = AllForms();
  return std::find(all.begin(), all.end(), f) != all.end();
}
}  // namespace detail

namespace {

std::shared_ptr<Driver>& CurrentPtr() {
  static std::shared_ptr<Driver> d;
  return d;
}

UnhandledErrorHandler& Handler() {
  static UnhandledErrorHandler h;
  return h;
}

void DefaultReport(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const os::Error& err) {
    std::cerr << "Unhandled error " << err.number << " (" << err.source << "): " << err.description << "\n";
  } catch (const std::exception& err) {
    std::cerr << "Unhandled error: " << err.what() << "\n";
  } catch (...) {
    std::cerr << "Unhandled error\n";
  }
}

}  // namespace

void SetDriver(std::shared_ptr<Driver> driver) { CurrentPtr() = std::move(driver); }

std::shared_ptr<Driver> CurrentDriverPtr() {
  // With no driver set, the first caller gets a TestDriver, which is then kept, so later callers
  // share the same one.
  if (!CurrentPtr()) CurrentPtr() = std::make_shared<TestDriver>(false);
  return CurrentPtr();
}

Driver& CurrentDriver() { return *CurrentDriverPtr(); }

void SetUnhandledErrorHandler(UnhandledErrorHandler handler) { Handler() = std::move(handler); }

// An empty handler, or one that throws, ends in DefaultReport; a handler that returns normally has
// dealt with the error.
void ReportUnhandled(std::exception_ptr error) {
  if (Handler()) {
    try {
      Handler()(error);
      return;
    } catch (...) {
      // A failing reporter must not take the process down; fall back to stderr.
    }
  }
  DefaultReport(error);
}

int FireDueTimers() {
  int fired = 0;
  // A copy, because a timer's handler may load or destroy forms and so change the list during the
  // loop.
  const std::vector<Form*> forms = detail::AllForms();
  for (Form* f : forms) {
    if (!detail::IsAlive(f) || !f->IsLoaded()) continue;
    for (Timer* t : f->Timers()) {
      // Asked again before each timer, since the one before may have unloaded or destroyed the
      // form. IsAlive goes first because IsLoaded reads through f.
      if (!detail::IsAlive(f) || !f->IsLoaded()) break;
      // The tick count is read afresh for each timer, so time spent in an earlier handler counts
      // for the later ones.
      if (t->FireIfDue(os::TickCount())) ++fired;
    }
  }
  return fired;
}

int DoEvents() { return CurrentDriver().Pump(); }

std::vector<Form*> LoadedForms() {
  std::vector<Form*> out;
  for (Form* f : detail::AllForms())
    if (f->IsLoaded()) out.push_back(f);
  return out;
}

std::vector<Form*> ModalStack() { return detail::Modal(); }
Form* TopModalForm() { return detail::Modal().empty() ? nullptr : detail::Modal().back(); }

void LockWindowUpdate(Form* form) {
  const std::string what = form ? "LockWindowUpdate " + form->Name() : "LockWindowUpdate none";
  os::RecordCall("Window", "LockWindowUpdate", form ? form->Name() : "");
  CurrentDriver().Recorded(what);
}

}  // namespace forms

#pragma once
// Driving forms on screen from a test: a screen driver installed for the
// test, a modal show whose step runs on screen once the window is exposed,
// and the widgets the controls became.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "platform/forms/Form.h"
#include "platform/screen/ScreenDriver.h"

namespace screentest {

class OnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    driver = std::make_shared<screen::ScreenDriver>();
    forms::SetDriver(driver);
  }
  void TearDown() override { forms::SetDriver(nullptr); }

  // Queues `step` for the next show of the form: it runs inside the show's
  // event loop once the window is on screen. A step that leaves the form
  // shown (a failed check) has it unloaded, so a test never hangs.
  void OnShow(forms::Form& form, std::function<void()> step) {
    driver->WhenShown(form.Name(), [this, &form, step = std::move(step)](forms::Form&) {
      if (QWidget* w = driver->WindowOf(form)) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
      }
      step();
      if (form.IsLoaded() && form.Visible() && &form != keepShown_) forms::Unload(form);
    });
  }
  void ShowModal(forms::Form& form, std::function<void()> step) {
    OnShow(form, std::move(step));
    form.Show(forms::vbModal);
  }
  // A step may leave this form shown (it goes on after the step).
  void KeepShown(forms::Form* form) { keepShown_ = form; }

  template <class W>
  W* Widget(forms::Form& form, const std::string& control) {
    return qobject_cast<W*>(driver->WidgetOf(*form.Control(control)));
  }

  // Runs `answer` on the next modal dialog Qt shows (a message or file dialog).
  static void AnswerNextDialog(std::function<void(QWidget*)> answer) {
    auto* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (!qobject_cast<QDialog*>(dialog) || !dialog->isVisible()) return;
      timer->stop();
      timer->deleteLater();
      answer(dialog);
    });
    timer->start(10);
  }

  std::shared_ptr<screen::ScreenDriver> driver;

 private:
  forms::Form* keepShown_ = nullptr;
};

}  // namespace screentest

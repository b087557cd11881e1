#pragma once
// One form on screen: a top-level window holding a widget for each control,
// at the form's positions and sizes. What the user does goes into the form
// through the same executor as a script's actions (so the same events fire
// and the same refusals hold); Sync() shows the form's current state.

#include <QWidget>
#include <string>
#include <vector>

#include "platform/forms/Actions.h"

class QKeyEvent;

namespace forms {
class Control;
class Form;
class Label;
}  // namespace forms

namespace screen {

class ScreenDriver;

// Labels, images and lines are drawn on their container itself, under every
// control that has a window of its own, as the dialogs were designed for.
bool IsGraphical(const forms::Control* c);

class FormWindow : public QWidget {
 public:
  FormWindow(ScreenDriver& driver, forms::Form& form);
  ~FormWindow() override;

  // Null once the form was unloaded or destroyed: the window then takes no input.
  forms::Form* Form() const { return form_; }
  void Detach();
  // Every property of the form and its controls into the widgets (only what differs).
  void Sync();
  // The widget a control became (null for controls with none: timers, common dialogs).
  QWidget* WidgetOf(const forms::Control& control) const;
  // Shows the window; once the window manager has framed and placed it,
  // its whole frame is moved onto the available area.
  void ShowWithin();
  // The user gave the window this client size (its frame, or its drawn grip).
  void UserResized(QSize client);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A control and its widget, with what was last shown where reading the
  // widget back would not tell (list items, rich text, focus).
  struct Bound {
    forms::Control* control = nullptr;
    QWidget* widget = nullptr;
    QWidget* editor = nullptr;  // the line edit typing goes through (text boxes, editable combos)
    QWidget* grip = nullptr;    // the size grip over a picture of one (SyncGrip)
    std::vector<std::string> items;
    std::string rtf;
    int32_t selStart = -1;
    bool placed = false;
  };

  void Build();
  QWidget* MakeWidget(Bound& b);
  void Connect(Bound& b);
  void SetTabOrder();
  void Stack();
  void SyncForm();
  void SyncControl(Bound& b);
  void SyncGeometry(Bound& b, const QFont& font);
  // The font a control is shown in: the design's, but for a caption of one
  // line that cannot be whole in its room at that size (LabelRoom), the
  // largest smaller size that holds it, as the design fonts are fitted.
  QFont ShownFont(Bound& b);
  // The pixels a label's one line of caption may take from its left.
  int LabelRoom(forms::Label& l);
  // A picture lying in the bottom-right corner of a sizable window, that no
  // click goes to, is the window's drawn size grip: a grip of the window
  // system's lies over it, so dragging it resizes the window as its frame's
  // corner does.
  void SyncGrip(Bound& b);
  void SyncFocus();
  Bound* Find(QObject* widget);
  // Runs a user action on the form, then shows the form's new state; a
  // refusal (a control the user cannot use now) is a beep, nothing more.
  template <class F>
  void Act(F&& action);
  // A key into a text box or editable combo; false when the widget may take it itself.
  bool TypeKey(Bound& b, QKeyEvent* key);

  ScreenDriver& driver_;
  forms::Form* form_;
  std::vector<Bound> bound_;
  forms::Actions act_;
  forms::Control* shownFocus_ = nullptr;
  bool syncing_ = false;
  bool placed_ = false;
  bool settling_ = false;  // shown, not yet exposed in its frame
  QSize shownClient_;
};

}  // namespace screen

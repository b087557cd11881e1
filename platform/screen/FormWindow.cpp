// Building a form's window and turning the user's input into actions.
#include "platform/screen/FormWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <algorithm>

#include "platform/forms/Buttons.h"
#include "platform/forms/Containers.h"
#include "platform/forms/Driver.h"
#include "platform/forms/Form.h"
#include "platform/forms/Lists.h"
#include "platform/forms/RichTextBox.h"
#include "platform/forms/TabStrip.h"
#include "platform/forms/TextControls.h"
#include "platform/os/Clipboard.h"
#include "platform/screen/LineWidget.h"
#include "platform/screen/ScreenDriver.h"
#include "platform/screen/ScreenPlacement.h"
#include "platform/screen/ScreenUnits.h"
#include "platform/screen/TextPositions.h"

namespace screen {

namespace {

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// How long after its first exposure a window is looked at once more.
constexpr int kLateFrameMs = 250;

}  // namespace

bool IsGraphical(const forms::Control* c) {
  return dynamic_cast<const forms::Label*>(c) || dynamic_cast<const forms::Image*>(c) ||
         dynamic_cast<const forms::Line*>(c);
}

FormWindow::FormWindow(ScreenDriver& driver, forms::Form& form) : driver_(driver), form_(&form) {
  setObjectName(Q(form.Name()));
  setAttribute(Qt::WA_DeleteOnClose, false);
  // Every form is a dialog of the program: transient for the window that
  // opened it (ScreenDriver::Present), so it stays above that window and
  // goes with it, and never above other programs. A form that asks to be
  // topmost asks for no more than that: the window manager's "above" state
  // would keep it over the manual its own Manual button opens.
  const int border = form.BorderStyle();
  Qt::WindowFlags flags = border == 4 || border == 5 ? Qt::Tool : Qt::Dialog;
  if (border == 0) flags |= Qt::FramelessWindowHint;
  if (border == 1 || border == 3 || border == 4) {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (border == 1 && form.MinButton()) flags |= Qt::WindowMinimizeButtonHint;
  }
  setWindowFlags(flags);
  Build();
  Sync();
  Stack();
}

FormWindow::~FormWindow() = default;

void FormWindow::Detach() {
  form_ = nullptr;
  for (Bound& b : bound_) b.control = nullptr;
}

QWidget* FormWindow::WidgetOf(const forms::Control& control) const {
  for (const Bound& b : bound_)
    if (b.control == &control) return b.widget;
  return nullptr;
}

FormWindow::Bound* FormWindow::Find(QObject* widget) {
  for (Bound& b : bound_)
    if (b.widget == widget || (b.editor && b.editor == widget)) return &b;
  return nullptr;
}

void FormWindow::Build() {
  bound_.reserve(form_->Controls().size());
  for (forms::Control* c : form_->Controls()) {
    Bound b;
    b.control = c;
    bound_.push_back(b);
  }
  for (Bound& b : bound_) {
    b.widget = MakeWidget(b);
    if (!b.widget) continue;
    b.widget->setObjectName(Q(b.control->Name()));
  }
  // Containers may be declared after what they hold: place children once all exist.
  for (Bound& b : bound_) {
    if (!b.widget || !b.control->Container()) continue;
    if (QWidget* box = WidgetOf(*b.control->Container())) b.widget->setParent(box);
  }
  for (Bound& b : bound_) {
    if (!b.widget) continue;
    Connect(b);
    b.widget->installEventFilter(this);
    if (b.editor && b.editor != b.widget) b.editor->installEventFilter(this);
  }
  SetTabOrder();
}

QWidget* FormWindow::MakeWidget(Bound& b) {
  forms::Control* c = b.control;
  if (dynamic_cast<forms::Label*>(c)) return new QLabel(this);
  if (auto* t = dynamic_cast<forms::TextBox*>(c)) {
    if (t->MultiLine()) {
      auto* e = new QPlainTextEdit(this);
      e->setLineWrapMode(t->ScrollBars() & 1 ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
      b.editor = e;
      return e;
    }
    auto* e = new QLineEdit(this);
    b.editor = e;
    return e;
  }
  if (dynamic_cast<forms::CommandButton*>(c)) {
    auto* p = new QPushButton(this);
    p->setAutoDefault(false);
    return p;
  }
  if (dynamic_cast<forms::CheckBox*>(c)) return new QCheckBox(this);
  if (dynamic_cast<forms::OptionButton*>(c)) {
    auto* r = new QRadioButton(this);
    r->setAutoExclusive(false);  // the form clears the group itself
    return r;
  }
  if (auto* l = dynamic_cast<forms::ListBox*>(c)) {
    auto* w = new QListWidget(this);
    if (l->Style() == 1 || l->MultiSelect() == 0)
      w->setSelectionMode(QAbstractItemView::SingleSelection);
    else
      w->setSelectionMode(l->MultiSelect() == 1 ? QAbstractItemView::MultiSelection
                                                : QAbstractItemView::ExtendedSelection);
    return w;
  }
  if (auto* cb = dynamic_cast<forms::ComboBox*>(c)) {
    auto* w = new QComboBox(this);
    if (cb->Style() == 0) {
      w->setEditable(true);
      w->setInsertPolicy(QComboBox::NoInsert);
      w->setCompleter(nullptr);
      b.editor = w->lineEdit();
    }
    return w;
  }
  if (dynamic_cast<forms::Frame*>(c)) return new QGroupBox(this);
  if (dynamic_cast<forms::PictureBox*>(c) || dynamic_cast<forms::Image*>(c)) return new QLabel(this);
  if (dynamic_cast<forms::Line*>(c)) return new LineWidget(this);
  if (dynamic_cast<forms::TabStrip*>(c)) {
    auto* t = new QTabBar(this);
    t->setExpanding(false);
    return t;
  }
  if (dynamic_cast<forms::RichTextBox*>(c)) {
    auto* e = new QTextEdit(this);
    e->setAcceptRichText(false);
    return e;
  }
  return nullptr;  // timers and common dialogs have nothing on screen
}

void FormWindow::Stack() {
  // Graphical controls at the bottom; among the rest, and among graphical
  // ones, a control that encloses another (a frame drawn round a box, a
  // background picture) under what it encloses: the larger first.
  std::vector<Bound*> order;
  for (Bound& b : bound_)
    if (b.widget) order.push_back(&b);
  auto area = [](const Bound* b) { return int64_t{b->widget->width()} * b->widget->height(); };
  std::stable_sort(order.begin(), order.end(), [&](const Bound* a, const Bound* b) {
    const bool ga = IsGraphical(a->control), gb = IsGraphical(b->control);
    if (ga != gb) return ga;
    return area(a) > area(b);
  });
  for (Bound* b : order) b->widget->raise();
}

void FormWindow::SetTabOrder() {
  std::vector<Bound*> order;
  for (Bound& b : bound_)
    if (b.widget && b.control->Focusable()) order.push_back(&b);
  std::stable_sort(order.begin(), order.end(),
                   [](Bound* a, Bound* b) { return a->control->TabIndex() < b->control->TabIndex(); });
  for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1]->widget, order[i]->widget);
}

template <class F>
void FormWindow::Act(F&& action) {
  if (!form_ || syncing_) return;
  try {
    action();
  } catch (const forms::DriverError&) {
    QApplication::beep();
  } catch (...) {
    forms::ReportUnhandled(std::current_exception());
  }
  driver_.ActionRun();
  driver_.SyncAll();
}

void FormWindow::Connect(Bound& b) {
  forms::Control* c = b.control;
  if (auto* p = qobject_cast<QPushButton*>(b.widget)) {
    QObject::connect(p, &QPushButton::clicked, this, [this, c] { Act([&] { act_.Press(*c); }); });
  } else if (auto* box = qobject_cast<QCheckBox*>(b.widget)) {
    auto* check = static_cast<forms::CheckBox*>(c);
    QObject::connect(box, &QCheckBox::clicked, this,
                     [this, c, check] { Act([&] { act_.Check(*c, check->Value() != 1); }); });
  } else if (auto* r = qobject_cast<QRadioButton*>(b.widget)) {
    QObject::connect(r, &QRadioButton::clicked, this, [this, c] { Act([&] { act_.Choose(*c); }); });
  } else if (auto* list = qobject_cast<QListWidget*>(b.widget)) {
    auto* l = static_cast<forms::ListBox*>(c);
    if (l->Style() == 1) {
      QObject::connect(list, &QListWidget::itemChanged, this, [this, c, list](QListWidgetItem* item) {
        const int row = list->row(item);
        Act([&] { act_.Check(*c, row, item->checkState() == Qt::Checked); });
      });
    }
    if (l->Style() == 1 || l->MultiSelect() == 0) {
      QObject::connect(list, &QListWidget::currentRowChanged, this, [this, c](int row) {
        if (row >= 0) Act([&] { act_.Pick(*c, row); });
      });
    } else {
      QObject::connect(list, &QListWidget::itemSelectionChanged, this, [this, c, l, list] {
        Act([&] {
          for (int i = 0; i < list->count() && i < l->ListCount(); ++i) {
            const bool selected = list->item(i)->isSelected();
            if (selected != l->Selected(i)) act_.Select(*c, i, selected);
          }
        });
      });
    }
  } else if (auto* combo = qobject_cast<QComboBox*>(b.widget)) {
    QObject::connect(combo, &QComboBox::activated, this, [this, c](int index) {
      if (index >= 0) Act([&] { act_.Pick(*c, index); });
    });
  } else if (auto* tabs = qobject_cast<QTabBar*>(b.widget)) {
    QObject::connect(tabs, &QTabBar::currentChanged, this, [this, c](int index) {
      if (index >= 0) Act([&] { act_.SelectTab(*c, index + 1); });
    });
  } else if (auto* rich = qobject_cast<QTextEdit*>(b.widget)) {
    auto* r = static_cast<forms::RichTextBox*>(c);
    Bound* bound = &b;
    QObject::connect(rich, &QTextEdit::textChanged, this, [this, c, r, rich, bound] {
      if (syncing_ || r->Locked()) return;
      Act([&] { act_.SetText(*c, S(rich->toPlainText())); });
      // The user's own formatting stays on screen; only a change by code re-renders.
      if (form_) bound->rtf = r->TextRTF();
    });
  }
}

bool FormWindow::TypeKey(Bound& b, QKeyEvent* key) {
  forms::Control* c = b.control;
  const int k = key->key();
  if (IsEnter(k) || k == Qt::Key_Escape) {
    Act([&] { act_.PressKey(*form_, IsEnter(k) ? forms::Key::Enter : forms::Key::Escape); });
    return true;
  }
  // The form counts its caret in characters of a CR LF text; put the
  // widget's caret and selection there before the key goes in.
  auto placeCaret = [&](int extendForward) {
    int start = 0, length = 0;
    if (auto* line = qobject_cast<QLineEdit*>(b.editor)) {
      start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
      length = line->hasSelectedText() ? static_cast<int>(line->selectedText().size()) : 0;
      const QString text = line->text();
      const int32_t s = FormIndex(text, start), e = FormIndex(text, start + length);
      SetCaret(*c, s, std::max(e - s, extendForward));
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(b.editor)) {
      const QTextCursor cur = edit->textCursor();
      const QString text = edit->toPlainText();
      const int32_t s = FormIndex(text, cur.selectionStart()), e = FormIndex(text, cur.selectionEnd());
      SetCaret(*c, s, std::max(e - s, extendForward));
    }
  };
  std::string chars;
  int extend = 0;
  if (k == Qt::Key_Backspace) {
    chars = "\b";
  } else if (k == Qt::Key_Delete) {
    chars = "\b";  // deletes the selection, or the character after the caret
    extend = 1;
  } else if (key->matches(QKeySequence::Paste)) {
    chars = os::Clipboard::GetText();  // the clipboard the program's Copy fills too
  } else if (key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
    return true;  // edits the form would not see
  } else if (!key->text().isEmpty() && key->text().at(0).isPrint() &&
             !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    chars = S(key->text());
  } else {
    return false;  // caret movement, selection, copy: the widget's own
  }
  Act([&] {
    placeCaret(extend);
    if (extend && CaretLength(*c) == 0) return;  // Delete at the end of the text
    act_.Type(*c, chars);
  });
  return true;
}

void FormWindow::ShowWithin() {
  settling_ = true;
  winId();
  if (QWindow* handle = windowHandle()) handle->installEventFilter(this);
  show();
  KeepOnScreen(*this);
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle()) {
    // The frame's size is known once the window manager has shown it.
    if (event->type() == QEvent::Expose && settling_ && windowHandle()->isExposed()) {
      settling_ = false;
      KeepOnScreen(*this);
      // A busy window manager may frame or place the window a moment later.
      QTimer::singleShot(kLateFrameMs, this, [this] {
        if (isVisible()) KeepOnScreen(*this);
      });
    }
    return QWidget::eventFilter(watched, event);
  }
  Bound* b = form_ ? Find(watched) : nullptr;
  if (!b || !b->control) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress:
      if (b->editor && watched == b->editor) return TypeKey(*b, static_cast<QKeyEvent*>(event));
      break;
    case QEvent::FocusIn:
      if (form_->ActiveControl() != b->control) {
        form_->MoveFocus(b->control);
        shownFocus_ = b->control;
      }
      break;
    case QEvent::MouseButtonRelease: {
      forms::Control* c = b->control;
      std::function<void()> click;
      if (auto* l = dynamic_cast<forms::Label*>(c)) click = l->Click;
      if (auto* i = dynamic_cast<forms::Image*>(c)) click = i->Click;
      if (auto* p = dynamic_cast<forms::PictureBox*>(c)) click = p->Click;
      if (click && c->EffectivelyEnabled()) Act([&] { form_->RunHandler(c->Name(), "Click", click); });
      break;
    }
    case QEvent::Drop:
    case QEvent::ContextMenu:
      // Edits by mouse would bypass the form's key handling.
      if (b->editor) return true;
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void FormWindow::keyPressEvent(QKeyEvent* event) {
  const int k = event->key();
  if (form_ && (IsEnter(k) || k == Qt::Key_Escape)) {
    Act([&] { act_.PressKey(*form_, IsEnter(k) ? forms::Key::Enter : forms::Key::Escape); });
    return;
  }
  QWidget::keyPressEvent(event);
}

void FormWindow::closeEvent(QCloseEvent* event) {
  // The form decides: its QueryUnload may cancel; an unloaded form hides the window.
  event->ignore();
  if (form_) Act([&] { act_.Close(*form_); });
}

void FormWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (event->spontaneous()) UserResized(size());
}

void FormWindow::UserResized(QSize client) {
  if (!form_ || syncing_ || client == shownClient_) return;
  Act([&] {
    const int32_t w = Twips(client.width()) + form_->Width() - form_->ScaleWidth();
    const int32_t h = Twips(client.height()) + form_->Height() - form_->ScaleHeight();
    act_.Resize(*form_, w, h);
  });
}

}  // namespace screen

// Showing a form's state: each property the form holds is put into its
// widget when it differs from what the widget shows, with the widget's
// signals blocked so that showing is never taken for the user's input.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabBar>
#include <QTextEdit>
#include <algorithm>
#include <cstdlib>

#include "platform/forms/Buttons.h"
#include "platform/forms/Containers.h"
#include "platform/forms/Form.h"
#include "platform/forms/Lists.h"
#include "platform/forms/RichTextBox.h"
#include "platform/forms/TabStrip.h"
#include "platform/forms/TextControls.h"
#include "platform/host/app/Application.h"
#include "platform/screen/FormWindow.h"
#include "platform/screen/LineWidget.h"
#include "platform/screen/RichTextHtml.h"
#include "platform/screen/ScreenPlacement.h"
#include "platform/screen/ScreenUnits.h"
#include "platform/screen/TextPositions.h"

namespace screen {

namespace {

// A label shows its caption without the access key's "&" ("&&" is a literal "&").
QString LabelText(const std::string& caption) { return Q(host::StripAccessKeys(caption)); }

Qt::Alignment HorizontalAlignment(int alignment) {
  if (alignment == 1) return Qt::AlignRight;
  if (alignment == 2) return Qt::AlignHCenter;
  return Qt::AlignLeft;
}

void SetColours(QWidget* w, forms::Control& c, QPalette::ColorRole back, QPalette::ColorRole fore) {
  // A system colour (a box's yellow warning put back to the window colour)
  // is the desktop's own colour for that role.
  QPalette p = w->palette();
  const QPalette desktop = QApplication::palette(w);
  p.setColor(back, QtColor(c.BackColor()).value_or(desktop.color(back)));
  p.setColor(fore, QtColor(c.ForeColor()).value_or(desktop.color(fore)));
  if (p != w->palette()) w->setPalette(p);
}

template <class W>
void SetItems(W* w, const std::vector<std::string>& items) {
  w->clear();
  for (const std::string& item : items) w->addItem(Q(item));
}

std::vector<std::string> ItemsOf(forms::ListBox* l) {
  std::vector<std::string> items;
  for (int i = 0; i < l->ListCount(); ++i) items.push_back(l->List(i));
  return items;
}

std::vector<std::string> ItemsOf(forms::ComboBox* l) {
  std::vector<std::string> items;
  for (int i = 0; i < l->ListCount(); ++i) items.push_back(l->List(i));
  return items;
}

void SyncLineEdit(QLineEdit* e, const std::string& text, int32_t selStart, int32_t selLength, int32_t& shownStart) {
  const QString t = Q(text);
  const bool changed = e->text() != t;
  if (changed) e->setText(t);
  if (changed || selStart != shownStart) {
    const int a = EditorPosition(t, selStart), b = EditorPosition(t, selStart + selLength);
    if (b > a)
      e->setSelection(a, b - a);
    else
      e->setCursorPosition(a);
    shownStart = selStart;
  }
}

// A check box's or option button's caption broken into lines at its width
// when its box is tall enough for more than one line, as the design expects.
QString ButtonCaption(QAbstractButton* q, forms::Control& c, const std::string& caption) {
  const QString text = Q(caption);
  const QFontMetrics m(QtFont(c.Font()));
  const bool radio = qobject_cast<QRadioButton*>(q) != nullptr;
  const QStyle* style = q->style();
  const int indicator =
      style->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, nullptr, q) +
      style->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing, nullptr, q);
  const int width = Px(c.Width()) - indicator;
  if (Px(c.Height()) < 2 * m.lineSpacing() || m.horizontalAdvance(text) <= width) return text;
  QString out, line;
  for (const QString& word : text.split(QChar(' '), Qt::SkipEmptyParts)) {
    const QString longer = line.isEmpty() ? word : line + QChar(' ') + word;
    if (!line.isEmpty() && m.horizontalAdvance(longer) > width) {
      out += line + QChar('\n');
      line = word;
    } else {
      line = longer;
    }
  }
  return out + line;
}

// The size an auto-sized label takes for its caption in `font`: one line,
// or lines broken at its width when it wraps.
QSize TextSize(forms::Label& l, const QFont& font) {
  const QFontMetrics m(font);
  const QString text = LabelText(l.Caption());
  if (l.WordWrap()) {
    const int width = Px(l.Width());
    return {width, m.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text).height()};
  }
  const QRect box = m.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), 0, text);
  return {box.width() + 1, std::max(box.height(), Px(l.Height()))};
}

// Whether a label shows its caption on one line, at its design height.
bool OneLine(forms::Label& l) {
  return !l.WordWrap() && l.Height() <= 2 * forms::TextHeightTwips("X", l.Font()) &&
         l.Caption().find_first_of("\r\n") == std::string::npos;
}

// The smallest font a caption is fitted down to.
constexpr int kSmallestFontPixels = 7;

// `font` as it is, or, where a caption of one line cannot be whole in
// `room` pixels at the design's size, the largest smaller size that holds it.
QFont FittedFont(QFont font, const QString& text, int room) {
  if (room <= 0 || font.pixelSize() <= 0) return font;
  auto width = [&] { return QFontMetrics(font).boundingRect(QRect(0, 0, 1 << 20, 1 << 20), 0, text).width(); };
  while (font.pixelSize() > kSmallestFontPixels && width() > room) font.setPixelSize(font.pixelSize() - 1);
  return font;
}

}  // namespace

void FormWindow::Sync() {
  if (!form_ || !form_->IsLoaded()) return;
  syncing_ = true;
  SyncForm();
  for (Bound& b : bound_)
    if (b.widget) SyncControl(b);
  SyncFocus();
  syncing_ = false;
}

void FormWindow::SyncForm() {
  const QString title = Q(form_->Caption());
  if (windowTitle() != title) setWindowTitle(title);
  const QSize client(Px(form_->ScaleWidth()), Px(form_->ScaleHeight()));
  const bool grew = client.width() > shownClient_.width() || client.height() > shownClient_.height();
  if (client != shownClient_) {
    shownClient_ = client;
    const int border = form_->BorderStyle();
    if (border == 2 || border == 5) {
      setMinimumSize(0, 0);
      setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      resize(client);
    } else {
      setFixedSize(client);
    }
  }
  if (!placed_) {
    placed_ = true;
    if (form_->Left() != 0 || form_->Top() != 0) PlaceOnScreen(*this, {Px(form_->Left()), Px(form_->Top())});
  } else if (grew) {
    KeepOnScreen(*this);  // a meter that unfolds its details near the bottom
  }
  if (isEnabled() != form_->Enabled()) setEnabled(form_->Enabled());
  if (const auto back = QtColor(form_->BackColor())) {
    QPalette p = palette();
    if (p.color(QPalette::Window) != *back) {
      p.setColor(QPalette::Window, *back);
      setPalette(p);
    }
  }
  if (!form_->Icon().IsEmpty() && windowIcon().isNull()) setWindowIcon(QIcon(QtPixmap(form_->Icon())));
}

int FormWindow::LabelRoom(forms::Label& l) {
  if (!l.AutoSize()) return Px(l.Width());
  // A label sized to its text may take its container's width from its left,
  // up to the first control beside it on its row that has a window of its
  // own (which would cover the rest).
  forms::Control* box = l.Container();
  int right = box ? Px(box->Width()) : Px(form_->ScaleWidth());
  if (auto* p = dynamic_cast<forms::PictureBox*>(box); p && p->BorderStyle() == 1) right -= 2;
  // Its row is the line its text takes, not its box, which may reach down
  // to the next row (a check box just below it that starts a little to its
  // right does not shorten it).
  const int left = Px(l.Left()), top = Px(l.Top());
  const int bottom = top + std::min(Px(l.Height()), Px(forms::TextHeightTwips("X", l.Font())));
  for (const Bound& other : bound_) {
    forms::Control* c = other.control;
    if (!other.widget || c == &l || c->Container() != box || IsGraphical(c) || !c->Visible()) continue;
    const int cl = Px(c->Left()), ct = Px(c->Top()), cb = ct + Px(c->Height());
    if (cl > left && ct < bottom && cb > top) right = std::min(right, cl);
  }
  return right - left;
}

QFont FormWindow::ShownFont(Bound& b) {
  QFont font = QtFont(b.control->Font());
  auto* l = dynamic_cast<forms::Label*>(b.control);
  if (!l || !OneLine(*l)) return font;
  return FittedFont(font, LabelText(l->Caption()), LabelRoom(*l));
}

void FormWindow::SyncGeometry(Bound& b, const QFont& font) {
  forms::Control& c = *b.control;
  int dx = 0, dy = 0;
  if (auto* box = dynamic_cast<forms::PictureBox*>(c.Container()); box && box->BorderStyle() == 1) dx = dy = 1;
  if (auto* line = dynamic_cast<forms::Line*>(&c)) {
    QWidget* w = b.widget;
    const int x1 = Px(line->X1()), y1 = Px(line->Y1()), x2 = Px(line->X2()), y2 = Px(line->Y2());
    const int pen = std::max(1, line->BorderWidth());
    const QRect box = QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2)))
                          .adjusted(-pen, -pen, pen, pen);
    if (w->geometry() != box.translated(dx, dy)) w->setGeometry(box.translated(dx, dy));
    return;
  }
  QRect r(Px(c.Left()) + dx, Px(c.Top()) + dy, Px(c.Width()), Px(c.Height()));
  // A label sized to its text takes the size of its text on screen: the
  // form measures it in a font of nominal widths.
  if (auto* l = dynamic_cast<forms::Label*>(&c); l && l->AutoSize()) r.setSize(TextSize(*l, font));
  if (b.widget->geometry() != r) b.widget->setGeometry(r);
}

void FormWindow::SyncControl(Bound& b) {
  forms::Control* c = b.control;
  QWidget* w = b.widget;
  QSignalBlocker block(w);
  std::optional<QSignalBlocker> blockEditor;
  if (b.editor && b.editor != w) blockEditor.emplace(b.editor);

  const QFont font = ShownFont(b);
  SyncGeometry(b, font);
  if (w->font() != font) w->setFont(font);
  if (w->isEnabled() != c->Enabled()) w->setEnabled(c->Enabled());
  const QString tip = Q(c->ToolTipText());
  if (w->toolTip() != tip) w->setToolTip(tip);
  if (!c->TabStop() && w->focusPolicy() != Qt::ClickFocus && c->Focusable()) w->setFocusPolicy(Qt::ClickFocus);

  if (auto* l = dynamic_cast<forms::Label*>(c)) {
    auto* q = static_cast<QLabel*>(w);
    const QString text = LabelText(l->Caption());
    if (q->text() != text) q->setText(text);
    q->setAlignment(HorizontalAlignment(l->Alignment()) | Qt::AlignTop);
    q->setWordWrap(l->WordWrap() || l->Height() > 2 * forms::TextHeightTwips("X", l->Font()));
    q->setAutoFillBackground(l->BackStyle() == 1 && QtColor(l->BackColor()).has_value());
    SetColours(q, *c, QPalette::Window, QPalette::WindowText);
  } else if (auto* t = dynamic_cast<forms::TextBox*>(c)) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      SyncLineEdit(e, t->Text(), t->SelStart(), t->SelLength(), b.selStart);
      if (e->isReadOnly() != t->Locked()) e->setReadOnly(t->Locked());
      e->setAlignment(HorizontalAlignment(t->Alignment()) | Qt::AlignVCenter);
    } else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
      const QString text = WithLf(t->Text());
      const bool changed = e->toPlainText() != text;
      if (changed) e->setPlainText(text);
      if (changed || t->SelStart() != b.selStart) {
        QTextCursor cur = e->textCursor();
        cur.setPosition(EditorPosition(text, t->SelStart()));
        cur.setPosition(EditorPosition(text, t->SelStart() + t->SelLength()), QTextCursor::KeepAnchor);
        e->setTextCursor(cur);
        b.selStart = t->SelStart();
      }
      if (e->isReadOnly() != t->Locked()) e->setReadOnly(t->Locked());
    }
    SetColours(w, *c, QPalette::Base, QPalette::Text);
  } else if (auto* p = dynamic_cast<forms::CommandButton*>(c)) {
    auto* q = static_cast<QPushButton*>(w);
    const QString text = Q(p->Caption());
    if (q->text() != text) q->setText(text);
    if (p->Style() == 1 && !p->Picture().IsEmpty() && q->icon().isNull()) {
      const QPixmap picture = QtPixmap(p->Picture());
      q->setIcon(QIcon(picture));
      q->setIconSize(picture.size());
    }
    q->setDefault(p->Default());
  } else if (auto* k = dynamic_cast<forms::CheckBox*>(c)) {
    auto* q = static_cast<QCheckBox*>(w);
    const QString text = ButtonCaption(q, *c, k->Caption());
    if (q->text() != text) q->setText(text);
    const Qt::CheckState state = k->Value() == 1 ? Qt::Checked : k->Value() == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
    if (q->checkState() != state) q->setCheckState(state);
    SetColours(q, *c, QPalette::Window, QPalette::WindowText);
  } else if (auto* o = dynamic_cast<forms::OptionButton*>(c)) {
    auto* q = static_cast<QRadioButton*>(w);
    const QString text = ButtonCaption(q, *c, o->Caption());
    if (q->text() != text) q->setText(text);
    if (q->isChecked() != o->Value()) q->setChecked(o->Value());
    SetColours(q, *c, QPalette::Window, QPalette::WindowText);
  } else if (auto* l = dynamic_cast<forms::ListBox*>(c)) {
    auto* q = static_cast<QListWidget*>(w);
    auto items = ItemsOf(l);
    if (items != b.items) {
      SetItems(q, items);
      b.items = std::move(items);
    }
    for (int i = 0; i < q->count(); ++i) {
      QListWidgetItem* item = q->item(i);
      if (l->Style() == 1) {
        if (!(item->flags() & Qt::ItemIsUserCheckable)) item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const Qt::CheckState state = l->Selected(i) ? Qt::Checked : Qt::Unchecked;
        // An item without check data shows no box at all, whatever its flags.
        if (!item->data(Qt::CheckStateRole).isValid() || item->checkState() != state) item->setCheckState(state);
      } else if (l->MultiSelect() != 0 && item->isSelected() != l->Selected(i)) {
        item->setSelected(l->Selected(i));
      }
    }
    if ((l->Style() == 1 || l->MultiSelect() == 0) && q->currentRow() != l->ListIndex()) {
      q->setCurrentRow(l->ListIndex());
      if (l->ListIndex() < 0) q->clearSelection();
    }
    SetColours(q, *c, QPalette::Base, QPalette::Text);
  } else if (auto* cb = dynamic_cast<forms::ComboBox*>(c)) {
    auto* q = static_cast<QComboBox*>(w);
    auto items = ItemsOf(cb);
    if (items != b.items) {
      SetItems(q, items);
      b.items = std::move(items);
    }
    if (q->currentIndex() != cb->ListIndex()) q->setCurrentIndex(cb->ListIndex());
    if (auto* e = q->lineEdit()) SyncLineEdit(e, cb->Text(), cb->SelStart(), cb->SelLength(), b.selStart);
  } else if (auto* f = dynamic_cast<forms::Frame*>(c)) {
    auto* q = static_cast<QGroupBox*>(w);
    const QString text = Q(f->Caption());
    if (q->title() != text) q->setTitle(text);
    q->setFlat(f->BorderStyle() == 0);
  } else if (auto* pb = dynamic_cast<forms::PictureBox*>(c)) {
    auto* q = static_cast<QLabel*>(w);
    q->setFrameStyle(pb->BorderStyle() == 1 ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
    q->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (b.rtf != pb->Picture().path) {
      q->setPixmap(ShownPixmap(pb->Picture()));
      b.rtf = pb->Picture().path;
    }
    q->setAutoFillBackground(QtColor(pb->BackColor()).has_value());
    SetColours(q, *c, QPalette::Window, QPalette::WindowText);
  } else if (auto* im = dynamic_cast<forms::Image*>(c)) {
    SyncGrip(b);
    auto* q = static_cast<QLabel*>(w);
    q->setScaledContents(im->Stretch());
    q->setAlignment(Qt::AlignLeft | Qt::AlignTop);  // a picture that is not stretched keeps its size
    q->setFrameStyle(im->BorderStyle() == 1 ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
    q->setAutoFillBackground(QtColor(im->BackColor()).has_value());  // a plain panel of its colour
    SetColours(q, *c, QPalette::Window, QPalette::WindowText);
    if (b.rtf != im->Picture().path) {  // the picture's file stands for the picture
      q->setPixmap(ShownPixmap(im->Picture()));
      b.rtf = im->Picture().path;
    }
  } else if (auto* ln = dynamic_cast<forms::Line*>(c)) {
    // The widget spans the line's box widened by the pen (SyncGeometry).
    const int x1 = Px(ln->X1()), y1 = Px(ln->Y1()), x2 = Px(ln->X2()), y2 = Px(ln->Y2());
    const int pen = std::max(1, ln->BorderWidth()), left = std::min(x1, x2) - pen, top = std::min(y1, y2) - pen;
    static_cast<LineWidget*>(w)->SetLine(QLine(x1 - left, y1 - top, x2 - left, y2 - top),
                                         QtColor(ln->BorderColor()).value_or(QColor(Qt::black)), pen);
  } else if (auto* ts = dynamic_cast<forms::TabStrip*>(c)) {
    auto* q = static_cast<QTabBar*>(w);
    std::vector<std::string> captions;
    for (int i = 1; i <= ts->Tabs().Count(); ++i) captions.push_back(ts->Tabs().Item(i).Caption);
    if (captions != b.items) {
      while (q->count() > 0) q->removeTab(0);
      for (const std::string& caption : captions) q->addTab(Q(caption));
      b.items = std::move(captions);
    }
    if (q->currentIndex() != ts->SelectedItem() - 1 && ts->SelectedItem() > 0)
      q->setCurrentIndex(ts->SelectedItem() - 1);
  } else if (auto* r = dynamic_cast<forms::RichTextBox*>(c)) {
    auto* q = static_cast<QTextEdit*>(w);
    const std::string rtf = r->TextRTF();
    if (rtf != b.rtf) {
      q->setHtml(Html(r->Document()));
      b.rtf = rtf;
    }
    if (q->isReadOnly() != r->Locked()) q->setReadOnly(r->Locked());
    q->setLineWrapMode(r->ScrollBars() & 1 ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
  }
  // Visibility last: a control shows once it has its content and place.
  if (w->isVisibleTo(w->parentWidget()) != c->Visible()) w->setVisible(c->Visible());
}

namespace {

// A size grip that draws nothing (the form's own picture shows under it)
// and resizes its window itself as it is dragged: a window manager may not
// follow a resize it is asked to run (openbox takes no drag begun by a
// program through the window system's move-resize request).
class UnpaintedGrip : public QWidget {
 public:
  explicit UnpaintedGrip(QWidget* parent) : QWidget(parent) { setCursor(Qt::SizeFDiagCursor); }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    pressedAt_ = e->globalPosition().toPoint();
    sizeAtPress_ = window()->size();
    dragging_ = true;
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!dragging_) return QWidget::mouseMoveEvent(e);
    const QPoint by = e->globalPosition().toPoint() - pressedAt_;
    auto* w = static_cast<FormWindow*>(window());
    const QSize size(std::max(w->minimumWidth(), sizeAtPress_.width() + by.x()),
                     std::max(w->minimumHeight(), sizeAtPress_.height() + by.y()));
    w->resize(size);
    w->UserResized(size);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) dragging_ = false;
    QWidget::mouseReleaseEvent(e);
  }

 private:
  QPoint pressedAt_;
  QSize sizeAtPress_;
  bool dragging_ = false;
};

// How near the window's corner a grip's picture ends, in pixels.
constexpr int kGripSlack = 4;

}  // namespace

void FormWindow::SyncGrip(Bound& b) {
  auto* image = static_cast<forms::Image*>(b.control);
  if (!b.grip) {
    // Judged on the form's own places, once: while the window is dragged
    // larger the picture follows its corner a moment later.
    const int border = form_->BorderStyle();
    const int right = Px(image->Left() + image->Width()), bottom = Px(image->Top() + image->Height());
    const bool grip = (border == 2 || border == 5) && !image->Click && !image->Container() &&
                      Px(image->Width()) <= 32 && Px(image->Height()) <= 32 &&
                      std::abs(right - Px(form_->ScaleWidth())) <= kGripSlack &&
                      std::abs(bottom - Px(form_->ScaleHeight())) <= kGripSlack;
    if (!grip) return;
    b.grip = new UnpaintedGrip(b.widget);
    b.grip->setObjectName(Q(image->Name() + "Grip"));
  }
  b.grip->setGeometry(b.widget->rect());
  b.grip->setVisible(true);
}

void FormWindow::SyncFocus() {
  forms::Control* active = form_->ActiveControl();
  if (active == shownFocus_) return;
  shownFocus_ = active;
  if (QWidget* w = active ? WidgetOf(*active) : nullptr) {
    if (w->isEnabled()) w->setFocus(Qt::OtherFocusReason);
  }
}

}  // namespace screen

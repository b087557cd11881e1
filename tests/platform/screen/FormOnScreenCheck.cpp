#include "tests/platform/screen/FormOnScreenCheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextEdit>

#include "platform/forms/Buttons.h"
#include "platform/forms/Containers.h"
#include "platform/forms/Form.h"
#include "platform/forms/RichTextBox.h"
#include "platform/forms/TextControls.h"
#include "platform/screen/ScreenDriver.h"
#include "platform/screen/ScreenUnits.h"

namespace screentest {

namespace {

// Pixels a caption may run over: a glyph's overhang, rounding at 120 DPI.
constexpr int kTolerance = 2;

QString Shown(QString text) { return text.remove(QRegularExpression("&(?!&)")); }

std::string Name(const QWidget* w) {
  if (!w) return "nothing";
  return w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName().toStdString();
}

// Width and height the caption takes beyond what its control gives it (0 when it fits).
QSize Overrun(QWidget* w) {
  const QFontMetrics m(w->font());
  auto lines = [&](const QString& text, int width, int height, int flags) {
    const QRect need = m.boundingRect(QRect(0, 0, width, 1 << 20), flags, text);
    return QSize(std::max(0, need.width() - std::min(width, w->width())), std::max(0, need.height() - height));
  };
  if (auto* l = qobject_cast<QLabel*>(w)) {
    const QString text = l->text().trimmed();  // blanks at the ends show nothing
    if (text.isEmpty()) return {};
    if (l->wordWrap()) {
      QSize over = lines(text, w->width(), w->height(), Qt::TextWordWrap);
      for (const QString& word : text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
        over.setWidth(std::max(over.width(), m.horizontalAdvance(word) - w->width()));
      return over;
    }
    return lines(text, 1 << 20, w->height(), 0);
  }
  if (auto* b = qobject_cast<QPushButton*>(w)) {
    if (b->text().isEmpty()) return {};
    const int margin = 2 * w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    return {std::max(0, m.horizontalAdvance(Shown(b->text())) + margin - w->width()),
            std::max(0, m.height() - w->height())};
  }
  const bool radio = qobject_cast<QRadioButton*>(w) != nullptr;
  if (auto* b = qobject_cast<QAbstractButton*>(w); b && (radio || qobject_cast<QCheckBox*>(w))) {
    if (b->text().isEmpty()) return {};
    const QStringList lines = Shown(b->text()).split(QChar('\n'));
    int widest = 0;
    for (const QString& line : lines) widest = std::max(widest, m.horizontalAdvance(line));
    const int indicator =
        w->style()->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, nullptr, w) +
        w->style()->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing, nullptr,
                                w);
    return {std::max(0, indicator + widest - w->width()),
            std::max(0, static_cast<int>(lines.size()) * m.lineSpacing() - w->height())};
  }
  if (auto* g = qobject_cast<QGroupBox*>(w)) {
    if (g->title().isEmpty()) return {};
    return {std::max(0, m.horizontalAdvance(Shown(g->title())) + 8 - w->width()), 0};
  }
  return {};
}

// The caption a widget shows, quoted, for a problem's text.
std::string Caption(QWidget* w) {
  QString text;
  if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
  return text.isEmpty() ? "" : " (\"" + text.toStdString() + "\")";
}

// Whether the widget hit lies on a control that `w` frames: a box drawn
// round another, which the design puts behind it.
bool Framed(QWidget* w, QWidget* hit) {
  for (QWidget* s = hit; s; s = s->parentWidget())
    if (s->parentWidget() == w->parentWidget()) return s != w && w->geometry().contains(s->geometry());
  return false;
}

}  // namespace

std::vector<std::string> ProblemsOnScreen(screen::ScreenDriver& driver, forms::Form& form) {
  std::vector<std::string> problems;
  QWidget* window = driver.WindowOf(form);
  if (!window) return {form.Name() + " has no window"};
  // The whole window, its frame included, on the area windows may take.
  const QRect frame = window->frameGeometry();
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen->availableGeometry();
  if (!area.contains(frame))
    problems.push_back(form.Name() + " leaves the screen: its frame spans " + std::to_string(frame.left()) + "," +
                       std::to_string(frame.top()) + " to " + std::to_string(frame.right()) + "," +
                       std::to_string(frame.bottom()) + " on a screen of " + std::to_string(area.width()) + "x" +
                       std::to_string(area.height()));
  for (forms::Control* c : form.Controls()) {
    QWidget* w = driver.WidgetOf(*c);
    if (!w || !w->isVisible()) continue;
    const std::string name = form.Name() + "." + c->Name();
    auto problem = [&](const std::string& what) { problems.push_back(name + " " + what + Caption(w)); };
    const bool line = dynamic_cast<forms::Line*>(c) != nullptr;
    const bool image = dynamic_cast<forms::Image*>(c) != nullptr;
    // Frames and pictures may run under the window's border where the design has them so.
    if (!line && !image && !c->IsContainer()) {
      const QRect inside = w->parentWidget()->rect().adjusted(-1, -1, 1, 1);  // a design's -15 twips
      if (!inside.contains(w->geometry()))
        problem("reaches outside its container (" + std::to_string(w->geometry().right()) + "," +
                std::to_string(w->geometry().bottom()) + " in " + std::to_string(w->parentWidget()->width()) + "x" +
                std::to_string(w->parentWidget()->height()) + ")");
    }
    // Containers and background pictures hold other controls at their centre.
    const bool reachable = !line && !image && !c->IsContainer() && w->isEnabled();
    if (reachable) {
      // A tab strip is reached at its tabs; the pages' controls lie on the rest.
      std::vector<QPoint> centres;
      if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        for (int i = 0; i < tabs->count(); ++i) centres.push_back(tabs->tabRect(i).center());
      } else if (auto* l = qobject_cast<QLabel*>(w); l && !l->wordWrap() && !l->text().trimmed().isEmpty()) {
        // A caption is read to its ends: nothing may lie over them.
        const QRect text = QStyle::alignedRect(l->layoutDirection(), l->alignment(),
                                               QFontMetrics(l->font()).size(0, l->text().trimmed()), l->rect()) &
                           l->rect();
        centres = {text.center(), {text.left() + 2, text.center().y()}, {text.right() - 2, text.center().y()}};
      } else {
        centres.push_back(w->rect().center());
      }
      for (const QPoint& centre : centres) {
        QWidget* hit = QApplication::widgetAt(w->mapToGlobal(centre));
        if (hit == w || w->isAncestorOf(hit) || Framed(w, hit)) continue;
        problem("is covered at its centre by " + Name(hit));
      }
    }
    // A one-line label drawn smaller than its design's font had no room for
    // it: at the design's size its text would reach the next windowed
    // control on its line or its container's edge.
    if (auto* l = qobject_cast<QLabel*>(w); l && !l->wordWrap() && !l->text().trimmed().isEmpty()) {
      const QFont design = screen::QtFont(c->Font());
      // (A pixel less is measuring's tolerance: the room's edges are rounded.)
      if (design.pixelSize() > 0 && l->font().pixelSize() < design.pixelSize() - 1) {
        const QRect line(l->pos(), QFontMetrics(design).size(0, l->text()));
        // A label of a fixed size has its own box for room.
        auto* label = dynamic_cast<forms::Label*>(c);
        bool cramped =
            label && !label->AutoSize() ? line.width() > l->width() : line.right() > l->parentWidget()->width();
        for (QWidget* other : l->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
          if (other != l && other->isVisible() && !qobject_cast<QLabel*>(other) && other->x() > l->x() &&
              other->geometry().intersects(line))
            cramped = true;
        if (!cramped)
          problem("is drawn at " + std::to_string(l->font().pixelSize()) + " px where its design's " +
                  std::to_string(design.pixelSize()) + " px would fit");
      }
    }
    const QSize over = Overrun(w);
    if (over.width() > kTolerance || over.height() > kTolerance)
      problem("clips its caption by " + std::to_string(over.width()) + "x" + std::to_string(over.height()) + " px");
    if (auto* b = dynamic_cast<forms::CommandButton*>(c); b && b->Style() == 1 && b->Caption().empty()) {
      if (qobject_cast<QPushButton*>(w)->icon().isNull()) problem("shows no picture");
    }
    if (auto* i = dynamic_cast<forms::Image*>(c)) {
      const bool framed = i->BorderStyle() == 1 || i->BackColor() >= 0;
      const auto* label = qobject_cast<QLabel*>(w);
      if (!i->Picture().IsEmpty() ? label->pixmap().isNull() : !framed) problem("shows no picture");
    }
    if (auto* r = dynamic_cast<forms::RichTextBox*>(c)) {
      const bool holds = !r->Text().empty(), shows = !qobject_cast<QTextEdit*>(w)->toPlainText().trimmed().isEmpty();
      if (holds && !shows) problem("shows none of its text");
    }
  }
  return problems;
}

}  // namespace screentest

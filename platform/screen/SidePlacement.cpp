#include "platform/screen/SidePlacement.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace screen {

namespace {

// Space kept between the two windows.
constexpr int kGap = 8;

std::vector<QRect> ButtonsOf(const QWidget& parent) {
  std::vector<QRect> rects;
  for (const QAbstractButton* b : parent.findChildren<QAbstractButton*>()) {
    // A dialog made the parent's child is a window of its own: its buttons are not the parent's.
    if (b->window() != &parent || !b->isVisible() || b->width() <= 0 || b->height() <= 0) continue;
    rects.emplace_back(b->mapToGlobal(QPoint(0, 0)), b->size());
  }
  return rects;
}

bool Covers(const QRect& r, const std::vector<QRect>& buttons) {
  return std::any_of(buttons.begin(), buttons.end(), [&](const QRect& b) { return r.intersects(b); });
}

}  // namespace

void KeepOffButtons(QWidget& window, const QWidget& parent, bool unplaced) {
  if (!parent.isVisible()) return;
  const std::vector<QRect> buttons = ButtonsOf(parent);
  QRect own = window.frameGeometry();
  if (!unplaced && !Covers(own, buttons)) return;
  if (unplaced) own.moveTop(parent.frameGeometry().top());  // level with the parent
  const QScreen* s = parent.screen() ? parent.screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  const QRect desk = s->availableGeometry();
  const QRect p = parent.frameGeometry();
  auto within = [&](int x, int y) {
    x = std::clamp(x, desk.left(), std::max(desk.left(), desk.right() - own.width() + 1));
    y = std::clamp(y, desk.top(), std::max(desk.top(), desk.bottom() - own.height() + 1));
    return QRect(QPoint(x, y), own.size());
  };
  const QRect places[] = {
      within(p.right() + 1 + kGap, own.top()),            // right of the parent
      within(p.left() - kGap - own.width(), own.top()),   // left of it
      within(own.left(), p.bottom() + 1 + kGap),          // below it
      within(own.left(), p.top() - kGap - own.height()),  // above it
  };
  for (const QRect& r : places) {
    if (Covers(r, buttons)) continue;
    window.move(r.topLeft());  // a window's place is that of its frame
    return;
  }
}

}  // namespace screen

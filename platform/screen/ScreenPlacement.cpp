#include "platform/screen/ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace screen {

namespace {

// The frame last seen round a window on screen: the next window is placed
// with it before its own is known.
QMargins& SeenMargins() {
  static QMargins margins;
  return margins;
}

QMargins MarginsOf(const QWidget& window) {
  const QRect frame = window.frameGeometry(), client = window.geometry();
  return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
          frame.bottom() - client.bottom()};
}

}  // namespace

QRect AvailableArea(QPoint at) {
  const QScreen* s = QGuiApplication::screenAt(at);
  if (!s) s = QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect(0, 0, 1920, 1080);
}

QMargins FrameMargins(const QWidget& window) {
  if (window.isVisible() && !window.isMinimized()) {
    const QMargins own = MarginsOf(window);
    if (own.top() > 0) {
      SeenMargins() = own;
      return own;
    }
  }
  if (!SeenMargins().isNull()) return SeenMargins();
  const QScreen* s = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  const double scale = s ? s->logicalDotsPerInch() / 96.0 : 1.0;
  const int side = static_cast<int>(std::lround(4 * scale)), title = static_cast<int>(std::lround(28 * scale));
  return {side, title, side, side};
}

QPoint WithinArea(const QRect& frame, const QRect& area) {
  int x = frame.left(), y = frame.top();
  x = std::min(x, area.right() + 1 - frame.width());
  y = std::min(y, area.bottom() + 1 - frame.height());
  return {std::max(x, area.left()), std::max(y, area.top())};
}

namespace {

// The window's client area put where its frame's top-left corner is to be:
// the client's own place is given (not the frame's, which Qt can only
// guess before the manager has framed the window), so the manager keeps it.
void PutFrameAt(QWidget& window, QPoint frameTopLeft, const QMargins& m) {
  window.setGeometry(QRect(frameTopLeft + QPoint(m.left(), m.top()), window.size()));
}

}  // namespace

void PlaceOnScreen(QWidget& window, QPoint frameTopLeft) {
  const QMargins m = FrameMargins(window);
  const QRect frame(frameTopLeft, window.size().grownBy(m));
  PutFrameAt(window, WithinArea(frame, AvailableArea(frame.center())), m);
}

void KeepOnScreen(QWidget& window) {
  if (!window.isWindow() || !window.isVisible() || window.isMinimized()) return;
  const QMargins m = FrameMargins(window);
  const QRect frame = window.geometry().marginsAdded(m);
  const QPoint within = WithinArea(frame, AvailableArea(frame.center()));
  if (within != frame.topLeft()) PutFrameAt(window, within, m);
}

}  // namespace screen

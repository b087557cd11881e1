#pragma once
// Where a window may stand: wholly within the area of its screen that
// windows may take (the screen less the desktop's panels), its frame
// included. A window placed by its form, or beside its opener, that would
// run off that area is moved in, so its buttons are always in reach.

#include <QMargins>
#include <QPoint>
#include <QRect>

class QWidget;

namespace screen {

// The area windows may take on the screen that holds `at` (the primary
// screen when none does).
QRect AvailableArea(QPoint at);

// The frame a window manager draws round a window: the window's own once it
// is on screen, else the last one seen on any window of the program, else a
// title bar and thin borders of the usual size at the screen's DPI.
QMargins FrameMargins(const QWidget& window);

// `frame` (a window's outer rectangle) moved the least that puts it within
// `area`; a frame larger than the area keeps its top-left corner (title bar
// and first buttons) in it.
QPoint WithinArea(const QRect& frame, const QRect& area);

// Puts a top-level window's frame at `frameTopLeft`, moved in as far as it
// would leave the available area.
void PlaceOnScreen(QWidget& window, QPoint frameTopLeft);
// Moves a shown window whose frame has left the available area (it grew,
// or the window manager placed it) back into it.
void KeepOnScreen(QWidget& window);

}  // namespace screen

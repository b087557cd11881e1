#pragma once
// Where a side dialog opens: a window opened over another one (a class-name
// dialog over its tool's dialog, a message box over the dialog that asks)
// that would cover the other's buttons is moved beside it, so that the
// buttons the user comes back to stay in sight.

class QWidget;

namespace screen {

// Moves `window` beside `parent` (right, left, below or above it, the first
// place on the screen that covers none of the parent's buttons) when where
// it stands now covers one of them, or always when it has no place of its
// own (`unplaced`); elsewhere it stays.
void KeepOffButtons(QWidget& window, const QWidget& parent, bool unplaced = false);

}  // namespace screen

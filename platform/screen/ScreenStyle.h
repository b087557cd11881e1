#pragma once
// The look of the forms on screen: the desktop's own style, with scroll
// bars whose thumb stands out from its trough (a darker, raised bar on a
// light track, as on the desktop the dialogs were designed for), so that a
// user grabs the thumb where the content is; a click on the track pages
// toward the click instead of jumping there.

class QStyle;

namespace screen {

// The application's style wrapped once (later calls change nothing).
void UseScreenStyle();

}  // namespace screen

#pragma once
// The window system's clipboard, as Qt serves it, for the forms facility's
// clipboard: a report copied by the program is what Ctrl+V pastes into the
// program's own boxes and what other programs read, in plain text and RTF.

#include "platform/os/Clipboard.h"

namespace screen {

os::ClipboardSystem QtClipboard();

}  // namespace screen

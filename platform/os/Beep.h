#pragma once

namespace os {

// Recorded; writes BEL to stderr only when stderr is a terminal.
void Beep();

}  // namespace os

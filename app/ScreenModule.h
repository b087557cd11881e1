#pragma once
// The screen layer, opened on first use from beside the host's library.

#include <string>

namespace screen {
struct ScreenEntry;
}

namespace app {

// The screen layer's entry; null with `why` set when the layer cannot be
// opened.
const screen::ScreenEntry* OpenScreen(std::string* why);

}  // namespace app

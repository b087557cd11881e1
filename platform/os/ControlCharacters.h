#pragma once
// Control characters in texts that name files, folders and layers. A NUL cuts
// a name short where the system takes it (a raster asked for as
// "nul\0evil.tif" was written as "nul"), and a line end, a tab or an escape
// makes a name that lists, reports and scripts cannot show. Every text that
// names a file or folder to write, and every name given to a document, is
// refused with one.

#include <string>
#include <string_view>

namespace os {

// "" when the text holds no control character; otherwise where its first one
// is: "the control character U+0000 at character 4". Control characters are
// U+0000..U+001F, U+007F and U+0080..U+009F (written as UTF-8); characters
// are counted from 1, a byte that starts no valid UTF-8 sequence as one (it
// is no control character: Latin-1 names keep their bytes).
std::string ControlCharacterIn(std::string_view text);

// The text with each control character written as a JSON escape ("\u0000"),
// for a message that shows a refused name.
std::string WithControlCharactersEscaped(std::string_view text);

}  // namespace os

#pragma once
// The plain text of a rich-text report too large for the rich-text box's
// reader (16 MiB), so that the viewer shows its words rather than its RTF
// source: "\par" and "\line" become CR LF, "\tab" a TAB, escaped and
// "\'hh" and "\uN" characters themselves; the font and colour tables and
// every "{\*...}" group say nothing and are left out.

#include <cstddef>
#include <string>
#include <string_view>

namespace quarnel {

// What the rich-text box's reader takes as RTF at most.
inline constexpr size_t kRichTextReaderLimit = size_t{16} << 20;

std::string PlainTextOfRtf(std::string_view rtf);

}  // namespace quarnel

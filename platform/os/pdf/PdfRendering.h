#pragma once
// The PDF renderer's entry, exported by libquarnel_pdf.so: renders the
// document into `pdf`; false when cairo fails.

#include <string>

namespace os {
struct TextDocument;
struct PrintSettings;
}  // namespace os

extern "C" bool quarnel_render_pdf(const os::TextDocument& document, const os::PrintSettings& settings,
                                   std::string* pdf);

namespace os {
inline constexpr const char* kRenderPdfSymbol = "quarnel_render_pdf";
}

#pragma once
// The rich-text model as the HTML subset Qt's text documents show: runs with
// their fonts, sizes, styles and colours, paragraphs with their alignment,
// indents and spacing.

#include <QString>

#include "platform/forms/RichText.h"

namespace screen {

QString Html(const forms::RichDocument& document);

}  // namespace screen

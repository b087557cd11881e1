#pragma once
// Conversions between the forms facility's units and Qt's: twips and pixels
// at the screen's DPI, the facility's fonts, colours, pictures and texts.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/forms/Units.h"

namespace screen {

// Pixels for twips at the primary screen's logical DPI (96 DPI: 15 twips a pixel).
int Px(int32_t twips);
int32_t Twips(int px);

// Arial, Courier New, MS Sans Serif and Trebuchet MS become the free fonts
// installed with the desktop; other names are kept.
QString FontFamily(const std::string& name);
QFont QtFont(const forms::Font& font);

// A packed R + 256 G + 65536 B colour; system colours give nothing (the
// widget keeps its style's colour).
std::optional<QColor> QtColor(int32_t packed);

QPixmap QtPixmap(const forms::Picture& picture);

inline QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string S(const QString& s) { return s.toUtf8().toStdString(); }

// A form's texts use CR LF; Qt's editors use LF.
QString WithLf(const std::string& text);

}  // namespace screen

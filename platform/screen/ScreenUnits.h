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

// The dialogs' design fonts as fonts of the same widths installed here:
// Arial and Courier New become their metric twins Liberation Sans and
// Liberation Mono; MS Sans Serif (and Microsoft Sans Serif) Liberation Sans
// at nine tenths of the size (FontScale), which draws every caption within
// the box a design sized to it; Trebuchet MS, of nearly Arial's widths,
// Liberation Sans as well. Other names are kept.
QString FontFamily(const std::string& name);
double FontScale(const std::string& name);
// The font's height in pixels at the screen's DPI, whole pixels: the width of
// a caption then does not depend on how a size in points is rounded.
int FontPixels(const std::string& name, double points);
QFont QtFont(const forms::Font& font);

// A packed R + 256 G + 65536 B colour; system colours give nothing (the
// widget keeps its style's colour).
std::optional<QColor> QtColor(int32_t packed);

QPixmap QtPixmap(const forms::Picture& picture);
// A picture as a picture box or an image shows it: its pixels are those of
// a 96 DPI screen, which the design's boxes were sized to, so at another DPI
// it is scaled with the boxes (a bar's fill then fills its trough).
QPixmap ShownPixmap(const forms::Picture& picture);

inline QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string S(const QString& s) { return s.toUtf8().toStdString(); }

// A form's texts use CR LF; Qt's editors use LF.
QString WithLf(const std::string& text);

}  // namespace screen

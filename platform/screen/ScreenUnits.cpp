#include "platform/screen/ScreenUnits.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace screen {

namespace {

double Dpi() {
  const QScreen* s = QGuiApplication::primaryScreen();
  const double dpi = s ? s->logicalDotsPerInch() : 96.0;
  return dpi > 0 ? dpi : 96.0;
}

}  // namespace

int Px(int32_t twips) { return static_cast<int>(std::lround(twips * Dpi() / 1440.0)); }

int32_t Twips(int px) { return static_cast<int32_t>(std::lround(px * 1440.0 / Dpi())); }

namespace {

bool IsSansSerif(const std::string& name) { return name == "MS Sans Serif" || name == "Microsoft Sans Serif"; }

}  // namespace

QString FontFamily(const std::string& name) {
  if (name == "Arial" || name == "Trebuchet MS" || IsSansSerif(name)) return QStringLiteral("Liberation Sans");
  if (name == "Courier New") return QStringLiteral("Liberation Mono");

  return Q(name);
}

// Measured on the labels the designs size to their text in MS Sans Serif 8:
// Liberation Sans at 8 points runs up to 6% wider than those boxes, at 0.9
// of the size every one fits (the widest at 96% of its box).
double FontScale(const std::string& name) { return IsSansSerif(name) ? 0.9 : 1.0; }

int FontPixels(const std::string& name, double points) {
  return std::max(1, static_cast<int>(std::lround(points * FontScale(name) * Dpi() / 72.0)));
}

QFont QtFont(const forms::Font& font) {
  QFont f(FontFamily(font.Name));
  if (font.Size > 0) f.setPixelSize(FontPixels(font.Name, font.Size));
  f.setBold(font.Bold);
  f.setItalic(font.Italic);
  f.setUnderline(font.Underline);
  return f;
}

std::optional<QColor> QtColor(int32_t packed) {
  if (packed < 0) return std::nullopt;  // the system colours have the high bit set
  return QColor(packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF);
}

QPixmap QtPixmap(const forms::Picture& picture) {
  if (picture.IsEmpty()) return {};
  QPixmap p(Q(picture.path));
  return p;
}

QPixmap ShownPixmap(const forms::Picture& picture) {
  QPixmap p = QtPixmap(picture);
  const double scale = Dpi() / 96.0;
  if (p.isNull() || std::abs(scale - 1.0) < 0.01) return p;
  return p.scaled(static_cast<int>(std::lround(p.width() * scale)), static_cast<int>(std::lround(p.height() * scale)),
                  Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QString WithLf(const std::string& text) {
  QString s = Q(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QChar('\r'), QChar('\n'));
  return s;
}

}  // namespace screen

#include "platform/screen/ScreenUnits.h"

#include <QGuiApplication>
#include <QScreen>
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

QString FontFamily(const std::string& name) {
  if (name == "Arial") return QStringLiteral("Liberation Sans");
  if (name == "Courier New") return QStringLiteral("Liberation Mono");
  if (name == "MS Sans Serif" || name == "Trebuchet MS") return QStringLiteral("DejaVu Sans");
  return Q(name);
}

QFont QtFont(const forms::Font& font) {
  QFont f(FontFamily(font.Name));
  if (font.Size > 0) f.setPointSizeF(font.Size);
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

QString WithLf(const std::string& text) {
  QString s = Q(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QChar('\r'), QChar('\n'));
  return s;
}

}  // namespace screen

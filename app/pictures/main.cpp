// quarnel-draw-pictures: draws the dialogs' own pictures into the resource
// folder: the browse buttons' folder, the size grip, the loaded and missing
// markers, the two formulas of the fuzziness step, the arrows that order
// the variables, the about box's banner and inset panel and the progress
// meters' bar trough and fill. The pictures are ours,
// drawn here from their descriptions; the PNG files are kept in the
// repository, so the build does not run this.
//   usage: quarnel-draw-pictures RESOURCE_FOLDER
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

QImage Blank(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

QFont Face(const char* family, int px, bool italic = false, bool bold = false) {
  QFont f(QString::fromLatin1(family));
  f.setPixelSize(px);
  f.setItalic(italic);
  f.setBold(bold);
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}

// An open folder, as browse buttons show one.
QImage Folder() {
  QImage image = Blank(16, 16);
  QPainter p(&image);
  const QColor edge(128, 96, 0), back(230, 180, 40), front(255, 220, 90);
  p.setPen(edge);
  p.setBrush(back);
  QPolygon body({{1, 3}, {5, 3}, {6, 4}, {12, 4}, {12, 13}, {1, 13}});
  p.drawPolygon(body);
  p.setBrush(front);
  QPolygon flap({{3, 7}, {15, 7}, {12, 13}, {1, 13}});
  p.drawPolygon(flap);
  return image;
}

// A size grip: three diagonal grooves, each a white and a grey line.
QImage Grip() {
  QImage image = Blank(15, 15);
  QPainter p(&image);
  for (int k = 0; k < 3; ++k) {
    const int o = 4 * k + 2;
    p.setPen(QColor(255, 255, 255));
    p.drawLine(o, 14, 14, o);
    p.setPen(QColor(128, 128, 128));
    p.drawLine(o + 1, 14, 14, o + 1);
    p.drawLine(o + 2, 14, 14, o + 2);
  }
  return image;
}

QImage Marker(QColor fill, QColor edge) {
  QImage image = Blank(10, 10);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient shine(QPointF(3.5, 3.5), 6);
  shine.setColorAt(0, fill.lighter(160));
  shine.setColorAt(1, fill);
  p.setBrush(shine);
  p.setPen(QPen(edge, 1));
  p.drawEllipse(QRectF(0.5, 0.5, 9, 9));
  return image;
}

// An arrow up or down for the variable order, with a bar for "to the top"
// or "to the bottom".
QImage Arrow(bool up, bool toEnd) {
  QImage image = Blank(16, 16);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 128));
  auto flip = [&](double y) { return up ? y : 16 - y; };
  p.drawPolygon(QPolygonF({QPointF(8, flip(4)), QPointF(14, flip(11)), QPointF(2, flip(11))}));
  p.drawRect(QRectF(6, up ? 11 : 1, 4, 4));
  if (toEnd) p.drawRect(QRectF(2, up ? 1 : 13, 12, 2));
  return image;
}

double Text(QPainter& p, double x, double baseline, const QString& s, const QFont& f);

// The about box's banner: evening over a desert, saguaros against the sky,
// the menu's name.
QImage Banner() {
  QImage image(392, 85, QImage::Format_ARGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 85);
  sky.setColorAt(0, QColor(40, 52, 110));
  sky.setColorAt(0.6, QColor(214, 120, 70));
  sky.setColorAt(1, QColor(245, 196, 110));
  p.fillRect(image.rect(), sky);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(70, 50, 40));
  p.drawPolygon(QPolygonF({QPointF(0, 85), QPointF(0, 70), QPointF(90, 62), QPointF(170, 72), QPointF(260, 60),
                           QPointF(392, 68), QPointF(392, 85)}));
  p.setBrush(QColor(30, 40, 25));
  // A saguaro: a trunk and two arms, each a rounded column.
  auto saguaro = [&](double x, double base, double height) {
    const double w = height / 7;
    p.drawRoundedRect(QRectF(x - w / 2, base - height, w, height), w / 2, w / 2);
    p.drawRoundedRect(QRectF(x - 2.2 * w, base - 0.75 * height, w * 0.8, 0.4 * height), w / 2.5, w / 2.5);
    p.drawRect(QRectF(x - 2.2 * w, base - 0.4 * height, 1.9 * w, w * 0.7));
    p.drawRoundedRect(QRectF(x + 1.4 * w, base - 0.85 * height, w * 0.8, 0.45 * height), w / 2.5, w / 2.5);
    p.drawRect(QRectF(x + 0.3 * w, base - 0.45 * height, 1.9 * w, w * 0.7));
  };
  saguaro(40, 78, 62);
  saguaro(335, 76, 54);
  saguaro(368, 72, 30);
  p.setPen(QColor(255, 248, 230));
  Text(p, 86, 50, QStringLiteral("Brimwold Tools"), Face("Liberation Serif", 26, true, true));
  return image;
}

// The panel behind the about box's links: a light inset on the dark window.
QImage Inset() {
  QImage image(299, 115, QImage::Format_ARGB32);
  QPainter p(&image);
  p.fillRect(image.rect(), QColor(236, 231, 221));
  p.setPen(QColor(150, 145, 135));
  p.drawLine(0, 0, 298, 0);
  p.drawLine(0, 0, 0, 114);
  p.setPen(QColor(255, 255, 255));
  p.drawLine(1, 114, 298, 114);
  p.drawLine(298, 1, 298, 114);
  return image;
}

// Text drawn from a baseline point; returns the advance.
double Text(QPainter& p, double x, double baseline, const QString& s, const QFont& f) {
  p.setFont(f);
  p.drawText(QPointF(x, baseline), s);
  return QFontMetricsF(f).horizontalAdvance(s);
}

// ((d_ic)^2)^(-1/(phi-1)) from x on the baseline; returns its width. Draws
// nothing when `draw` is false.
double Term(QPainter& p, double x, double baseline, bool draw) {
  const QFont upright = Face("Liberation Serif", 17), italic = Face("Liberation Serif", 17, true),
              small = Face("Liberation Serif", 11), smallItalic = Face("Liberation Serif", 11, true);
  const QColor ink = p.pen().color();
  double at = x;
  auto put = [&](const QString& s, const QFont& f, double dy = 0) {
    if (draw) {
      p.setPen(ink);
      Text(p, at, baseline + dy, s, f);
    }
    at += QFontMetricsF(f).horizontalAdvance(s);
  };
  put("((", upright);
  put("d", italic);
  put("ic", smallItalic, 4);
  put(")", upright);
  put("2", small, -7);
  put(")", upright);
  put("\u2212"
      "1/(",
      small, -9);
  put("\u03C6", smallItalic, -9);
  put("\u2212"
      "1)",
      small, -9);
  return at - x;
}

QImage Membership() {
  QImage image = Blank(395, 172);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(Qt::black);
  const QFont heading = Face("Liberation Sans", 12, false, true), legend = Face("Liberation Sans", 11),
              italic = Face("Liberation Serif", 19, true), small = Face("Liberation Serif", 11, true),
              upright = Face("Liberation Serif", 19), sigma = Face("Liberation Serif", 24);
  Text(p, 8, 16, QStringLiteral("Cluster membership \u03BC of cell i to cluster c:"), heading);
  // mu_ic = Term / Sum_{c=1..k} Term
  const double mid = 58;  // the fraction bar
  double x = 14;
  x += Text(p, x, mid + 6, QStringLiteral("\u03BC"), italic);
  x += Text(p, x, mid + 10, QStringLiteral("ic"), small);
  x += Text(p, x + 4, mid + 6, QStringLiteral("="), upright) + 10;
  const double termWidth = Term(p, 0, 0, false);
  const QString sum = QStringLiteral("\u2211");
  const QRectF glyph = QFontMetricsF(sigma).tightBoundingRect(sum);
  const double sigmaWidth = glyph.width() + 6;
  const double barWidth = sigmaWidth + termWidth + 10;
  Term(p, x + (barWidth - termWidth) / 2, mid - 9, true);
  p.drawLine(QPointF(x, mid), QPointF(x + barWidth, mid));
  // The sum sign with its limits above and below, the term beside it.
  const double sigmaBase = mid + 18 + glyph.height() / 2 + 2, sigmaLeft = x + 3 - glyph.left();
  Text(p, sigmaLeft, sigmaBase, sum, sigma);
  const QFont limits = Face("Liberation Serif", 10, true);
  const QFontMetricsF lm(limits);
  const double centre = x + 3 + glyph.width() / 2;
  Text(p, centre - lm.horizontalAdvance("k") / 2, sigmaBase + glyph.top() - 2, QStringLiteral("k"), limits);
  Text(p, centre - lm.horizontalAdvance("c=1") / 2, sigmaBase + glyph.bottom() + lm.ascent() + 1, QStringLiteral("c=1"),
       limits);
  Term(p, x + sigmaWidth + 6, mid + 26, true);
  int y = 133;
  for (const QString& line :
       {QStringLiteral("d(i, c) = Euclidean distance between cell i and the centroid of cluster c"),
        QStringLiteral("\u03C6 = fuzziness parameter (1.5 is the value used)"),
        QStringLiteral("k = number of clusters")}) {
    Text(p, 8, y, line, legend);
    y += 15;
  }
  return image;
}

QImage Confusion() {
  QImage image = Blank(338, 58);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(Qt::black);
  const QFont f = Face("Liberation Sans", 13), b = Face("Liberation Sans", 13, false, true);
  const double mid = 29;
  double x = 6;
  x += Text(p, x, mid + 5, QStringLiteral("Confusion Index = "), b) + 4;
  const QString top = QStringLiteral("second-highest membership value"),
                bottom = QStringLiteral("highest membership value");
  const QFontMetricsF m(f);
  const double w = std::max(m.horizontalAdvance(top), m.horizontalAdvance(bottom)) + 6;
  Text(p, x + (w - m.horizontalAdvance(top)) / 2, mid - 5, top, f);
  p.drawLine(QPointF(x, mid), QPointF(x + w, mid));
  Text(p, x + (w - m.horizontalAdvance(bottom)) / 2, mid + 16, bottom, f);
  return image;
}

// A progress bar's trough: white inside a grey outline.
QImage BarTrough() {
  QImage image(278, 17, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setPen(QColor(113, 113, 113));
  p.drawRect(0, 0, image.width() - 1, image.height() - 1);
  return image;
}

// A progress bar's full fill: seven bands of green, light at the top edge.
QImage BarFill() {
  const QColor bands[] = {{143, 206, 165}, {151, 210, 172}, {128, 200, 153}, {12, 150, 60},
                          {10, 128, 51},   {9, 111, 44},    {8, 95, 38}};
  QImage image(275, 7, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixelColor(x, y, bands[y]);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: quarnel-draw-pictures RESOURCE_FOLDER\n", stderr);
    return 2;
  }
  QGuiApplication app(argc, argv);
  const std::string folder = argv[1];
  const std::pair<int, std::function<QImage()>> pictures[] = {
      {201, Folder},
      {202, Grip},
      {203, [] { return Marker(QColor(0, 170, 0), QColor(0, 90, 0)); }},
      {204, [] { return Marker(QColor(210, 0, 0), QColor(110, 0, 0)); }},
      {205, Membership},
      {206, Confusion},
      {207, [] { return Arrow(true, true); }},
      {208, [] { return Arrow(true, false); }},
      {209, [] { return Arrow(false, false); }},
      {210, [] { return Arrow(false, true); }},
      {211, Banner},
      {212, Inset},
      {213, BarTrough},
      {214, BarFill}};
  bool ok = true;
  for (const auto& [id, draw] : pictures) {
    const std::string path = folder + "/bitmap" + std::to_string(id) + ".png";
    const bool saved = draw().save(QString::fromStdString(path));
    std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "wrote" : "could not write", path.c_str());
    ok = ok && saved;
  }
  return ok ? 0 : 1;
}

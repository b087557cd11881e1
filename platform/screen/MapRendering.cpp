#include "platform/screen/MapRendering.h"

#include <gdal_priv.h>
#include <gdal_rat.h>
#include <ogr_geometry.h>

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/render/Renderer.h"

namespace screen {

namespace {

QColor Qt(const host::RgbColor& c) { return QColor(c.Red(), c.Green(), c.Blue()); }

// A cell value as a unique-value class names it: whole numbers without a
// fraction, others with the shortest text that reads back the same.
std::string ValueText(double v) {
  if (std::floor(v) == v && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

GDALDataset* DatasetOf(host::RasterLayer& layer) {
  auto raster = layer.Raster();
  if (!raster) return nullptr;
  auto dataset = raster->RasterDataset();
  return dataset ? static_cast<GDALDataset*>(dataset->GdalHandle()) : nullptr;
}

void DrawGeometry(QPainter& p, const MapFrame& f, const OGRGeometry* g) {
  if (!g) return;
  switch (wkbFlatten(g->getGeometryType())) {
    case wkbPoint: {
      const auto* pt = g->toPoint();
      p.drawEllipse(f.ToPixel(pt->getX(), pt->getY()), 3, 3);
      break;
    }
    case wkbLineString:
    case wkbLinearRing: {
      const auto* line = g->toSimpleCurve();
      QPolygonF poly;
      for (int i = 0; i < line->getNumPoints(); ++i) poly << f.ToPixel(line->getX(i), line->getY(i));
      p.drawPolyline(poly);
      break;
    }
    case wkbPolygon: {
      const auto* poly = g->toPolygon();
      for (const auto* ring : *poly) DrawGeometry(p, f, ring);
      break;
    }
    case wkbMultiPoint:
    case wkbMultiLineString:
    case wkbMultiPolygon:
    case wkbGeometryCollection:
      for (const auto* part : *g->toGeometryCollection()) DrawGeometry(p, f, part);
      break;
    default:
      break;
  }
}

void DrawFeatures(QPainter& p, const MapFrame& f, host::FeatureLayer& layer) {
  auto fc = layer.FeatureClass();
  if (!fc) return;
  p.setPen(QPen(QColor(40, 40, 40), 1));
  p.setBrush(QColor(40, 40, 40));
  auto cursor = fc->Search(nullptr, false);
  while (auto row = cursor->NextRow()) {
    auto feature = std::dynamic_pointer_cast<host::Feature>(row);
    if (!feature) continue;
    auto shape = feature->Shape();
    if (!shape) continue;
    const auto ogr = shape->ToOgr();
    DrawGeometry(p, f, ogr.get());
  }
}

void DrawRaster(QImage& image, const MapFrame& f, host::RasterLayer& layer) {
  GDALDataset* ds = DatasetOf(layer);
  RasterColours colours(layer);
  if (!ds || !colours.Usable()) return;
  double gt[6];
  if (ds->GetGeoTransform(gt) != CE_None || gt[2] != 0 || gt[4] != 0) return;
  const int w = ds->GetRasterXSize(), h = ds->GetRasterYSize();
  // The raster's box on the image, clipped to it.
  const QPointF a = f.ToPixel(gt[0], gt[3]), b = f.ToPixel(gt[0] + w * gt[1], gt[3] + h * gt[5]);
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min(a.x(), b.x()))));
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min(a.y(), b.y()))));
  const int x1 = std::min(image.width(), static_cast<int>(std::ceil(std::max(a.x(), b.x()))));
  const int y1 = std::min(image.height(), static_cast<int>(std::ceil(std::max(a.y(), b.y()))));
  if (x1 <= x0 || y1 <= y0) return;
  GDALRasterBand* band = ds->GetRasterBand(colours.Band());
  int hasNoData = 0;
  const double noData = band->GetNoDataValue(&hasNoData);
  std::vector<double> row(static_cast<size_t>(w));
  int lastRow = -1;
  for (int y = y0; y < y1; ++y) {
    // Each pixel shows the cell under its centre.
    const double my = f.ymax - (y + 0.5 - f.offsetY) * f.scale;
    const int r = static_cast<int>(std::floor((my - gt[3]) / gt[5]));
    if (r < 0 || r >= h) continue;
    if (r != lastRow) {
      if (band->RasterIO(GF_Read, 0, r, w, 1, row.data(), w, 1, GDT_Float64, 0, 0) != CE_None) return;
      lastRow = r;
    }
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = x0; x < x1; ++x) {
      const double mx = f.xmin + (x + 0.5 - f.offsetX) * f.scale;
      const int c = static_cast<int>(std::floor((mx - gt[0]) / gt[1]));
      if (c < 0 || c >= w) continue;
      const double v = row[static_cast<size_t>(c)];
      if ((hasNoData && v == noData) || std::isnan(v)) continue;
      if (const auto colour = colours.Of(v)) line[x] = colour->rgb();
    }
  }
}

}  // namespace

struct RasterColours::Impl {
  // Stretch: colours spread over [low, high].
  std::vector<QColor> ramp;
  double low = 0, high = 0;
  // Unique values: the class colour of a value's text.
  bool unique = false;
  std::map<std::string, QColor> classes;
  std::map<long long, std::string> fieldOfValue;  // from the attribute table
  bool viaTable = false;
};

RasterColours::RasterColours(host::RasterLayer& layer) : impl_(std::make_shared<Impl>()) {
  GDALDataset* ds = DatasetOf(layer);
  if (!ds || ds->GetRasterCount() < 1) return;
  auto renderer = layer.Renderer();
  if (auto* u = dynamic_cast<host::UniqueValueRenderer*>(renderer.get())) {
    impl_->unique = true;
    for (int32_t i = 0; i < u->ClassCount(0); ++i)
      if (auto symbol = u->Symbol(0, i)) impl_->classes[u->Value(0, i)] = Qt(*symbol->Color());
    const std::string field = u->Field();
    GDALRasterAttributeTable* rat = ds->GetRasterBand(1)->GetDefaultRAT();
    if (!field.empty() && rat && !EQUAL(field.c_str(), "Value")) {
      int valueCol = -1, fieldCol = -1;
      for (int c = 0; c < rat->GetColumnCount(); ++c) {
        if (EQUAL(rat->GetNameOfCol(c), "Value")) valueCol = c;
        if (EQUAL(rat->GetNameOfCol(c), field.c_str())) fieldCol = c;
      }
      if (valueCol >= 0 && fieldCol >= 0) {
        impl_->viaTable = true;
        for (int r = 0; r < rat->GetRowCount(); ++r)
          impl_->fieldOfValue[rat->GetValueAsInt(r, valueCol)] = rat->GetValueAsString(r, fieldCol);
      }
    }
    usable_ = true;
    return;
  }
  auto* s = dynamic_cast<host::StretchRenderer*>(renderer.get());
  if (s) band_ = std::clamp(s->BandIndex() + 1, 1, ds->GetRasterCount());
  GDALRasterBand* band = ds->GetRasterBand(band_);
  double mn = 0, mx = 0, mean = 0, sd = 0;
  if (band->GetStatistics(FALSE, TRUE, &mn, &mx, &mean, &sd) != CE_None) return;
  impl_->low = mn;
  impl_->high = mx;
  if (s && s->StretchType() == host::stretch_type::StandardDeviations) {
    impl_->low = std::max(mn, mean - s->StandardDeviationsParam() * sd);
    impl_->high = std::min(mx, mean + s->StandardDeviationsParam() * sd);
  }
  if (s && s->ColorRamp())
    for (const auto& c : s->ColorRamp()->Colors()) impl_->ramp.push_back(Qt(*c));
  if (impl_->ramp.empty())
    for (int g = 0; g < 256; ++g) impl_->ramp.emplace_back(g, g, g);
  usable_ = true;
}

std::optional<QColor> RasterColours::Of(double value) const {
  const Impl& m = *impl_;
  if (m.unique) {
    std::string key = ValueText(value);
    if (m.viaTable) {
      auto it = m.fieldOfValue.find(std::llround(value));
      if (it == m.fieldOfValue.end()) return std::nullopt;
      key = it->second;
    }
    auto it = m.classes.find(key);
    if (it == m.classes.end()) return std::nullopt;
    return it->second;
  }
  const int n = static_cast<int>(m.ramp.size());
  if (n == 0) return std::nullopt;
  const double t = m.high > m.low ? (value - m.low) / (m.high - m.low) : 0.0;
  const int i = std::clamp(static_cast<int>(std::lround(t * (n - 1))), 0, n - 1);
  return m.ramp[static_cast<size_t>(i)];
}

MapFrame FitMap(const host::Map& map, QSize size) {
  MapFrame f;
  const host::Envelope e = map.Extent();
  if (e.IsEmpty() || e.Width() <= 0 || e.Height() <= 0 || size.isEmpty()) return f;
  f.scale = std::max(e.Width() / size.width(), e.Height() / size.height());
  f.xmin = e.XMin();
  f.ymax = e.YMax();
  f.offsetX = (size.width() - e.Width() / f.scale) / 2;
  f.offsetY = (size.height() - e.Height() / f.scale) / 2;
  f.valid = true;
  return f;
}

QImage RenderMap(const host::Map& map, QSize size, QColor background) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(background);
  const MapFrame frame = FitMap(map, size);
  if (!frame.valid) return image;
  const auto layers = map.Layers(true);
  // Table-of-contents order is top first: draw from the bottom up.
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    const auto& layer = *it;
    if (!layer->Valid() || !layer->Visible()) continue;
    if (auto raster = std::dynamic_pointer_cast<host::RasterLayer>(layer)) {
      DrawRaster(image, frame, *raster);
    } else if (auto features = std::dynamic_pointer_cast<host::FeatureLayer>(layer)) {
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      DrawFeatures(p, frame, *features);
    }
  }
  return image;
}

}  // namespace screen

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

// The band's colour table as colours by value; false when it has none a
// screen can show (a grey, CMYK or HLS table, or an empty one).
bool ReadColourTable(GDALRasterBand& band, std::vector<std::optional<QColor>>& entries) {
  const GDALColorTable* table = band.GetColorTable();
  if (!table || table->GetPaletteInterpretation() != GPI_RGB || table->GetColorEntryCount() == 0) return false;
  entries.clear();
  for (int i = 0; i < table->GetColorEntryCount(); ++i) {
    const GDALColorEntry* e = table->GetColorEntry(i);
    if (e->c4 == 0)
      entries.emplace_back(std::nullopt);  // transparent: what lies below shows
    else
      entries.emplace_back(QColor(e->c1, e->c2, e->c3));
  }
  return true;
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

void DrawFeatures(QPainter& p, const MapFrame& f, host::FeatureLayer& layer, const LayerProjection& projection) {
  auto fc = layer.FeatureClass();
  if (!fc) return;
  const std::vector<int32_t> selected = layer.SelectedIDs();  // ascending
  const QColor plain(40, 40, 40);
  auto cursor = fc->Search(nullptr, false);
  while (auto row = cursor->NextRow()) {
    auto feature = std::dynamic_pointer_cast<host::Feature>(row);
    if (!feature) continue;
    auto shape = feature->Shape();
    if (!shape) continue;
    auto ogr = shape->ToOgr();
    if (!ogr || !projection.GeometryToMap(*ogr)) continue;
    const bool isSelected = std::binary_search(selected.begin(), selected.end(), feature->OID());
    const QColor colour = isSelected ? kSelectionColour : plain;
    p.setPen(QPen(colour, isSelected ? 2 : 1));
    p.setBrush(colour);
    DrawGeometry(p, f, ogr.get());
  }
}

// The bytes of a raster's blocks the map may hold in GDAL's block cache at once: a
// raster larger than that is read a part at a time, each part's blocks let
// go before the next is read, so the view's memory follows the screen, not
// the raster.
constexpr long long kBlockBytesAtOnce = 16LL << 20;

long long BlockBytes(GDALRasterBand& band) {
  int bw = 0, bh = 0;
  band.GetBlockSize(&bw, &bh);
  return static_cast<long long>(std::max(bw, 1)) * std::max(bh, 1) *
         std::max(GDALGetDataTypeSizeBytes(band.GetRasterDataType()), 1);
}

// The band's exact statistics, as GDAL computes them (and keeps them with the
// dataset); the blocks it reads are let go every kBlockBytesAtOnce, between
// two blocks, where GDAL reports its progress and holds none.
bool ExactStatistics(GDALRasterBand& band, double& mn, double& mx, double& mean, double& sd) {
  if (band.GetStatistics(FALSE, FALSE, &mn, &mx, &mean, &sd) == CE_None) return true;
  struct Reading {
    GDALRasterBand* band;
    long long blocksAtOnce, read = 0;
  } reading{&band, std::max(1LL, kBlockBytesAtOnce / BlockBytes(band))};
  auto progress = [](double, const char*, void* data) -> int {
    auto& r = *static_cast<Reading*>(data);
    if (++r.read % r.blocksAtOnce == 0) r.band->FlushCache(false);
    return TRUE;
  };
  const bool done = band.ComputeStatistics(FALSE, &mn, &mx, &mean, &sd, progress, &reading) == CE_None;
  if (reading.read >= reading.blocksAtOnce) band.FlushCache(false);
  return done;
}

// The window's cells at the buffer's resolution. Where the blocks the read
// touches would hold more than kBlockBytesAtOnce (a raster far wider or
// taller than the screen shows, without overviews) the buffer is read a
// part at a time, each part's window the part of the whole that buffer
// part samples, and its blocks let go before the next.
bool ReadShown(GDALRasterBand& band, int x, int y, int w, int h, double* values, int bw, int bh) {
  int blockW = 0, blockH = 0;
  band.GetBlockSize(&blockW, &blockH);
  blockW = std::max(blockW, 1), blockH = std::max(blockH, 1);
  // The blocks the window touches (at most one per buffer pixel is read).
  const long long across = std::min<long long>(bw, (x + w - 1) / blockW - x / blockW + 1);
  const long long down = std::min<long long>(bh, (y + h - 1) / blockH - y / blockH + 1);
  const long long blocks = std::max(1LL, kBlockBytesAtOnce / BlockBytes(band));
  if (across * down <= blocks) return band.RasterIO(GF_Read, x, y, w, h, values, bw, bh, GDT_Float64, 0, 0) == CE_None;
  const long long partAcross = std::min(across, blocks), partDown = std::max(1LL, blocks / partAcross);
  const int columnsParts = static_cast<int>((across + partAcross - 1) / partAcross);
  const int rowsParts = static_cast<int>((down + partDown - 1) / partDown);
  const int partW = (bw + columnsParts - 1) / columnsParts, partH = (bh + rowsParts - 1) / rowsParts;
  const double cellsPerX = static_cast<double>(w) / bw, cellsPerY = static_cast<double>(h) / bh;
  for (int b0 = 0; b0 < bh; b0 += partH)
    for (int a0 = 0; a0 < bw; a0 += partW) {
      const int a1 = std::min(bw, a0 + partW), b1 = std::min(bh, b0 + partH);
      GDALRasterIOExtraArg extra;
      INIT_RASTERIO_EXTRA_ARG(extra);
      extra.bFloatingPointWindowValidity = TRUE;
      extra.dfXOff = x + a0 * cellsPerX;
      extra.dfYOff = y + b0 * cellsPerY;
      extra.dfXSize = (a1 - a0) * cellsPerX;
      extra.dfYSize = (b1 - b0) * cellsPerY;
      const int x0 = std::clamp(static_cast<int>(std::floor(extra.dfXOff)), x, x + w - 1);
      const int y0 = std::clamp(static_cast<int>(std::floor(extra.dfYOff)), y, y + h - 1);
      const int x1 = std::clamp(static_cast<int>(std::ceil(extra.dfXOff + extra.dfXSize)), x0 + 1, x + w);
      const int y1 = std::clamp(static_cast<int>(std::ceil(extra.dfYOff + extra.dfYSize)), y0 + 1, y + h);
      double* at = values + static_cast<size_t>(b0) * static_cast<size_t>(bw) + static_cast<size_t>(a0);
      const CPLErr read = band.RasterIO(GF_Read, x0, y0, x1 - x0, y1 - y0, at, a1 - a0, b1 - b0, GDT_Float64,
                                        sizeof(double), static_cast<GSpacing>(sizeof(double)) * bw, &extra);
      band.FlushCache(false);
      if (read != CE_None) return false;
    }
  return true;
}

// Which cell of the raster each pixel of the image shows: the cell under the
// pixel's centre, found in the raster's own coordinates.
struct CellsOfPixels {
  int x0 = 0, y0 = 0, width = 0, height = 0;  // the pixels the raster may cover
  std::vector<int> column, row;               // per pixel; -1 off the raster
  int cmin = 0, cmax = -1, rmin = 0, rmax = -1;
};

CellsOfPixels FindCells(const QImage& image, const MapFrame& f, const double gt[6], int w, int h,
                        const LayerProjection& projection) {
  CellsOfPixels cells;
  const std::optional<Box> inMap = projection.BoxToMap(Box{gt[0], gt[3] + h * gt[5], gt[0] + w * gt[1], gt[3]});
  if (!inMap) return cells;
  const QPointF a = f.ToPixel(inMap->xmin, inMap->ymax), b = f.ToPixel(inMap->xmax, inMap->ymin);
  cells.x0 = std::max(0, static_cast<int>(std::floor(std::min(a.x(), b.x()))));
  cells.y0 = std::max(0, static_cast<int>(std::floor(std::min(a.y(), b.y()))));
  const int x1 = std::min(image.width(), static_cast<int>(std::ceil(std::max(a.x(), b.x()))));
  const int y1 = std::min(image.height(), static_cast<int>(std::ceil(std::max(a.y(), b.y()))));
  if (x1 <= cells.x0 || y1 <= cells.y0) return cells;
  cells.width = x1 - cells.x0;
  cells.height = y1 - cells.y0;
  const size_t n = static_cast<size_t>(cells.width) * static_cast<size_t>(cells.height);
  cells.column.assign(n, -1);
  cells.row.assign(n, -1);
  cells.cmin = w, cells.rmin = h;
  std::vector<double> xs(static_cast<size_t>(cells.width)), ys(xs.size());
  std::vector<int> ok(xs.size());
  // A projection is smooth at a screen's scale: every kStep-th pixel of a
  // row is projected and the pixels between take their place on the line
  // between those two.
  constexpr int kStep = 8;
  const int step = projection.Identity() ? 1 : kStep;
  const int samples = (cells.width - 1) / step + 2;
  std::vector<double> sx(static_cast<size_t>(samples)), sy(sx.size());
  std::vector<int> sok(sx.size());
  for (int j = 0; j < cells.height; ++j) {
    const double my = f.ymax - (cells.y0 + j + 0.5 - f.offsetY) * f.scale;
    auto mapX = [&](int i) { return f.xmin + (cells.x0 + i + 0.5 - f.offsetX) * f.scale; };
    if (step == 1) {
      for (int i = 0; i < cells.width; ++i) {
        xs[static_cast<size_t>(i)] = mapX(i);
        ys[static_cast<size_t>(i)] = my;
      }
      projection.ToLayer(cells.width, xs.data(), ys.data(), ok.data());
    } else {
      for (int s = 0; s < samples; ++s) {
        sx[static_cast<size_t>(s)] = mapX(s * step);
        sy[static_cast<size_t>(s)] = my;
      }
      projection.ToLayer(samples, sx.data(), sy.data(), sok.data());
      for (int i = 0; i < cells.width; ++i) {
        const size_t s = static_cast<size_t>(i / step), k = static_cast<size_t>(i);
        const double t = static_cast<double>(i % step) / step;
        ok[k] = sok[s] && sok[s + 1];
        xs[k] = sx[s] + t * (sx[s + 1] - sx[s]);
        ys[k] = sy[s] + t * (sy[s + 1] - sy[s]);
      }
    }
    for (int i = 0; i < cells.width; ++i) {
      const size_t k = static_cast<size_t>(i);
      if (!ok[k]) continue;
      const double cf = std::floor((xs[k] - gt[0]) / gt[1]), rf = std::floor((ys[k] - gt[3]) / gt[5]);
      if (!(cf >= 0 && cf < w && rf >= 0 && rf < h)) continue;
      const int c = static_cast<int>(cf), r = static_cast<int>(rf);
      const size_t at = static_cast<size_t>(j) * static_cast<size_t>(cells.width) + k;
      cells.column[at] = c;
      cells.row[at] = r;
      cells.cmin = std::min(cells.cmin, c), cells.cmax = std::max(cells.cmax, c);
      cells.rmin = std::min(cells.rmin, r), cells.rmax = std::max(cells.rmax, r);
    }
  }
  return cells;
}

void DrawRaster(QImage& image, const MapFrame& f, host::RasterLayer& layer, const LayerProjection& projection) {
  GDALDataset* ds = DatasetOf(layer);
  RasterColours colours(layer);
  if (!ds || !colours.Usable()) return;
  double gt[6];
  if (ds->GetGeoTransform(gt) != CE_None || gt[2] != 0 || gt[4] != 0) return;
  const int w = ds->GetRasterXSize(), h = ds->GetRasterYSize();
  const CellsOfPixels cells = FindCells(image, f, gt, w, h, projection);
  if (cells.cmax < cells.cmin || cells.rmax < cells.rmin) return;
  // The cells the pixels show, read at most at twice the image's
  // resolution: a large raster seen whole is not read cell by cell.
  const int windowW = cells.cmax - cells.cmin + 1, windowH = cells.rmax - cells.rmin + 1;
  const int bufferW = std::min(windowW, 2 * cells.width), bufferH = std::min(windowH, 2 * cells.height);
  std::vector<double> values(static_cast<size_t>(bufferW) * static_cast<size_t>(bufferH));
  GDALRasterBand* band = ds->GetRasterBand(colours.Band());
  if (!ReadShown(*band, cells.cmin, cells.rmin, windowW, windowH, values.data(), bufferW, bufferH)) return;
  int hasNoData = 0;
  const double noData = band->GetNoDataValue(&hasNoData);
  for (int j = 0; j < cells.height; ++j) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(cells.y0 + j));
    for (int i = 0; i < cells.width; ++i) {
      const size_t at = static_cast<size_t>(j) * static_cast<size_t>(cells.width) + static_cast<size_t>(i);
      if (cells.column[at] < 0) continue;
      const long long bx = static_cast<long long>(cells.column[at] - cells.cmin) * bufferW / windowW;
      const long long by = static_cast<long long>(cells.row[at] - cells.rmin) * bufferH / windowH;
      const double v = values[static_cast<size_t>(by * bufferW + bx)];
      if ((hasNoData && v == noData) || std::isnan(v)) continue;
      if (const auto colour = colours.Of(v)) line[cells.x0 + i] = colour->rgb();
    }
  }
}

// Bottom first; a member of a hidden group is hidden with it.
void DrawLayers(QImage& image, const MapFrame& frame, const host::Map& map,
                const std::vector<std::shared_ptr<host::Layer>>& layers) {
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    const auto& layer = *it;
    if (!layer->Valid() || !layer->Visible()) continue;
    if (auto group = std::dynamic_pointer_cast<host::GroupLayer>(layer)) {
      DrawLayers(image, frame, map, group->Layers());
      continue;
    }
    const LayerProjection projection(*layer, map);
    if (projection.Unjoined()) continue;  // it has no place on this map
    if (auto raster = std::dynamic_pointer_cast<host::RasterLayer>(layer)) {
      DrawRaster(image, frame, *raster, projection);
    } else if (auto features = std::dynamic_pointer_cast<host::FeatureLayer>(layer)) {
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      DrawFeatures(p, frame, *features, projection);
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
  // The raster's own colour table: entry i colours value i.
  bool palette = false;
  std::vector<std::optional<QColor>> entries;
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
  if (!renderer && ReadColourTable(*ds->GetRasterBand(1), impl_->entries)) {
    impl_->palette = true;
    usable_ = true;
    return;
  }
  auto* s = dynamic_cast<host::StretchRenderer*>(renderer.get());
  if (s) band_ = std::clamp(s->BandIndex() + 1, 1, ds->GetRasterCount());
  GDALRasterBand* band = ds->GetRasterBand(band_);
  double mn = 0, mx = 0, mean = 0, sd = 0;
  if (!ExactStatistics(*band, mn, mx, mean, sd)) return;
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
  if (m.palette) {
    if (!(value >= 0 && value < static_cast<double>(m.entries.size())) || std::floor(value) != value)
      return std::nullopt;
    return m.entries[static_cast<size_t>(value)];
  }
  const int n = static_cast<int>(m.ramp.size());
  if (n == 0) return std::nullopt;
  const double t = m.high > m.low ? (value - m.low) / (m.high - m.low) : 0.0;
  const int i = std::clamp(static_cast<int>(std::lround(t * (n - 1))), 0, n - 1);
  return m.ramp[static_cast<size_t>(i)];
}

MapFrame FitBox(const Box& e, QSize size, int margin) {
  MapFrame f;
  const int w = size.width() - 2 * margin, h = size.height() - 2 * margin;
  if (!(e.Width() > 0) || !(e.Height() > 0) || w <= 0 || h <= 0) return f;
  f.scale = std::max(e.Width() / w, e.Height() / h);
  f.xmin = e.xmin;
  f.ymax = e.ymax;
  f.offsetX = (size.width() - e.Width() / f.scale) / 2;
  f.offsetY = (size.height() - e.Height() / f.scale) / 2;
  f.valid = true;
  return f;
}

MapFrame FitMap(const host::Map& map, QSize size, int margin) {
  const std::optional<Box> all = FullExtent(map);
  return all ? FitBox(*all, size, margin) : MapFrame{};
}

QImage RenderMap(const host::Map& map, QSize size, QColor background) {
  return RenderMap(map, FitMap(map, size), size, background);
}

QImage RenderMap(const host::Map& map, const MapFrame& frame, QSize size, QColor background) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(background);
  if (!frame.valid) return image;
  // Table-of-contents order is top first: draw from the bottom up.
  DrawLayers(image, frame, map, map.Layers(false));
  return image;
}

}  // namespace screen

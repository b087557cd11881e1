#pragma once
// Drawing a map: its visible layers bottom first, fitted into an image with
// one scale for both axes. Raster layers are drawn through their renderers
// (a stretch over a colour ramp, or the fill colours of unique values), a
// raster without one as a grey stretch; feature layers as outlines and points.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <memory>
#include <optional>

namespace host {
class Map;
class RasterLayer;
}  // namespace host

namespace screen {

// Map coordinates to the image's pixels.
struct MapFrame {
  double xmin = 0, ymax = 0, scale = 1;  // map units per pixel
  double offsetX = 0, offsetY = 0;
  QPointF ToPixel(double x, double y) const { return {offsetX + (x - xmin) / scale, offsetY + (ymax - y) / scale}; }
  bool valid = false;
};

// The frame that fits the map's extent into an image of this size.
MapFrame FitMap(const host::Map& map, QSize size);

QImage RenderMap(const host::Map& map, QSize size, QColor background = Qt::white);

// The colour the layer's renderer gives a cell value (none for NoData or a
// value no unique-value class holds).
class RasterColours {
 public:
  explicit RasterColours(host::RasterLayer& layer);
  std::optional<QColor> Of(double value) const;
  bool Usable() const { return usable_; }
  int Band() const { return band_; }  // 1-based GDAL band

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
  bool usable_ = false;
  int band_ = 1;
};

}  // namespace screen

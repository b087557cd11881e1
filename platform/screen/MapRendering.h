#pragma once
// Drawing a map: its visible layers bottom first, in the map's spatial
// reference (MapProjection.h), into an image with one scale for both axes.
// Raster layers are drawn through their renderers (a stretch over a colour
// ramp, or the fill colours of unique values); a raster without one through
// its own colour table when it has one, else as a grey stretch. Feature
// layers are drawn as outlines and points, their selected features
// highlighted.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <memory>
#include <optional>

#include "platform/screen/MapProjection.h"

namespace host {
class Map;
class RasterLayer;
}  // namespace host

namespace screen {

// Map coordinates to the image's pixels and back.
struct MapFrame {
  double xmin = 0, ymax = 0, scale = 1;  // map units per pixel
  double offsetX = 0, offsetY = 0;
  QPointF ToPixel(double x, double y) const { return {offsetX + (x - xmin) / scale, offsetY + (ymax - y) / scale}; }
  QPointF ToMap(QPointF pixel) const {
    return {xmin + (pixel.x() - offsetX) * scale, ymax - (pixel.y() - offsetY) * scale};
  }
  bool valid = false;
};

// The colour selected features are drawn in.
inline const QColor kSelectionColour(0, 255, 255);

// The frame that fits a box into an image of this size, centred, leaving
// `margin` pixels free on each side.
MapFrame FitBox(const Box& box, QSize size, int margin = 0);
// The frame that fits every layer (the full extent).
MapFrame FitMap(const host::Map& map, QSize size, int margin = 0);

QImage RenderMap(const host::Map& map, QSize size, QColor background = Qt::white);
QImage RenderMap(const host::Map& map, const MapFrame& frame, QSize size, QColor background = Qt::white);

// The colour the layer's renderer gives a cell value (none for NoData, a
// value no unique-value class holds, or a colour-table entry that is
// transparent or missing).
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

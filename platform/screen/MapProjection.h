#pragma once
// Layers drawn in the map's spatial reference, which is the top valid layer's:
// a layer in another reference is projected on the fly. A layer without a
// reference, or with an unknown one, is drawn as its coordinates stand. A
// layer in a known reference that no transformation joins to the map's (a
// raster of Mars under a map of the Earth) cannot be placed at all: it is
// left out of the drawing and the full extent, and the layer list and the
// status bar say why (Unplaceable).

#include <memory>
#include <optional>
#include <string>

class OGRCoordinateTransformation;
class OGRGeometry;

namespace host {
class Envelope;
class Layer;
class Map;
class SpatialReference;
}  // namespace host

namespace screen {

// A box in map or layer coordinates.
struct Box {
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  double Width() const { return xmax - xmin; }
  double Height() const { return ymax - ymin; }
  void Include(const Box& other);
};

class LayerProjection {
 public:
  // Between the layer's reference and the map's.
  LayerProjection(const std::shared_ptr<host::SpatialReference>& layer,
                  const std::shared_ptr<host::SpatialReference>& map);
  // For one layer of the map.
  LayerProjection(const host::Layer& layer, const host::Map& map);
  ~LayerProjection();
  LayerProjection(const LayerProjection&) = delete;
  LayerProjection& operator=(const LayerProjection&) = delete;

  bool Identity() const { return !toMap_; }
  // Both references are known, they differ, and nothing joins them.
  bool Unjoined() const { return unjoined_; }
  // Transform n points in place; ok[i] says whether point i transformed.
  void ToMap(int n, double* x, double* y, int* ok) const;
  void ToLayer(int n, double* x, double* y, int* ok) const;
  // The box that holds a box of the one reference in the other (its edges
  // followed, not only its corners); none when it does not transform.
  std::optional<Box> BoxToMap(const Box& box) const;
  std::optional<Box> BoxToLayer(const Box& box) const;
  // A geometry of the layer into map coordinates; false when it does not transform.
  bool GeometryToMap(OGRGeometry& geometry) const;
  // A geometry in map coordinates into the layer's.
  bool GeometryToLayer(OGRGeometry& geometry) const;

 private:
  std::unique_ptr<OGRCoordinateTransformation> toMap_, toLayer_;
  bool unjoined_ = false;
};

// Whether the layer lies in a reference the map's cannot be joined to.
bool Unplaceable(const host::Layer& layer, const host::Map& map);
// What the layer list and the status bar say of such a layer.
std::string UnplaceableNote(const host::Layer& layer);

// The layer's own spatial reference (null when none or not open).
std::shared_ptr<host::SpatialReference> LayerSpatialReference(const host::Layer& layer);

// The layer's extent in map coordinates; none when it has no extent or it
// does not transform.
std::optional<Box> LayerBoxInMap(const host::Layer& layer, const host::Map& map);

// Every valid layer's extent in map coordinates, together (an unplaceable
// layer's left out).
std::optional<Box> FullExtent(const host::Map& map);

}  // namespace screen

#pragma once

#include <cpl_conv.h>

#include <cstdint>
#include <span>

class OGRGeometry;

namespace host {

// Orients the rings of a polygon or multipolygon as the shapefile writer
// does before it stores them: a ring inside an odd number of the shape's
// other rings runs counter-clockwise, any other clockwise, each ring judged
// at the midpoint of its first edge that lies on no other ring, within the
// writer's tolerance. The writer compares every ring with every other
// (quadratic in the rings of one shape: minutes for a region of a fine
// texture with tens of thousands of holes); here each midpoint meets only
// the edges of its horizontal band. Any other geometry is left as it is.
void OrientRingsForShapefile(OGRGeometry& geometry);
// The same over rings packed as a shapefile record holds them: `xy` the
// points, x then y, ring after ring, and ring r from point ringStarts[r] up
// to the next ring's start (the last ring to the end).
void OrientRingsForShapefile(std::span<double> xy, std::span<const int32_t> ringStarts);

// While one lives, the shapefile layers this thread opens or creates store
// each polygon's rings as they are handed over, without the writer's own
// orientation step: for the host's layers, which hand them over oriented.
class HostOrientsShapefileRings {
 public:
  HostOrientsShapefileRings() : setter_("SHAPE_REWIND_ON_WRITE", "NO", false) {}

 private:
  CPLConfigOptionSetter setter_;
};

}  // namespace host

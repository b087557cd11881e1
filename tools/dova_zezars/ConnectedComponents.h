#pragma once
// The geometry behind the termini: the connected pieces of a region (parts
// that touch or overlap, directly or through other parts, are one piece) and
// the union of a list of polygons.

#include <memory>
#include <vector>

namespace host {
class ObjectArray;
class Polygon;
}  // namespace host

namespace quarnel {

// The connected components of `region`, each a polygon, ordered by the first
// part of the region they hold. A part is a member polygon with its holes.
// `largestArea` rises to the area of any component larger than it (an equal
// one leaves it). A region without parts is an error: reported, null.
std::shared_ptr<host::ObjectArray> ReturnBetterConnectedComponents(const std::shared_ptr<host::Polygon>& region,
                                                                   double& largestArea);

// A part of the area to split: one member polygon with its holes. A whole
// region is a region of one value taken as the raster-to-polygon conversion
// made it: its rings run along cell edges through exact grid corners, and it
// meets another whole region of the same conversion only at a corner of both
// (regions never overlap, and two that shared an edge, or a corner of one on
// an edge of the other, would have been one region). For two whole regions
// "not disjoint" is therefore "a vertex in common", found by hashing the
// vertices; every pair with a part that is not whole (clipped, or any other
// polygon) is left to the polygon relation.
struct ComponentPart {
  std::shared_ptr<host::Polygon> polygon;
  bool wholeRegion = false;
};

// The same over the parts themselves, in their order; errors are thrown to
// the caller.
std::shared_ptr<host::ObjectArray> ConnectedComponentsOfParts(std::vector<ComponentPart> parts, double& largestArea);

// The union of the list's polygons, simplified; a list of one gives that very
// polygon back. An empty list is an error: reported, null.
std::shared_ptr<host::Polygon> CombinePolygons(const std::shared_ptr<host::ObjectArray>& polygons);

}  // namespace quarnel

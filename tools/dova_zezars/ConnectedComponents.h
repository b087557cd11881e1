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

// The same over the parts themselves, each one member polygon with its
// holes, in their order; errors are thrown to the caller.
std::shared_ptr<host::ObjectArray> ConnectedComponentsOfParts(std::vector<std::shared_ptr<host::Polygon>> parts,
                                                              double& largestArea);

// The union of the list's polygons, simplified; a list of one gives that very
// polygon back. An empty list is an error: reported, null.
std::shared_ptr<host::Polygon> CombinePolygons(const std::shared_ptr<host::ObjectArray>& polygons);

}  // namespace quarnel

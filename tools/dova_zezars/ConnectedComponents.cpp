#include "tools/dova_zezars/ConnectedComponents.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <numeric>
#include <span>
#include <utility>
#include <vector>

#include "common/ErrorHandling.h"
#include "platform/host/Arrays.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/feature/PreparedGeometry.h"
#include "platform/host/engine/StrTree.h"
#include "tools/dova_zezars/LandFacetFunctions.h"

namespace quarnel {
namespace {

// Disjoint sets over part indexes; the root of a set is its smallest index,
// so a component is known by its first part.
class PartSets {
 public:
  explicit PartSets(size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0); }
  int32_t Find(int32_t i) {
    while (parent_[i] != i) i = parent_[i] = parent_[parent_[i]];
    return i;
  }
  void Join(int32_t a, int32_t b) {
    a = Find(a);
    b = Find(b);
    if (a == b) return;
    if (b < a) std::swap(a, b);
    parent_[b] = a;
  }

 private:
  std::vector<int32_t> parent_;
};

std::shared_ptr<host::Polygon> PolygonAt(const host::ObjectArray& list, int32_t i) {
  auto polygon = std::dynamic_pointer_cast<host::Polygon>(list.Element(i));
  if (!polygon)
    RaiseError(host::err::TypeMismatch, "The list holds something other than a polygon", kLandFacetFunctionsSource);
  return polygon;
}

// The union of whole regions that touch only at corners: the regions
// themselves as the members of one polygon (the one valid form of that
// area, since no interior joins another) in canonical order, which is what
// the union and its simplification give, without an overlay of thousands
// of parts and a validity check of the whole.
std::shared_ptr<host::Polygon> CombineTouchingRegions(const host::ObjectArray& regions) {
  auto combined = std::make_shared<host::Polygon>();
  combined->AssignSpatialReference(PolygonAt(regions, 0)->SpatialReference());
  for (int32_t i = 0; i < regions.Count(); ++i) combined->AppendParts(*PolygonAt(regions, i));
  combined->Normalize();
  return combined;
}

// Dense numbers for the distinct values of one coordinate, so that a vertex
// is known by two 32-bit numbers instead of two doubles. Values are compared
// exactly (-0 as 0): corners of one grid are the same doubles in every
// region. A ring's next vertex shares one coordinate with the last, so the
// last value looked up is tried first.
class CoordinateNumbers {
 public:
  uint32_t Of(double v) {
    const uint64_t bits = std::bit_cast<uint64_t>(v == 0 ? 0.0 : v);
    if (bits == lastBits_ && !slots_.empty()) return lastNumber_;
    if (2 * (count_ + 1) > slots_.size()) Grow();
    for (size_t at = Hash(bits) & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
      Slot& slot = slots_[at];
      if (slot.number == kEmpty) slot = {bits, count_++};
      if (slot.bits == bits) {
        lastBits_ = bits;
        return lastNumber_ = slot.number;
      }
    }
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  struct Slot {
    uint64_t bits = 0;
    uint32_t number = kEmpty;
  };
  static uint64_t Hash(uint64_t bits) {
    bits *= 0x9E3779B97F4A7C15ull;
    return bits ^ (bits >> 29);
  }
  void Grow() {
    std::vector<Slot> old(std::max<size_t>(64, 2 * slots_.size()));
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.number == kEmpty) continue;
      size_t at = Hash(slot.bits) & (slots_.size() - 1);
      while (slots_[at].number != kEmpty) at = (at + 1) & (slots_.size() - 1);
      slots_[at] = slot;
    }
  }

  std::vector<Slot> slots_;
  uint32_t count_ = 0;
  uint64_t lastBits_ = 0;
  uint32_t lastNumber_ = 0;
};

// Calls take(k) for each vertex k of the closed ring `xy` (its closing point
// aside) that another whole region can share: a corner where the polygon
// holds one quadrant only. Where the polygon holds three, the fourth cell
// would share an edge with it, and where the ring runs straight on, a cell
// on the other side would; neither can belong to another whole region. The
// polygon's side of the ring follows from the ring's orientation and whether
// it is the exterior ring; a ring whose orientation cannot be told has every
// vertex taken.
template <class Take>
void ForEachSharableCorner(std::span<const double> xy, bool exterior, Take&& take) {
  const size_t n = xy.size() / 2;
  if (n < 4) {
    for (size_t k = 0; k < n; ++k) take(k);
    return;
  }
  // Twice the signed area, about the first point to keep the sum exact
  // enough for cell-sized areas far from the origin.
  const double x0 = xy[0], y0 = xy[1];
  double area = 0;
  for (size_t k = 0; k + 1 < n; ++k)
    area += (xy[2 * k] - x0) * (xy[2 * k + 3] - y0) - (xy[2 * k + 2] - x0) * (xy[2 * k + 1] - y0);
  if (area == 0 || xy[0] != xy[2 * n - 2] || xy[1] != xy[2 * n - 1]) {
    for (size_t k = 0; k + 1 < n; ++k) take(k);
    return;
  }
  // +1: the polygon lies left of the ring's direction.
  const double side = (area > 0) == exterior ? 1.0 : -1.0;
  for (size_t k = 0; k + 1 < n; ++k) {
    const size_t previous = k == 0 ? n - 2 : k - 1;
    const double inX = xy[2 * k] - xy[2 * previous], inY = xy[2 * k + 1] - xy[2 * previous + 1];
    const double outX = xy[2 * k + 2] - xy[2 * k], outY = xy[2 * k + 3] - xy[2 * k + 1];
    const double turn = inX * outY - inY * outX;
    // A turn towards the polygon's side is a corner holding one quadrant;
    // one the other way a corner holding three.
    if (!(turn * side < 0)) take(k);
  }
}

// Joins the whole regions that share a vertex. The candidate corners go
// into one open-addressed table sized for all of them, of 12-byte entries:
// a region of a fine texture has millions of corners, and a node per vertex
// costs many times the lookup, as memory first touched does.
void JoinAtSharedVertices(const std::vector<ComponentPart>& parts, PartSets& sets) {
  int64_t vertices = 0;
  for (const auto& part : parts)
    if (part.wholeRegion) vertices += part.polygon->PointCount();
  if (vertices == 0) return;
  struct Slot {
    uint32_t x = 0, y = 0;
    int32_t part = -1;
  };
  // About half the vertices are candidates: the table is twice that.
  const size_t capacity = static_cast<size_t>(vertices) + 16;
  std::vector<Slot> table(capacity);
  CoordinateNumbers xs, ys;
  for (int32_t i = 0; i < static_cast<int32_t>(parts.size()); ++i) {
    if (!parts[i].wholeRegion) continue;
    parts[i].polygon->ForEachRing([&](std::span<const double> xy, bool exterior) {
      ForEachSharableCorner(xy, exterior, [&](size_t k) {
        const uint32_t x = xs.Of(xy[2 * k]), y = ys.Of(xy[2 * k + 1]);
        uint64_t h = ((static_cast<uint64_t>(x) << 32) | y) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 31;
        for (size_t at = h % capacity;; at = at + 1 == capacity ? 0 : at + 1) {
          Slot& slot = table[at];
          if (slot.part < 0) {
            slot = {x, y, i};
            break;
          }
          if (slot.x == x && slot.y == y) {
            if (slot.part != i) sets.Join(i, slot.part);
            break;
          }
        }
      });
    });
  }
}

// Joins each part that is not a whole region to every part it is not
// disjoint from. Only parts whose envelopes meet can touch, and none needs
// the test once both share a component. A part tested against many others
// is prepared once, so that each test costs about the other part alone.
void JoinByRelation(const std::vector<ComponentPart>& parts, const std::vector<host::engine::StrTree::Box>& boxes,
                    PartSets& sets) {
  constexpr size_t kPrepareFrom = 8;
  const host::engine::StrTree index(boxes);
  for (int32_t i = 0; i < static_cast<int32_t>(parts.size()); ++i) {
    if (parts[i].wholeRegion) continue;
    std::vector<int32_t> others;
    for (int32_t j : index.Query(boxes[i]))
      if (j != i && sets.Find(i) != sets.Find(j)) others.push_back(j);
    std::unique_ptr<host::PreparedGeometry> prepared;
    if (others.size() >= kPrepareFrom) prepared = std::make_unique<host::PreparedGeometry>(*parts[i].polygon);
    for (int32_t j : others) {
      if (sets.Find(i) == sets.Find(j)) continue;
      const host::Polygon& other = *parts[j].polygon;
      if (prepared ? prepared->Intersects(other) : !parts[i].polygon->Disjoint(other)) sets.Join(i, j);
    }
  }
}

}  // namespace

std::shared_ptr<host::ObjectArray> ConnectedComponentsOfParts(std::vector<ComponentPart> parts, double& largestArea) {
  const auto n = static_cast<int32_t>(parts.size());
  if (n == 0) RaiseError(host::err::SubscriptOutOfRange, "The region has no parts", kLandFacetFunctionsSource);
  std::vector<host::engine::StrTree::Box> boxes;
  boxes.reserve(n);
  for (auto& part : parts) {
    // A whole region is valid as the conversion makes it; any other part is
    // simplified where it is not.
    if (!part.wholeRegion && !part.polygon->IsSimple()) part.polygon->Simplify();
    const host::Envelope e = part.polygon->Envelope();
    boxes.push_back({e.XMin(), e.YMin(), e.XMax(), e.YMax()});
  }

  PartSets sets(parts.size());
  JoinAtSharedVertices(parts, sets);
  JoinByRelation(parts, boxes, sets);

  std::vector<int32_t> slot(parts.size(), -1);
  struct Group {
    std::shared_ptr<host::ObjectArray> members = host::ObjectArray::Create();
    bool wholeRegions = true;
  };
  std::vector<Group> groups;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t root = sets.Find(i);
    if (slot[root] < 0) {
      slot[root] = static_cast<int32_t>(groups.size());
      groups.emplace_back();
    }
    Group& group = groups[slot[root]];
    group.members->Add(parts[i].polygon);
    group.wholeRegions = group.wholeRegions && parts[i].wholeRegion;
  }

  auto result = host::ObjectArray::Create();
  for (const auto& group : groups) {
    auto component = group.wholeRegions && group.members->Count() > 1 ? CombineTouchingRegions(*group.members)
                                                                      : CombinePolygons(group.members);
    if (!component)
      RaiseError(host::err::InvalidArgument, "The parts of a component could not be combined",
                 kLandFacetFunctionsSource);
    const double area = component->Area();
    if (area > largestArea) largestArea = area;
    result->Add(std::move(component));
  }
  return result;
}

std::shared_ptr<host::ObjectArray> ReturnBetterConnectedComponents(const std::shared_ptr<host::Polygon>& region,
                                                                   double& largestArea) {
  try {
    if (!region) RaiseError(host::err::ObjectNotSet, "No region was given", kLandFacetFunctionsSource);
    const int32_t n = region->PartCount();
    std::vector<ComponentPart> parts;
    parts.reserve(n);
    for (int32_t i = 0; i < n; ++i) {
      auto part = region->Part(i);
      part->AssignSpatialReference(region->SpatialReference());
      parts.push_back({std::move(part), false});
    }
    return ConnectedComponentsOfParts(std::move(parts), largestArea);
  } catch (...) {
    HandleProcedureError(true, "ReturnBetterConnectedComponents", kLandFacetFunctionsFile);
  }
  return nullptr;
}

std::shared_ptr<host::Polygon> CombinePolygons(const std::shared_ptr<host::ObjectArray>& polygons) {
  std::shared_ptr<host::Polygon> combined;
  try {
    if (!polygons || polygons->Count() == 0)
      RaiseError(host::err::SubscriptOutOfRange, "There are no polygons to combine", kLandFacetFunctionsSource);
    if (polygons->Count() == 1) return PolygonAt(*polygons, 0);
    host::GeometryBag bag;
    bag.AssignSpatialReference(PolygonAt(*polygons, 0)->SpatialReference());
    for (int32_t i = 0; i < polygons->Count(); ++i) bag.AddGeometry(PolygonAt(*polygons, i));
    combined = std::make_shared<host::Polygon>();
    combined->AssignSpatialReference(bag.SpatialReference());
    combined->ConstructUnion(bag);
    combined->Simplify();
    return combined;
  } catch (...) {
    HandleProcedureError(true, "CombinePolygons", kLandFacetFunctionsFile);
  }
  return combined;
}

}  // namespace quarnel

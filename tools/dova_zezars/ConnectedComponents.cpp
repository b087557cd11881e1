#include "tools/dova_zezars/ConnectedComponents.h"

#include <numeric>
#include <vector>

#include "common/ErrorHandling.h"
#include "platform/host/Arrays.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/engine/StrTree.h"

namespace quarnel {
namespace {
constexpr const char* kFile = "LandFacetFunctions";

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
  if (!polygon) RaiseError(13, "The list holds something other than a polygon", "Quarnel.LandFacetFunctions");
  return polygon;
}

}  // namespace

std::shared_ptr<host::ObjectArray> ConnectedComponentsOfParts(std::vector<std::shared_ptr<host::Polygon>> parts,
                                                              double& largestArea) {
  const auto n = static_cast<int32_t>(parts.size());
  if (n == 0) RaiseError(9, "The region has no parts", "Quarnel.LandFacetFunctions");
  std::vector<host::engine::StrTree::Box> boxes;
  boxes.reserve(n);
  for (auto& part : parts) {
    if (!part->IsSimple()) part->Simplify();
    const host::Envelope e = part->Envelope();
    boxes.push_back({e.XMin(), e.YMin(), e.XMax(), e.YMax()});
  }

  // Parts whose envelopes do not even touch are disjoint; only the others
  // need the exact test, and none once they already share a component.
  PartSets sets(parts.size());
  const host::engine::StrTree index(boxes);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j : index.Query(boxes[i])) {
      if (j <= i || sets.Find(i) == sets.Find(j)) continue;
      if (!parts[i]->Disjoint(*parts[j])) sets.Join(i, j);
    }
  }

  std::vector<int32_t> slot(parts.size(), -1);
  std::vector<std::shared_ptr<host::ObjectArray>> members;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t root = sets.Find(i);
    if (slot[root] < 0) {
      slot[root] = static_cast<int32_t>(members.size());
      members.push_back(host::ObjectArray::Create());
    }
    members[slot[root]]->Add(parts[i]);
  }

  auto result = host::ObjectArray::Create();
  for (const auto& group : members) {
    auto component = CombinePolygons(group);
    if (!component) RaiseError(5, "The parts of a component could not be combined", "Quarnel.LandFacetFunctions");
    const double area = component->Area();
    if (area > largestArea) largestArea = area;
    result->Add(std::move(component));
  }
  return result;
}

std::shared_ptr<host::ObjectArray> ReturnBetterConnectedComponents(const std::shared_ptr<host::Polygon>& region,
                                                                   double& largestArea) {
  try {
    if (!region) RaiseError(91, "No region was given", "Quarnel.LandFacetFunctions");
    const int32_t n = region->PartCount();
    std::vector<std::shared_ptr<host::Polygon>> parts;
    parts.reserve(n);
    for (int32_t i = 0; i < n; ++i) {
      auto part = region->Part(i);
      part->AssignSpatialReference(region->SpatialReference());
      parts.push_back(std::move(part));
    }
    return ConnectedComponentsOfParts(std::move(parts), largestArea);
  } catch (...) {
    HandleProcedureError(true, "ReturnBetterConnectedComponents", kFile);
  }
  return nullptr;
}

std::shared_ptr<host::Polygon> CombinePolygons(const std::shared_ptr<host::ObjectArray>& polygons) {
  std::shared_ptr<host::Polygon> combined;
  try {
    if (!polygons || polygons->Count() == 0)
      RaiseError(9, "There are no polygons to combine", "Quarnel.LandFacetFunctions");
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
    HandleProcedureError(true, "CombinePolygons", kFile);
  }
  return combined;
}

}  // namespace quarnel

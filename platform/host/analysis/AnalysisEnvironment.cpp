/*
 * Turns the environment's settings and an operation's inputs into one output grid, and brings
 * nodes and the mask onto it. An operation asks OutputGrid for the grid, passes each input through
 * Align, combines them, and hands the combined node to Result, which applies the mask last. The
 * setters check their arguments before storing them, so a refused call leaves the earlier settings
 * in place. Settings are projected when a grid is computed, not when they are set, so the output
 * reference may be set before or after them.
 */
#include "platform/host/analysis/AnalysisEnvironment.h"

#include <ogr_geometry.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>

#include "platform/host/data/Dataset.h"
#include "platform/host/data/GdalSupport.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/engine/Cellwise.h"
#include "platform/host/engine/FeatureMask.h"
#include "platform/host/engine/Resample.h"
#include "platform/host/engine/Warp.h"

namespace host {
namespace {

struct Box {
  double xmin, ymin, xmax, ymax;
};

Box BoxOf(const engine::GridSpec& g) { return {g.XMin, g.YMin(), g.XMax(), g.YMax}; }

// Serves error messages only; a text that yields no spatial reference reads as "None".
std::string NameOf(const std::string& wkt) {
  const auto sr = SpatialReferenceFromWkt(wkt);
  return sr ? sr->Name() : std::string("None");
}

// Whether a grid in `from` can be brought into `to`; error 20020 when it
// cannot (one reference missing, or a local one against another).
bool NeedsProjection(const std::string& from, const std::string& to, const std::string& cls) {
  switch (engine::RelateSpatialReferences(from, to)) {
    case engine::SRRelation::Same:
      return false;
    case engine::SRRelation::Projectable:
      return true;
    default:
      throw Error(err::ProjectionImpossible, cls,
                  "Cannot project between '" + NameOf(from) + "' and '" + NameOf(to) + "'");
  }
}

// The polygons of a mask feature class as WKB in the grid's spatial
// reference. Only vector data is held: the cells are made tile by tile.
std::vector<std::string> MaskPolygons(FeatureClass& fc, const std::string& gridWkt, const std::string& cls) {
  const auto fcSR = fc.SpatialReference();
  const auto gridSR = SpatialReferenceFromWkt(gridWkt);
  std::unique_ptr<OGRCoordinateTransformation> ct;
  if (NeedsProjection(fcSR ? fcSR->ExportToWkt() : std::string(), gridWkt, cls)) {
    CplCapture capture;
    // Both references are dereferenced here, which relies on NeedsProjection having thrown for a
    // missing one. When the references are the same, ct stays null and the shapes keep their
    // coordinates.
    ct.reset(OGRCreateCoordinateTransformation(&fcSR->Ogr(), &gridSR->Ogr()));
    if (!ct)
      ThrowError(err::ProjectionImpossible, cls,
                 "Cannot project between '" + fcSR->Name() + "' and '" + gridSR->Name() + "'", &capture);
  }
  std::vector<std::string> polygons;
  auto cursor = fc.Search(nullptr, false);
  while (auto row = cursor->NextRow()) {
    auto feature = std::dynamic_pointer_cast<Feature>(row);
    const auto shape = feature ? feature->RawShape() : nullptr;
    if (!shape || shape->IsEmpty()) continue;
    // transform changes the geometry in place, so it works on this converted one, owned by the
    // loop.
    std::unique_ptr<OGRGeometry> g = shape->ToOgr();
    if (ct && g->transform(ct.get()) != OGRERR_NONE)
      throw Error(err::ProjectionImpossible, cls,
                  "Feature " + std::to_string(feature->OID()) + " of the mask cannot be projected");
    // exportToWkb writes without knowing the buffer's size, so the string must have WkbSize bytes
    // beforehand. WKB contains zero bytes; its length is carried by the string.
    std::string wkb(g->WkbSize(), '\0');
    g->exportToWkb(wkbNDR, reinterpret_cast<unsigned char*>(wkb.data()));
    polygons.push_back(std::move(wkb));
  }
  return polygons;
}

// Unlike NeedsProjection this does not throw for a missing or unrelated reference: it answers
// false, and the callers then use the coordinates as they stand.
bool Projectable(const std::string& from, const std::string& to) {
  return !from.empty() && !to.empty() && engine::RelateSpatialReferences(from, to) == engine::SRRelation::Projectable;
}

// A setting's raster grid as seen in the output reference `sr`: once
// projected when it lies in another one, else as it is (a raster given only
// for its cells is not refused for a missing reference).
engine::GridSpec GridIn(const engine::NodePtr& node, const std::string& sr) {
  if (Projectable(node->Grid().SR, sr)) return engine::SuggestWarpGrid(node, sr, 0.0);
  return node->Grid();
}

bool IsRaster(const std::shared_ptr<Object>& obj) {
  return TryQuery<RasterDataset>(obj) || TryQuery<RasterBand>(obj) || TryQuery<Raster>(obj);
}

// The extent of an envelope or of any geodataset, projected into `sr` when
// it is given and the extent lies in another reference.
Box ExtentOf(const Variant& v, const std::string& cls, const std::string& sr = std::string()) {
  // A variant that holds no object is a type mismatch here; a null object fails both casts below
  // and ends as InterfaceNotSupported.
  const auto obj = v.Object();
  Envelope e;
  std::shared_ptr<SpatialReference> from;
  if (auto env = std::dynamic_pointer_cast<Envelope>(obj)) {
    // e is a copy, so the projection below moves it and not the envelope kept in the settings.
    e = *env;
    from = env->SpatialReference();
  } else if (auto geo = std::dynamic_pointer_cast<Geodataset>(obj)) {
    from = geo->SpatialReference();
    // A raster to be projected takes its box from the suggested warp grid, not from its projected
    // corners. OutputGrid does the same for inputs, so one raster gives the same box as extent and
    // as input.
    if (IsRaster(obj) && from && Projectable(from->ExportToWkt(), sr)) {
      const engine::GridSpec g = GridIn(EngineNodeOf(obj), sr);
      return {g.XMin, g.YMin(), g.XMax(), g.YMax};
    }
    e = geo->Extent();
  } else {
    throw Error(err::InterfaceNotSupported, cls, "The extent is neither an envelope nor a geodataset");
  }
  if (from && Projectable(from->ExportToWkt(), sr)) {
    // The reference is attached first because Project has to know which one the coordinates are
    // in.
    e.AssignSpatialReference(from);
    e.Project(SpatialReferenceFromWkt(sr));
  }
  return {e.XMin(), e.YMin(), e.XMax(), e.YMax()};
}

// Yields no reference for a setting that is not a geodataset or that has none; Projectable then
// answers false and nothing is moved.
std::string SROf(const Variant& v) {
  const auto obj = v.IsObject() ? v.Object() : nullptr;
  if (auto geo = std::dynamic_pointer_cast<Geodataset>(obj))
    if (auto sr = geo->SpatialReference()) return sr->ExportToWkt();
  return "";
}

// Cells of extent e with cell size (cx, cy), snapped to a raster's origin
// when one is given.
engine::GridSpec GridOver(const Box& e, double cx, double cy, const engine::GridSpec* snap) {
  engine::GridSpec g;
  g.cx = cx;
  g.cy = cy;
  if (snap) {
    const double sx = snap->XMin, sy = snap->YMax;
    // Edges move outward to whole cells from the snap origin. With sx 0, cx 10 and an extent from
    // 12 to 38, floor(1.2) gives x0 = 10 and ceil(3.8) gives x1 = 40. The 1e-6 of a cell absorbs
    // rounding noise: an xmin of 29.9999999 snaps to 30, where a bare floor would add a whole
    // column from 20.
    const double x0 = sx + std::floor((e.xmin - sx) / cx + 1e-6) * cx;
    const double x1 = sx + std::ceil((e.xmax - sx) / cx - 1e-6) * cx;
    // Rows count down from the top edge, so the signs turn round. With sy 100, cy 10 and an extent
    // from 52 to 87, y1 is 100 - 1 * 10 = 90 and y0 is 100 - 5 * 10 = 50, which makes 4 rows.
    const double y1 = sy - std::floor((sy - e.ymax) / cy + 1e-6) * cy;
    const double y0 = sy - std::ceil((sy - e.ymin) / cy - 1e-6) * cy;
    g.XMin = x0;
    g.YMax = y1;
    // x1 - x0 is already a whole number of cells apart from rounding noise, hence llround and not
    // ceil. At least one cell is kept even when both edges snap to the same line.
    g.cols = std::max<int32_t>(1, static_cast<int32_t>(std::llround((x1 - x0) / cx)));
    g.rows = std::max<int32_t>(1, static_cast<int32_t>(std::llround((y1 - y0) / cy)));
  } else {
    g.XMin = e.xmin;
    g.YMax = e.ymax;
    // Without a snap raster the grid starts exactly at the extent's upper left corner and only the
    // right and bottom edges grow: a width of 25 with 10-unit cells gives 3 columns, ending 5
    // units past xmax.
    g.cols = std::max<int32_t>(1, static_cast<int32_t>(std::ceil((e.xmax - e.xmin) / cx - 1e-6)));
    g.rows = std::max<int32_t>(1, static_cast<int32_t>(std::ceil((e.ymax - e.ymin) / cy - 1e-6)));
  }
  return g;
}

}  // namespace

void AnalysisEnvironment::SetCellSize(int32_t option, const Variant& value) {
  if (option != env_option::MinimumOf && option != env_option::MaximumOf && option != env_option::AsGiven)
    throw Error(err::InvalidArgument, EnvironmentClass(), "Unknown cell size option");
  if (option == env_option::AsGiven && !value.IsNumeric() && !value.IsObject())
    throw Error(err::TypeMismatch, EnvironmentClass(), "The cell size is neither a number nor a geodataset");
  if (option == env_option::AsGiven && value.IsObject()) NodeOf(value.Object());  // a raster, checked now
  cellOption_ = option;
  // With the other two options the passed value is dropped unchecked, and GetCellSize returns 0.0.
  cellValue_ = option == env_option::AsGiven ? value : Variant(0.0);
}

void AnalysisEnvironment::GetCellSize(int32_t& option, Variant& value) const {
  option = cellOption_;
  value = cellValue_;
}

void AnalysisEnvironment::SetExtent(int32_t option, const Variant& extent, const Variant& snapRaster) {
  if (option != env_option::MinimumOf && option != env_option::MaximumOf && option != env_option::AsGiven)
    throw Error(err::InvalidArgument, EnvironmentClass(), "Unknown extent option");
  // Called only for its error, so that an unusable extent is refused now. No target reference is
  // passed, so nothing is projected yet.
  if (option == env_option::AsGiven) ExtentOf(extent, EnvironmentClass());
  // Empty and a null object both mean no snap raster; a number or text reaches Object() and is a
  // type mismatch.
  if (!snapRaster.IsEmpty() && !(snapRaster.IsObject() && !snapRaster.Object())) NodeOf(snapRaster.Object());
  extentOption_ = option;
  extentValue_ = option == env_option::AsGiven ? extent : Variant();
  // Both ways of giving no snap raster are stored as Empty, so later code need only test IsEmpty.
  snap_ = snapRaster.IsObject() && snapRaster.Object() ? snapRaster : Variant();
}

void AnalysisEnvironment::GetExtent(int32_t& option, Variant& extent, Variant& snapRaster) const {
  option = extentOption_;
  extent = extentValue_;
  snapRaster = snap_;
}

// The two branches mirror those of ApplyMask: polygons for a feature class, cells for anything
// else. The node made here is dropped, as only its error matters; ApplyMask makes its own.
void AnalysisEnvironment::SetMask(const std::shared_ptr<Object>& geodataset) {
  if (auto fc = TryQuery<FeatureClass>(geodataset)) {
    if (fc->ShapeType() != 4)
      throw Error(err::InvalidArgument, EnvironmentClass(), "A mask feature class must hold polygons");
  } else if (geodataset) {
    NodeOf(geodataset);
  }
  mask_ = geodataset;
}

// Repeats the initial values given to the members in the class; the two places must stay in step.
void AnalysisEnvironment::Reset() {
  cellOption_ = env_option::MaximumOf;
  cellValue_ = Variant(0.0);
  extentOption_ = env_option::MinimumOf;
  extentValue_ = Variant();
  snap_ = Variant();
  mask_.reset();
  outSR_.reset();
}

bool AnalysisEnvironment::HasCellSize() const {
  if (cellOption_ != env_option::AsGiven) return false;
  // A number of zero or less counts as not set, which also keeps zero out of GridOver's divisions.
  // OutputGrid then falls back to the largest input cell, since the option is not MinimumOf.
  return cellValue_.IsObject() || cellValue_.ToDouble() > 0;
}

engine::NodePtr AnalysisEnvironment::NodeOf(const std::shared_ptr<Object>& input) { return EngineNodeOf(input); }

engine::GridSpec AnalysisEnvironment::OwnGrid() const {
  if (!HasCellSize() || !HasExtent()) return {};
  // The output reference wins, then that of the extent's geodataset; the reference of the cell
  // size raster is not consulted.
  const std::string sr = outSR_ ? outSR_->ExportToWkt() : SROf(extentValue_);
  double cx, cy;
  if (cellValue_.IsObject()) {
    // The node may be made for this call only: copy its grid, never keep a
    // reference into it.
    const engine::GridSpec g = GridIn(NodeOf(cellValue_.Object()), sr);
    cx = g.cx, cy = g.cy;
  } else {
    // A plain number is taken in the units of the output reference, without conversion.
    cx = cy = cellValue_.ToDouble();
  }
  engine::GridSpec snap;
  if (!snap_.IsEmpty()) snap = GridIn(NodeOf(snap_.Object()), sr);
  engine::GridSpec g =
      GridOver(ExtentOf(extentValue_, EnvironmentClass(), sr), cx, cy, snap_.IsEmpty() ? nullptr : &snap);
  g.SR = sr;
  return g;
}

engine::GridSpec AnalysisEnvironment::OutputGrid(const std::vector<engine::NodePtr>& inputs) const {
  std::vector<engine::NodePtr> rasters;
  for (const auto& n : inputs)
    if (n && !n->IsScalar()) rasters.push_back(n);
  // With constants alone no input can supply a grid, so both cell size and extent must come from
  // the environment.
  if (rasters.empty()) {
    engine::GridSpec own = OwnGrid();
    if (own.Empty()) throw Error(err::EngineInvalid, EnvironmentClass(), "A constant raster has no extent");
    return own;
  }
  // Without an output reference the first input that is not a constant decides, so the order of
  // the inputs matters.
  const std::string sr = outSR_ ? outSR_->ExportToWkt() : rasters.front()->Grid().SR;
  // Each input's grid in the output reference: an input in another one
  // counts with the cell size and extent it has once projected.
  std::vector<engine::GridSpec> projected;
  for (const auto& n : rasters)
    projected.push_back(NeedsProjection(n->Grid().SR, sr, EnvironmentClass()) ? engine::SuggestWarpGrid(n, sr, 0.0)
                                                                              : n->Grid());
  std::vector<const engine::GridSpec*> grids;
  for (const auto& g : projected) grids.push_back(&g);

  bool oneGrid = true;
  for (const auto* g : grids) oneGrid = oneGrid && g->SameCells(*grids.front());
  // When the inputs share their cells and no setting asks for others, that grid is returned as it
  // is, which avoids recomputing its origin and counts through GridOver. The cell option can be
  // ignored, as smallest and largest are equal here.
  if (oneGrid && !HasCellSize() && extentOption_ == env_option::MinimumOf && snap_.IsEmpty()) {
    engine::GridSpec g = *grids.front();
    g.SR = sr;
    return g;
  }

  // Width and height are chosen separately, so the result may match no input: 10 x 30 and 20 x 15
  // cells give 20 x 30 for the largest and 10 x 15 for the smallest.
  double cx = grids.front()->cx, cy = grids.front()->cy;
  for (const auto* g : grids) {
    if (cellOption_ == env_option::MinimumOf) {
      cx = std::min(cx, g->cx), cy = std::min(cy, g->cy);
    } else {
      cx = std::max(cx, g->cx), cy = std::max(cy, g->cy);
    }
  }
  if (HasCellSize()) {
    if (cellValue_.IsObject()) {
      const engine::GridSpec g = GridIn(NodeOf(cellValue_.Object()), sr);
      cx = g.cx, cy = g.cy;
    } else {
      cx = cy = cellValue_.ToDouble();
    }
  }

  Box e = BoxOf(*grids.front());
  if (extentOption_ == env_option::AsGiven) {
    e = ExtentOf(extentValue_, EnvironmentClass(), sr);
  } else {
    // For inputs spanning x 0 to 100 and 60 to 150, the union is 0 to 150 and the intersection 60
    // to 100. Disjoint inputs leave xmin above xmax, which the test below catches.
    for (const auto* g : grids) {
      const Box b = BoxOf(*g);
      if (extentOption_ == env_option::MaximumOf) {
        e = {std::min(e.xmin, b.xmin), std::min(e.ymin, b.ymin), std::max(e.xmax, b.xmax), std::max(e.ymax, b.ymax)};
      } else {
        e = {std::max(e.xmin, b.xmin), std::max(e.ymin, b.ymin), std::min(e.xmax, b.xmax), std::min(e.ymax, b.ymax)};
      }
    }
  }
  // Written as a negated "greater than" so that NaN edges are refused as well. Inputs that merely
  // touch have zero width and are refused too, as is a given extent without area.
  if (!(e.xmax > e.xmin) || !(e.ymax > e.ymin))
    throw Error(err::EngineInvalid, EnvironmentClass(), "The inputs do not overlap");

  engine::GridSpec snap;
  if (!snap_.IsEmpty()) snap = GridIn(NodeOf(snap_.Object()), sr);
  engine::GridSpec g = GridOver(e, cx, cy, snap_.IsEmpty() ? nullptr : &snap);
  g.SR = sr;
  return g;
}

// A constant skips the reference test, so it cannot raise the projection error, whatever reference
// its own grid has.
engine::NodePtr AnalysisEnvironment::Align(const engine::NodePtr& node, const engine::GridSpec& grid) {
  // Straight from the input's own cells onto the output grid: one nearest
  // neighbour pick per cell, as a warp onto that grid would give.
  if (node && !node->IsScalar() && NeedsProjection(node->Grid().SR, grid.SR, "AnalysisEnvironment"))
    return engine::MakeWarp(node, grid, engine::WarpResample::Nearest);
  return engine::MakeResample(node, grid);
}

engine::NodePtr AnalysisEnvironment::ApplyMask(engine::NodePtr node) const {
  if (!mask_) return node;
  const engine::GridSpec& g = node->Grid();
  // A constant without a grid has no cells to mask and is returned unchanged.
  if (g.Empty()) return node;
  if (auto fc = TryQuery<FeatureClass>(mask_)) {
    // g may refer into node, so the polygons are made from g.SR before node is moved away.
    std::vector<std::string> polygons = MaskPolygons(*fc, g.SR, EnvironmentClass());
    return engine::MakeFeatureMask(std::move(node), std::move(polygons));
  }
  const engine::NodePtr mask = NodeOf(mask_);
  if (NeedsProjection(mask->Grid().SR, g.SR, EnvironmentClass()))
    return engine::MakeBinary(engine::BinaryOp::Mask, node, engine::MakeWarp(mask, g, engine::WarpResample::Nearest));
  const engine::GridSpec& m = mask->Grid();
  // Distance between the upper left corners, counted in cells. With 10-unit cells, a mask starting
  // 30 units to the right gives 3 and lines up; one starting 34 units to the right gives 3.4 and
  // is refused below.
  const double ox = (m.XMin - g.XMin) / g.cx, oy = (g.YMax - m.YMax) / g.cy;
  const bool aligned = std::fabs(m.cx - g.cx) <= 1e-9 * g.cx && std::fabs(m.cy - g.cy) <= 1e-9 * g.cy &&
                       std::fabs(ox - std::round(ox)) < 1e-6 && std::fabs(oy - std::round(oy)) < 1e-6;
  // Only a mask in the same reference must share the cell lines; one in another reference was
  // warped onto the grid above.
  if (!aligned) throw Error(err::EngineInvalid, EnvironmentClass(), "The mask lies on another grid");
  return engine::MakeBinary(engine::BinaryOp::Mask, node, engine::MakeResample(mask, g));
}

std::shared_ptr<Raster> AnalysisEnvironment::Result(engine::NodePtr node) const {
  return MakeEngineResult(ApplyMask(std::move(node)));
}

}  // namespace host

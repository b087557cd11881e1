/*
 * Burns a numeric field of a feature class into a raster and saves it as a dataset. A descriptor
 * names the features, the field and an optional filter; the operator settles the grid, reads the
 * matching features into memory as WKB with their value and object ID, and gives them to the
 * engine. Shapes are brought into the output reference while they are read. When progress is
 * watched, reading fills the first half and the save the second.
 */
#include "platform/host/analysis/RasterConversionOperator.h"

#include <ogr_geometry.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>

#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/engine/Progress.h"
#include "platform/host/engine/Rasterize.h"

namespace host {

namespace {

// Brings shapes into the grid's reference with one transformation for all
// the shapes of one reference: making one takes milliseconds (more with a
// datum shift), which over a few hundred polygons were seconds. The
// coordinates are those Geometry::Project gives; a shape it cannot bring
// over goes through Project, which says why.
class ShapeProjector {
 public:
  explicit ShapeProjector(std::shared_ptr<SpatialReference> to) : to_(std::move(to)) {}

  // Changes the shape in place. When either side has no reference, the coordinates stay as they
  // are.
  void Project(Geometry& shape) {
    const auto& from = shape.SpatialReference();
    if (!to_ || !from) return;
    // Compares pointers, which is cheap per shape; holding from_ keeps the old object alive, so
    // its address cannot be reused by another reference. Shapes that alternate between two
    // reference objects rebuild the transformation each time.
    if (from != from_) {
      from_ = from;
      same_ = from->IsEqual(*to_);
      ct_.reset(same_ ? nullptr : OGRCreateCoordinateTransformation(&from->Ogr(), &to_->Ogr()));
    }
    if (same_) return;
    std::unique_ptr<OGRGeometry> ogr = ct_ ? shape.ToOgr() : nullptr;
    // Works on a separate OGR geometry, so a failed transformation leaves the shape untouched for
    // Project below.
    if (ogr && ogr->transform(ct_.get()) == OGRERR_NONE) {
      shape.SetFromOgr(ogr.get());
      shape.AssignSpatialReference(to_);
      return;
    }
    shape.Project(to_);
  }

 private:
  std::shared_ptr<SpatialReference> to_;
  std::shared_ptr<SpatialReference> from_;
  bool same_ = false;
  std::unique_ptr<OGRCoordinateTransformation> ct_;
};

}  // namespace

void FeatureDescriptor::Create(const std::shared_ptr<Object>& featureClass, const QueryFilter* filter,
                               const std::string& fieldName) {
  features_ = Query<FeatureClass>(featureClass);
  if (features_->FindField(fieldName) < 0)
    throw Error(err::NotFound, ClassName(), "The feature class has no field \"" + fieldName + "\"");
  field_ = fieldName;
  // Tells "no filter" apart from a filter with an empty clause, as where_ is empty in both cases.
  hasFilter_ = filter != nullptr;
  where_ = filter ? filter->WhereClause() : std::string();
}

std::shared_ptr<RasterDataset> RasterConversionOperator::ToRasterDataset(const FeatureDescriptor& descriptor,
                                                                         const std::string& formatKey,
                                                                         const std::shared_ptr<Workspace>& workspace,
                                                                         const std::string& name) {
  const auto& fc = descriptor.Features();
  if (!fc) throw Error(err::ObjectNotSet, ClassName(), "The feature descriptor is empty");
  const int32_t field = fc->FindField(descriptor.FieldName());
  const int32_t fieldType = fc->Fields()->Field(field)->Type();
  if (fieldType < 0 || fieldType > 3)
    throw Error(err::InvalidArgument, ClassName(), "The field \"" + descriptor.FieldName() + "\" is not numeric");
  const int32_t type = fieldType <= 1 ? engine::pixel::Int32 : engine::pixel::Float32;

  // The grid: the environment's when it defines one, else the features'.
  engine::GridSpec grid = OwnGrid();
  if (grid.Empty()) {
    const Envelope e = fc->Extent();
    int32_t option = 1;
    Variant cell;
    GetCellSize(option, cell);
    double size = option == 3 && cell.IsNumeric() ? cell.ToDouble() : 0.0;
    double cx = size, cy = size;
    if (option == 3 && cell.IsObject()) {
      const engine::GridSpec g = EngineNodeOf(cell.Object())->Grid();
      cx = g.cx, cy = g.cy;
    }
    // The negated test also catches NaN. An extent of 5000 by 2000 gives cells of 2000 / 250 = 8;
    // one without width or height gives 0 and fails on the next line.
    if (!(cx > 0) || !(cy > 0)) cx = cy = std::min(e.Width(), e.Height()) / 250.0;
    if (!(cx > 0)) throw Error(err::EngineInvalid, ClassName(), "The features have no extent");
    int32_t extentOption = 0;
    Variant extent, snap;
    GetExtent(extentOption, extent, snap);
    double xmin = e.XMin(), ymax = e.YMax(), xmax = e.XMax(), ymin = e.YMin();
    if (extentOption == 3) {
      auto geo = std::dynamic_pointer_cast<Geodataset>(extent.Object());
      const Envelope given = geo ? geo->Extent() : *Query<Envelope>(extent.Object());
      xmin = given.XMin(), ymax = given.YMax(), xmax = given.XMax(), ymin = given.YMin();
    }
    if (!snap.IsEmpty()) {
      const engine::GridSpec s = EngineNodeOf(snap.Object())->Grid();
      // Moves the edges outward to cell borders counted from the snap raster's corner, using the
      // cell size chosen above. With XMin 0 and cells of 10, 23 to 47 becomes 20 to 50. The 1e-6
      // keeps an edge that misses a border by rounding alone from gaining an extra cell.
      const double x0 = s.XMin + std::floor((xmin - s.XMin) / cx + 1e-6) * cx;
      const double y1 = s.YMax - std::floor((s.YMax - ymax) / cy + 1e-6) * cy;
      xmax = s.XMin + std::ceil((xmax - s.XMin) / cx - 1e-6) * cx;
      ymin = s.YMax - std::ceil((s.YMax - ymin) / cy - 1e-6) * cy;
      xmin = x0, ymax = y1;
    }
    grid.XMin = xmin;
    grid.YMax = ymax;
    grid.cx = cx;
    grid.cy = cy;
    // Rounds up so that a partial cell is still covered: 27 wide with cells of 10 gives 3 columns.
    // A point-like extent still gets one cell.
    grid.cols = std::max(1, static_cast<int32_t>(std::ceil((xmax - xmin) / cx - 1e-6)));
    grid.rows = std::max(1, static_cast<int32_t>(std::ceil((ymax - ymin) / cy - 1e-6)));
  }
  auto outSR = OutSpatialReference() ? OutSpatialReference() : fc->SpatialReference();
  grid.SR = outSR ? outSR->ExportToWkt() : std::string();

  std::vector<engine::BurnFeature> burn;
  QueryFilter filter;
  filter.SetWhereClause(descriptor.WhereClause());
  const QueryFilter* chosen = descriptor.HasFilter() ? &filter : nullptr;
  // Reading is reported as the first half of the step, the burn and save as the rest.
  const double count = engine::ProgressWatched() ? std::max(1, fc->FeatureCount(chosen)) : 1.0;
  int64_t read = 0;
  ShapeProjector projector(outSR);
  auto cursor = fc->Search(chosen, false);
  while (auto row = cursor->NextRow()) {
    // Counts every row, including those skipped below, to match the feature count: row 50 of 200
    // reports 0.125.
    engine::ReportProgress(0.5 * static_cast<double>(++read) / count);
    auto feature = std::dynamic_pointer_cast<Feature>(row);
    if (!feature) continue;
    auto shape = feature->Shape();
    if (!shape || shape->IsEmpty()) continue;
    projector.Project(*shape);
    std::unique_ptr<OGRGeometry> g = shape->ToOgr();
    engine::BurnFeature b;
    b.oid = feature->OID();
    // exportToWkb writes into the caller's buffer without checking its size, so the buffer must be
    // sized first.
    b.wkb.resize(g->WkbSize());
    g->exportToWkb(wkbNDR, reinterpret_cast<unsigned char*>(b.wkb.data()));
    const Variant v = feature->Value(field);
    // A feature without a numeric value is still passed on, marked as null, rather than dropped;
    // the 0.0 is only a filler.
    b.null = !v.IsNumeric();
    b.value = b.null ? 0.0 : v.ToDouble();
    burn.push_back(std::move(b));
  }
  auto result = MakeEngineDataset(ApplyMask(engine::MakeRasterize(grid, std::move(burn), type)));
  if (!engine::ProgressWatched()) return result->SaveAs(name, workspace, formatKey);
  // The save's evaluation reports its own fraction: it is the second half here.
  engine::ProgressScope saving([outer = engine::CurrentProgress()](double done) {
    if (outer) outer(0.5 + 0.5 * done);
  });
  return result->SaveAs(name, workspace, formatKey);
}

}  // namespace host

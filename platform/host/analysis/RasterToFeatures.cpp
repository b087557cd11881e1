// Rasters to features: region polygons and cell-centre points, streamed from
// the raster in row strips straight into a new feature class.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/analysis/RasterConversionOperator.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/host/engine/Evaluate.h"
#include "platform/host/engine/Polygonize.h"

namespace host {
namespace {

// One attribute column to be created after OBJECTID and Shape; the name is a bare pointer, so it
// has to outlive the call, as the string literals used here do.
struct NewField {
  const char* name;
  int32_t type;
  int32_t width;  // 0: the format's default
};

// Where the features go: a folder of rasters takes shapefiles like any folder.
std::shared_ptr<FeatureWorkspace> FeatureOutput(const std::shared_ptr<Workspace>& workspace, const std::string& cls) {
  if (!workspace) throw Error(err::ObjectNotSet, cls, "The output workspace is not set");
  // A workspace that can already hold features is used as it is; only a raster folder is opened a
  // second time, as a shapefile workspace on the same path.
  if (auto features = TryQuery<FeatureWorkspace>(workspace)) return features;
  if (workspace->Kind() == WorkspaceKind::RasterFolder)
    return Query<FeatureWorkspace>(ShapefileWorkspaceFactory().OpenFromFile(workspace->PathName()));
  throw Error(err::InterfaceNotSupported, cls, "The workspace cannot hold feature classes");
}

// Builds the field list in a fixed order: OBJECTID, Shape, then the attributes as given. The
// geometry type and spatial reference travel in the GeometryDef attached to Shape, not in the
// attribute list.
std::shared_ptr<Fields> OutputFields(int32_t geometryType, const std::shared_ptr<SpatialReference>& sr,
                                     const std::vector<NewField>& attributes) {
  auto fields = std::make_shared<Fields>();
  auto oid = std::make_shared<Field>();
  oid->SetName("OBJECTID");
  oid->SetType(field_type::OID);
  fields->AddField(oid);
  auto shape = std::make_shared<Field>();
  shape->SetName("Shape");
  shape->SetType(field_type::Geometry);
  auto def = std::make_shared<GeometryDef>();
  def->SetGeometryType(geometryType);
  def->SetSpatialReference(sr);
  shape->SetGeometryDef(def);
  fields->AddField(shape);
  for (const auto& a : attributes) {
    auto f = std::make_shared<Field>();
    f->SetName(a.name);
    f->SetType(a.type);
    f->SetPrecision(a.width);
    fields->AddField(f);
  }
  return fields;
}

// Creates the feature class, lets `fill` write it through one insert
// cursor, and removes it again when filling fails: a failed conversion
// leaves no half-written dataset behind.
std::shared_ptr<FeatureClass> CreateAndFill(
    const std::shared_ptr<Workspace>& workspace, const std::string& name, const std::string& cls,
    const std::shared_ptr<Fields>& fields,
    const std::function<void(FeatureClass&, RowCursor&, const std::shared_ptr<Feature>&)>& fill) {
  auto output = FeatureOutput(workspace, cls);
  // Creation stays outside the try block: if it throws, nothing was made here, and the handler
  // must not delete a dataset of that name that was there before.
  auto fc = output->CreateFeatureClass(name, fields, nullptr, nullptr, 1, "Shape", "");
  try {
    // The cursor lives inside the try block, so it is already destroyed when the handler starts to
    // remove the class.
    auto cursor = fc->Insert(true);
    fill(*fc, *cursor, fc->CreateFeatureBuffer());
    // Flushed inside the try block, so a write error that only shows up here also leads to the
    // removal.
    cursor->Flush();
  } catch (...) {
    // The name has to be read before the reset, which gives up this function's hold on the class;
    // the class is then reopened by that name to be deleted.
    const std::string created = fc->Name();
    fc.reset();
    try {
      auto again = output->OpenFeatureClass(created);
      output->DeleteDataset(*again);
    } catch (...) {
      // The original error is the one to report.
    }
    // Rethrows the error from filling, not one from the clean-up, because the inner handler has
    // ended by now.
    throw;
  }
  return fc;
}

// Numbers start at 1, since the counter begins at 0 and is raised before use. The last one given
// out is 2147483647; the next call throws, and CreateAndFill then removes the output.
int32_t NextId(int64_t& counter, const std::string& cls) {
  if (counter >= INT32_MAX) throw Error(err::Overflow, cls, "More features than a 32-bit identifier can number");
  return static_cast<int32_t>(++counter);
}

}  // namespace

std::shared_ptr<FeatureClass> RasterConversionOperator::ToFeatureClass(const std::shared_ptr<Object>& geodataset,
                                                                       const std::shared_ptr<Workspace>& workspace,
                                                                       const std::string& name, bool /*simplify*/) {
  const engine::NodePtr in = NodeOf(geodataset);
  // Tested on the input before CreateAndFill runs, so a refused raster leaves the workspace
  // untouched.
  if (!engine::IsIntegerType(in->PixelType()))
    throw Error(err::InvalidArgument, ClassName(), "Only integer rasters can be converted to polygons");
  // The mask is applied after alignment, so it works on output cells. The grid is then read from
  // the finished node, because the corner coordinates below must belong to the cells that are
  // evaluated.
  const engine::NodePtr node = ApplyMask(Align(in, OutputGrid({in})));
  const engine::GridSpec grid = node->Grid();
  const auto sr = SpatialReferenceFromWkt(grid.SR);
  // The widths fit the extremes: 2147483647 has 10 digits, and -2147483648 takes 11 characters
  // with its sign.
  const auto fields = OutputFields(geometry_type::Polygon, sr,
                                   {{"ID", field_type::Integer, 10}, {"GRIDCODE", field_type::Integer, 11}});

  return CreateAndFill(workspace, name, ClassName(), fields,
                       [&](FeatureClass& fc, RowCursor& cursor, const std::shared_ptr<Feature>& buffer) {
                         // Positions are looked up in the created class, not assumed from the
                         // order in which the fields were requested.
                         const int32_t idField = fc.FindField("ID"), codeField = fc.FindField("GRIDCODE");
                         int64_t count = 0;
                         std::vector<std::vector<Point>> rings;
                         engine::Polygonizer polygonizer(grid.cols, [&](engine::RegionOutline& region) {
                           // The range is tested before the value is narrowed to int32_t below. A
                           // region of value 3000000000 lies above 2147483647, so it throws and
                           // the whole output is removed instead of storing a wrong code.
                           if (region.value < INT32_MIN || region.value > INT32_MAX)
                             throw Error(err::WriteFailed, ClassName(),
                                         "Value " + std::to_string(static_cast<int64_t>(region.value)) +
                                             " does not fit field 'GRIDCODE' (32-bit integer)");
                           // The ring buffer is shared by all regions, so it is resized and
                           // emptied for each one; otherwise points of the previous region would
                           // stay in it.
                           rings.assign(region.rings.size(), {});
                           for (size_t k = 0; k < region.rings.size(); ++k) {
                             rings[k].reserve(region.rings[k].size());
                             // Corners are grid lines, not cell centres, so no half cell is added.
                             // With XMin 100, YMax 500 and 10-unit cells, corner col 3, row 2
                             // becomes (130, 480). Rows count downwards from the top, hence the
                             // subtraction.
                             for (const auto& corner : region.rings[k])
                               rings[k].emplace_back(grid.XMin + corner.col * grid.cx,
                                                     grid.YMax - corner.row * grid.cy);
                           }
                           auto polygon = std::make_shared<Polygon>();
                           polygon->AddPolygon(rings);
                           polygon->AssignSpatialReference(sr);
                           // Made for this region alone: handed over, not copied.
                           buffer->SetRawShape(std::move(polygon));
                           // The same buffer is inserted for every region, so the shape and both
                           // fields must be set each time.
                           buffer->SetValue(idField, Variant(NextId(count, ClassName())));
                           buffer->SetValue(codeField, Variant(static_cast<int32_t>(region.value)));
                           cursor.InsertFeature(buffer);
                         });
                         // Strips cover the rows from 0 to grid.rows, and the polygonizer takes
                         // one full row at a time. Index(0, r) finds the row's first cell; values
                         // and validity flags are read from the same offset.
                         engine::Evaluate(node, 0, grid.rows, [&](const engine::Tile& strip) {
                           for (int32_t r = strip.r0; r < strip.r1; ++r) {
                             const size_t at = strip.Index(0, r);
                             polygonizer.AddRow(strip.values.data() + at, strip.valid.data() + at);
                           }
                         });
                         // A region that reaches the bottom row cannot be known to be complete
                         // until no more rows follow. The call must stay inside this lambda, while
                         // the cursor and buffer used by the callback still exist.
                         polygonizer.Finish();
                       });
}

namespace {

// Calls visit(x, y, value) at the centre of every valid cell, row by row.
void ForEachCellCentre(const engine::NodePtr& node, const std::function<void(double, double, double)>& visit) {
  const engine::GridSpec grid = node->Grid();
  engine::Evaluate(node, 0, grid.rows, [&](const engine::Tile& strip) {
    for (int32_t r = strip.r0; r < strip.r1; ++r) {
      // Half a cell is added to reach the centre: with XMin 100, YMax 500 and 10-unit cells, the
      // first cell gives (105, 495). The row number counts from the top of the grid, not of the
      // strip.
      const double y = grid.YMax - (r + 0.5) * grid.cy;
      for (int32_t c = 0; c < strip.cols; ++c) {
        const size_t at = strip.Index(c, r);
        if (strip.valid[at]) visit(grid.XMin + (c + 0.5) * grid.cx, y, strip.values[at]);
      }
    }
  });
}

}  // namespace

std::shared_ptr<FeatureClass> RasterConversionOperator::ToPointFeatureClass(const std::shared_ptr<Object>& geodataset,
                                                                            const std::shared_ptr<Workspace>& workspace,
                                                                            const std::string& name) {
  const engine::NodePtr in = NodeOf(geodataset);
  // Unlike the polygon conversion there is no test for an integer type, because the value goes
  // into a Double field.
  const engine::NodePtr node = ApplyMask(Align(in, OutputGrid({in})));
  const auto sr = SpatialReferenceFromWkt(node->Grid().SR);
  const auto fields = OutputFields(geometry_type::Point, sr,
                                   {{"POINTID", field_type::Integer, 10}, {"GRID_CODE", field_type::Double, 0}});

  return CreateAndFill(workspace, name, ClassName(), fields,
                       [&](FeatureClass& fc, RowCursor& cursor, const std::shared_ptr<Feature>& buffer) {
                         const int32_t idField = fc.FindField("POINTID"), codeField = fc.FindField("GRID_CODE");
                         int64_t count = 0;
                         // One Point serves all cells and is moved from centre to centre. It
                         // therefore goes through SetShape, while the polygons, new for each
                         // region, are handed over with SetRawShape.
                         auto point = std::make_shared<Point>();
                         point->AssignSpatialReference(sr);
                         ForEachCellCentre(node, [&](double x, double y, double value) {
                           point->PutCoords(x, y);
                           buffer->SetShape(point);
                           buffer->SetValue(idField, Variant(NextId(count, ClassName())));
                           buffer->SetValue(codeField, Variant(value));
                           cursor.InsertFeature(buffer);
                         });
                       });
}

std::shared_ptr<PointCollection> RasterConversionOperator::ToPointCollection(
    const std::shared_ptr<Object>& geodataset) {
  const engine::NodePtr in = NodeOf(geodataset);
  const engine::NodePtr node = ApplyMask(Align(in, OutputGrid({in})));
  auto points = std::make_shared<PointCollection>();
  points->AssignSpatialReference(SpatialReferenceFromWkt(node->Grid().SR));
  // Gathered first and handed over at once: the collection then takes them
  // in one array instead of growing by one point at each addition.
  std::vector<Point> centres;
  // The cell value is ignored; validity alone decides whether a cell yields a point, so a valid 0
  // counts too.
  ForEachCellCentre(node, [&](double x, double y, double) { centres.emplace_back(x, y); });
  points->AddPoints(centres);
  return points;
}

}  // namespace host

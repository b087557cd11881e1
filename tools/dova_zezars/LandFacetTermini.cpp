#include "tools/dova_zezars/LandFacetTermini.h"

#include <array>
#include <vector>

#include "common/ErrorHandling.h"
#include "common/FieldsAndBands.h"
#include "common/Paths.h"
#include "common/Tables.h"
#include "common/TemporaryGrids.h"
#include "common/UniqueNames.h"
#include "platform/forms/DoEvents.h"
#include "platform/host/Arrays.h"
#include "platform/host/analysis/ConstantRasterMaker.h"
#include "platform/host/analysis/RasterConversionOperator.h"
#include "platform/host/analysis/RasterMathOperator.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/StatusBar.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/feature/PreparedGeometry.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Row.h"
#include "platform/os/Clock.h"
#include "platform/os/Locale.h"
#include "tools/dova_zezars/ConnectedComponents.h"
#include "tools/dova_zezars/LandFacetFunctions.h"
#include "tools/dova_zezars/TerminiReport.h"
#include "tools/dova_zezars/TerminiRequest.h"

namespace quarnel {
namespace {
constexpr int32_t kSteps = 7;

// What a run has made that must not outlive a failure: the temporary
// polygons always go (whatever a failed conversion left of their files as
// well), the output only when the run did not finish, and the progress bar
// is hidden on every way out. The temporary polygons are claimed under
// their name before they are made, so that a run killed meanwhile leaves
// them to the next run in the folder to remove.
class TerminiRun {
 public:
  explicit TerminiRun(std::shared_ptr<host::StatusBar> statusBar) : statusBar_(std::move(statusBar)) {}
  TerminiRun(const TerminiRun&) = delete;
  TerminiRun& operator=(const TerminiRun&) = delete;
  ~TerminiRun() {
    DropTemporary();
    if (!finished_) DeleteQuietly(output_);
    HideBar();
  }

  void Step(const std::string& message) {
    statusBar_->SetMessage(0, message);
    statusBar_->ProgressBar()->Step();
    forms::DoEvents();
  }
  void ShowBar(const std::string& message) {
    statusBar_->ShowProgressBar(message, 0, kSteps, 1, true);
    shown_ = true;
    statusBar_->ProgressBar()->SetPosition(0);
    statusBar_->ProgressBar()->Step();
    forms::DoEvents();
  }
  void StepOnly() {
    statusBar_->ProgressBar()->Step();
    forms::DoEvents();
  }
  void HideBar() {
    if (!shown_) return;
    shown_ = false;
    statusBar_->ProgressBar()->SetPosition(0);
    statusBar_->HideProgressBar();
  }

  // The name the temporary polygons will have in `folder`, claimed.
  void ClaimTemporary(const std::string& folder, const std::string& name) {
    ClaimTemporaryGrid(folder, name);
    folder_ = folder;
    temporaryName_ = name;
  }
  void SetTemporary(std::shared_ptr<host::FeatureClass> fc) { temporary_ = std::move(fc); }
  // Deletes the temporary polygons now, and frees their name once no file
  // of theirs is left.
  void DropTemporary() {
    DeleteQuietly(temporary_);
    if (temporaryName_.empty()) return;
    if (RemoveTemporaryShapefile(folder_, temporaryName_)) ReleaseTemporaryGrid(folder_, temporaryName_);
    temporaryName_.clear();
  }
  void SetOutput(std::shared_ptr<host::FeatureClass> fc) { output_ = std::move(fc); }
  void Finish() { finished_ = true; }

 private:
  static void DeleteQuietly(std::shared_ptr<host::FeatureClass>& fc) {
    if (!fc) return;
    try {
      if (fc->CanDelete()) fc->Delete();
    } catch (...) {
      // Cleaning up must not hide the error that ended the run.
    }
    fc.reset();
  }

  std::shared_ptr<host::StatusBar> statusBar_;
  std::shared_ptr<host::FeatureClass> temporary_;
  std::string folder_, temporaryName_;
  std::shared_ptr<host::FeatureClass> output_;
  bool finished_ = false;
  bool shown_ = false;
};

struct Blocks {
  std::array<std::shared_ptr<host::Geometry>, 2> shapes;
  host::Envelope envelope;
  // Each block is tested against every candidate, twice: indexed once.
  std::array<std::unique_ptr<host::PreparedGeometry>, 2> prepared;
};

// The two blocks in the working spatial reference. The dialog offers only
// layers of two features, but the layer can change before the run.
Blocks ReadBlocks(const TerminiRequest& request, const std::shared_ptr<host::SpatialReference>& working) {
  auto fc = request.BlockLayer ? request.BlockLayer->FeatureClass() : nullptr;
  if (!fc)
    RaiseError(host::err::ObjectNotSet,
               "The wildland block layer '" + request.BlockLayerName + "' has no feature class",
               kLandFacetFunctionsSource);
  const int32_t count = fc->FeatureCount(nullptr);
  if (count != 2)
    RaiseError(host::err::InvalidArgument,
               "The wildland block layer '" + request.BlockLayerName + "' holds " + std::to_string(count) +
                   " features; it must hold exactly 2, one per block",
               kLandFacetFunctionsSource);
  const bool project = !CompareSpatialReferences(fc->SpatialReference(), working);
  Blocks blocks;
  auto cursor = fc->Search(nullptr, false);
  for (size_t i = 0; i < blocks.shapes.size(); ++i) {
    auto feature = cursor->NextFeature();
    auto shape = feature ? feature->Shape() : nullptr;
    if (!shape || shape->IsEmpty())
      RaiseError(host::err::InvalidArgument,
                 "Wildland block " + std::to_string(i + 1) + " of '" + request.BlockLayerName + "' has no shape",
                 kLandFacetFunctionsSource);
    if (project) shape->Project(working);
    if (i == 0)
      blocks.envelope = shape->Envelope();
    else
      blocks.envelope.Union(shape->Envelope());
    blocks.prepared[i] = std::make_unique<host::PreparedGeometry>(*shape);
    blocks.shapes[i] = std::move(shape);
  }
  return blocks;
}

// Raster operators working on the analysis raster's grid, inside the blocks.
template <class Operator>
void SetTerminiEnvironment(Operator& op, const std::shared_ptr<host::Object>& analysis,
                           const std::shared_ptr<host::FeatureClass>& mask) {
  op.SetCellSize(host::env_option::AsGiven, host::Variant(analysis));
  op.SetExtent(host::env_option::AsGiven, host::Variant(analysis), host::Variant(analysis));
  op.SetMask(mask);
}

// The polygons of value 1 of the temporary class that meet each block; one
// that meets both goes into both lists.
std::array<std::shared_ptr<host::ObjectArray>, 2> Candidates(host::FeatureClass& polygons, const Blocks& blocks) {
  std::array<std::shared_ptr<host::ObjectArray>, 2> lists{host::ObjectArray::Create(), host::ObjectArray::Create()};
  const int32_t code = polygons.FindField("GRIDCODE");
  if (code < 0)
    RaiseError(host::err::InvalidArgument, "The converted polygons have no field 'GRIDCODE'",
               kLandFacetFunctionsSource);
  auto cursor = polygons.Search(nullptr, false);
  while (auto feature = cursor->NextFeature()) {
    if (feature->Value(code).ToInt32() != 1) continue;
    // Each feature of the cursor is a new one with a shape of its own: the
    // shape is taken, not copied.
    std::shared_ptr<host::Geometry> shape = feature->RawShape();
    for (size_t b = 0; b < 2; ++b)
      if (blocks.prepared[b]->Intersects(*shape)) lists[b]->Add(shape);
  }
  return lists;
}

// The member polygons of `shape` appended to `parts`; a shape of one member
// is that member.
void AppendParts(const std::shared_ptr<host::Polygon>& shape, const std::shared_ptr<host::SpatialReference>& working,
                 bool wholeRegion, std::vector<ComponentPart>& parts) {
  if (shape->PartCount() == 1) {
    shape->AssignSpatialReference(working);
    parts.push_back({shape, wholeRegion});
    return;
  }
  for (int32_t i = 0; i < shape->PartCount(); ++i) {
    auto part = shape->Part(i);
    part->AssignSpatialReference(working);
    parts.push_back({std::move(part), wholeRegion});
  }
}

// The termini of one block: the candidates' area clipped to the block, its
// connected components, and of those the ones of at least the size threshold
// in percent of the largest. The candidates are distinct regions of one
// conversion, so they neither overlap nor share an edge: their union is
// their collection, and clipping it is clipping each of them (one inside the
// block stays as it is). One union of tens of thousands of polygons is what
// this spares. Candidates that only touch the block leave nothing to clip:
// no termini in that block. A candidate inside the block is a whole region
// of the conversion (one outline, cell edges), which lets the components
// join such regions by their shared corners.
std::shared_ptr<host::ObjectArray> BlockTermini(const host::ObjectArray& candidates, const host::Geometry& block,
                                                const host::PreparedGeometry& prepared,
                                                const std::shared_ptr<host::SpatialReference>& working,
                                                int32_t sizeThreshold) {
  auto kept = host::ObjectArray::Create();
  std::vector<ComponentPart> parts;
  for (const auto& element : candidates.Elements()) {
    auto polygon = std::dynamic_pointer_cast<host::Polygon>(element);
    if (!polygon) RaiseError(host::err::TypeMismatch, "A candidate is not a polygon", kLandFacetFunctionsSource);
    if (prepared.Contains(*polygon)) {
      AppendParts(polygon, working, polygon->PartCount() == 1, parts);
      continue;
    }
    auto clipped = std::dynamic_pointer_cast<host::Polygon>(polygon->Intersect(block, block.Dimension()));
    if (clipped && !clipped->IsEmpty()) AppendParts(clipped, working, false, parts);
  }
  if (parts.empty()) return kept;

  double largest = 0;
  auto components = ConnectedComponentsOfParts(std::move(parts), largest);
  const double threshold = static_cast<double>(sizeThreshold) * largest / 100.0;
  for (const auto& component : components->Elements()) {
    auto polygon = std::dynamic_pointer_cast<host::Polygon>(component);
    if (polygon && polygon->Area() >= threshold) kept->Add(polygon);
  }
  return kept;
}

std::shared_ptr<host::Field> NewIntegerField(const std::string& name) {
  auto field = std::make_shared<host::Field>();
  field->SetName(name);
  field->SetType(host::field_type::Integer);
  return field;
}

void WriteTermini(host::FeatureClass& output, const std::array<std::shared_ptr<host::ObjectArray>, 2>& termini) {
  const int32_t idField = output.FindField("Unique_ID"), blockField = output.FindField("Hab_Block");
  if (idField < 0 || blockField < 0)
    RaiseError(host::err::InvalidArgument, "The termini shapefile lacks its fields", kLandFacetFunctionsSource);
  auto buffer = output.CreateFeatureBuffer();
  auto cursor = output.Insert(true);
  int32_t n = 0;
  for (int16_t b = 0; b < 2; ++b) {
    for (const auto& polygon : termini[b]->Elements()) {
      // The termini are made for this output alone: handed over, not copied.
      buffer->SetRawShape(std::dynamic_pointer_cast<host::Geometry>(polygon));
      buffer->SetValue(idField, host::Variant(++n));
      buffer->SetValue(blockField, host::Variant(static_cast<int16_t>(b + 1)));
      cursor->InsertFeature(buffer);
    }
  }
  cursor->Flush();
}

}  // namespace

std::string CalcLandFacetTermini(const ToolContext& context, const TerminiRequest& request) {
  std::string result = TerminiFailureReport();
  try {
    const os::DateTime began = os::Now();
    if (!request.Band) RaiseError(host::err::ObjectNotSet, "No analysis band was given", kLandFacetFunctionsSource);
    if (!request.OutputFolder)
      RaiseError(host::err::ObjectNotSet, "No output workspace was given", kLandFacetFunctionsSource);
    // (What a killed run left here.)
    RemoveDeadRunLeftovers(request.OutputFolderPath);
    TerminiRun run(context.Application->StatusBar());
    const auto working = request.Band->SpatialReference();
    const Blocks blocks = ReadBlocks(request, working);
    run.ShowBar("Projecting polygons from " + request.BlockLayerName + "...");

    auto blockList = host::ObjectArray::Create();
    for (const auto& shape : blocks.shapes) blockList->Add(shape);
    auto mask = CreateInMemoryFeatureClass(blockList, nullptr, nullptr);
    if (!mask)
      RaiseError(host::err::InvalidArgument, "The wildland blocks could not be made a mask", kLandFacetFunctionsSource);

    // The band itself, not its dataset: the chosen band of a multi-band
    // raster is the one compared.
    const std::shared_ptr<host::Object> analysis = request.Band;
    host::RasterMathOperator compare;
    host::RasterConversionOperator conversion;
    host::ConstantRasterMaker constants;
    SetTerminiEnvironment(compare, analysis, mask);
    SetTerminiEnvironment(conversion, analysis, mask);
    SetTerminiEnvironment(constants, analysis, mask);
    constants.SetOutSpatialReference(working);

    run.Step("Identifying regions from " + request.BandText + " with values > " +
             os::FormatGeneral(request.DataThreshold) + "...");
    auto threshold = constants.MakeConstant(request.DataThreshold, false);
    auto above = compare.GreaterThan(analysis, threshold);
    // Only the cells above the threshold become polygons (1 / 1 is 1, 0 / 0
    // no value): the regions of 0 are never used, and the one around all the
    // others would carry each of them as a hole.
    // Outside the blocks `above` has no value already; masking again would
    // only cost a pass over the raster.
    host::RasterMathOperator unmasked;
    unmasked.SetCellSize(host::env_option::AsGiven, host::Variant(analysis));
    unmasked.SetExtent(host::env_option::AsGiven, host::Variant(analysis), host::Variant(analysis));
    auto regions = unmasked.Int(unmasked.Divide(above, above));
    above.reset();

    const std::string temporaryName =
        ReturnFilename(MakeUniqueShapeFilename(request.OutputFolderPath + "/temp_polygons.shp"));
    if (temporaryName.empty())
      RaiseError(host::err::InvalidArgument, "No free name for the temporary polygons", kLandFacetFunctionsSource);
    run.ClaimTemporary(request.OutputFolderPath, temporaryName);
    run.Step("Extracting polygons from " + request.BandText + "...");
    auto temporary = conversion.ToFeatureClass(regions, request.OutputFolder, temporaryName, false);
    run.SetTemporary(temporary);
    regions.reset();

    run.Step("Extracting and Buffering Density Polygons...");
    auto lists = Candidates(*temporary, blocks);
    temporary.reset();
    run.DropTemporary();

    run.Step("Identifying Density Polygons >= " + std::to_string(request.SizeThreshold) +
             "% of largest polygon in Wildland Block #1...");
    for (size_t b = 0; b < 2; ++b) {
      if (b == 1) run.StepOnly();
      if (lists[b]->Count() > 0)
        lists[b] = BlockTermini(*lists[b], *blocks.shapes[b], *blocks.prepared[b], working, request.SizeThreshold);
    }
    if (lists[0]->Count() == 0 && lists[1]->Count() == 0) return TerminiNoPolygonsReport();

    run.Step("Creating Shapefile of Termini Polygons...");
    auto fields = host::VariantArray::Create();
    fields->Add(host::Variant(NewIntegerField("Unique_ID")));
    fields->Add(host::Variant(NewIntegerField("Hab_Block")));
    int32_t geometryType = host::geometry_type::Polygon;
    std::string folder = request.OutputFolderPath;
    std::string name = request.OutputBaseName;
    auto output = CreateGeneralFeatureClass(geometryType, working, folder, name, 1, fields,
                                            "Specify New Feature Class Name:", false, "", false, &blocks.envelope,
                                            lists[0]->Count() + lists[1]->Count());
    // Declining to overwrite and then cancelling the name dialog is the
    // user's choice, not an error: the failure report, nothing written.
    if (!output) return result;
    run.SetOutput(output);
    WriteTermini(*output, lists);

    auto layer = std::make_shared<host::FeatureLayer>();
    layer->SetName(output->BrowseName());
    layer->SetFeatureClass(output);
    context.Document->FocusMap()->AddLayer(layer);
    run.Finish();
    run.HideBar();
    result = TerminiSuccessReport(request, began, os::Now());
  } catch (...) {
    HandleProcedureError(true, "CalcLandFacetTermini", kLandFacetFunctionsFile);
  }
  return result;
}

}  // namespace quarnel

/*
 * Runs a slope-position classification from the request to the map layer and the report. The three
 * public entry points pack their request into a ClassRun, and one shared routine does the work:
 * TPI surface, slope if needed, class tree, save, class names, layer, report. The names must be in
 * the attribute table before the layer is made, because the renderer draws by that field. Errors
 * in the shared routine are caught there, reported under the entry point's name and turned into
 * the failure text.
 */
#include "tools/slope_position/SlopeClassRaster.h"

#include "common/ElapsedTime.h"
#include "common/ErrorHandling.h"
#include "common/FieldsAndBands.h"
#include "platform/host/analysis/ConditionalOperator.h"
#include "platform/host/analysis/ConstantRasterMaker.h"
#include "platform/host/analysis/NeighborhoodOperator.h"
#include "platform/host/analysis/RasterMathOperator.h"
#include "platform/host/app/ActiveView.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/StatusBar.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/raster/RasterProperties.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/render/Renderer.h"
#include "platform/host/render/RgbColor.h"
#include "platform/os/Clock.h"
#include "platform/os/Locale.h"
#include "tools/slope_position/SlopeClassTree.h"
#include "tools/tpi/SavedOutput.h"
#include "tools/tpi/TPI_Code.h"

namespace quarnel {
namespace {

constexpr const char* kFailed = "Function failed...";
const std::string kRule(58, '-');

// Red is the low byte and blue the high one: (102, 204, 255) gives 102 + 52224 + 16711680 =
// 16764006. Each part must lie within 0 to 255, or it spills into the next.
int32_t Packed(int r, int g, int b) { return r + 256 * g + 65536 * b; }

// Fill colours by class value; the last entry is the colour of "Unknown".
std::vector<int32_t> ClassColors(int classCount) {
  const int32_t unknown = Packed(0, 0, 0);
  switch (classCount) {
    case 3:
      return {Packed(102, 204, 255), Packed(204, 255, 204), Packed(255, 153, 102), unknown};
    case 4:
      return {Packed(102, 204, 255), Packed(255, 255, 204), Packed(0, 102, 0), Packed(255, 153, 102), unknown};
    default:
      return {Packed(102, 204, 255),
              Packed(204, 255, 204),
              Packed(255, 255, 204),
              Packed(0, 255, 0),
              Packed(0, 102, 0),
              Packed(255, 153, 102),
              unknown};
  }
}

// The class value of a row: "VALUE" rounded half to even.
int32_t ClassValueOf(const host::Row& row, int32_t valueIndex) { return row.Value(valueIndex).ToInt32(); }

// Returns a reference, either into `names` or to the static text, so the caller's vector must
// outlive its use. With 4 names, 3 gives names[2], while 0 and 5 give "Unknown".
const std::string& NameOf(int32_t value, const std::vector<std::string>& names) {
  static const std::string unknown = "Unknown";
  return value >= 1 && value <= static_cast<int32_t>(names.size()) ? names[value - 1] : unknown;
}

// One run of a slope-position classification, whatever its class count.
struct ClassRun {
  int classCount;
  const char* procedure;
  // This and `scheme` are references into the caller's request, so a ClassRun must not outlive it.
  // The names are copied, since the base type seen here is not what they are read from.
  const TPIRequest& request;
  std::vector<std::string> names;
  SlopeClassThresholds thresholds;
  const std::string& scheme;
};

std::string RunSlopeClassification(const ToolContext& context, const ClassRun& run) {
  // Declared outside the try block so that the handler can still stop it after a failure.
  std::shared_ptr<host::AnimationProgressor> animation;
  const std::string count = std::to_string(run.classCount);
  try {
    // Tracks a file output between its save and the point where the run can no longer lose it:
    // Hold follows the save, and Keep follows the making of the layer. An error in between leaves
    // the output held but not kept. Geodatabase outputs are never handed to it.
    SavedOutput saved;
    const os::DateTime began = os::Now();
    auto statusBar = context.Application->StatusBar();
    animation = statusBar->ProgressAnimation();
    animation->Show();
    animation->Play(0, true, true);

    auto constants = std::make_shared<host::ConstantRasterMaker>();
    auto math = std::make_shared<host::RasterMathOperator>();
    auto focal = std::make_shared<host::NeighborhoodOperator>();
    auto logical = std::make_shared<host::RasterMathOperator>();
    auto conditional = std::make_shared<host::ConditionalOperator>();

    const TPIRequest& request = run.request;
    // The chosen band alone, never the whole dataset that holds it: a
    // multi-band layer must be classified on the band the user picked.
    auto dem = BandAsRaster(request.DEMBand);
    // Read now and used at the end to limit the redraw to the area of the chosen band.
    const host::Envelope demExtent = request.DEMBand->Extent();
    // Must come before any constant raster is made: the TPI step and the class tree both receive
    // this same maker and depend on the environment set here.
    SetTerrainEnvironment(*constants, dem, request.DEMBand->SpatialReference());

    auto tpi = BuildTPISurface(request, dem, statusBar, focal, math, constants);
    // A null surface becomes an error here, where the message can still name the requested type.
    if (!tpi)
      RaiseError(host::err::ObjectNotSet, "No TPI surface was built for the type \"" + request.TPIType + "\"",
                 kTPICodeSource);
    // Stays null for 3 classes, which the class tree accepts because that scheme has no slope
    // test.
    std::shared_ptr<host::RasterDataset> slope;
    if (run.classCount != 3) {
      slope = ReturnSlopeDataset(dem, statusBar, request.LayerText);
      if (!slope) RaiseError(host::err::ObjectNotSet, "No slope surface was built", kTPICodeSource);
    }

    statusBar->SetMessage(0, "Calculating " + count + "-Category Topographic Position Classification Raster...");
    std::shared_ptr<host::RasterDataset> output;
    {
      auto classes =
          BuildSlopeClassTree(run.classCount, tpi, slope, run.thresholds, *constants, *logical, *conditional);
      classes->Item(0)->ComputeStatsAndHist();
      // Saved with its own (integer) cell type; the save gives it its value
      // attribute table.
      const int32_t pixelType = classes->CreateDefaultRaster()->Properties()->PixelType();
      // Nothing later reads the two input surfaces, so this routine gives up its references before
      // the save. The class dataset itself goes at the end of the block, and the later steps work
      // on the saved output alone.
      tpi.reset();
      slope.reset();
      output = SaveRequestedRaster(request, classes, pixelType);
      if (!request.IsGeodatabase) saved.Hold(request.OutputWorkspace, request.OutputName + request.FileExtension);
    }
    auto band = output->Item(0);
    // Computed anew for the saved band; the earlier call was on the unsaved dataset.
    band->ComputeStatsAndHist();

    if (run.classCount == 3) statusBar->SetMessage(0, "Updating 3-Category Topographic Position Table...");
    auto table = ReturnBandAttributeTable(band);
    if (!table) RaiseError(host::err::ObjectNotSet, "The class raster has no attribute table", kTPICodeSource);
    // Has to precede MakeClassLayer, whose renderer refers to the "Class_Name" field added here.
    WriteClassNames(*table, run.names);

    statusBar->SetMessage(0, "  --> Adding " + count + "-Category Topographic Position to map...");
    auto layer = MakeClassLayer(output, *table, request.OutputName, run.names, ClassColors(run.classCount));
    // Comes before AddLayer because the map's layer draws from this output, so a later error must
    // not find it merely held.
    saved.Keep();
    context.Document->FocusMap()->AddLayer(layer);

    // Taken before the report and the redraw, so the elapsed time does not include them.
    const os::DateTime completed = os::Now();
    const std::string report = SlopeClassReportText(
        run.classCount, request, run.scheme, request.OutputWorkspace->PathName(), ReturnTimeElapsed(began, completed));
    context.Document->UpdateContents();
    context.Document->ActiveView()->PartialRefresh(host::refresh_phase::Geography, nullptr, &demExtent);
    animation->Stop();
    animation->Hide();
    return report;
  } catch (...) {
    // Null if the failure came before the status bar handed over its animation.
    if (animation) {
      animation->Stop();
      animation->Hide();
    }
    HandleProcedureError(true, run.procedure, kTPICodeFile);
  }
  return kFailed;
}

// A run of any of the three records: their class names and scheme text are
// read the same way.
template <class Request>
std::string RunRequest(const ToolContext& context, int classCount, const char* procedure, const Request& request,
                       SlopeClassThresholds thresholds) {
  // The initialisers follow the field order of ClassRun. This is a template because the three
  // records hold name arrays of different lengths, which become one vector here, so the shared
  // routine needs only the common base and the class count.
  const ClassRun run{classCount,
                     procedure,
                     request,
                     {request.ClassNames.begin(), request.ClassNames.end()},
                     std::move(thresholds),
                     request.ClassificationScheme};
  return RunSlopeClassification(context, run);
}

}  // namespace

void WriteClassNames(host::Table& table, const std::vector<std::string>& names) {
  auto field = std::make_shared<host::Field>();
  field->SetName("Class_Name");
  field->SetType(host::field_type::String);
  field->SetLength(25);
  table.AddField(field);
  // Both positions are looked up after AddField, so that they match the table as it now stands.
  const int32_t valueIndex = table.FindField("VALUE");
  const int32_t nameIndex = table.FindField("Class_Name");
  if (valueIndex < 0)
    RaiseError(host::err::ObjectNotSet, "The class raster's attribute table has no VALUE field", kTPICodeSource);
  auto cursor = table.Update(nullptr, false);
  for (auto row = cursor->NextRow(); row; row = cursor->NextRow()) {
    row->SetValue(nameIndex, host::Variant(NameOf(ClassValueOf(*row, valueIndex), names)));
    cursor->UpdateRow(row);
  }
  cursor->Flush();
  table.Flush();
}

std::shared_ptr<host::RasterLayer> MakeClassLayer(const std::shared_ptr<host::RasterDataset>& dataset,
                                                  host::Table& table, const std::string& name,
                                                  const std::vector<std::string>& names,
                                                  const std::vector<int32_t>& colors) {
  auto layer = std::make_shared<host::RasterLayer>();
  layer->CreateFromDataset(dataset);
  layer->SetName(name);
  // Sets the number of renderer classes and also stops the loop below, so no index beyond that
  // number is filled. The result is held in 16 bits.
  const int16_t count = os::CInt(table.RowCount(nullptr));

  std::vector<std::shared_ptr<host::RgbColor>> palette;
  for (int32_t packed : colors) {
    auto color = std::make_shared<host::RgbColor>();
    color->SetRGB(packed);
    palette.push_back(color);
  }

  // The raster, the heading and the class count come first, since the loop addresses values,
  // labels and symbols by heading 0 and class index.
  auto renderer = std::make_shared<host::UniqueValueRenderer>();
  renderer->SetRaster(layer->Raster());
  renderer->Update();
  renderer->SetHeadingCount(1);
  renderer->SetHeading(0, "Slope Classes");
  renderer->SetClassCount(0, count);
  renderer->SetField(0, "Class_Name");

  const int32_t valueIndex = table.FindField("VALUE");
  auto cursor = table.Update(nullptr, false);
  // Classes are numbered by their place in the table, not by object ID: a
  // table whose IDs do not run from 0 still fills classes 0 to count - 1.
  int32_t index = 0;
  // Only values present in the table get a class: rows with 1, 2 and 4 fill indexes 0, 1 and 2,
  // and index 2 carries names[3].
  for (auto row = cursor->NextRow(); row && index < count; row = cursor->NextRow(), ++index) {
    const int32_t value = ClassValueOf(*row, valueIndex);
    const std::string& text = NameOf(value, names);
    const bool known = value >= 1 && value <= static_cast<int32_t>(names.size());
    auto symbol = std::make_shared<host::SimpleFillSymbol>();
    // The colour follows the value and not the row's place. With 4 names and 5 colours, value 3
    // takes palette[2] and value 9 takes palette[4], the last. `colors` must therefore hold one
    // entry more than `names`.
    symbol->SetColor(palette[known ? value - 1 : palette.size() - 1]);
    renderer->SetValue(0, index, text);
    renderer->SetLabel(0, index, text);
    renderer->SetSymbol(0, index, symbol);
    cursor->UpdateRow(row);
  }
  // Stored here, where a failure to store them fails the run, not as the
  // cursor goes.
  cursor->Flush();
  renderer->Update();
  layer->SetRenderer(renderer);
  return layer;
}

std::string SlopeClassReportText(int classCount, const TPIRequest& request, const std::string& scheme,
                                 const std::string& workspacePath, const std::string& timeLines) {
  std::string r;
  auto line = [&r](const std::string& text) { r += text + "\r\n"; };
  line("Calculate " + std::to_string(classCount) + "-Category Topographic Position Function Complete:");
  line(kRule);
  line("Analysis Parameters:");
  line(" --> Classification Scheme:");
  line("");
  // A scheme from the builders already ends in CR LF, so the line end added here leaves a blank
  // line after it.
  line(scheme);
  // Added without a line end, as is the time text below, so both must bring their own.
  r += TPIParameterLines(request, workspacePath);
  line(kRule);
  return r + timeLines;
}

std::string Create_Sample_3_Class_SlopeClass(const ToolContext& context, const Slope3Request& request) {
  // The 0.0 only fills the slope field, which the 3-class tree does not read.
  return RunRequest(context, 3, "Create_Sample_3_Class_SlopeClass", request, {{request.SplitA, request.SplitB}, 0.0});
}

std::string Create_Sample_4_Class_SlopeClass(const ToolContext& context, const Slope4Request& request) {
  return RunRequest(context, 4, "Create_Sample_4_Class_SlopeClass", request,
                    {{request.SplitA, request.SplitB}, request.SplitS});
}

std::string Create_Sample_6_Class_SlopeClass(const ToolContext& context, const Slope6Request& request) {
  // The order matters: the tree takes the thresholds by position, A first and D last.
  return RunRequest(context, 6, "Create_Sample_6_Class_SlopeClass", request,
                    {{request.SplitA, request.SplitB, request.SplitC, request.SplitD}, request.SplitS});
}

}  // namespace quarnel

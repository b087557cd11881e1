#include "tools/export_r/ZudaVivadFunctions.h"

#include <limits>
#include <string>
#include <vector>

#include "common/ErrorHandling.h"
#include "common/ExportedPolygonFields.h"
#include "common/Paths.h"
#include "common/TemporaryGrids.h"
#include "common/UniqueNames.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/os/Clock.h"
#include "tools/export_r/CategoryTables.h"
#include "tools/export_r/CellPass.h"
#include "tools/export_r/ExportBandStack.h"
#include "tools/export_r/ExportCategories.h"
#include "tools/export_r/ExportProgress.h"
#include "tools/export_r/ExportReport.h"
#include "tools/export_r/ExportRequest.h"
#include "ui/progress/OpenMeters.h"
#include "ui/progress/frmKelProgressMeterBasic.h"

namespace quarnel {
namespace {

const char* const kFailed = "Export Data to R Function failed...";

std::string OutputFolder(const ExportRequest& request) {
  if (!request.Workspace) RaiseError(host::err::ObjectNotSet, "The export has no output folder");
  std::string folder = request.Workspace->PathName();
  if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return folder;
}

int32_t StepCount(const ExportRequest& request) {
  const int64_t steps =
      static_cast<int64_t>(request.Rasters.size()) + 3 * static_cast<int64_t>(request.FeatureRows.size()) + 1;
  if (steps > std::numeric_limits<int32_t>::max()) RaiseError(host::err::Overflow, "Overflow");
  return static_cast<int32_t>(steps);
}

// The stack's cells are written beside the tables, so that a saved
// document opens the layer again. The run's own raster format, ESRI GRID,
// holds one band, so the stack of several bands is a TIFF File, under a
// name no file of the folder has. Returns the file's path.
std::string AddCombinedLayer(const ToolContext& context, const std::shared_ptr<host::Raster>& stack,
                             const std::string& folder) {
  const std::string name = ReturnFilename(MakeUniqueShapeFilename(folder + "/Combined.tif"));
  auto workspace = host::RasterFolderWorkspaceFactory().OpenFromFile(folder, 0);
  auto layer = std::make_shared<host::RasterLayer>();
  const auto saved = stack->SaveAs(name, workspace, "TIFF");
  layer->CreateFromDataset(saved);
  layer->SetName("Combined");
  context.Document->AddLayer(layer);
  return saved->FullPath();
}

}  // namespace

std::string ExportRastersToTable(const ToolContext& context, const ExportRequest& request) {
  // Every error ends with the failure text, also one before the first step.
  std::string result = kFailed;
  std::unique_ptr<ExportProgress> progress;
  std::unique_ptr<ExportTemporaries> temporaries;
  std::unique_ptr<ExportCategories> categories;
  std::unique_ptr<CategoryTables> tables;
  std::vector<std::string> finished;  // the tables written in full
  try {
    if (!context.Application || !context.Document || !context.Extension)
      RaiseError(host::err::ObjectNotSet, "The export has no application, document or extension");
    if (!request.TemplateBand) RaiseError(host::err::ObjectNotSet, "The export has no template raster");
    const std::string folder = OutputFolder(request);
    const bool dbase = request.Format == kDBaseFormat;
    const int32_t steps = StepCount(request);

    // What a killed export left in the folder.
    RemoveDeadRunLeftovers(folder);
    categories = std::make_unique<ExportCategories>(
        ReadExportCategories(request.TemplateBand, request.TemplateLabel, folder, dbase, IsFloatTemplate(request)));

    progress = std::make_unique<ExportProgress>(context, steps);
    progress->Start(request.TemplateLabel);
    temporaries = std::make_unique<ExportTemporaries>(folder);
    const ExportBandStacks stacks = BuildBandStack(request, folder, *temporaries, *progress);

    ExportReport report(request, categories->FieldNames);
    const std::vector<std::string> columns = ExportColumnNames(request);
    report.SetColumns(columns);
    tables = std::make_unique<CategoryTables>(*categories, columns, dbase);

    ExtractCellValues(*stacks.cells, stacks.noData, *categories, *tables, *progress, request.TemplateLabel);

    for (size_t i = 0; i < categories->Records.size(); ++i) {
      if (!categories->Records[i].Opened) continue;
      report.AddTable(categories->Records[i]);
      tables->Finish(static_cast<int32_t>(i), context);
      finished.push_back(categories->Records[i].TablePath);
    }
    if (request.AddCombined) report.SetCombinedRaster(AddCombinedLayer(context, stacks.combined, folder));
    for (const auto& row : request.FeatureRows)
      if (row.Layer && row.Field) RememberExportedField(row.Layer->Name(), row.Field->Name());

    progress->Complete();
    result = report.Text(progress->JobStart(), os::Now());
  } catch (const ExportStopped&) {
    result = progress->Stopped();
    // The tables of a stopped export keep what they hold, and are named.
    try {
      if (tables)
        for (const auto& path : tables->KeepPartial())
          result += "The table " + path + " is partial: it holds the records written before the Stop.\r\n";
    } catch (...) {
      HandleProcedureError(true, "ExportRastersToTable", kZudaVivadFunctionsFile);
    }
  } catch (...) {
    HandleProcedureError(true, "ExportRastersToTable", kZudaVivadFunctionsFile);
    result = kFailed;
    // The tables finished before the failure are whole and stay: they are
    // named (a table being written when it failed is gone).
    for (const auto& path : finished) result += "\r\nThe table " + path + " was written in full before the failure.";
    if (progress) progress->Failed();
  }
  // Whichever way the run ended: a table neither finished nor kept at a Stop
  // goes, and so do its temporary grid and a new "info" folder.
  if (tables) tables->DiscardAll();
  try {
    if (temporaries) temporaries->RemoveAll();
  } catch (...) {
    HandleProcedureError(true, "ExportRastersToTable", kZudaVivadFunctionsFile);
  }
  if (progress) KeepMeterOpen(progress->Meter());
  return result;
}

}  // namespace quarnel

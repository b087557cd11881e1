/*
 * Runs the land-facet classification from the dialog records to the report text, and cleans up
 * however the run ends. CalcLandFacetRaster reads the inputs, aligns them into one stack,
 * classifies its cells, adds the layer and finishes the table. A stop, a refused input and a
 * failure each have their own handler, and all of them fall through to the same clean-up. The
 * state object is filled along the way so that the error log can print it.
 */
#include "tools/dova_zezars/LandFacetFunctions.h"

#include <optional>

#include "common/Documents.h"
#include "common/ErrorHandling.h"
#include "common/Paths.h"
#include "common/TemporaryGrids.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/Layer.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/os/Clock.h"
#include "shell/clsExtension.h"
#include "tools/dova_zezars/CellStatisticsTable.h"
#include "tools/dova_zezars/LandFacetAlignment.h"
#include "tools/dova_zezars/LandFacetCellPass.h"
#include "tools/dova_zezars/LandFacetErrorLog.h"
#include "tools/dova_zezars/LandFacetInputs.h"
#include "tools/dova_zezars/LandFacetLayer.h"
#include "tools/dova_zezars/LandFacetReport.h"
#include "tools/dova_zezars/LandFacetState.h"
#include "ui/DialogSupport.h"
#include "ui/progress/OpenMeters.h"
#include "ui/progress/PassProgress.h"
#include "ui/progress/frmKelProgressMeterBasic.h"

namespace quarnel {
namespace {

// One step, plus one for each variable, or two where its layer is a feature layer. Two raster
// variables and one feature variable give 1 + 1 + 1 + 2 = 5.
int32_t StepCount(const LandFacetInputs& in) {
  int32_t steps = 1;
  for (const auto& v : in.step3->Variables) steps += std::dynamic_pointer_cast<host::FeatureLayer>(v.Layer) ? 2 : 1;
  return steps;
}

// Runs a clean-up step of a run that has ended; a failure there is shown,
// never thrown over the run's result.
template <class Step>
void Quietly(const Step& step) {
  try {
    step();
  } catch (...) {
    HandleProcedureError(true, "CalcLandFacetRaster", kLandFacetFunctionsFile);
  }
}

}  // namespace

std::shared_ptr<clsExtension> LFR_GetExtension(const std::shared_ptr<host::Application>& application) {
  try {
    return FindQuarnelExtension(application);
  } catch (...) {
    HandleProcedureError(false, "LFR_GetExtension", kLandFacetFunctionsFile);
  }
  // Reached only after a failure, so callers must expect null.
  return nullptr;
}

// Also handed to PassProgress as its callback, so the signature has to suit that constructor.
bool LFR_BailOutOfProgress(const std::shared_ptr<frmKelProgressMeterBasic>& meter,
                           const std::shared_ptr<host::Application>& application) {
  return MeterBailOut(meter, application, "LFR_BailOutOfProgress", kLandFacetFunctionsFile, false);
}

std::string CalcLandFacetRaster(const ToolContext& context) {
  LandFacetState s;
  s.strBaseString = LandFacetFailureText();
  // Starts as the failure text, which is what a refused or failed run returns unless the last
  // lines of the try block were reached.
  std::string result = s.strBaseString;
  // Declared outside the try block because the handlers and the clean-up need them; each stays
  // empty if the run ended before creating it.
  std::optional<LandFacetInputs> in;
  std::unique_ptr<PassProgress> progress;
  std::unique_ptr<TemporaryGrids> temporaries;
  std::unique_ptr<LandFacetOutputs> outputs;
  std::unique_ptr<CellStatisticsTable> table;
  bool failed = false;
  try {
    if (!context.Application || !context.Document || !context.Extension)
      RaiseError(host::err::ObjectNotSet, "The classification has no application, document or extension",
                 kLandFacetFunctionsSource);
    s.Hold("pApp");
    s.Hold("pMxDoc");
    s.Hold("pThisExt");
    s.datTimeBegan = os::Now();
    in.emplace(ReadLandFacetInputs(*context.Extension, s));

    const int32_t steps = StepCount(*in);
    s.lngTransformCount = steps;
    s.lngTransformCounter = 1;
    s.strHeader = s.strMessage = "Pass 1 of 2: Aligning Datasets";
    progress = std::make_unique<PassProgress>(
        context, steps, "Pass 2 of 2:  Extracting Cell Values, writing Land Facet values...", &LFR_BailOutOfProgress);
    progress->Start(s.strTemplateName);
    s.Hold("psbar");
    s.Hold("pPro");
    s.theTimeBegan = s.dateRunningTime = progress->JobStart();

    // What a killed run left in the folders this one writes into.
    RemoveDeadRunLeftovers(in->outputFolder);
    if (in->writeTable) RemoveDeadRunLeftovers(ReturnDir(in->tablePath));
    temporaries = std::make_unique<TemporaryGrids>(in->outputFolder);
    outputs = std::make_unique<LandFacetOutputs>(in->step1->OutputWorkspace, in->outputFolder);
    auto stack = AlignLandFacetInputs(*in, s, *progress, *temporaries);
    table = std::make_unique<CellStatisticsTable>(*in, s, static_cast<int32_t>(in->centroids.Rows));
    auto saved = ClassifyLandFacetCells(*in, s, stack, *progress, *table, *outputs);
    stack.reset();
    AddLandFacetLayer(context.Document, *context.Application->StatusBar(), saved, in->step1->OutputName, s);
    // A run that ends before this call, even while adding the layer, leaves the output unkept, and
    // outputs.reset() below removes it.
    outputs->KeepOutput();
    table->Finish(context);
    progress->Complete();
    s.strBaseString = LandFacetReport(*in, s.datTimeBegan, os::Now(), s.cellsClassified);
    result = s.strBaseString;
  } catch (const PassStopped&) {
    result = progress->Stopped();
    // The rows of a stopped run are kept, and said to be partial.
    Quietly([&] {
      // The table is still null when the stop came during alignment. If KeepPartial throws, the
      // stop text already in result is returned.
      if (table) result += table->KeepPartial();
    });
  } catch (const LandFacetRefusal& refusal) {
    // The refusal is raised again as a host error and caught at once, so the handler reports its
    // description. The failed flag stays false, so no error log is written.
    try {
      RaiseError(host::err::InvalidArgument, refusal.description, kLandFacetFunctionsSource);
    } catch (...) {
      HandleProcedureError(true, "CalcLandFacetRaster", kLandFacetFunctionsFile);
    }
  } catch (...) {
    HandleProcedureError(true, "CalcLandFacetRaster", kLandFacetFunctionsFile);
    failed = true;
  }
  if (failed) {
    if (progress) {
      // Copied before the log text is built, since the log prints these three from the state.
      s.theDetailedDescription = progress->Details();
      s.theProgressSpecific = progress->CurrentStep();
      s.lngTransformCounter = progress->StepNumber();
    }
    Quietly([&] {
      const std::string documentPath = context.Application ? GetMxDocPath(context.Application) : std::string();
      const std::string path = LandFacetErrorLogPath(documentPath, in ? in->outputFolder : std::string());
      WriteLandFacetErrorLog(path, LandFacetErrorLogText(s, context.Extension.get()));
    });
    if (progress) Quietly([&] { progress->Failed(); });
  }
  // Whichever way the run ended: a table neither finished nor kept at a Stop
  // goes, the temporary grids go, and so does the output of a run that did
  // not finish.
  if (table) table->Discard();
  Quietly([&] {
    if (temporaries) temporaries->RemoveAll();
  });
  // Destroys the object here, not at return, so its removals run before the records are cleared.
  outputs.reset();
  // Also a run that failed before it read the records leaves none behind.
  if (context.Extension) {
    context.Extension->SetfrmImportStep1Return(nullptr);
    context.Extension->SetfrmImportStep2Return(nullptr);
    context.Extension->SetfrmImportStep3Return(nullptr);
  }
  // The meter is passed on before progress is destroyed at return.
  if (progress) KeepMeterOpen(progress->Meter());
  return result;
}

}  // namespace quarnel

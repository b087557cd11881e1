// The controls form: a look at a command's dialog, for writing its script:
// the first dialog, or the one a partial script leaves waiting. The dialog
// is cancelled and the document is not saved.
#include <cstdio>

#include "app/ControlListing.h"
#include "app/FormExplorer.h"
#include "app/HostCommands.h"
#include "app/HostSupport.h"
#include "platform/forms/Driver.h"
#include "platform/forms/ScriptedDriver.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/os/TextFiles.h"

namespace app {

namespace {

std::string DataSourceText(const std::optional<host::DataSource>& source) {
  if (!source) return "temporary data";
  return source->workspace + "/" + source->dataset + (source->band ? " band " + std::to_string(*source->band + 1) : "");
}

// The layer or table an item of `alike` items of one text stands for. The
// lists name layers in table-of-contents order and tables after them; the
// items of one text are taken as that many layers (or tables) of the name,
// of one kind when the name has more than the list shows.
ItemSourceLookup DocumentSources(const host::MapDocument& document) {
  return [&document](const std::string& name, int occurrence, int alike) -> std::string {
    struct Candidate {
      std::string kind;
      std::string source;
    };
    std::vector<Candidate> all;
    auto map = document.FocusMap();
    for (const auto& layer : map->Layers(true)) {
      if (layer->Name() != name || host::TryQuery<host::GroupLayer>(layer)) continue;
      all.push_back({host::TryQuery<host::RasterLayer>(layer) ? "raster" : "feature", DataSourceText(layer->Source())});
    }
    for (int32_t i = 0; i < map->StandaloneTableCount(); ++i)
      if (map->StandaloneTable(i)->Name() == name)
        all.push_back({"table", DataSourceText(map->StandaloneTable(i)->Source())});
    std::vector<Candidate> chosen;
    if (static_cast<int>(all.size()) == alike) {
      chosen = all;
    } else {
      int kinds = 0;
      for (const char* kind : {"raster", "feature", "table"}) {
        std::vector<Candidate> ofKind;
        for (const auto& c : all)
          if (c.kind == kind) ofKind.push_back(c);
        if (static_cast<int>(ofKind.size()) == alike) {
          chosen = ofKind;
          ++kinds;
        }
      }
      if (kinds != 1) return "";
    }
    return chosen[static_cast<size_t>(occurrence) - 1].source;
  };
}

}  // namespace

int RunControls(const Arguments& args) {
  LookStart start;
  if (!args.script.empty() &&
      !Succeeds([&] { start.script = os::ReadFile(args.script); }, "the script '" + args.script + "' cannot be read: "))
    return kExitUsage;
  LoadedExtension extension;
  if (!Succeeds([&] { extension = LoadExtension(args.library); })) return kExitUsage;
  std::shared_ptr<FormExplorer> explorer;
  if (!Succeeds([&] { explorer = std::make_shared<FormExplorer>(std::vector<std::string>{}, start); },
                "the script '" + args.script + "' cannot be used: "))
    return kExitUsage;
  forms::SetDriver(explorer);
  struct RestoreDriver {
    ~RestoreDriver() { forms::SetDriver(nullptr); }
  } restore;
  auto application = NewApplication();
  if (!Succeeds([&] { application->Start(extension.registry, args.document); })) return kExitUsage;
  PrintDocumentWarnings(*application);
  if (!KnowsCommand(*application, args)) {
    application->Shutdown();
    return kExitUsage;
  }
  try {
    if (!application->RunCommand(args.command)) PrintError("the command '" + args.command + "' is not enabled");
  } catch (const forms::DriverError&) {
    // The start script's mismatch, said below.
    forms::ScriptDriver::CloseOpenForms();
  }
  // A command that reports the script's mismatch as its own error: said once, as the mismatch.
  const std::string failure = explorer->StartFailure();
  int status = kExitOk;
  for (const auto& report : explorer->ErrorReports()) {
    if (!failure.empty() && report.find(failure) != std::string::npos) continue;
    std::fprintf(stderr, "Error report:\n%s\n", report.c_str());
    status = kExitReported;
  }
  if (!failure.empty()) {
    PrintError("the script does not match the dialogs shown: " + failure);
    application->Shutdown();
    return kExitUsage;
  }
  if (!start.script.empty() && !explorer->HandedOver()) {
    PrintError("the script ran to the end of the command: no dialog was left waiting to be listed");
    application->Shutdown();
    return kExitUsage;
  }
  if (explorer->Forms().empty()) {
    PrintError("the command '" + args.command + "' showed no dialog");
    application->Shutdown();
    return status;
  }
  FormDescription form = explorer->Forms().front().form;
  NoteAlikeItems(form, DocumentSources(*application->Document()));
  std::fputs(FormatControls(form).c_str(), stdout);
  application->Shutdown();
  return status;
}

}  // namespace app

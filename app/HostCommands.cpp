/*
 * Carries out the forms that create a document, list its contents, print the library's menus and
 * run one command under a dialog script. The last two load the library, register its classes,
 * start an application on the document, do their work and shut it down. Steps run through Succeeds
 * turn an exception into a message on stderr and an exit status, while listings and report text go
 * to stdout. The dialog driver is process-wide: the command form installs it before the
 * application starts and clears it on the way out.
 */
#include "app/HostCommands.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "platform/forms/Driver.h"
#include "platform/forms/Form.h"
#include "platform/forms/RichTextBox.h"
#include "platform/forms/ScriptedDriver.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/DocumentFile.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/LibraryLoader.h"
#include "platform/host/data/Table.h"
#include "platform/host/render/Bitmap.h"

namespace app {

namespace {

// Supplies the name of a layer given without one: "dem.tif" gives "dem". Trailing separators are
// stripped first, since they leave an empty filename.
std::string Stem(const std::string& path) {
  std::filesystem::path p(path);
  while (!p.empty() && p.filename().empty()) p = p.parent_path();  // "grid/"
  return p.stem().string();
}

// Turns CR LF pairs and lone CRs into LF: "a\r\nb\rc" becomes "a\nb\nc". The output is never
// longer than the input, so the one reserve is enough.
std::string WithLf(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The text is passed as an argument and not as the format, so a percent sign in a path prints as
// it is.
void PrintError(const std::string& text) { std::fprintf(stderr, "quarnel-host: %s\n", text.c_str()); }

// Runs one step of a form; false, after printing the prefix and the error,
// when the step throws.
template <class Step>
bool Succeeds(const Step& step, const std::string& prefix = "") {
  // Only exceptions derived from std::exception become false; others pass through to the caller.
  try {
    step();
    return true;
  } catch (const std::exception& e) {
    PrintError(prefix + e.what());
    return false;
  }
}

// Bands count from 0 in the source and from 1 in the text, so a stored 2 prints as "band 3".
std::string SourceText(const std::optional<host::DataSource>& source) {
  if (!source) return "(temporary data)";
  std::string text = source->workspace + "/" + source->dataset;
  if (source->band) text += " band " + std::to_string(*source->band + 1);
  return text;
}

// Recurses through groups, indenting two spaces per level. A group has to be recognised before the
// raster test, which would otherwise label it "feature".
void ListLayer(const std::shared_ptr<host::Layer>& layer, int depth) {
  std::string indent(static_cast<size_t>(depth) * 2, ' ');
  if (auto group = host::TryQuery<host::GroupLayer>(layer)) {
    std::printf("%sgroup: %s\n", indent.c_str(), layer->Name().c_str());
    for (const auto& member : group->Layers()) ListLayer(member, depth + 1);
    return;
  }
  const char* kind = host::TryQuery<host::RasterLayer>(layer) ? "raster" : "feature";
  std::printf("%s%s: %s [%s]%s\n", indent.c_str(), kind, layer->Name().c_str(), SourceText(layer->Source()).c_str(),
              layer->Valid() ? "" : " (invalid)");
}

// Prints a node before its children. A node that starts a group gets a separator line above it at
// its own indent.
void PrintMenu(const host::MenuNode& node, int depth) {
  std::string indent(static_cast<size_t>(depth) * 2, ' ');
  if (node.groupStart) std::printf("%s----\n", indent.c_str());
  std::printf("%s%s\n", indent.c_str(), host::StripAccessKeys(node.caption).c_str());
  for (const auto& child : node.children) PrintMenu(child, depth + 1);
}

// Loads the library and registers its classes.
std::shared_ptr<host::ClassRegistry> LoadRegistry(const Arguments& args,
                                                  std::shared_ptr<host::LoadedLibrary>& library) {
  std::string path = args.library.empty() ? DefaultLibraryPath() : args.library;
  // Handed back through the reference so that the caller holds the library for as long as it uses
  // the registry filled from it.
  library = host::LoadedLibrary::Open(path);
  auto registry = std::make_shared<host::ClassRegistry>();
  library->RegisterClasses(*registry);
  // Bitmaps and documents sit next to the library.
  host::SetResourceFolder((std::filesystem::path(path).parent_path() / "resources").string());
  return registry;
}

}  // namespace

// Looks beside the running program: for "/opt/q/bin/quarnel-host" the result is
// "/opt/q/lib/libquarnel.so". If the link cannot be read, the current folder stands in for the
// program's. Normalising works on the text alone, so the file need not exist.
std::string DefaultLibraryPath() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::filesystem::path dir = ec ? std::filesystem::current_path() : exe.parent_path();
  return (dir / ".." / "lib" / "libquarnel.so").lexically_normal().string();
}

// Fills a document in memory and writes it last. Any argument that fails returns before the write,
// so no partly filled document reaches the disk.
int RunNew(const Arguments& args) {
  auto document = std::make_shared<host::MapDocument>();
  auto map = document->FocusMap();
  for (const auto& item : args.layers) {
    std::error_code ec;
    // The error code overload makes a failed lookup count as absent instead of throwing out of the
    // form.
    if (!std::filesystem::exists(item.path, ec)) {
      PrintError("'" + item.path + "' does not exist");
      return kExitUsage;
    }
    std::string name = item.name.value_or(Stem(item.path));
    try {
      if (item.kind == host::kRasterLayerKind) {
        map->AppendLayer(host::MakeDocumentLayer(item.kind, name, host::RasterSourceForPath(item.path), true));
      } else if (item.kind == host::kFeatureLayerKind) {
        map->AppendLayer(host::MakeDocumentLayer(item.kind, name, host::FeatureSourceForPath(item.path), true));
      } else {
        // Every remaining kind is a table, which goes to the map's standalone tables and not among
        // its layers.
        auto source = host::TableSourceForPath(item.path);
        auto table = std::make_shared<host::StandaloneTable>();
        table->Create(host::OpenTableSource(source));
        table->SetSource(source);
        table->SetName(name);
        map->AddStandaloneTable(table);
      }
    } catch (const std::exception& e) {
      PrintError("cannot add '" + item.path + "' as a " + item.kind + " layer: " + e.what());
      return kExitUsage;
    }
  }
  if (!Succeeds([&] { host::WriteMapDocument(*document, args.document); }, "cannot write '" + args.document + "': ")) {
    return kExitUsage;
  }
  return kExitOk;
}

// Lists the layers first, with groups expanded by ListLayer, then the tables without indent.
int RunLayers(const Arguments& args) {
  std::shared_ptr<host::MapDocument> document;
  if (!Succeeds([&] { document = host::ReadMapDocument(args.document); })) return kExitUsage;
  auto map = document->FocusMap();
  for (const auto& layer : map->Layers(false)) ListLayer(layer, 0);
  for (int32_t i = 0; i < map->StandaloneTableCount(); ++i) {
    auto table = map->StandaloneTable(i);
    std::printf("table: %s [%s]%s\n", table->Name().c_str(), SourceText(table->Source()).c_str(),
                table->Valid() ? "" : " (invalid)");
  }
  return kExitOk;
}

int RunMenu(const Arguments& args) {
  // Declared first so that it is destroyed last, after the registry and the application built on
  // it.
  std::shared_ptr<host::LoadedLibrary> library;
  std::shared_ptr<host::ClassRegistry> registry;
  if (!Succeeds([&] { registry = LoadRegistry(args, library); })) return kExitUsage;
  auto application = std::make_shared<host::Application>();
  if (!Succeeds([&] { application->Start(registry, args.document); })) return kExitUsage;
  for (const auto& toolbar : application->Toolbars()) PrintMenu(toolbar, 0);
  // Flushed before Shutdown, so the menu is already out if the shutdown goes wrong.
  std::fflush(stdout);
  application->Shutdown();
  // Asked after Shutdown, so a report shown at any time in the run turns the status into
  // kExitReported.
  return application->ErrorDialog()->Shown().empty() ? kExitOk : kExitReported;
}

int RunCommandForm(const Arguments& args) {
  // The script is read before the library is loaded, so an unusable script stops the form early.
  std::shared_ptr<forms::ScriptDriver> driver;
  if (!Succeeds([&] { driver = forms::ScriptDriver::FromFile(args.script); },
                "the script '" + args.script + "' cannot be used: ")) {
    return kExitUsage;
  }
  std::shared_ptr<host::LoadedLibrary> library;
  std::shared_ptr<host::ClassRegistry> registry;
  if (!Succeeds([&] { registry = LoadRegistry(args, library); })) return kExitUsage;

  driver->SetLog([](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
  // Copies the report dialog's text to stdout when it is shown, with line ends normalised and a
  // final newline added if missing, even for an empty report. Other forms, or a report form
  // without the expected text box, are passed over.
  driver->SetShowObserver([](forms::Form& form, bool) {
    if (form.Name() != "frmReportDialog") return;
    auto* box = dynamic_cast<forms::RichTextBox*>(form.Control("txtReport"));
    if (!box) return;
    std::string text = WithLf(box->Text());
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (text.empty() || text.back() != '\n') std::fputc('\n', stdout);
    std::fflush(stdout);
  });
  // Installed before Start, so that dialogs shown while starting are also answered by the script.
  forms::SetDriver(driver);

  auto application = std::make_shared<host::Application>();
  // The driver is looked up at each report and not captured, so reports go to whichever driver is
  // installed at that moment.
  application->ErrorDialog()->SetPresenter(
      [](const std::string& text, bool modal) { forms::CurrentDriver().ShowErrorReport(text, modal); });
  if (args.verbose)
    application->StatusBar()->SetEcho([](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });

  // Each return from here on goes through this, so that the log is printed if asked for and the
  // driver is cleared. The earlier returns come before the driver is installed and need neither.
  auto finish = [&](int status) {
    if (args.log) std::fputs(application->Log().Text().c_str(), stderr);
    forms::SetDriver(nullptr);
    return status;
  };

  try {
    application->Start(registry, args.document);
  } catch (const forms::DriverError& e) {
    PrintError(e.what());
    // A mismatch can leave dialogs open, so they are closed before the application shuts down.
    forms::ScriptDriver::CloseOpenForms();
    application->Shutdown();
    return finish(kExitUsage);
  } catch (const std::exception& e) {
    PrintError(e.what());
    return finish(kExitUsage);
  }

  if (!application->FindCommand(args.command)) {
    PrintError("'" + args.command + "' is not a command of the library");
    application->Shutdown();
    return finish(kExitUsage);
  }

  int status = kExitOk;
  try {
    if (!application->RunCommand(args.command)) {
      PrintError("the command '" + args.command + "' is not enabled");
      status = kExitReported;
    }
    // Runs even when the command was not enabled. Actions left over then change the status from
    // kExitReported to kExitUsage, and both messages are printed.
    if (!driver->Finished()) {
      size_t next = driver->NextAction();
      PrintError("the script does not match the dialogs shown: action " + std::to_string(next) +
                 " was never run (the command ended before it)");
      status = kExitUsage;
    }
  } catch (const forms::DriverError& e) {
    PrintError(std::string("the script does not match the dialogs shown: ") + e.what());
    forms::ScriptDriver::CloseOpenForms();
    status = kExitUsage;
  }

  // A script mismatch leaves the document unsaved. A status of kExitReported does not prevent the
  // save.
  if (status != kExitUsage &&
      !Succeeds([&] { application->SaveDocument(args.document); }, "cannot save the document: ")) {
    status = kExitReported;
  }
  application->Shutdown();
  // Only a status of success is changed here, so an earlier kExitUsage is kept. Coming after
  // Shutdown, the test also sees errors raised by it.
  if (status == kExitOk && (!application->ErrorDialog()->Shown().empty() || !application->PendingErrors().empty()))
    status = kExitReported;
  return finish(status);
}

}  // namespace app

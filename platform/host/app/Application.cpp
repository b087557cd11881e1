/*
 * Runs a host session around one class registry, one open document and one call log. Start takes
 * the registry, then creates the extensions, gives them their saved streams and builds the menu
 * model; commands are created on first lookup and kept. Calls into extensions, menus and commands
 * go through Guarded, which logs a failure, shows it in the error dialog and lets the session go
 * on. Shutdown commits the datasets first, then releases commands and extensions, and removes the
 * temporary folder last.
 */
#include "platform/host/app/Application.h"

#include <cstdio>
#include <filesystem>

#include "platform/forms/DoEvents.h"
#include "platform/forms/Driver.h"
#include "platform/host/app/DocumentFile.h"
#include "platform/host/app/DocumentSave.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/data/DatasetRegistry.h"
#include "platform/host/data/GdalSupport.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/render/Renderer.h"
#include "platform/host/render/RgbColor.h"
#include "platform/os/CallRecorder.h"
#include "platform/os/Files.h"
#include "platform/os/Registry.h"

namespace host {

namespace {

const char* kErrorDialogProgID = "ErrorDialogClass";
const char* kErrorDialogClassID = "{40ACCBDA-720A-4B17-980B-B173F791958E}";
const char* kEditorProgID = "esriEditor.Editor";
constexpr int kMaxMenuDepth = 8;

// Rethrows the exception being handled to find its type, so it may only be called from within a
// catch block; elsewhere the bare throw would end the program. The first line is the error number,
// or 0 for exceptions that carry none, and the second the description.
std::string DescribeCurrentException() {
  try {
    throw;
  } catch (const os::Error& e) {
    return std::to_string(e.number) + "\r\n" + e.description;
  } catch (const std::exception& e) {
    return "0\r\n" + std::string(e.what());
  } catch (...) {
    return "0\r\nUnknown exception";
  }
}

}  // namespace

// A single & marks an access key and is dropped, also at the end of the text, while a doubled one
// stands for a literal &. "&Save && Close" becomes "Save & Close".
std::string StripAccessKeys(const std::string& caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += caption[i];
  }
  return out;
}

// The status bar is built from log_. Members are initialised in the order of their declaration, so
// log_ has to be declared before statusBar_.
Application::Application()
    : document_(std::make_shared<MapDocument>()),
      log_(std::make_shared<CallLog>()),
      statusBar_(std::make_shared<host::StatusBar>(log_)),
      errorDialog_(std::make_shared<host::ErrorDialog>()),
      editor_(std::make_shared<host::Editor>()) {}

Application::~Application() {
  if (started_ && !shutDown_) Shutdown();
  // The active log is global and may have been replaced since Start, so it is cleared only while
  // it is still this application's.
  if (ActiveLog() == log_) {
    SetActiveLog(nullptr);
    os::SetCallRecorder(nullptr);
  }
}

void Application::RegisterPlatformClasses() {
  if (!registry_->Find(kErrorDialogProgID)) {
    // The factory hands out the application's own dialog, not a new one. It holds it weakly
    // because the registry is shared and may live longer; once the dialog is gone the factory
    // returns null.
    std::weak_ptr<host::ErrorDialog> dialog = errorDialog_;
    registry_->Register(ClassInfo{kErrorDialogProgID, kErrorDialogClassID, ClassKind::Other,
                                  [dialog] { return std::shared_ptr<os::Object>(dialog.lock()); }});
  }
}

// Both checks come before any state changes. The log is made active early, so that the steps after
// it can record their calls.
void Application::Start(std::shared_ptr<ClassRegistry> registry, const std::string& documentPath) {
  if (started_) throw Error(err::InvalidArgument, ClassName(), "The application has already started");
  if (!registry) throw Error(err::ObjectNotSet, ClassName());
  registry_ = std::move(registry);
  SetActiveLog(log_);
  // The recorder is kept outside this object, so it holds the log weakly and does nothing once the
  // log is gone.
  RgbColor::SetClampRecorder([log = std::weak_ptr<CallLog>(log_)](const std::string& text) {
    if (auto l = log.lock()) l->Record("RgbColor", "Clamp", text);
  });
  // Shell opens, clipboard changes, prints and beeps land in this log too.
  os::SetCallRecorder([log = std::weak_ptr<CallLog>(log_)](const std::string& object, const std::string& call,
                                                           const std::string& args) {
    if (auto l = log.lock()) l->Record(object, call, args);
  });
  // What killed sessions left in the temporary folder goes before this one
  // adds its own.
  if (const int stale = os::RemoveStaleSessionFolders(); stale > 0)
    log_->Record(ClassName(), "StaleSessionFoldersRemoved", std::to_string(stale));
  EnsureGdal();
  RegisterPlatformClasses();
  // With an empty path the blank document from the constructor stays in place.
  if (!documentPath.empty()) {
    std::vector<std::string> warnings;
    document_ = ReadMapDocument(documentPath, &warnings);
    for (const auto& w : warnings) log_->Record(ClassName(), "DocumentWarning", w);
  }
  // Set only after the document has been read: if reading throws, the application does not count
  // as started, and the destructor skips Shutdown.
  started_ = true;
  log_->Record(ClassName(), "Start", documentPath);
  // The order matters: LoadStreams walks the list that StartExtensions fills.
  StartExtensions();
  LoadStreams();
  BuildMenus();
}

void Application::StartExtensions() {
  for (const ClassInfo* info : registry_->All(ClassKind::Extension)) {
    std::shared_ptr<os::Object> object;
    // A factory that throws or returns null costs only this one extension; the loop goes on with
    // the next.
    if (!Guarded(info->progID + " (create)", [&] { object = info->factory(); }) || !object) continue;
    // Listed before the test for IExtension, so an object without that interface, or one whose
    // Startup failed, can still be found by FindExtension and takes part in loading and saving.
    extensions_.push_back(ExtensionEntry{info, object});
    if (auto extension = TryQuery<IExtension>(object)) {
      Guarded(info->progID + ".Startup", [&] {
        Variant initializationData;
        extension->Startup(initializationData);
      });
    } else {
      log_->Record(ClassName(), "NotAnExtension", info->progID);
    }
  }
}

void Application::LoadStreams() {
  for (auto& entry : extensions_) {
    auto persist = TryQuery<IPersistVariant>(entry.object);
    if (!persist) continue;
    // Streams are keyed by progID. An extension the document holds no stream for gets no Load call
    // at all, not an empty stream.
    auto found = document_->Streams().find(entry.info->progID);
    if (found == document_->Streams().end()) continue;
    VariantStream stream(found->second);
    log_->Record(ClassName(), "Load", entry.info->progID);
    Guarded(entry.info->progID + ".Load", [&] { persist->Load(stream); });
  }
}

// Shared by toolbars and menus, which differ only in the two callbacks. A failing count leaves the
// node without children; a failing item is skipped and the rest are still read.
void Application::FillItems(MenuNode& node, const std::function<int32_t()>& count,
                            const std::function<void(int32_t, ItemDef&)>& info, int depth,
                            std::vector<std::string>& stack) {
  int32_t n = 0;
  if (!Guarded(node.progID + ".ItemCount", [&] { n = count(); })) return;
  for (int32_t pos = 0; pos < n; ++pos) {
    ItemDef item;
    if (!Guarded(node.progID + ".GetItemInfo", [&] { info(pos, item); })) continue;
    if (item.ID().empty()) continue;
    bool ok = false;
    MenuNode child = ResolveItem(item.ID(), depth + 1, stack, ok);
    if (!ok) continue;
    // A group starts only after an item that made it into the menu. If the first item is skipped
    // and the second asks for a group, the second becomes the first child and gets no separator.
    child.groupStart = item.Group() && !node.children.empty();
    node.children.push_back(std::move(child));
  }
}

// Turns an item ID into a command or a filled menu and calls FillItems for the latter, so the two
// recurse into each other. The caller may use the node only when ok is true. A failing Caption
// does not prevent that: the caption just stays empty.
MenuNode Application::ResolveItem(const std::string& id, int depth, std::vector<std::string>& stack, bool& ok) {
  MenuNode node;
  node.progID = id;
  ok = false;
  const ClassInfo* info = registry_->Find(id);
  if (!info) {
    log_->Record(ClassName(), "MenuItemSkipped", id + ": not registered");
    return node;
  }
  if (info->kind == ClassKind::Command) {
    auto command = FindCommand(info->progID);
    if (!command) return node;
    node.kind = MenuNode::Kind::Command;
    node.command = command;
    Guarded(info->progID + ".Caption", [&] { node.caption = command->Caption(); });
    ok = true;
    return node;
  }
  if (info->kind != ClassKind::MenuDef) {
    log_->Record(ClassName(), "MenuItemSkipped", id + ": not a command or menu");
    return node;
  }
  // The stack holds the toolbar and the menus now being filled. If menu A contains B and B lists A
  // again, A is found here and skipped, which ends the recursion.
  for (const auto& open : stack) {
    if (open == info->progID) {
      log_->Record(ClassName(), "MenuItemSkipped", id + ": menu contains itself");
      return node;
    }
  }
  // Items directly on a toolbar have depth 1, so eight levels of menus are accepted and a menu at
  // depth 9 is skipped. Commands have returned above, so they are still accepted at depth 9.
  if (depth > kMaxMenuDepth) {
    log_->Record(ClassName(), "MenuItemSkipped", id + ": menus nested too deeply");
    return node;
  }
  std::shared_ptr<IMenuDef> menu;
  if (!Guarded(info->progID + " (create)", [&] { menu = Query<IMenuDef>(registry_->Create(info->progID)); }))
    return node;
  node.kind = MenuNode::Kind::Menu;
  node.progID = info->progID;
  Guarded(info->progID + ".Caption", [&] { node.caption = menu->Caption(); });
  stack.push_back(info->progID);
  FillItems(
      node, [&] { return menu->ItemCount(); }, [&](int32_t pos, ItemDef& item) { menu->GetItemInfo(pos, item); }, depth,
      stack);
  // Popped once the menu is filled, so the same menu may appear again beside itself; only nesting
  // within itself is refused.
  stack.pop_back();
  ok = true;
  return node;
}

void Application::BuildMenus() {
  toolbars_.clear();
  for (const ClassInfo* info : registry_->All(ClassKind::ToolBarDef)) {
    std::shared_ptr<IToolBarDef> toolbar;
    if (!Guarded(info->progID + " (create)", [&] { toolbar = Query<IToolBarDef>(info->factory()); })) continue;
    MenuNode node;
    node.kind = MenuNode::Kind::Toolbar;
    node.progID = info->progID;
    Guarded(info->progID + ".Caption", [&] { node.caption = toolbar->Caption(); });
    // The toolbar's own progID opens the stack, and its items are resolved from depth 0.
    std::vector<std::string> stack{info->progID};
    FillItems(
        node, [&] { return toolbar->ItemCount(); },
        [&](int32_t pos, ItemDef& item) { toolbar->GetItemInfo(pos, item); }, 0, stack);
    toolbars_.push_back(std::move(node));
  }
}

// Returns the one instance of a command, creating it on first use. Menus and RunCommand both come
// through here, so they share that instance. Before Start there is no registry, and the result is
// null.
std::shared_ptr<ICommand> Application::FindCommand(const std::string& progID) {
  const ClassInfo* info = registry_ ? registry_->Find(progID) : nullptr;
  if (!info || info->kind != ClassKind::Command) return nullptr;
  for (const auto& entry : commands_)
    if (entry.progID == info->progID) return entry.command;
  std::shared_ptr<os::Object> object;
  std::shared_ptr<ICommand> command;
  if (!Guarded(info->progID + " (create)", [&] {
        object = info->factory();
        command = Query<ICommand>(object);
      }))
    return nullptr;
  // Stored before OnCreate runs, so a lookup of the same command from inside OnCreate finds this
  // instance instead of creating another. It also stays available when OnCreate fails.
  commands_.push_back(CommandEntry{info->progID, object, command});
  // shared_from_this needs the application itself to be owned by a shared_ptr.
  Guarded(info->progID + ".OnCreate", [&] { command->OnCreate(shared_from_this()); });
  return command;
}

// The path leaves out the toolbar's caption: "Tools/Slope" looks in every toolbar for a menu Tools
// holding a command Slope. Access keys are ignored on both sides, and each match is returned, so
// one command can appear more than once.
std::vector<std::shared_ptr<ICommand>> Application::CommandsByCaptionPath(const std::string& path) const {
  std::vector<std::string> parts;
  size_t start = 0;
  // The last piece is added before the loop ends, so there is at least one part even for an empty
  // path, and parts[0] exists.
  while (true) {
    size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::vector<std::shared_ptr<ICommand>> found;
  std::function<void(const MenuNode&, size_t)> walk = [&](const MenuNode& node, size_t index) {
    for (const auto& child : node.children) {
      if (StripAccessKeys(child.caption) != StripAccessKeys(parts[index])) continue;
      // The last part must name a command and the parts before it menus; a caption that matches on
      // the wrong kind of node is passed over.
      if (index + 1 == parts.size()) {
        if (child.kind == MenuNode::Kind::Command) found.push_back(child.command);
      } else if (child.kind == MenuNode::Kind::Menu) {
        walk(child, index + 1);
      }
    }
  };
  for (const auto& toolbar : toolbars_) walk(toolbar, 0);
  return found;
}

bool Application::CommandEnabled(const std::string& progID) {
  // The lookup may create the command and run its OnCreate, even when the answer is then false
  // because the application is busy.
  auto command = FindCommand(progID);
  if (!command || IsBusy()) return false;
  bool enabled = false;
  Guarded(progID + ".Enabled", [&] { enabled = command->Enabled(); });
  return enabled;
}

// True means that the command was started, not that it succeeded: an error in OnClick is reported
// by Guarded and the result is still true. False covers a busy application, an unavailable command
// and one that is disabled or fails when asked.
bool Application::RunCommand(const std::string& progID) {
  if (IsBusy()) {
    log_->Record(ClassName(), "RunCommand", progID + ": refused: busy");
    return false;
  }
  auto command = FindCommand(progID);
  if (!command) {
    log_->Record(ClassName(), "RunCommand", progID + ": not a registered command");
    return false;
  }
  bool enabled = false;
  if (!Guarded(progID + ".Enabled", [&] { enabled = command->Enabled(); }) || !enabled) {
    log_->Record(ClassName(), "RunCommand", progID + ": disabled");
    return false;
  }
  log_->Record(ClassName(), "RunCommand", progID);
  // A raster written anew since the document opened it (a DEM regenerated
  // while the window stays open) is read as it is now; only a change during
  // the run is one the run refuses.
  if (document_)
    for (int32_t m = 0; m < document_->MapCount(); ++m)
      for (const auto& layer : document_->Map(m)->Layers(true)) layer->ReopenReplacedData();
  JobGuard guard(*this);
  Guarded(progID, [&] { command->OnClick(); });
  return true;
}

// Runs one call and turns exceptions into a report and a false result. DriverError is caught ahead
// of the general handler, since that one would otherwise swallow it.
bool Application::Guarded(const std::string& where, const std::function<void()>& call) {
  try {
    call();
    return true;
  } catch (const forms::DriverError&) {
    // The driver ended the run (a script that does not match the dialogs):
    // that is not a failure of the library, and the caller must stop.
    throw;
  } catch (...) {
    ReportError(where, "Unhandled error in " + where + "\r\n" + DescribeCurrentException());
    return false;
  }
}

void Application::ReportError(const std::string& where, const std::string& text) {
  log_->Record(ClassName(), "UnhandledError", where);
  try {
    errorDialog_->SetText(text);
    errorDialog_->Show(true);
  } catch (...) {
    // If the dialog itself throws, the text goes to stderr so that the first error is not lost.
    std::fprintf(stderr, "%s\n", text.c_str());
  }
}

// Takes failures met while shutting down, which are kept, logged and printed without opening a
// dialog.
void Application::AddPendingError(const std::string& text) {
  pending_.push_back(text);
  log_->Record(ClassName(), "PendingError", text);
  std::fprintf(stderr, "%s\n", text.c_str());
}

std::shared_ptr<os::Object> Application::FindExtension(const IdentifierObject& id) const {
  return FindExtension(id.Value);
}

std::shared_ptr<os::Object> Application::FindExtension(const std::string& id) const {
  // The editor is not in extensions_, so it is matched first; the others match by progID, or by
  // class ID where they have one.
  if (SameIdentifier(id, kEditorProgID)) return editor_;
  for (const auto& entry : extensions_)
    if (SameIdentifier(entry.info->progID, id) ||
        (!entry.info->classID.empty() && SameIdentifier(entry.info->classID, id)))
      return entry.object;
  return nullptr;
}

std::vector<std::string> Application::Paths() const {
  // The list has exactly one entry, an empty string while the document has no path.
  return {document_->Path().empty() ? std::string() : AbsolutePath(document_->Path())};
}

void Application::StartCommand() { log_->Record(ClassName(), "StartCommand"); }
void Application::EndCommand(bool ok) { log_->Record(ClassName(), "EndCommand", ok ? "true" : "false"); }

int Application::DoEvents() { return forms::DoEvents(); }

std::string Application::HostVersionText() const { return os::HostVersionText().value_or(""); }

void Application::OpenDocument(const std::string& path) {
  std::vector<std::string> warnings;
  // Read into a local first: if reading throws, the current document stays open. Only the streams
  // are loaded again; extensions are not restarted and menus are not rebuilt.
  auto document = ReadMapDocument(path, &warnings);
  for (const auto& w : warnings) log_->Record(ClassName(), "DocumentWarning", w);
  document_ = document;
  log_->Record(ClassName(), "OpenDocument", path);
  LoadStreams();
}

void Application::SaveDocument(const std::string& path) {
  std::string target = path.empty() ? document_->Path() : path;
  if (target.empty()) throw Error(err::InvalidArgument, ClassName(), "The document has no path to save to");
  for (auto& entry : extensions_) {
    auto persist = TryQuery<IPersistVariant>(entry.object);
    if (!persist) continue;
    VariantStream stream;
    log_->Record(ClassName(), "Save", entry.info->progID);
    // A stream whose Save failed is kept as far as it was written: the
    // extension reported the failure and decides what its Load makes of it.
    Guarded(entry.info->progID + ".Save", [&] { persist->Save(stream); });
    // Replaces only the streams of extensions present in this session; those the document holds
    // for others remain and are saved along.
    document_->Streams()[entry.info->progID] = stream.Values();
  }
  // The streams and statistics must be complete before the file is written, and the dirty flag
  // falls only after writing, so a failed save leaves it as it was.
  ReadRendererStatistics();
  SaveMapDocument(*document_, target);
  document_->SetDirty(false);
  log_->Record(ClassName(), "SaveDocument", target);
}

void Application::ReadRendererStatistics() {
  // A stretch renderer draws from its band's statistics; a band without them
  // gets them now, so the saved document opens with a drawable renderer.
  for (const auto& layer : document_->FocusMap()->Layers(true)) {
    auto raster = TryQuery<RasterLayer>(layer);
    if (!raster || !raster->Valid() || !raster->Raster()) continue;
    auto stretch = TryQuery<StretchRenderer>(raster->Renderer());
    if (!stretch) continue;
    try {
      int32_t index = stretch->BandIndex();
      // A band index outside the raster falls back to the first band: index 3 on a three-band
      // raster becomes 0.
      if (index < 0 || index >= raster->Raster()->BandCount()) index = 0;
      raster->Raster()->Item(index)->Statistics();
    } catch (const std::exception& e) {
      // Statistics that cannot be read are only logged, so they do not stop the save.
      log_->Record(ClassName(), "StatisticsUnavailable", layer->Name() + ": " + e.what());
    }
  }
}

void Application::Shutdown() {
  if (shutDown_) return;
  // Set before any work, so a second call, such as the destructor's after an explicit Shutdown,
  // returns at once.
  shutDown_ = true;
  log_->Record(ClassName(), "Shutdown");
  try {
    // Datasets are committed while commands and extensions still exist; each failure is kept as a
    // pending error and the shutdown goes on.
    for (const auto& failure : DatasetRegistry::Instance().CommitAll()) AddPendingError(failure);
  } catch (const std::exception& e) {
    AddPendingError(e.what());
  }
  toolbars_.clear();  // the menu model holds the commands too
  while (!commands_.empty()) {
    // The entry leaves the list before it is released, so code run by the release does not meet a
    // half-released entry in commands_. The interface pointer goes first, which leaves the last
    // reference held here to be dropped inside Guarded.
    auto entry = std::move(commands_.front());
    commands_.erase(commands_.begin());
    entry.command.reset();
    Guarded(entry.progID + " (release)", [&] { entry.object.reset(); });
  }
  // Shutdown runs for all extensions before the first one is released, so an extension can still
  // look up another while it shuts down.
  for (auto& entry : extensions_) {
    if (auto extension = TryQuery<IExtension>(entry.object))
      Guarded(entry.info->progID + ".Shutdown", [&] { extension->Shutdown(); });
  }
  for (auto& entry : extensions_) Guarded(entry.info->progID + " (release)", [&] { entry.object.reset(); });
  extensions_.clear();
  try {
    os::RemoveSessionTempFolder();
  } catch (const std::exception& e) {
    AddPendingError(std::string("The session's temporary folder could not be removed: ") + e.what());
  }
}

}  // namespace host

#pragma once
// The host application: it owns the class registry, the map document, the
// status bar, the call log and the error-report dialog; it starts the
// library's extensions, builds the menus from its bar definitions, creates
// and dispatches its commands. No exception from a library call escapes it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/Arrays.h"
#include "platform/host/CallLog.h"
#include "platform/host/app/ClassRegistry.h"
#include "platform/host/app/Editor.h"
#include "platform/host/app/ErrorDialog.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/Protocol.h"
#include "platform/host/app/StatusBar.h"

namespace host {

struct MenuNode {
  enum class Kind { Toolbar, Menu, Command };
  Kind kind = Kind::Command;
  std::string progID;
  std::string caption;  // "&" kept
  bool groupStart = false;
  std::vector<MenuNode> children;
  std::shared_ptr<ICommand> command;  // Command nodes
};

class Application : public os::Object, public std::enable_shared_from_this<Application> {
 public:
  Application();
  ~Application() override;
  std::string ClassName() const override { return "Application"; }

  // Registers the platform's own classes (once), opens the document (or
  // makes an empty one), starts each extension and loads its stream, and
  // builds the menus. A document that cannot be read raises error 20003;
  // nothing is started then.
  void Start(std::shared_ptr<ClassRegistry> registry, const std::string& documentPath = "");
  bool Started() const { return started_; }

  std::shared_ptr<MapDocument> Document() const { return document_; }
  std::shared_ptr<host::StatusBar> StatusBar() const { return statusBar_; }
  std::shared_ptr<ClassRegistry> Registry() const { return registry_; }
  CallLog& Log() const { return *log_; }
  std::shared_ptr<CallLog> LogPtr() const { return log_; }
  std::shared_ptr<host::ErrorDialog> ErrorDialog() const { return errorDialog_; }
  std::shared_ptr<host::Editor> Editor() const { return editor_; }

  // The one instance of an extension (by program or class identifier), or the
  // editor for "esriEditor.Editor"; unknown: null.
  std::shared_ptr<os::Object> FindExtension(const IdentifierObject& id) const;
  std::shared_ptr<os::Object> FindExtension(const std::string& id) const;

  // One element: the document's absolute path, "" while never saved.
  std::vector<std::string> Paths() const;
  int64_t hWnd() const { return 0x51A2; }
  void StartCommand();
  void EndCommand(bool ok);
  int DoEvents();
  std::string HostVersionText() const;

  // Replaces the document and loads each persisting extension's stream.
  void OpenDocument(const std::string& path);
  // Each persisting extension saves into a fresh stream, then the file is
  // written atomically ("" = the document's own path).
  void SaveDocument(const std::string& path = "");
  // Releases commands, shuts the extensions down, ends the session.
  void Shutdown();

  const std::vector<MenuNode>& Toolbars() const { return toolbars_; }
  // The command object (created and OnCreate'd at its first use); null when
  // the identifier is not a registered command.
  std::shared_ptr<ICommand> FindCommand(const std::string& progID);
  // "Menu/Submenu/Item" by captions, "&" ignored.
  std::vector<std::shared_ptr<ICommand>> CommandsByCaptionPath(const std::string& path) const;
  // The state a menu shows: Enabled() and no job running.
  bool CommandEnabled(const std::string& progID);
  // False when busy, unknown or disabled; otherwise runs OnClick guarded.
  bool RunCommand(const std::string& progID);

  bool IsBusy() const { return busy_ > 0; }
  void SetBusy(bool busy) { busy_ += busy ? 1 : -1; }

  // Runs a call into the library; an escaping exception is logged and shown
  // in the error-report dialog. Returns false when it threw. A forms driver
  // error (the script ended the run) is passed on.
  bool Guarded(const std::string& where, const std::function<void()>& call);
  // Reports an error the host caught where it could not be thrown.
  void ReportError(const std::string& where, const std::string& text);

  const std::vector<std::string>& PendingErrors() const { return pending_; }
  void AddPendingError(const std::string& text);

 private:
  void RegisterPlatformClasses();
  void StartExtensions();
  void LoadStreams();
  void BuildMenus();
  void ReadRendererStatistics();
  MenuNode ResolveItem(const std::string& id, int depth, std::vector<std::string>& stack, bool& ok);
  void FillItems(MenuNode& node, const std::function<int32_t()>& count,
                 const std::function<void(int32_t, ItemDef&)>& info, int depth, std::vector<std::string>& stack);

  std::shared_ptr<ClassRegistry> registry_;
  std::shared_ptr<MapDocument> document_;
  std::shared_ptr<CallLog> log_;
  std::shared_ptr<host::StatusBar> statusBar_;
  std::shared_ptr<host::ErrorDialog> errorDialog_;
  std::shared_ptr<host::Editor> editor_;
  struct ExtensionEntry {
    const ClassInfo* info;
    std::shared_ptr<os::Object> object;
  };
  std::vector<ExtensionEntry> extensions_;
  struct CommandEntry {
    std::string progID;
    std::shared_ptr<os::Object> object;
    std::shared_ptr<ICommand> command;
  };
  std::vector<CommandEntry> commands_;
  std::vector<MenuNode> toolbars_;
  std::vector<std::string> pending_;
  int busy_ = 0;
  bool started_ = false;
  bool shutDown_ = false;
};

// Marks the application busy for its lifetime.
class JobGuard {
 public:
  explicit JobGuard(Application& application) : application_(application) { application_.SetBusy(true); }
  ~JobGuard() { application_.SetBusy(false); }
  JobGuard(const JobGuard&) = delete;
  JobGuard& operator=(const JobGuard&) = delete;

 private:
  Application& application_;
};

// A caption without its access-key marks ("&&" stays a literal "&").
std::string StripAccessKeys(const std::string& caption);

}  // namespace host

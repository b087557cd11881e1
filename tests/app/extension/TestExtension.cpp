// A small extension library for the host program's tests: one persisting
// extension, a toolbar with a menu and a submenu (plus items the host must
// skip, and a submenu with no working command), and commands that report,
// fail, add a layer, ask for a value, show progress and name a layer.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/forms/Forms.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/ClassRegistry.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Protocol.h"

namespace {

// Holds the state the commands share: cmdReport counts in runs, cmdAsk and cmdNameLayer leave the
// typed text in note. Load and Save carry both between sessions, so a count goes on from the
// stored value.
class TestExtension : public os::Object, public host::IExtension, public host::IPersistVariant {
 public:
  std::string ClassName() const override { return "clsTestExtension"; }
  std::string Name() override { return "TestExt"; }
  void Startup(host::Variant&) override { started = true; }
  void Shutdown() override {}
  host::Variant ID() override { return host::Variant::Nothing(); }
  // The stream is read by position, so the order here must stay that of Save: first runs, then
  // note.
  void Load(host::VariantStream& stream) override {
    runs = stream.Read().ToInt32();
    note = stream.Read().ToString();
  }
  void Save(host::VariantStream& stream) override {
    stream.Write(host::Variant(runs));
    stream.Write(host::Variant(note));
  }
  bool started = false;
  int32_t runs = 0;
  std::string note;
};

// Scripts address a form and its controls by the strings given here, so these names are part of
// what the tests rely on, as much as the members themselves.
class frmReportDialog : public forms::Form {
 public:
  forms::RichTextBox txtReport{this, "txtReport"};
  forms::CommandButton cmdOK{this, "cmdOK"};
  frmReportDialog() : Form("frmReportDialog") {
    cmdOK.Design().Caption = "&Exit";
    cmdOK.Design().Default = true;
    cmdOK.Click = [this] { forms::Unload(*this); };
  }
};

// OK hides the form instead of unloading it, so the caller can still read txtValue afterwards.
// Closing it in another way leaves ok false, which callers take as a cancel.
class frmAsk : public forms::Form {
 public:
  forms::TextBox txtValue{this, "txtValue"};
  forms::CommandButton cmdOK{this, "cmdOK"};
  bool ok = false;
  frmAsk() : Form("frmAsk") {
    cmdOK.Click = [this] {
      ok = true;
      Hide();
    };
  }
};

// Show(1) is modal: it returns when the form is closed, so the local viewer lives as long as it is
// on screen. Callers pass either RTF or plain text.
void ShowReport(const std::string& text) {
  frmReportDialog viewer;
  viewer.txtReport.SetTextRTF(text);
  viewer.Show(1);
}

// Gives the answers the commands have in common; a derived command adds Name, Caption and OnClick.
// OnCreate must run before OnClick, because it fills the two pointers that the click handlers use.
class CommandBase : public os::Object, public host::ICommand {
 public:
  bool Enabled() override { return true; }
  bool Checked() override { return false; }
  std::string Tooltip() override { return Caption(); }
  std::string Message() override { return Caption(); }
  std::string HelpFile() override { return ""; }
  std::string Category() override { return "Test Tools"; }
  int32_t HelpContextID() override { return 0; }
  host::BitmapHandle Bitmap() override { return 0; }
  void OnCreate(std::shared_ptr<os::Object> hook) override {
    application = host::Query<host::Application>(hook);
    // The ID must equal the one registered for TestExtension below. The cast gives null for an
    // extension of another type, and the commands use the pointer without checking it.
    extension = std::dynamic_pointer_cast<TestExtension>(
        application->FindExtension(host::IdentifierObject("TestExt.clsExtension")));
  }
  std::shared_ptr<host::Application> application;
  std::shared_ptr<TestExtension> extension;
};

class cmdReport : public CommandBase {
 public:
  std::string Name() override { return "TestExt_Report"; }
  // A single & marks the access key and a doubled one is a literal ampersand, so the menu shows
  // "Report & Count".
  std::string Caption() override { return "&Report && Count"; }
  void OnClick() override {
    // Counted before the report is built, so the first click on a fresh extension says "Run 1".
    extension->runs += 1;
    ShowReport("{\\rtf1\\ansi Run \\b " + std::to_string(extension->runs) +
               "\\b0\\par Layers: " + std::to_string(application->Document()->FocusMap()->LayerCount()) + "}");
  }
};

class cmdFail : public CommandBase {
 public:
  std::string Name() override { return "TestExt_Fail"; }
  std::string Caption() override { return "&Fail"; }
  // The exception leaves OnClick uncaught, so the host has to turn it into its own failure report.
  void OnClick() override { throw host::Error(20004, "cmdFail", "The test command failed on purpose"); }
};

class cmdAddLayer : public CommandBase {
 public:
  std::string Name() override { return "TestExt_AddLayer"; }
  std::string Caption() override { return "&Add Group"; }
  void OnClick() override {
    auto group = std::make_shared<host::GroupLayer>();
    group->SetName("Added by test");
    application->Document()->AddLayer(group);
  }
};

class cmdAsk : public CommandBase {
 public:
  std::string Name() override { return "TestExt_Ask"; }
  std::string Caption() override { return "As&k"; }
  void OnClick() override {
    frmAsk dialog;
    dialog.Show(1);
    // A cancel keeps the earlier note and shows no report.
    if (!dialog.ok) return;
    extension->note = dialog.txtValue.Text();
    ShowReport("You typed: " + extension->note);
  }
};

// Asks for a name and adds a group layer of that name. A test holds the run
// (and with it the document) until it makes the file QUARNEL_TEST_GATE names.
class cmdNameLayer : public CommandBase {
 public:
  std::string Name() override { return "TestExt_NameLayer"; }
  std::string Caption() override { return "&Name Layer"; }
  void OnClick() override {
    application->StatusBar()->SetMessage(0, "Naming a layer");  // the document is open by now
    // Without the variable there is no wait. With it, the file is looked for every 50 ms, at most
    // 1200 times, so after about 60 seconds the run goes on even if the file never appears.
    if (const char* gate = std::getenv("QUARNEL_TEST_GATE")) {
      for (int i = 0; i < 1200 && !std::filesystem::exists(gate); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    frmAsk dialog;
    dialog.Show(1);
    if (!dialog.ok) return;
    auto group = std::make_shared<host::GroupLayer>();
    group->SetName(dialog.txtValue.Text());
    // The layer is added and the note set only after OK; a cancel changes neither the document nor
    // the extension.
    application->Document()->AddLayer(group);
    extension->note = dialog.txtValue.Text();
  }
};

// A modeless meter of the kind the host echoes with --verbose.
class frmTestMeter : public forms::Form {
 public:
  forms::Label lblRecordNumber{this, "lblRecordNumber"};
  forms::Label lblPercentDone{this, "lblPercentDone"};
  frmTestMeter() : Form("frmTestMeter") {}
};

// Drives both kinds of progress side by side, the status bar and a modeless form, so one run gives
// the host a status message, bar steps and meter lines to echo.
class cmdProgress : public CommandBase {
 public:
  std::string Name() override { return "TestExt_Progress"; }
  std::string Caption() override { return "&Progress"; }
  void OnClick() override {
    auto status = application->StatusBar();
    status->SetMessage(0, "Counting cells...");
    status->ShowProgressBar("Counting", 0, 4, 1, true);
    frmTestMeter meter;
    meter.Show(forms::vbModeless);
    // Four steps match the 4 given to ShowProgressBar. The captions follow the same count: step 3
    // shows "Step 3 of 4..." and "(75.0%)".
    for (int step = 1; step <= 4; ++step) {
      status->StepProgressBar();
      meter.lblRecordNumber.SetCaption("Step " + std::to_string(step) + " of 4...");
      meter.lblPercentDone.SetCaption("(" + std::to_string(step * 25) + ".0%)");
      meter.Refresh();
      meter.Refresh();  // an unchanged meter is not echoed again
    }
    status->HideProgressBar();
    // The meter is hidden before the modal report opens, so the report is the only form left on
    // screen.
    meter.Hide();
    ShowReport("Counted");
  }
};

class clsToolbar : public os::Object, public host::IToolBarDef {
 public:
  int32_t ItemCount() override { return 1; }
  void GetItemInfo(int32_t pos, host::ItemDef& item) override {
    // Positions other than 0 leave the item untouched; ItemCount promises just this one.
    if (pos == 0) item.SetID("TestExt.clsMenu");
  }
  std::string Name() override { return "TestExt_ToolBar"; }
  std::string Caption() override { return "Test Analysis"; }
};

// The root of the menu tree, reached from the toolbar by its ID. Its entries mix working commands
// and submenus with ones the host cannot create.
class clsMenu : public os::Object, public host::IMenuDef, public host::IRootLevelMenu {
 public:
  int32_t ItemCount() override { return 7; }
  void GetItemInfo(int32_t pos, host::ItemDef& item) override {
    // ids and groups run in parallel and pos indexes them unchecked, so both need exactly
    // ItemCount entries. Position 3 is an unregistered class that also carries a group mark, so
    // the host meets a group mark on an item it drops.
    static const char* ids[] = {
        "TestExt.cmdReport",  "TestExt.cmdAsk",      "TestExt.cmdFail", "TestExt.notRegistered", "",
        "TestExt.clsSubMenu", "TestExt.clsLaterMenu"};
    static const bool groups[] = {false, false, true, true, false, true, false};
    item.SetID(ids[pos]);
    item.SetGroup(groups[pos]);
  }
  std::string Name() override { return "TestExt_Menu"; }
  std::string Caption() override { return "&Test Tools"; }
};

class clsSubMenu : public os::Object, public host::IMenuDef {
 public:
  int32_t ItemCount() override { return 2; }
  void GetItemInfo(int32_t pos, host::ItemDef& item) override {
    // A host that followed this entry without noticing the repeat would nest the menu in itself
    // without end.
    item.SetID(pos == 0 ? "TestExt.cmdAddLayer" : "TestExt.clsSubMenu");  // the second is a cycle
  }
  std::string Name() override { return "TestExt_Sub"; }
  std::string Caption() override { return "&More Tools"; }
};

// A submenu whose only command is not built yet: the host leaves it out.
class clsLaterMenu : public os::Object, public host::IMenuDef {
 public:
  int32_t ItemCount() override { return 1; }
  void GetItemInfo(int32_t, host::ItemDef& item) override { item.SetID("TestExt.cmdNotYet"); }
  std::string Name() override { return "TestExt_Later"; }
  std::string Caption() override { return "&Later Tools"; }
};

// The factory stored in each registry entry. T needs a default constructor and os::Object as a
// public base, so that the new pointer converts to the return type.
template <class T>
std::shared_ptr<os::Object> Make() {
  return std::make_shared<T>();
}

}  // namespace

// C linkage keeps the symbol name unmangled, so it can be looked up by name in the loaded library,
// and default visibility exports it even in a build that hides symbols.
extern "C" __attribute__((visibility("default"))) void QuarnelRegisterClasses(host::ClassRegistry& registry) {
  using host::ClassKind;
  // These IDs are the link between the classes: menus, toolbar and OnCreate name each other only
  // by such strings. TestExt.notRegistered and TestExt.cmdNotYet appear in menus but get no entry
  // here.
  registry.Register(
      {"TestExt.clsExtension", "{11111111-2222-3333-4444-555555555555}", ClassKind::Extension, Make<TestExtension>});
  registry.Register({"TestExt.clsToolbar", "", ClassKind::ToolBarDef, Make<clsToolbar>});
  registry.Register({"TestExt.clsMenu", "", ClassKind::MenuDef, Make<clsMenu>});
  registry.Register({"TestExt.clsSubMenu", "", ClassKind::MenuDef, Make<clsSubMenu>});
  registry.Register({"TestExt.cmdReport", "", ClassKind::Command, Make<cmdReport>});
  registry.Register({"TestExt.cmdFail", "", ClassKind::Command, Make<cmdFail>});
  registry.Register({"TestExt.cmdAddLayer", "", ClassKind::Command, Make<cmdAddLayer>});
  registry.Register({"TestExt.cmdAsk", "", ClassKind::Command, Make<cmdAsk>});
  registry.Register({"TestExt.cmdProgress", "", ClassKind::Command, Make<cmdProgress>});
  registry.Register({"TestExt.cmdNameLayer", "", ClassKind::Command, Make<cmdNameLayer>});
  registry.Register({"TestExt.clsLaterMenu", "", ClassKind::MenuDef, Make<clsLaterMenu>});
}

// Every form of every command on screen, checked as a user meets it. Each
// command of the menus opens its first dialog; its other buttons are pressed
// in turn, and the side dialogs they open are looked at the same way. The
// walks below take commands through every step of their wizards to their
// report, the report viewer, the library's message boxes and the progress
// meters included. Every form, at its every show, must pass the check of
// FormOnScreenCheck; a new command or dialog is covered without a new test.
#include <QTest>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/HostCommands.h"
#include "app/HostSupport.h"
#include "app/ScriptReference.h"
#include "platform/forms/Buttons.h"
#include "platform/forms/Form.h"
#include "platform/forms/MessageBox.h"
#include "platform/host/app/Application.h"
#include "platform/os/ShellOpen.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/HostScripts.h"
#include "tests/platform/screen/FormOnScreenCheck.h"
#include "tests/platform/screen/ScreenTestSupport.h"
#include "tests/tools/mahalanobis/shared/StatisticsData.h"

namespace screentest {
namespace {

// One user action of a walk: on `form`, `verb` the control with the text or index.
struct Do {
  Do(std::string f, std::string v, std::string c, std::string t = "", int i = -1)
      : form(std::move(f)), verb(std::move(v)), control(std::move(c)), text(std::move(t)), index(i) {}
  std::string form, verb, control, text;
  int index;
};

// A screen driver that looks at each form it shows, then plays the walk's
// actions for it, or explores it (presses its other buttons once) and backs
// out. Message boxes are declined while exploring and confirmed on a walk;
// browse and printer dialogs are cancelled; file dialogs take the walk's answers.
class Looking : public screen::ScreenDriver {
 public:
  std::vector<std::string> problems;
  std::set<std::string> checked;  // forms looked at on screen
  std::deque<Do> walk;
  std::deque<std::string> files;
  std::vector<std::string> asked;  // the message boxes' prompts

 protected:
  void Shown(forms::Form& form, bool modal) override {
    QWidget* window = WindowOf(form);
    if (!window || !window->isVisible()) return;  // a meter already gone again
    (void)QTest::qWaitForWindowExposed(window);
    // A window manager frames and places the window after it shows: it is
    // looked at once it stands still.
    QRect was;
    for (int wait = 0; wait < 20 && window->frameGeometry() != was; ++wait) {
      was = window->frameGeometry();
      QTest::qWait(std::getenv("QUARNEL_DESKTOP_WM") ? 40 : 0);
    }
    for (const std::string& p : ProblemsOnScreen(*this, form)) Note(p);
    const bool first = checked.insert(form.Name()).second;
    // scripts/screenshots.sh asks for a picture of each form as it first shows.
    if (const char* folder = std::getenv("QUARNEL_SCREENS_DIR"); first && folder && WindowOf(form))
      WindowOf(form)->grab().save(QString::fromStdString(std::string(folder) + "/" + form.Name() + ".png"));
    if (!modal) return;
    if (first && depth_ < 2) Explore(form);
    bool acted = false;
    while (!walk.empty() && walk.front().form == form.Name() && form.IsLoaded() && form.Visible()) {
      const Do d = walk.front();
      walk.pop_front();
      acted = true;
      Play(form, d);
    }
    if (!form.IsLoaded() || !form.Visible()) return;
    if (acted) Note(form.Name() + " stayed open after its walk's actions");
    BackOut(form);
  }

  int AnswerMessageBox(const forms::MessageBoxRequest& r) override {
    asked.push_back(r.prompt);
    const auto offered = forms::MessageBoxAnswers(r.buttons);
    const auto order = exploring_ ? std::vector<const char*>{"Cancel", "No", "OK", "Yes"}
                                  : std::vector<const char*>{"Yes", "OK", "No", "Cancel"};
    for (const char* name : order)
      for (int code : offered)
        if (code == forms::MessageBoxAnswerCode(name)) return code;
    return 1;
  }
  forms::FileDialogAnswer AnswerFileDialog(const forms::FileDialogRequest&) override {
    if (exploring_ || files.empty()) return {};
    const std::string path = files.front();
    files.pop_front();
    return {true, path};
  }
  forms::BrowseAnswer AnswerBrowse(const forms::BrowseRequest&) override { return {}; }
  forms::PrinterAnswer AnswerPrinter(const forms::PrinterRequest&) override { return {}; }
  void ShowErrorReport(const std::string& text, bool) override { Note("error report: " + text); }

 private:
  void Note(const std::string& p) { problems.push_back(p); }
  static bool Leaves(const forms::Control& b) {
    for (const char* name : {"cmdOK", "cmdCancel", "cmdBack", "cmdYes", "cmdNo"})
      if (b.Name() == name) return true;
    return false;
  }
  template <class F>
  void Try(F&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      Note(std::string("refused: ") + e.what());
    }
  }
  void Play(forms::Form& form, const Do& d) {
    forms::Control* c = d.control.empty() ? nullptr : form.Control(d.control);
    if (!d.control.empty() && !c) return Note(form.Name() + " has no " + d.control);
    Try([&] {
      if (d.verb == "pick" && d.index >= 0) act_.Pick(*c, d.index);
      if (d.verb == "pick" && d.index < 0) act_.Pick(*c, d.text);
      if (d.verb == "select") act_.Select(*c, d.index, true);
      if (d.verb == "option") act_.Choose(*c);
      if (d.verb == "check") act_.Check(*c, true);
      if (d.verb == "set") act_.SetText(*c, d.text);
      if (d.verb == "tab") act_.SelectTab(*c, d.index);
      if (d.verb == "file") files.push_back(d.text);
      if (d.verb == "press") act_.Press(*c);
    });
    SyncAll();
  }
  // Presses each visible, enabled button once but those that leave the
  // form (OK, Cancel, Back, a message box's answers); what each opens is
  // looked at in turn.
  void Explore(forms::Form& form) {
    ++depth_;
    const bool was = exploring_;
    exploring_ = true;
    for (forms::Control* c : form.Controls()) {
      auto* b = dynamic_cast<forms::CommandButton*>(c);
      if (!b || b->Default() || b->Cancel() || Leaves(*b)) continue;
      if (!form.Visible() || !b->EffectivelyVisible() || !b->EffectivelyEnabled()) continue;
      Try([&] { act_.Press(*b); });
      SyncAll();
    }
    exploring_ = was;
    --depth_;
  }
  void BackOut(forms::Form& form) {
    const bool was = exploring_;
    exploring_ = true;
    forms::CommandButton* cancel = nullptr;
    for (forms::Control* c : form.Controls())
      if (auto* b = dynamic_cast<forms::CommandButton*>(c);
          b && (b->Cancel() || b->Name() == "cmdCancel") && b->EffectivelyVisible() && b->EffectivelyEnabled())
        cancel = b;
    try {
      if (cancel) act_.Press(*cancel);
      if (form.IsLoaded() && form.Visible()) act_.Close(form);
    } catch (const std::exception&) {
    }
    if (form.IsLoaded() && form.Visible()) form.Hide();
    exploring_ = was;
  }

  forms::Actions act_;
  bool exploring_ = false;
  int depth_ = 0;
};

namespace fs = std::filesystem;
namespace data = quarnel::statistics_data;

class EveryForm : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new fixtures::TempDir;
    auto arguments = data::WriteLandscape(*dir_);
    fixtures::WriteDbf(*dir_ / "means.dbf", {{"Means", fixtures::FieldSpec::Real}}, {{108.5}, {2004.25}, {14.0}});
    std::vector<std::vector<fixtures::FieldValue>> cov = {{40.0, 12.5, 3.0}, {12.5, 95.0, -8.25}, {3.0, -8.25, 22.5}};
    fixtures::WriteDbf(
        *dir_ / "cov.dbf",
        {{"a", fixtures::FieldSpec::Real}, {"multi_2", fixtures::FieldSpec::Real}, {"CLAY", fixtures::FieldSpec::Real}},
        cov);
    for (const char* t : {"means.dbf", "cov.dbf"}) arguments.insert(arguments.end(), {"--table", *dir_ / t});
    // Points without a spatial reference, which the statistics wizard refuses in its own message box.
    fixtures::WritePointShapefile(*dir_ / "nowhere.shp", data::Points(), {{"PID", fixtures::FieldSpec::Integer}},
                                  std::vector<std::vector<fixtures::FieldValue>>(data::Points().size(), {1}), 0);
    arguments.insert(arguments.end(), {"--features", *dir_ / "nowhere.shp"});
    // R results over two of the map's rasters, named as the layers.
    const std::string header = "\"a\",\"geo\"", row = "1,2";
    std::ofstream(*dir_ / "Centroids.csv") << header << "\n" << row << "\n" << row << "\n";
    std::ofstream(*dir_ / "BinWidths.csv") << header << "\n" << row << "\n";
    std::ofstream(*dir_ / "Params.csv") << "\"\"," << header << "\n\"mean\"," << row << "\n\"sd\"," << row << "\n";
    std::ofstream(*dir_ / "EvalPoints.csv") << header << "\n" << row << "\n" << row << "\n" << row << "\n";
    std::string args = "new " + *dir_ / "map.json";
    for (const auto& a : arguments) args += " " + a;
    const auto made = fixtures::RunHost(args);
    ASSERT_EQ(made.exitCode, 0) << made.out;
    fs::create_directories(*dir_ / "out");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // The manual and the about box's links open nothing.
  void SetUp() override {
    os::SetShellOpener([](const std::string&, const std::string&) { return true; });
  }
  void TearDown() override {
    os::SetShellOpener({});
    forms::SetDriver(nullptr);
  }

  // Runs the command on a fresh copy of the map with its dialogs on screen,
  // looked at by a new driver.
  void Run(const std::string& progID, std::vector<Do> walk = {}) {
    driver = std::make_shared<Looking>();
    driver->walk.assign(walk.begin(), walk.end());
    forms::SetDriver(driver);
    fs::copy_file(*dir_ / "map.json", *dir_ / "run.json", fs::copy_options::overwrite_existing);
    const auto extension = app::LoadExtension(app::DefaultLibraryPath());
    auto application = app::NewApplication();
    application->Start(extension.registry, *dir_ / "run.json");
    application->RunCommand(progID);
    application->Shutdown();
  }
  static std::string Out(const std::string& name) { return *dir_ / ("out/" + name); }
  static std::string In(const std::string& name) { return *dir_ / name; }

  static fixtures::TempDir* dir_;
  std::shared_ptr<Looking> driver;
};

fixtures::TempDir* EveryForm::dir_ = nullptr;

std::string Lines(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += "  " + x + "\n";
  return s;
}

TEST_F(EveryForm, EachCommandsDialogsAndWhatTheirButtonsOpenPassOnScreen) {
  const auto extension = app::LoadExtension(app::DefaultLibraryPath());
  for (const auto& look : app::LookAtCommands(extension, *dir_ / "map.json")) {
    SCOPED_TRACE(look.command.progID);
    Run(look.command.progID);
    for (const auto& seen : look.forms)
      EXPECT_TRUE(driver->checked.count(seen.form.name)) << seen.form.name << " was not shown on screen";
    EXPECT_TRUE(driver->problems.empty()) << Lines(driver->problems);
  }
}

struct Walk {
  const char* command;
  std::vector<Do> actions;
  bool reports = true;  // ends in the report viewer
};

TEST_F(EveryForm, EveryStepOfTheWizardsTheReportAndTheMeterPassOnScreen) {
  const std::string tables = "1]  ";
  const Walk walks[] = {
      {"Quarnel.cmdTPI",
       {{"frmBasicTPI", "pick", "cbxLayers", "", 0},
        {"frmBasicTPI", "set", "txtNbr1", "1"},
        {"frmBasicTPI", "pick", "cbxFormat", "TIFF File"},
        {"frmBasicTPI", "set", "txtOutput", Out("tpi")},
        {"frmBasicTPI", "press", "cmdOK"}}},
      {"Quarnel.cmdCovFromDatasets",
       {{"frmCovSourceBasic", "pick", "lbxPointLayers", "", 0},
        {"frmCovSourceBasic", "press", "cmdOK"},
        {"frmGridLayersBasic", "select", "lbxSingleBandLayers", "", 0},
        {"frmGridLayersBasic", "press", "cmdAdd"},
        {"frmGridLayersBasic", "tab", "TabStrip1", "", 2},
        {"frmGridLayersBasic", "pick", "lbxPolygonThemes", "1] soils"},
        {"frmGridLayersBasic", "pick", "lbxFields", "CLAY"},
        {"frmGridLayersBasic", "press", "cmdAdd"},
        {"frmGridLayersBasic", "press", "cmdOK"},
        {"frmSaveTablesGeneral", "check", "chkMeans"},
        {"frmSaveTablesGeneral", "set", "txtMeans", Out("means.dbf")},
        {"frmSaveTablesGeneral", "press", "cmdOK"}}},
      {"Quarnel.cmdCovFromDatasets",
       {{"frmCovSourceBasic", "pick", "lbxPointLayers", "", 2},
        {"frmCovSourceBasic", "press", "cmdOK"},
        {"frmMsgBox", "press", "cmdYes"},
        {"frmCovSourceBasic", "press", "cmdCancel"}},
       false},
      {"Quarnel.cmdMahalanobis",
       {{"frmCovSource", "pick", "lbxPointLayers", "", 0},
        {"frmCovSource", "press", "cmdOK"},
        {"frmGridLayers", "select", "lbxSingleBandLayers", "", 0},
        {"frmGridLayers", "select", "lbxSingleBandLayers", "", 1},
        {"frmGridLayers", "press", "cmdAdd"},
        {"frmGridLayers", "set", "txtOutput", Out("mahal")},
        {"frmGridLayers", "press", "cmdOK"}}},
      {"Quarnel.cmdMahalAtPoints",
       {{"frmCovSourceVector", "pick", "lbxPointLayers", "", 0},
        {"frmCovSourceVector", "pick", "lbxMean", tables + "means"},
        {"frmCovSourceVector", "pick", "lbxCov", tables + "cov"},
        {"frmCovSourceVector", "press", "cmdOK"},
        {"frmGridLayersBasic", "select", "lbxSingleBandLayers", "", 0},
        {"frmGridLayersBasic", "select", "lbxSingleBandLayers", "", 2},
        {"frmGridLayersBasic", "press", "cmdAdd"},
        {"frmGridLayersBasic", "tab", "TabStrip1", "", 2},
        {"frmGridLayersBasic", "pick", "lbxPolygonThemes", "1] soils"},
        {"frmGridLayersBasic", "pick", "lbxFields", "CLAY"},
        {"frmGridLayersBasic", "press", "cmdAdd"},
        {"frmGridLayersBasic", "option", "optExact"},
        {"frmGridLayersBasic", "press", "cmdOK"},
        {"frmPointOutputOptions", "option", "optNewTable"},
        {"frmPointOutputOptions", "set", "txtNewTable", Out("dist")},
        {"frmPointOutputOptions", "press", "cmdOK"}}},
      {"Quarnel.cmdImportFromR",
       {{"frmRImport_1", "pick", "lbxLayers", "", 0},
        {"frmRImport_1", "pick", "lbxFields", "", 0},
        {"frmRImport_1", "pick", "cbxValue", "", 1},
        {"frmRImport_1", "set", "txtOutput", Out("facets")},
        {"frmRImport_1", "press", "cmdOK"},
        {"frmRImport_2", "file", "", In("Centroids.csv")},
        {"frmRImport_2", "press", "cmdCentroids"},
        {"frmRImport_2", "file", "", In("BinWidths.csv")},
        {"frmRImport_2", "press", "cmdBinWidth"},
        {"frmRImport_2", "file", "", In("Params.csv")},
        {"frmRImport_2", "press", "cmdParams"},
        {"frmRImport_2", "file", "", In("EvalPoints.csv")},
        {"frmRImport_2", "press", "cmdEvalPoints"},
        {"frmRImport_2", "press", "cmdOK"},
        {"frmRImport_3", "press", "cmdOK"},
        {"frmRImport_4", "press", "cmdOK"}}},
  };
  for (const Walk& walk : walks) {
    SCOPED_TRACE(walk.command);
    Run(walk.command, walk.actions);
    EXPECT_TRUE(driver->walk.empty()) << "the walk stopped before " << driver->walk.front().form << "."
                                      << driver->walk.front().control << "; asked:\n"
                                      << Lines(driver->asked);
    EXPECT_EQ(driver->checked.count("frmReportDialog"), walk.reports ? 1u : 0u);
    EXPECT_TRUE(driver->problems.empty()) << Lines(driver->problems);
  }
}

}  // namespace
}  // namespace screentest

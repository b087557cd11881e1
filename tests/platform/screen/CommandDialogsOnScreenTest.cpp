// The library's own dialogs on screen: the TPI dialog and the 3-class wizard
// driven with real clicks and keys through the same choices as the sample
// scripts; what they write must be what the scripted runs write.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/HostCommands.h"
#include "app/HostSupport.h"
#include "platform/forms/RichTextBox.h"
#include "platform/host/app/Application.h"
#include "platform/screen/MainWindow.h"
#include "platform/screen/MapView.h"
#include "tests/fixtures/HostScripts.h"
#include "tests/platform/screen/ScreenTestSupport.h"

namespace screentest {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A report without the lines that tell when it ran and how long it took,
// and with the run's own folder named alike for both runs.
std::string Timeless(const std::string& report, const fs::path& folder) {
  std::istringstream in(report);
  std::string line, out;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Analysis Began:", 0) == 0 || line.rfind("Analysis Complete:", 0) == 0 ||
        line.rfind("Time Elapsed:", 0) == 0)
      continue;
    for (size_t at; (at = line.find(folder.string())) != std::string::npos;)
      line.replace(at, folder.string().size(), "<run folder>");
    out += line + "\n";
  }
  return out;
}

class CommandsOnScreen : public OnScreen {
 protected:
  void SetUp() override {
    OnScreen::SetUp();
    root = fs::temp_directory_path() / ("quarnel-screen-cmd-" + std::to_string(getpid()));
    fs::remove_all(root);
    for (const char* run : {"script", "screen"}) {
      fs::create_directories(root / run);
      for (const char* f : {"sample_dem.tif", "sample_map.json"})
        fs::copy_file(fs::path(QUARNEL_SOURCE_DIR) / "data" / f, root / run / f);
    }
  }
  void TearDown() override {
    fs::remove_all(root);
    OnScreen::TearDown();
  }

  // The scripted run through the host program; returns its standard output.
  std::string Scripted(const std::string& command, const std::string& script) {
    const auto run = fixtures::RunHost("run " + (root / "script" / "sample_map.json").string() + " --command " +
                                       command + " --script " + QUARNEL_SOURCE_DIR + "/data/" + script);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    return run.out;
  }

  // The same command in this process with its dialogs on screen; the steps
  // queued with OnShow answer them.
  void OnScreenRun(const std::string& command) {
    const auto extension = app::LoadExtension(app::DefaultLibraryPath());
    auto application = app::NewApplication();
    const std::string doc = (root / "screen" / "sample_map.json").string();
    application->Start(extension.registry, doc);
    EXPECT_TRUE(application->RunCommand(command));
    application->SaveDocument(doc);
    application->Shutdown();
    EXPECT_TRUE(application->ErrorDialog()->Shown().empty());
    EXPECT_EQ(driver->PendingSteps(), 0u) << "a dialog never showed";
  }

  // A user's pick with the keyboard: Home, then Down to the item (each move
  // the user makes is a pick the form sees).
  void Pick(forms::Form& form, const std::string& control, const std::string& text) {
    auto* combo = Widget<QComboBox>(form, control);
    ASSERT_NE(combo, nullptr) << control;
    const int index = combo->findText(QString::fromStdString(text));
    ASSERT_GE(index, 0) << control << " has no item " << text;
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentText().toStdString(), text);
  }
  // A user's typing of a new text: the old one selected and deleted first
  // (typed over a selection, a sign key may keep what it replaces).
  void Retype(forms::Form& form, const std::string& control, const std::string& text) {
    auto* edit = Widget<QLineEdit>(form, control);
    ASSERT_NE(edit, nullptr) << control;
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QString::fromStdString(text));
    EXPECT_EQ(edit->text().toStdString(), text);
  }
  // The sample scripts' first choices: the DEM, plain TPI, a circle of 10 cells.
  void ChooseNeighbourhood(forms::Form& f) {
    Pick(f, "cbxLayers", "sample_dem");
    Pick(f, "cbxTPIOption", "TPI");
    Pick(f, "cbxNbrHoodType", "Circle");
    Pick(f, "cbxSizeUnits", "Cells");
    Retype(f, "txtNbr1", "10");
  }
  void Press(forms::Form& form, const std::string& control) {
    auto* button = Widget<QPushButton>(form, control);
    ASSERT_NE(button, nullptr) << control;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // The report viewer: its text kept, then closed with its OK button.
  void ReadReport(std::string& into) {
    driver->WhenShown("frmReportDialog", [this, &into](forms::Form& f) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(driver->WindowOf(f)));
      if (auto* box = dynamic_cast<forms::RichTextBox*>(f.Control("txtReport"))) into = box->Text();
      Press(f, "cmdOK");
    });
  }

  fs::path root;
};

TEST_F(CommandsOnScreen, TheTPIDialogOnScreenWritesTheScriptedRaster) {
  const std::string scripted = Scripted("Quarnel.cmdTPI", "tpi_sample_script.json");
  std::string report;
  driver->WhenShown("frmBasicTPI", [&](forms::Form& f) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(driver->WindowOf(f)));
    ChooseNeighbourhood(f);
    Pick(f, "cbxFormat", "TIFF File");
    Press(f, "cmdOK");
  });
  ReadReport(report);
  OnScreenRun("Quarnel.cmdTPI");
  const fs::path a = root / "script" / "TPI.tif", b = root / "screen" / "TPI.tif";
  ASSERT_TRUE(fs::exists(a)) << scripted;
  ASSERT_TRUE(fs::exists(b));
  EXPECT_TRUE(ReadBytes(a) == ReadBytes(b)) << "the rasters differ";
  EXPECT_FALSE(report.empty());
  EXPECT_NE(Timeless(scripted, root / "script").find(Timeless(report, root / "screen")), std::string::npos)
      << report << "\n---\n"
      << scripted;
}

TEST_F(CommandsOnScreen, TheThreeClassWizardOnScreenWritesTheScriptedRaster) {
  const std::string scripted = Scripted("Quarnel.cmdSlope3", "slope3_sample_script.json");
  std::string report;
  driver->WhenShown("frmSlope3", [&](forms::Form& f) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(driver->WindowOf(f)));
    ChooseNeighbourhood(f);
    Press(f, "cmdReset");  // the class names show on top until answered
    // The class names were answered (below) and the wizard is back.
    Retype(f, "txtThreshA", "-5");
    Retype(f, "txtThreshB", "5");
    Pick(f, "cbxFormat", "TIFF File");
    Press(f, "cmdOK");
  });
  driver->WhenShown("frmClassNames3", [&](forms::Form& f) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(driver->WindowOf(f)));
    Retype(f, "txt1", "Valleys");
    Press(f, "cmdYes");
  });
  ReadReport(report);
  OnScreenRun("Quarnel.cmdSlope3");
  std::vector<std::string> written;
  for (const auto& e : fs::directory_iterator(root / "script"))
    if (e.path().extension() == ".tif" && e.path().filename() != "sample_dem.tif")
      written.push_back(e.path().filename().string());
  ASSERT_FALSE(written.empty()) << scripted;
  for (const std::string& name : written) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(root / "screen" / name));
    EXPECT_TRUE(ReadBytes(root / "script" / name) == ReadBytes(root / "screen" / name)) << "the rasters differ";
  }
  EXPECT_NE(Timeless(scripted, root / "script").find(Timeless(report, root / "screen")), std::string::npos)
      << report << "\n---\n"
      << scripted;
}

TEST_F(CommandsOnScreen, AMenuCommandInTheWindowAddsItsLayerAndTheLayerPickedInTheListIsPreselected) {
  driver->WhenShown("frmBasicTPI", [&](forms::Form& f) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(driver->WindowOf(f)));
    ChooseNeighbourhood(f);
    Pick(f, "cbxFormat", "TIFF File");
    Press(f, "cmdOK");
  });
  std::string report;
  ReadReport(report);
  const auto extension = app::LoadExtension(app::DefaultLibraryPath());
  auto application = app::NewApplication();
  const std::string doc = (root / "screen" / "sample_map.json").string();
  application->Start(extension.registry, doc);
  {
    screen::MainWindow window(application, doc);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* tpi = window.findChild<QAction*>("Quarnel.cmdTPI");
    ASSERT_NE(tpi, nullptr);
    tpi->trigger();
    ASSERT_EQ(window.LayerList().count(), 2);
    EXPECT_EQ(window.LayerList().item(0)->text(), "TPI");
    const QImage& drawn = window.View().Image();
    EXPECT_NE(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2), QColor(Qt::white));
    // The job's progress messages are gone once it has ended.
    EXPECT_TRUE(window.statusBar()->currentMessage().isEmpty()) << window.statusBar()->currentMessage().toStdString();

    // The layer clicked in the list is the one the next dialog preselects.
    QListWidget& list = window.LayerList();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(1)).center());
    std::string preselected;
    driver->WhenShown("frmBasicTPI", [&](forms::Form& f) {
      preselected = Widget<QComboBox>(f, "cbxLayers")->currentText().toStdString();
      f.Control("cmdCancel") ? Press(f, "cmdCancel") : forms::Unload(f);
    });
    tpi->trigger();
    EXPECT_EQ(preselected, "sample_dem");
    // Shown again, the list keeps the selection.
    EXPECT_EQ(list.currentRow(), 1);
    application->SaveDocument(doc);
  }
  application->Shutdown();
  EXPECT_FALSE(report.empty());
  EXPECT_TRUE(fs::exists(root / "screen" / "TPI.tif"));
}

}  // namespace
}  // namespace screentest

// A progress meter on screen: Stop pressed with the mouse while the export
// for R runs ends the job as a scripted Stop does: the cancel text in the
// report, the meter offering Close, no table written.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <filesystem>

#include "app/HostCommands.h"
#include "app/HostSupport.h"
#include "platform/forms/Buttons.h"
#include "platform/forms/RichTextBox.h"
#include "platform/host/app/Application.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/HostScripts.h"
#include "tests/platform/screen/ScreenTestSupport.h"

namespace screentest {
namespace {

namespace fs = std::filesystem;

// The fixture builds a map from generated inputs and gives the test small helpers that drive a
// dialog's widgets with mouse and key events.
class MeterOnScreen : public OnScreen {
 protected:
  fixtures::TempDir inputs, dir;
  void SetUp() override {
    OnScreen::SetUp();
    // Standard error is joined to the output, so a failing script shows its reason in the
    // assertion message.
    const auto made = fixtures::RunCommand("/usr/bin/python3 " + std::string(QUARNEL_SOURCE_DIR) +
                                           "/tests/tools/export_r/export_fixture.py " + inputs.path() + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    std::string args = "new " + Map();
    for (const char* r : {"classes.tif", "elev.tif", "slope.tif", "landsat.tif"}) args += " --raster " + inputs / r;
    args += " --features " + inputs / "soils.shp";
    // The export needs this map, so a nonzero exit code ends the setup here.
    ASSERT_EQ(fixtures::RunHost(args).exitCode, 0);
    // The folder is made in advance because the test lists it at the end: directory_iterator
    // throws on a missing folder, while an empty one simply gives no entries.
    fs::create_directories(Out());
  }
  std::string Map() const { return dir / "map.json"; }
  std::string Out() const { return dir / "out"; }

  // Finds the row by its exact text, so a reordered list does not matter. The click goes to the
  // viewport because visualItemRect gives viewport coordinates. A failed assertion returns from
  // this helper only, not from the step that called it.
  void ClickRow(forms::Form& form, const std::string& control, const std::string& text) {
    auto* list = Widget<QListWidget>(form, control);
    ASSERT_NE(list, nullptr) << control;
    const auto found = list->findItems(QString::fromStdString(text), Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << control << " has no row " << text;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
  }
  void CheckRow(forms::Form& form, const std::string& control, int row) {
    auto* list = Widget<QListWidget>(form, control);
    ASSERT_NE(list, nullptr) << control;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    // The click makes the row current, and the space bar then toggles that current row's check
    // box.
    QTest::keyClick(list, Qt::Key_Space);
  }
  void Press(forms::Form& form, const std::string& control) {
    QTest::mouseClick(Widget<QPushButton>(form, control), Qt::LeftButton);
  }
};

// The steps are registered before the command starts, because RunCommand returns only after the
// dialogs are done. The locals they capture by reference must outlive Shutdown.
TEST_F(MeterOnScreen, StopPressedWhileTheExportRunsEndsItWithTheCancelText) {
  driver->WhenShown("frmRasterExportLayerID", [&](forms::Form& f) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(driver->WindowOf(f)));
    auto* templ = Widget<QComboBox>(f, "cbxTemplate");
    QTest::keyClick(templ, Qt::Key_Home);
    // The index bound ends the loop at the last entry when "classes" is missing; without it the
    // test would press Down forever.
    while (templ->currentText() != "classes" && templ->currentIndex() + 1 < templ->count())
      QTest::keyClick(templ, Qt::Key_Down);
    for (int row : {0, 1, 3}) CheckRow(f, "lbxLayers", row);
    Press(f, "cmdAdd");  // the field picker shows on top until answered (below)
    auto* format = Widget<QComboBox>(f, "cbxFormat");
    QTest::keyClick(format, Qt::Key_Home);
    while (format->currentText() != "Comma-Delimited (*.csv)" && format->currentIndex() + 1 < format->count())
      QTest::keyClick(format, Qt::Key_Down);
    auto* output = Widget<QLineEdit>(f, "txtOutput");
    QTest::mouseClick(output, Qt::LeftButton);
    // Selecting and deleting first removes a proposed path, which the typed one would otherwise be
    // added to.
    QTest::keyClick(output, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(output, Qt::Key_Backspace);
    QTest::keyClicks(output, QString::fromStdString(Out() + "/"));
    Press(f, "cmdOK");
  });
  driver->WhenShown("frmRadudoruzedaLayerID", [&](forms::Form& f) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(driver->WindowOf(f)));
    ClickRow(f, "lbxLayers", "soils");
    ClickRow(f, "lbxFields", "clay");
    Press(f, "cmdOK");
  });
  bool stopped = false, closed = false;
  driver->WhenShown("frmKelProgressMeterBasic", [&](forms::Form& f) {
    // The job pumps while it runs: this click lands in one of its pumps.
    Press(f, "cmdStop");
    // This records only that the button was pressed; that the job really ended early is shown by
    // the report text.
    stopped = true;
  });
  std::string report;
  driver->WhenShown("frmReportDialog", [&](forms::Form& f) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(driver->WindowOf(f)));
    // If the box is missing, the report stays empty and the comparison at the end fails.
    if (auto* box = dynamic_cast<forms::RichTextBox*>(f.Control("txtReport"))) report = box->Text();
    // Once the job ended the meter offers Close; pressing it closes the meter.
    for (forms::Form* meter : forms::LoadedForms()) {
      // Other loaded forms and a hidden meter are passed over, so closed stays false unless a
      // visible meter was found.
      if (meter->Name() != "frmKelProgressMeterBasic" || !meter->Visible()) continue;
      auto* stop = dynamic_cast<forms::CommandButton*>(meter->Control("cmdStop"));
      EXPECT_EQ(stop->Caption(), "Close");
      QTest::mouseClick(driver->WidgetOf(*stop), Qt::LeftButton);
      closed = !meter->Visible() || !meter->IsLoaded();
    }
    Press(f, "cmdOK");
  });

  const auto extension = app::LoadExtension(app::DefaultLibraryPath());
  auto application = app::NewApplication();
  application->Start(extension.registry, Map());
  EXPECT_TRUE(application->RunCommand("Quarnel.cmdExportForR"));
  application->Shutdown();
  EXPECT_EQ(driver->PendingSteps(), 0u) << "a dialog never showed";
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(closed);
  EXPECT_EQ(report, "Exited Function Prematurely...\r\n");
  // With a start position of 0, rfind can match only at the beginning, so this is a prefix test.
  // An empty folder passes.
  for (const auto& e : fs::directory_iterator(Out()))  // at most partial tables, never a temporary grid
    EXPECT_EQ(e.path().filename().string().rfind("FuzzyData_Class", 0), 0u) << e.path();
}

}  // namespace
}  // namespace screentest

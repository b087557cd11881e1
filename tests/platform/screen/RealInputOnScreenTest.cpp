// The dialogs under real input: mouse moves, clicks and keys sent to the X
// server by xdotool, as a person's input reaches the program, not events
// handed to the widgets. The TPI dialog filled by clicks and typing, its
// report read back from the viewer's window; the density dialog's output
// box clicked and typed into; a browse button clicked.
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTextEdit>
#include <filesystem>

#include "app/HostCommands.h"
#include "app/HostSupport.h"
#include "platform/forms/Form.h"
#include "platform/forms/TextControls.h"
#include "platform/host/app/Application.h"
#include "tests/fixtures/Commands.h"
#include "tests/platform/screen/RealInputSupport.h"

namespace screentest {
namespace {

TEST_F(RealInput, TheTPIDialogFilledByClicksAndTypingWritesItsRasterAndTheViewerShowsTheReport) {
  std::string shown;
  driver->WhenShown("frmBasicTPI", [&](forms::Form& f) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(driver->WindowOf(f)));
    ClickItem(Widget<QComboBox>(f, "cbxNbrHoodType"), "Circle");
    Click(Widget<QLineEdit>(f, "txtNbr1"));
    EXPECT_EQ(f.ActiveControl(), f.Control("txtNbr1")) << "a click does not focus the radius box";
    X("key ctrl+a BackSpace");
    Type("3");
    EXPECT_EQ(static_cast<forms::TextBox*>(f.Control("txtNbr1"))->Text(), "3");
    ClickItem(Widget<QComboBox>(f, "cbxFormat"), "TIFF File");
    Click(Widget<QLineEdit>(f, "txtOutput"));
    X("key ctrl+a BackSpace");
    Type((root / "tpi3").string());
    Click(Widget<QPushButton>(f, "cmdOK"));
  });
  driver->WhenShown("frmReportDialog", [&](forms::Form& f) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(driver->WindowOf(f)));
    auto* report = Widget<QTextEdit>(f, "txtReport");
    ASSERT_NE(report, nullptr);
    Click(report);  // the box is on top: a click reaches it
    EXPECT_TRUE(report->hasFocus());
    shown = report->toPlainText().toStdString();
    Click(Widget<QPushButton>(f, "cmdOK"));
  });
  Run("Quarnel.cmdTPI");
  EXPECT_TRUE(fs::exists(root / "tpi3.tif"));
  EXPECT_NE(shown.find("tpi3.tif"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Radius"), std::string::npos) << shown;
}

TEST_F(RealInput, TheDensityDialogsOutputBoxTakesAClickTypingAndTabAndItsBrowseButtonOpensTheBrowseDialog) {
  std::string browseTitle;
  driver->WhenShown("frmDensityRaster", [&](forms::Form& f) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(driver->WindowOf(f)));
    Click(Widget<QLineEdit>(f, "txtOutput"));
    EXPECT_EQ(f.ActiveControl(), f.Control("txtOutput")) << "a click does not focus the output box";
    X("key End");
    Type("_typed");
    EXPECT_NE(static_cast<forms::TextBox*>(f.Control("txtOutput"))->Text().find("_typed"), std::string::npos);
    X("key Tab");  // the tab order as designed: the browse button follows the output box
    EXPECT_EQ(f.ActiveControl(), f.Control("cmdGetWorkspace"));
    AnswerNextDialog([&](QWidget* dialog) {
      browseTitle = dialog->windowTitle().toStdString();
      static_cast<QDialog*>(dialog)->reject();
    });
    Click(Widget<QPushButton>(f, "cmdGetWorkspace"));
    Click(Widget<QPushButton>(f, "cmdCancel"));
  });
  Run("Quarnel.cmdDensity");
  EXPECT_EQ(browseTitle, "Specify Output Density Raster Dataset");
}

// A threshold replaced as a user replaces any text: its digits selected with
// Ctrl+A, then the new number typed. The minus sign takes the selection with
// it, so the classes are cut at -1.5 and 2, not at -10.5 and 2.
TEST_F(RealInput, ASignedThresholdTypedOverItsSelectionIsTheNumberTheRunClassifiesWith) {
  std::string shown, thresholdA;
  driver->WhenShown("frmSlope3", [&](forms::Form& f) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(driver->WindowOf(f)));
    ClickItem(Widget<QComboBox>(f, "cbxNbrHoodType"), "Circle");
    Click(Widget<QLineEdit>(f, "txtNbr1"));
    X("key ctrl+a BackSpace");
    Type("3");
    ClickItem(Widget<QComboBox>(f, "cbxFormat"), "TIFF File");
    Click(Widget<QLineEdit>(f, "txtOutput"));
    X("key ctrl+a BackSpace");
    Type((root / "classes3").string());
    for (const auto& [box, number] : {std::pair{"txtThreshA", "0"}, {"txtThreshB", "2"}}) {
      Click(Widget<QLineEdit>(f, box));
      X("key ctrl+a BackSpace");
      Type(number);
    }
    Click(Widget<QLineEdit>(f, "txtThreshA"));
    X("key ctrl+a minus");
    Type("1.5");
    thresholdA = static_cast<forms::TextBox*>(f.Control("txtThreshA"))->Text();
    Click(Widget<QPushButton>(f, "cmdOK"));
  });
  driver->WhenShown("frmReportDialog", [&](forms::Form& f) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(driver->WindowOf(f)));
    shown = Widget<QTextEdit>(f, "txtReport")->toPlainText().toStdString();
    Click(Widget<QPushButton>(f, "cmdOK"));
  });
  Run("Quarnel.cmdSlope3");
  EXPECT_EQ(thresholdA, "-1.5");
  EXPECT_TRUE(fs::exists(root / "classes3.tif"));
  EXPECT_NE(shown.find("TPI <= [-1.5] units"), std::string::npos) << shown;
  EXPECT_NE(shown.find("[-1.5] units < TPI <= [2] units"), std::string::npos) << shown;
}

}  // namespace
}  // namespace screentest

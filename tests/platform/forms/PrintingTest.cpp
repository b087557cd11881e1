/*
 * Drives the printer and file dialogs of a one-control form with nobody at the screen: each test
 * installs a driver holding ready answers, opens the dialogs, then checks what the calling code
 * gets back. The first test carries on from the printer dialog to a printed PDF and counts its
 * pages. The driver is installed globally through SetDriver, so each test removes it at its end.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/forms/CommonDialog.h"
#include "platform/forms/Form.h"
#include "platform/forms/RichText.h"
#include "platform/forms/ScriptedDriver.h"
#include "platform/forms/TestDriver.h"
#include "platform/os/Clock.h"
#include "platform/os/Error.h"
#include "platform/os/Files.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/Fixtures.h"

namespace {

using fixtures::PdfPages;

class frmPrint : public forms::Form {
 public:
  forms::CommonDialog dlgCommon{this, "dlgCommon"};
  frmPrint() : Form("frmPrint") {}
};

// A report of 130 rows at exactly 12 pt: 54 rows fill the 9-inch box of a
// Letter page with 1-inch margins, so it prints on three pages.
TEST(PrintRichText, ThreePageReportThroughThePrinterDialog) {
  if (!fixtures::HaveProgram("pdfinfo")) GTEST_SKIP() << "pdfinfo missing";
  fixtures::TempDir dir;
  const std::string out = dir / "report.pdf";
  // The negative \sl-240 asks for lines of exactly 240 twips, or 12 pt, whatever the font's own
  // height. That fixes the page count: 130 rows split into 54, 54 and 22.
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\sl-240\\slmult0\\f0\\fs20 ";
  for (int i = 1; i <= 130; ++i)
    rtf += "Row " + std::to_string(i) + "\\tab " + forms::RtfEscape("value {x}") + "\\par ";
  rtf += "}";

  auto driver = forms::ScriptDriver::FromText(R"({ "actions": [ { "do": "printer", "answer": "ok", "output": ")" + out +
                                              R"(" }, { "do": "printer", "answer": "cancel" } ] })");
  driver->SetLog([](const std::string&) {});
  forms::SetDriver(driver);
  frmPrint f;
  // The dialog's choice is expected in the shared Printer object; PrintRichText is given no path
  // of its own and must still write there.
  f.dlgCommon.SetPrinterDefault(true);
  f.dlgCommon.ShowPrinter();
  EXPECT_EQ(forms::Printer().OutputPath(), out);
  EXPECT_EQ(forms::PrintRichText(forms::RichText::Parse(rtf)), out);
  EXPECT_EQ(PdfPages(out), 3);

  // The script's second action is a cancel, which has to surface as an error once CancelError is
  // on.
  f.dlgCommon.SetCancelError(true);
  try {
    f.dlgCommon.ShowPrinter();
    ADD_FAILURE() << "cancel must raise with CancelError";
  } catch (const os::Error& e) {
    EXPECT_EQ(e.number, os::err::CancelSelected);
  }
  EXPECT_TRUE(driver->Finished());
  forms::Unload(f);
  forms::SetDriver(nullptr);
  os::SetClock(nullptr);
  // The printer object outlives the test, so the path into the temporary directory is cleared.
  forms::Printer().SetOutputPath("");
}

TEST(CommonDialog, FileDialogAnswersAndCancel) {
  auto driver = std::make_shared<forms::TestDriver>();
  forms::SetDriver(driver);
  frmPrint f;
  f.dlgCommon.SetFileName("start.csv");
  // Answers are used up in order: the open takes the path, the first save is cancelled quietly,
  // and the second cancel throws.
  driver->ExpectFileDialog({true, "/data/r/Centroids.csv"});
  driver->ExpectFileDialog({false, ""});
  driver->ExpectFileDialog({false, ""});
  f.dlgCommon.ShowOpen();
  EXPECT_EQ(f.dlgCommon.FileName(), "/data/r/Centroids.csv");
  EXPECT_EQ(f.dlgCommon.FileTitle(), "Centroids.csv");
  f.dlgCommon.ShowSave();  // cancelled: unchanged
  EXPECT_EQ(f.dlgCommon.FileName(), "/data/r/Centroids.csv");
  f.dlgCommon.SetCancelError(true);
  EXPECT_THROW(f.dlgCommon.ShowSave(), os::Error);
  EXPECT_TRUE(driver->TranscriptHas("file open \"\" -> /data/r/Centroids.csv"));
  forms::SetDriver(nullptr);
}

}  // namespace

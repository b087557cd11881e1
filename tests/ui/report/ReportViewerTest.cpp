/*
 * Drives the report dialog through its buttons and checks what reaches the text box, the clipboard
 * and the printed PDF. The modal tests register an OnModal handler before Show(1), because the
 * handler does the pressing while the dialog is open and has to close it for Show to return.
 * Reports go in through SetReport, which also copes with very large ones, or straight into
 * txtReport.
 */
#include <gtest/gtest.h>

#include <regex>

#include "platform/forms/Actions.h"
#include "platform/forms/CommonDialog.h"
#include "platform/os/Clipboard.h"
#include "platform/os/Files.h"
#include "platform/os/TextFiles.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/ui/UiFixture.h"
#include "ui/report/LargeReportText.h"
#include "ui/report/frmReportDialog.h"

namespace quarnel {
namespace {

using ReportViewer = UiFixture;

// Counts page objects by searching the file's bytes for /Type /Page. The pattern's last class asks
// for a character other than s, which keeps the /Pages tree node out of the count.
int PdfPageCount(const std::string& path) {
  const std::string bytes = os::ReadFile(path);
  const std::regex page(R"(/Type\s*/Page[^s])");
  return static_cast<int>(
      std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), page), std::sregex_iterator()));
}

std::string LongReport(int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i) text += "Report line " + std::to_string(i) + "\r\n";
  return text;
}

TEST_F(ReportViewer, AReportPastTheRichTextReadersLimitShowsItsTextNotItsSource) {
  // A small report reads the same through the box and the large-report reader.
  const std::string small =
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red0\\green0\\blue0;}\\viewkind4\\pard\\qc\\b\\f0 -- "
      "Complete --\\b0\\par Path = C:\\\\a \\{b\\} \\u233?t\\'e9\\tab x\\line y{\\*\\generator me;}\\par end}";
  auto viewer = forms::MakeForm<frmReportDialog>();
  // The sample mixes escaped characters, a Unicode character with its fallback, a hex byte, a tab,
  // a line break and an ignorable group, and both readers must agree on all of it. The fallback ?
  // is dropped, and the generator group leaves no text.
  viewer->SetReport(small);
  EXPECT_EQ(PlainTextOfRtf(small), viewer->txtReport.Text());
  EXPECT_EQ(PlainTextOfRtf(small), "-- Complete --\r\nPath = C:\\a {b} \u00e9t\u00e9\tx\r\ny\r\nend");
  // Past the reader's 16 MiB the box would show the RTF source.
  std::string big = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 ";
  while (big.size() <= kRichTextReaderLimit) big += "\\par Centroid #1: 0.50000000";
  big += "}";
  // The loop has just carried the size past kRichTextReaderLimit, so the box alone could not
  // render this report.
  viewer->SetReport(big);
  const std::string shown = viewer->txtReport.Text();
  EXPECT_EQ(shown.find("\\par"), std::string::npos);
  // Two line breaks of 2 characters each and 23 characters of text make the 27 compared.
  EXPECT_EQ(shown.substr(0, 27), "\r\nCentroid #1: 0.50000000\r\n");
  // Plain text stays as it is.
  viewer->SetReport("Exited Function Prematurely...\r\n");
  EXPECT_EQ(viewer->txtReport.Text(), "Exited Function Prematurely...\r\n");
}

TEST_F(ReportViewer, CopyPutsPlainTextAndForRichReportsTheRtfToo) {
  const std::string rich = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Mean: \\b 12.5\\b0\\par Done}";
  const struct {
    const char* what;
    std::string report;
    std::string text;
    bool rtf;
  } cases[] = {
      {"rich", rich, "Mean: 12.5\r\nDone", true},
      {"plain", "Analysis Began: now\r\nTime Elapsed: 1 s", "Analysis Began: now\r\nTime Elapsed: 1 s", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both formats are filled beforehand. Copying a plain report must remove the old RTF as well,
    // or a paste could bring back an earlier copy.
    os::Clipboard::SetText("left over");
    os::Clipboard::SetRtf("{\\rtf1 left over}");
    auto viewer = forms::MakeForm<frmReportDialog>();
    viewer->txtReport.SetTextRTF(c.report);
    driver->OnModal("frmReportDialog", [](forms::Form& f, forms::Actions& a) {
      auto& v = static_cast<frmReportDialog&>(f);
      a.Press(v.cmdCopy);
      // ASSERT leaves the handler when no control is active, before the next line would use the
      // null pointer.
      ASSERT_NE(v.ActiveControl(), nullptr);
      EXPECT_EQ(v.ActiveControl()->Name(), "cmdOK");
      a.PressKey(f, forms::Key::Enter);  // Exit has the focus
    });
    viewer->Show(1);
    EXPECT_FALSE(viewer->IsLoaded());
    EXPECT_EQ(os::Clipboard::GetText(), c.text);
    EXPECT_EQ(os::Clipboard::HasRtf(), c.rtf);
    if (c.rtf) {
      EXPECT_EQ(os::Clipboard::GetRtf(), c.report);
    }
  }
}

TEST_F(ReportViewer, PrintWritesOnePdfPageForAShortReportAndMoreForALongOne) {
  fixtures::TempDir dir;
  // An empty report still makes one page. The long one is given a range, since its exact number of
  // pages depends on font and line height.
  const struct {
    const char* what;
    std::string report;
    int minPages, maxPages;
  } cases[] = {
      {"short", "One line", 1, 1},
      {"empty", "", 1, 1},
      {"long", LongReport(200), 3, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string pdf = dir / (std::string(c.what) + ".pdf");
    auto viewer = forms::MakeForm<frmReportDialog>();
    viewer->txtReport.SetTextRTF(c.report);
    // Answers the dialog that cmdPrint opens: accepted, with the output going to this path. It has
    // to be in place before Show, as the press happens inside it.
    driver->ExpectPrinter({true, pdf});
    driver->OnModal("frmReportDialog", [](forms::Form& f, forms::Actions& a) {
      auto& v = static_cast<frmReportDialog&>(f);
      a.Press(v.cmdPrint);
      EXPECT_EQ(v.ActiveControl()->Name(), "cmdOK");
      a.Press(v.cmdOK);
    });
    viewer->Show(1);
    ASSERT_TRUE(os::FileExists(pdf));
    const int pages = PdfPageCount(pdf);
    EXPECT_GE(pages, c.minPages);
    EXPECT_LE(pages, c.maxPages);
  }
  EXPECT_TRUE(driver->ErrorReports().empty());
}

TEST_F(ReportViewer, CancellingThePrinterDialogPrintsNothingAndSaysNothing) {
  fixtures::TempDir dir;
  // The path is set in advance so that a print in spite of the cancelled dialog would leave a file
  // to find.
  forms::Printer().SetOutputPath(dir / "never.pdf");
  auto viewer = forms::MakeForm<frmReportDialog>();
  viewer->txtReport.SetTextRTF("Report");
  driver->ExpectPrinter({false, ""});
  driver->OnModal("frmReportDialog", [](forms::Form& f, forms::Actions& a) {
    a.Press(static_cast<frmReportDialog&>(f).cmdPrint);
    a.Close(f);
  });
  viewer->Show(1);
  EXPECT_FALSE(os::PathExists(dir / "never.pdf"));
  EXPECT_TRUE(driver->ErrorReports().empty());
  EXPECT_TRUE(driver->MessageBoxes().empty());
}

TEST_F(ReportViewer, LoadingFitsTheHeightToExitAndResizingKeepsTheButtonsInProportion) {
  auto viewer = forms::MakeForm<frmReportDialog>();
  viewer->txtReport.SetTextRTF("Report");
  EXPECT_EQ(viewer->ScaleHeight(), 2730 + 345);
  EXPECT_EQ(viewer->Caption(), " Report");
  driver->OnModal("frmReportDialog", [](forms::Form& f, forms::Actions& a) {
    auto& v = static_cast<frmReportDialog&>(f);
    // The sizes before the resize serve as the base. Doubling the width doubles the button's left
    // edge, with 2 units allowed for rounding, while its top moves by the full 300 and the text
    // box takes up the whole extra width.
    const int32_t width = f.Width();
    const int32_t okLeft = v.cmdOK.Left(), okTop = v.cmdOK.Top(), boxWidth = v.txtReport.Width();
    a.Resize(f, width * 2, f.Height() + 300);
    EXPECT_NEAR(v.cmdOK.Left(), okLeft * 2, 2);
    EXPECT_EQ(v.cmdOK.Top(), okTop + 300);
    EXPECT_EQ(v.txtReport.Width(), boxWidth + width);
    a.Press(v.cmdOK);
  });
  viewer->Show(1);
}

}  // namespace
}  // namespace quarnel

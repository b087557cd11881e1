// One clipboard: a report copied with the viewer's "Copy to Clipboard",
// clicked with the mouse, is what Ctrl+V then pastes into a text box of the
// program, whatever was copied before; the window system's clipboard holds
// it too, in plain text and RTF, for other programs, the plain text with
// this platform's line ends (LF: a terminal pastes no empty line between).
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/forms/TextControls.h"
#include "platform/os/Clipboard.h"
#include "tests/platform/screen/RealInputSupport.h"
#include "tests/platform/screen/ScreenTestForms.h"
#include "ui/report/frmReportDialog.h"

namespace screentest {
namespace {

const char* const kReport =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Statistics Report\\par Mean\\tab 108.5\\par Layers: dem, "
    "slope\\par}";
const char* const kReportText = "Statistics Report\r\nMean\t108.5\r\nLayers: dem, slope\r\n";
const char* const kReportTextLf = "Statistics Report\nMean\t108.5\nLayers: dem, slope\n";

TEST_F(RealInput, AReportCopiedInTheViewerIsWhatCtrlVPastesIntoABoxOfTheProgram) {
  // Something copied before, in another box.
  QGuiApplication::clipboard()->setText(QStringLiteral("copied before"));

  auto viewer = forms::MakeForm<quarnel::frmReportDialog>();
  viewer->SetReport(kReport);
  ShowModal(*viewer, [&] {
    Click(Widget<QPushButton>(*viewer, "cmdCopy"));
    Click(Widget<QPushButton>(*viewer, "cmdOK"));
  });
  const QMimeData* held = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->text().toStdString(), kReportTextLf);
  EXPECT_EQ(held->data(QStringLiteral("text/rtf")).toStdString(), kReport);
  EXPECT_EQ(os::Clipboard::GetText(), kReportText);

  auto form = forms::MakeForm<frmKinds>();
  ShowModal(*form, [&] {
    // The manager gives the window the keyboard once it is framed: the
    // click that puts the caret into the box waits for that.
    auto* notes = Widget<QPlainTextEdit>(*form, "txtNotes");
    EXPECT_TRUE(QTest::qWaitForWindowActive(notes->window()));
    // On a busy machine the manager may still be moving the window in as
    // the first click lands: the click is made again where the box now is.
    for (int tries = 0; tries < 3 && QApplication::focusWidget() != notes; ++tries) {
      Click(notes);
      for (int waited = 0; QApplication::focusWidget() != notes && waited < 1000; waited += 50) QTest::qWait(50);
    }
    EXPECT_EQ(QApplication::focusWidget(), notes) << "the click did not reach the box";
    X("key ctrl+v");
    // The key and the paste arrive through the X server: on a busy machine
    // later than the usual wait.
    for (int waited = 0; form->txtNotes.Text().empty() && waited < 5000; waited += 50) QTest::qWait(50);
    EXPECT_EQ(form->txtNotes.Text(), kReportText);
  });
}

}  // namespace
}  // namespace screentest

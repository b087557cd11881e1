// The export command in process: its members, the frame around the dialog
// (refresh, end-of-command calls, document update), a closed dialog that
// runs nothing, and runs whose report or failure text reaches the viewer.
#include <gtest/gtest.h>

#include "platform/host/app/Protocol.h"
#include "platform/os/Files.h"
#include "platform/os/TextFiles.h"
#include "shell/clsExtension.h"
#include "tests/tools/export_r/ExportSession.h"
#include "tools/export_r/frmRasterExportLayerID.h"
#include "ui/report/frmReportDialog.h"

namespace quarnel {
namespace {

// Clicks the command as the host would, with the driver playing the user. SetUp opens a map of a
// categorised raster and a float raster, creates the command through the registry by its name and
// hands it the application, so a click goes through the real frame and dialog. Click queues the
// dialog scripts, empties the application's log and runs OnClick; the tests then read that log,
// the extension's stored answer, the output folder and the error reports.
class cmdExportForRTest : public ExportSession {
 protected:
  void SetUp() override {
    // Category 2 holds the second and third cells, where dem has 2.5 and 3.5; its table must list
    // these two in that order.
    WriteCategories(dir_ / "cats.tif", fixtures::RasterSpec{2, 2}, {1, 2, 2, 1}, {{1, "A"}, {2, "B"}});
    fixtures::WriteFloatTiff(dir_ / "dem.tif", fixtures::RasterSpec{2, 2}, {1.5f, 2.5f, 3.5f, 4.5f});
    OpenMap({"cats.tif", "dem.tif"});
    // OK refuses a folder that does not exist, so the folder has to be there before a dialog is
    // filled.
    os::CreateFolder(Out());
    command_ = host::Query<host::ICommand>(registry_->Create("Quarnel.cmdExportForR"));
    command_->OnCreate(application_);
  }
  std::string Out() const { return dir_ / "out"; }

  // Clicks the command; `dialog` plays the user; returns the text the
  // viewer showed ("" when none was shown).
  std::string Click(const std::function<void(frmRasterExportLayerID&, forms::Actions&)>& dialog, bool viewer) {
    std::string shown;
    // The scripts are queued ahead of OnClick because the dialogs are modal: OnClick returns after
    // they have closed. That is also why the lambdas may hold `dialog` and `shown` by reference.
    driver_->OnModal("frmRasterExportLayerID",
                     [&](forms::Form& f, forms::Actions& a) { dialog(static_cast<frmRasterExportLayerID&>(f), a); });
    // Queued just for clicks that should end in the viewer; a script left unused would show in the
    // pending count below.
    if (viewer) {
      driver_->OnModal("frmReportDialog", [&](forms::Form& f, forms::Actions& a) {
        auto& report = static_cast<frmReportDialog&>(f);
        shown = report.txtReport.Text();
        a.Press(report.cmdOK);
      });
    }
    // Drops what earlier clicks and the setup logged, so Calls counts this click alone.
    application_->Log().Clear();
    command_->OnClick();
    EXPECT_EQ(driver_->PendingCount(), 0u);
    return shown;
  }
  static void Fill(frmRasterExportLayerID& d, forms::Actions& a, const std::string& folder) {
    // Row 0 is dem: cats is the preset template, and the template is left out of the raster list.
    a.Check(d.lbxLayers, 0, true);
    a.Pick(d.cbxFormat, "Comma-Delimited (*.csv)");
    a.SetText(d.txtOutput, folder);
  }
  size_t Calls(const std::string& call) { return application_->Log().Count(call); }

  std::shared_ptr<host::ICommand> command_;
};

TEST_F(cmdExportForRTest, MembersAndAClosedDialog) {
  EXPECT_EQ(command_->Name(), "Export_To_R");
  EXPECT_EQ(command_->Caption(), "Export for '&R' Analysis...");
  EXPECT_EQ(command_->Tooltip(), "");
  EXPECT_EQ(command_->Message(),
            "Export multiple raster and polygon layer data to a dBASE or *.csv file, for analysis in R...");
  EXPECT_EQ(command_->Category(), "Brimwold Tools");
  EXPECT_EQ(command_->HelpFile(), "");
  EXPECT_EQ(command_->HelpContextID(), 0);
  EXPECT_TRUE(command_->Enabled());
  EXPECT_FALSE(command_->Checked());
  EXPECT_NE(command_->Bitmap(), 0);

  // An answer left behind by an earlier run never reaches the export.
  extension_->SetShouldContinue(true);
  extension_->SetfrmRasterExportLayerIDReturn(std::make_shared<ExportRequest>());
  // Both ways out follow a completely filled dialog, so it is the closing itself that stops the
  // run, not a missing entry.
  for (bool closeBox : {true, false}) {
    Click(
        [&](frmRasterExportLayerID& d, forms::Actions& a) {
          Fill(d, a, Out());
          closeBox ? a.Close(d) : a.Press(d.cmdCancel);
        },
        false);
    EXPECT_FALSE(extension_->ShouldContinue());
    EXPECT_FALSE(extension_->frmRasterExportLayerIDReturn());
    // The refresh and the end-of-command call happen even when nothing was exported; the document
    // update does not.
    EXPECT_EQ(Calls("PartialRefresh"), 1u) << application_->Log().Text();
    EXPECT_EQ(Calls("EndCommand"), 1u);
    EXPECT_EQ(Calls("UpdateDocument"), 0u);
  }
  EXPECT_TRUE(os::ListEntries(Out()).empty());
  EXPECT_TRUE(ErrorReports().empty());
}

TEST_F(cmdExportForRTest, TheReportOrTheFailureTextReachesTheViewerAndEachClickHasAFreshDialog) {
  const std::string report = Click(
      [&](frmRasterExportLayerID& d, forms::Actions& a) {
        Fill(d, a, Out());
        a.Press(d.cmdOK);
      },
      true);
  EXPECT_NE(report.find("-- Function Complete --"), std::string::npos) << report;
  EXPECT_EQ(os::ReadFile(Out() + "/FuzzyData_Class2.csv"), "dem\r\n2.50000000\r\n3.50000000\r\n");
  EXPECT_FALSE(extension_->frmRasterExportLayerIDReturn());
  EXPECT_EQ(Calls("UpdateDocument"), 1u);
  // A finished run makes the end-of-command call twice, where a closed dialog makes it once.
  EXPECT_EQ(Calls("EndCommand"), 2u);

  // The next dialog: nothing checked, the settings remembered; the folder
  // goes between the OK and the export.
  const std::string failed = Click(
      [&](frmRasterExportLayerID& d, forms::Actions& a) {
        // The checks of the first click are gone although format and folder came back: those two
        // are kept in the extension, the selection is not.
        EXPECT_EQ(d.lbxLayers.SelCount(), 0);
        EXPECT_EQ(d.lbxFeatureClasses.ListCount(), 0);
        EXPECT_EQ(d.cbxFormat.Text(), "Comma-Delimited (*.csv)");
        EXPECT_EQ(d.txtOutput.Text(), Out() + "/");
        a.Check(d.lbxLayers, 0, true);
        a.Press(d.cmdOK);
        // By now OK has accepted the existing folder, and the export starts only after this script
        // returns. Deleting the folder any earlier would bring the dialog's own refusal instead of
        // a failing export.
        os::DeleteTree(Out());
      },
      true);
  EXPECT_EQ(failed, "Export Data to R Function failed...");
  ASSERT_EQ(ErrorReports().size(), 1u);
  // The failure is reported under the exporting function's name, while the viewer gets the short
  // text above.
  EXPECT_NE(ErrorReports()[0].find("ExportRastersToTable"), std::string::npos);
  EXPECT_FALSE(extension_->frmRasterExportLayerIDReturn());
}

}  // namespace
}  // namespace quarnel

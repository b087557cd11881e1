// The Mahalanobis raster wizard's table-saving dialog: fresh defaults at
// every opening with the run's confirmed checks, OK storing exactly the
// checked tables whatever an earlier OK stored, Cancel and the close box
// keeping that earlier choice, and the wizard's state left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/forms/Actions.h"
#include "platform/forms/MessageBox.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "tests/tools/mahalanobis/shared/MahalSession.h"
#include "tools/mahalanobis/surface/frmSaveTables.h"

namespace quarnel {
namespace {

// Opens the dialog on a document whose remembered folder is out and whose remembered type is
// Shapefile. The form is built anew for every opening, so what one opening confirms reaches the
// next through extension_, which the tests also read back.
class SaveTablesDialog : public MahalSession {
 protected:
  void SetUp() override {
    OpenMap({});
    std::filesystem::create_directory(dir_ / "out");
    extension_->SetDirectoryPath(dir_ / "out");
    extension_->SetDirectoryType("Shapefile");
    // These two values are markers: the first test reads them again after OK to see that the
    // dialog left them alone.
    extension_->SetShouldContinue(false);
    extension_->SetInputStep(1);
  }
  void Show(const std::function<void(frmSaveTables&, forms::Actions&)>& act) {
    auto dialog = forms::MakeForm<frmSaveTables>();
    dialog->ArcApplication(context_);
    // The handler has to be registered before the modal Show, which runs it while the form is
    // open.
    driver_->OnModal("frmSaveTables",
                     [&](forms::Form& f, forms::Actions& a) { act(static_cast<frmSaveTables&>(f), a); });
    dialog->Show(forms::vbModal);
  }
};

TEST_F(SaveTablesDialog, EachOpeningProposesFreshDefaultsAndOKStoresExactlyTheCheckedTables) {
  Show([&](frmSaveTables& s, forms::Actions& act) {
    EXPECT_EQ(s.Caption(), " Save Statistical Data Options:");
    EXPECT_EQ(s.txtInvCov.Text(), dir_ / "out/Inv_Covariance.dbf");
    EXPECT_FALSE(s.txtMeans.Enabled());
    EXPECT_FALSE(s.cmdMeans.Enabled());
    EXPECT_TRUE(s.cmdOK.Enabled());  // no table at all is a choice too
    act.Check(s.chkMeans, true);
    act.Check(s.chkCorrelation, true);
    EXPECT_TRUE(s.txtMeans.Enabled());
    // Typed without an extension; the stored TableName comes back as Corr.dbf.
    act.SetText(s.txtCorrelation, dir_ / "out/Corr");
    act.Press(s.cmdOK);
  });
  // A checked table leaves a true flag and an options object, an unchecked one a false flag, and
  // its options are null once cleared.
  ASSERT_TRUE(extension_->StatsSaveMeansOptions());
  EXPECT_EQ(extension_->StatsSaveMeansOptions()->FullPath, dir_ / "out/Means.dbf");
  EXPECT_EQ(extension_->StatsSaveMeansOptions()->TableKind, 1);
  ASSERT_TRUE(extension_->StatsSaveCorrelationOptions());
  EXPECT_EQ(extension_->StatsSaveCorrelationOptions()->TableName, "Corr.dbf");
  EXPECT_TRUE(extension_->StatsSaveMeans());
  EXPECT_FALSE(extension_->StatsSaveCov());
  // The wizard step under the dialog goes on as before.
  EXPECT_FALSE(extension_->ShouldContinue());
  EXPECT_EQ(extension_->InputStep(), 1);

  // Reopened once Means.dbf exists: the checks come back, the paths are new.
  std::ofstream(dir_ / "out/Means.dbf") << "x";
  // Means.dbf is now taken, so its default moves on to Means_2.dbf, while the correlation path
  // returns to Correlation.dbf although the last OK stored Corr.dbf.
  Show([&](frmSaveTables& s, forms::Actions& act) {
    EXPECT_EQ(s.chkMeans.Value(), 1);
    EXPECT_EQ(s.chkCorrelation.Value(), 1);
    EXPECT_EQ(s.chkCov.Value(), 0);
    EXPECT_EQ(s.txtMeans.Text(), dir_ / "out/Means_2.dbf");
    EXPECT_EQ(s.txtCorrelation.Text(), dir_ / "out/Correlation.dbf");
    act.Check(s.chkMeans, false);
    act.Check(s.chkCorrelation, false);
    act.Press(s.cmdOK);
  });
  EXPECT_FALSE(extension_->StatsSaveMeans());
  EXPECT_FALSE(extension_->StatsSaveCorrelation());
  EXPECT_EQ(extension_->StatsSaveMeansOptions(), nullptr);
  EXPECT_EQ(extension_->StatsSaveCorrelationOptions(), nullptr);
}

TEST_F(SaveTablesDialog, CancelTheCloseBoxAndARefusedOKKeepTheEarlierChoice) {
  Show([&](frmSaveTables& s, forms::Actions& act) {
    act.Check(s.chkCov, true);
    act.Press(s.cmdOK);
  });
  // Kept to compare with the stored pointer at the end: the same object must still be there after
  // three openings that confirm nothing.
  const auto confirmed = extension_->StatsSaveCovOptions();
  ASSERT_TRUE(confirmed);
  Show([&](frmSaveTables& s, forms::Actions& act) {
    act.Check(s.chkInvCov, true);
    act.Press(s.cmdCancel);
  });
  Show([&](frmSaveTables& s, forms::Actions& act) {
    act.Check(s.chkInvCov, true);
    act.Close(s);
  });
  Show([&](frmSaveTables& s, forms::Actions& act) {
    act.Check(s.chkInvCov, true);
    // The covariance box is already checked from the confirmed choice, so two checked tables now
    // share one path and OK refuses them. The form stays open after that, and Cancel is what ends
    // it.
    act.SetText(s.txtInvCov, s.txtCov.Text());
    driver_->ExpectMessageBox(forms::vbOK, "Invalid Table Locations:");
    act.Press(s.cmdOK);
    EXPECT_TRUE(s.Visible());
    act.Press(s.cmdCancel);
  });
  EXPECT_EQ(extension_->StatsSaveCovOptions(), confirmed);
  EXPECT_TRUE(extension_->StatsSaveCov());
  EXPECT_FALSE(extension_->StatsSaveInvCov());
  EXPECT_EQ(extension_->StatsSaveInvCovOptions(), nullptr);
}

// A remembered geodatabase that is gone, or a kind not known: the document's
// folder with the dBASE names (the statistics wizard keeps "Means" there).
TEST_F(SaveTablesDialog, DefaultsInTheDocumentsFolderTakeTheDbaseNames) {
  // The first pair names a geodatabase that does not exist. The second names a folder that does,
  // but its type is in lower case where SetUp uses Shapefile, and that spelling counts as unknown.
  // Both fall back to the document's folder instead of out.
  for (const auto& [path, type] :
       {std::pair<std::string, const char*>{dir_ / "old.gdb", "File Geodatabase"}, {dir_ / "out", "shapefile"}}) {
    SCOPED_TRACE(type);
    extension_->SetDirectoryPath(path);
    extension_->SetDirectoryType(type);
    Show([&](frmSaveTables& s, forms::Actions& act) {
      EXPECT_EQ(s.txtMeans.Text(), dir_ / "Means.dbf");
      EXPECT_EQ(s.txtInvCov.Text(), dir_ / "Inv_Covariance.dbf");
      EXPECT_EQ(s.TableState(0).TableName, "Means.dbf");
      EXPECT_EQ(s.TableState(0).WorkspacePath, dir_.path());
      EXPECT_EQ(s.TableState(3).TableKind, 1);
      act.Press(s.cmdCancel);
    });
  }
}

TEST_F(SaveTablesDialog, ABrowsedGeodatabaseCleansTheName) {
  host::FileGeodatabaseWorkspaceFactory().Create(dir_.path(), "stats", nullptr, 0);
  Show([&](frmSaveTables& s, forms::Actions& act) {
    act.Check(s.chkMeans, true);
    // The answer is queued before the button that asks for it. The name 2010 means.shp loses its
    // extension, gets an underscore for the space and a z before the leading digit, giving
    // z2010_means.
    driver_->ExpectBrowse({true, {}, dir_ / "stats.gdb", "2010 means.shp", std::nullopt});
    act.Press(s.cmdMeans);
    EXPECT_EQ(s.txtMeans.Text(), dir_ / "stats.gdb/z2010_means");
    act.Press(s.cmdOK);
  });
  ASSERT_TRUE(extension_->StatsSaveMeansOptions());
  EXPECT_EQ(extension_->StatsSaveMeansOptions()->TableKind, 2);
  EXPECT_EQ(extension_->StatsSaveMeansOptions()->WorkspacePath, dir_ / "stats.gdb");
}

}  // namespace
}  // namespace quarnel

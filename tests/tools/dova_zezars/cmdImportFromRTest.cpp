// "Land Facet Clusters from 'R'..." through the test driver: the wizard's
// steps in turn, Next, Back, Cancel and the close box from every step, the
// classification and its report after the last OK, the records cleared
// whatever the outcome, and an error inside the click.
#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/Form.h"
#include "platform/forms/MessageBox.h"
#include "platform/host/app/Application.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/os/Clipboard.h"
#include "platform/os/Files.h"
#include "shell/clsExtension.h"
#include "tests/tools/import_r/ImportWizardSession.h"
#include "tools/import_r/ImportStep1Result.h"
#include "tools/import_r/ImportStep2Result.h"
#include "tools/import_r/ImportStep3Result.h"
#include "tools/import_r/frmRImport_1.h"
#include "tools/import_r/frmRImport_2.h"
#include "tools/import_r/frmRImport_3.h"
#include "tools/import_r/frmRImport_4.h"
#include "ui/report/frmReportDialog.h"

namespace quarnel {
namespace {

// One showing of a step and how the user ends it.
struct Showing {
  int step;
  const char* end;  // "next", "back", "cancel", "close", "ok"
};

class ImportCommandTest : public ImportWizardSession {
 protected:
  void SetUp() override {
    WriteCategoryRaster("landform.tif", 2, 2, {{1, 2, 2, 1}}, {1},
                        {{"Value", std::vector<int>{1, 2}}, {"Class", std::vector<std::string>{"ridge", "valley"}}});
    fixtures::RasterSpec spec;
    spec.width = 2;
    spec.height = 2;
    for (const char* name : {"elev.tif", "slope.tif"}) fixtures::WriteFloatTiff(dir_ / name, spec, {1, 2, 3, 4});
    WriteRFiles("", {"elev", "slope"});
    OpenLayers({RasterLayer("landform", dir_.path(), "landform.tif"), RasterLayer("elev", dir_.path(), "elev.tif"),
                RasterLayer("slope", dir_.path(), "slope.tif")});
  }

  std::shared_ptr<host::ICommand> Command() {
    auto command = host::Query<host::ICommand>(registry_->Create("Quarnel.cmdImportFromR"));
    command->OnCreate(application_);
    return command;
  }

  // Queues the user's part for each showing. A step seen before must come
  // back as it was left: Next is enabled without a new choice.
  void Play(const std::vector<Showing>& showings) {
    bool seen[5] = {};
    for (const Showing& s : showings) {
      const bool again = seen[s.step];
      seen[s.step] = true;
      const std::string end = s.end;
      shown_.clear();
      driver_->OnModal(
          "frmRImport_" + std::to_string(s.step), [this, s, again, end](forms::Form& f, forms::Actions& a) {
            shown_.push_back(s.step);
            forms::CommandButton* next = nullptr;
            if (s.step == 1) {
              auto& d = static_cast<frmRImport_1&>(f);
              next = &d.cmdOK;
              EXPECT_EQ(d.cmdOK.Enabled(), again) << "step 1";
              if (!again) {
                a.Pick(d.lbxLayers, 0);
                a.Pick(d.lbxFields, "Class");
                a.Pick(d.cbxValue, "valley");
                if (!replace_.empty()) {
                  // An existing output, which the user agrees to replace.
                  a.SetText(d.txtOutput, dir_ / replace_);
                  driver_->ExpectMessageBox(forms::vbYes, "File '" + replace_ + "' Already exists!");
                  driver_->ExpectMessageBox(forms::vbOK, "File Deleted...");
                  a.Press(d.cmdOK);
                }
              }
            } else if (s.step == 2) {
              auto& d = static_cast<frmRImport_2&>(f);
              next = &d.cmdOK;
              EXPECT_EQ(d.cmdOK.Enabled(), again) << "step 2";
              if (!again) {
                for (auto [button, file] : {std::pair{&d.cmdCentroids, "Centroids.csv"},
                                            {&d.cmdBinWidth, "BinWidths.csv"},
                                            {&d.cmdParams, "Params.csv"},
                                            {&d.cmdEvalPoints, "EvalPoints.csv"}}) {
                  driver_->ExpectFileDialog(File(file));
                  a.Press(*button);
                }
              }
            } else if (s.step == 3) {
              auto& d = static_cast<frmRImport_3&>(f);
              next = &d.cmdOK;
              // The two variables are preselected by their layers' names.
              EXPECT_TRUE(d.cmdOK.Enabled()) << "step 3";
            } else {
              if (atStep4_) atStep4_();
              next = &static_cast<frmRImport_4&>(f).cmdOK;
              // The first three records wait in the extension for the classification.
              EXPECT_TRUE(extension_->frmImportStep1Return() && extension_->frmImportStep2Return() &&
                          extension_->frmImportStep3Return());
            }
            auto button = [&](const char* name) { return static_cast<forms::CommandButton*>(f.Control(name)); };
            if (end == "next" || end == "ok")
              a.Press(*next);
            else if (end == "back")
              a.Press(*button("cmdBack"));
            else if (end == "cancel")
              a.Press(*button("cmdCancel"));
            else
              a.Close(f);
          });
    }
  }

  // The report viewer after a finished wizard: what it shows, then OK.
  void ExpectViewer() {
    driver_->OnModal("frmReportDialog", [this](forms::Form& f, forms::Actions& a) {
      auto& viewer = static_cast<frmReportDialog&>(f);
      EXPECT_EQ(viewer.Caption(), "Analysis Report:");
      EXPECT_FALSE(viewer.txtReport.Locked());
      viewerText_ = viewer.txtReport.Text();
      a.Press(viewer.cmdOK);
    });
  }

  void ExpectClickEndedClean(bool classified = false) {
    EXPECT_EQ(driver_->PendingCount(), 0u);
    EXPECT_FALSE(extension_->frmImportStep1Return());
    EXPECT_FALSE(extension_->frmImportStep2Return());
    EXPECT_FALSE(extension_->frmImportStep3Return());
    // Only the progress meter of a classification stays, for the user to close.
    for (forms::Form* form : forms::LoadedForms())
      EXPECT_TRUE(classified && form->Name() == "frmKelProgressMeterBasic") << form->Name();
    // Only a classification updates the document and ends the command.
    EXPECT_EQ(application_->Log().Count("UpdateDocument"), classified ? 1u : 0u) << application_->Log().Text();
    EXPECT_EQ(application_->Log().Count("EndCommand"), classified ? 1u : 0u);
    EXPECT_EQ(application_->Log().Count("PartialRefresh"), 0u);
  }

  // Whether anything is set aside in the folder, under a hidden name.
  bool AnythingSetAside() const {
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      if (entry.path().filename().string().find(".quarnel-replaced-") != std::string::npos) return true;
    return false;
  }

  std::vector<int> shown_;
  std::string viewerText_;
  std::string replace_;
  std::function<void()> atStep4_;  // done at step 4 before its button
};

TEST_F(ImportCommandTest, MembersOfTheMenuCommand) {
  auto command = Command();
  EXPECT_EQ(command->Name(), "Import_From_R");
  EXPECT_EQ(command->Caption(), "Land Facet &Clusters from 'R'...");
  EXPECT_EQ(command->Message(), "Classify the landscape according to fuzzy cluster rules developed in R...");
  EXPECT_EQ(command->Tooltip(), "");
  EXPECT_EQ(command->Category(), "Brimwold Tools");
  EXPECT_TRUE(command->Enabled());
  EXPECT_FALSE(command->Checked());
  EXPECT_NE(command->Bitmap(), 0);
}

TEST_F(ImportCommandTest, CancelOrTheCloseBoxAtAnyStepEndsTheWizardThere) {
  for (const char* end : {"cancel", "close"}) {
    for (int last = 1; last <= 4; ++last) {
      SCOPED_TRACE(std::string(end) + " at step " + std::to_string(last));
      std::vector<Showing> showings;
      for (int s = 1; s < last; ++s) showings.push_back({s, "next"});
      showings.push_back({last, end});
      // Records left from an earlier click never reach this one.
      extension_->SetfrmImportStep1Return(std::make_shared<ImportStep1Result>());
      Play(showings);
      application_->Log().Clear();
      Command()->OnClick();
      EXPECT_EQ(static_cast<int>(shown_.size()), last);
      EXPECT_FALSE(extension_->ShouldContinue());
      EXPECT_EQ(extension_->InputStep(), 5);
      ExpectClickEndedClean();
    }
  }
  EXPECT_TRUE(ErrorReports().empty()) << ErrorReports().front();
}

TEST_F(ImportCommandTest, BackFromEveryStepShowsTheEarlierStepAsLeftAndOkEndsWithTheRecordsCleared) {
  extension_->SetfrmImportStep4FuzzinessParam(3);
  Play({{1, "next"},
        {2, "back"},
        {1, "next"},
        {2, "next"},
        {3, "back"},
        {2, "next"},
        {3, "next"},
        {4, "back"},
        {3, "next"},
        {4, "ok"}});
  ExpectViewer();
  application_->Log().Clear();
  Command()->OnClick();
  EXPECT_EQ(shown_, (std::vector<int>{1, 2, 1, 2, 3, 2, 3, 4, 3, 4}));
  EXPECT_TRUE(ErrorReports().empty()) << ErrorReports().front();
  EXPECT_TRUE(extension_->ShouldContinue());
  // The fuzziness settings stay for the next run.
  EXPECT_EQ(extension_->frmImportStep4FuzzinessParam(), 3);
  ExpectClickEndedClean(true);
  // The report, shown and on the clipboard as plain and as rich text.
  EXPECT_NE(viewerText_.find("-- Brimwold Analysis Complete --"), std::string::npos) << viewerText_;
  EXPECT_EQ(os::Clipboard::GetText(), viewerText_);
  EXPECT_EQ(os::Clipboard::GetRtf().rfind("{\\rtf1", 0), 0u);
}

TEST_F(ImportCommandTest, AnOutputAgreedToBeReplacedIsSettledWhenTheCommandEnds) {
  replace_ = "facets";
  auto folder =
      host::Query<host::FolderRasterWorkspace>(host::RasterFolderWorkspaceFactory().OpenFromFile(dir_.path()));
  for (const bool run : {false, true}) {
    SCOPED_TRACE(run ? "a finished run" : "Cancel at step 2");
    // The old raster is 3 x 3, unlike the 2 x 2 classification.
    folder
        ->CreateRasterDataset(replace_, "GRID", host::Point(0, 0), 3, 3, 1, 1, 1, host::pixel_type::Float, nullptr,
                              true)
        ->Commit();
    if (run) {
      Play({{1, "next"}, {2, "next"}, {3, "next"}, {4, "ok"}});
      ExpectViewer();
    } else {
      Play({{1, "next"}, {2, "cancel"}});
    }
    Command()->OnClick();
    EXPECT_TRUE(ErrorReports().empty()) << ErrorReports().front();
    EXPECT_EQ(driver_->PendingCount(), 0u);
    // The old raster is back after a Cancel, replaced after a run; either
    // way nothing stays set aside until the program ends.
    ASSERT_TRUE(os::PathExists(dir_ / replace_));
    EXPECT_FALSE(AnythingSetAside());
    EXPECT_EQ(fixtures::ReadBand(dir_ / replace_).size(), run ? 4u : 9u);
    folder->OpenRasterDataset(replace_)->Delete();
  }
}

// The old raster set aside at step 1 cannot be deleted after the run (it is
// no raster any more): the run's report is still shown, and the failure is
// reported as well.
TEST_F(ImportCommandTest, AFailedDeletionOfTheOutputSetAsideShowsTheReportAndTheError) {
  replace_ = "facets";
  host::Query<host::FolderRasterWorkspace>(host::RasterFolderWorkspaceFactory().OpenFromFile(dir_.path()))
      ->CreateRasterDataset(replace_, "GRID", host::Point(0, 0), 3, 3, 1, 1, 1, host::pixel_type::Float, nullptr, true)
      ->Commit();
  atStep4_ = [this] {
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      if (entry.path().filename().string().find(".quarnel-replaced-") == std::string::npos) continue;
      std::filesystem::remove_all(entry.path());
      std::filesystem::create_directory(entry.path());
      std::ofstream(entry.path() / "not_a_grid.txt") << "x";
    }
  };
  Play({{1, "next"}, {2, "next"}, {3, "next"}, {4, "ok"}});
  ExpectViewer();
  Command()->OnClick();
  EXPECT_EQ(driver_->PendingCount(), 0u);
  EXPECT_NE(viewerText_.find("-- Brimwold Analysis Complete --"), std::string::npos) << viewerText_;
  EXPECT_EQ(fixtures::ReadBand(dir_ / replace_).size(), 4u);
  ASSERT_EQ(ErrorReports().size(), 1u);
  EXPECT_NE(ErrorReports().front().find("\tICommand_OnClick cmdImportFromR Line : "), std::string::npos)
      << ErrorReports().front();
  EXPECT_FALSE(extension_->frmImportStep1Return());
}

TEST_F(ImportCommandTest, ARunThatClassifiesNoCellSaysSoInItsReport) {
  // Both "valley" cells lack an elevation.
  // Written into the file the layer has open: a new file put in its place
  // would be refused by the run, which reads the file it opened.
  {
    GDALAllRegister();
    auto* elev = static_cast<GDALDataset*>(GDALOpen((dir_ / "elev.tif").c_str(), GA_Update));
    ASSERT_NE(elev, nullptr);
    float cells[] = {1, -9999, -9999, 4};
    ASSERT_EQ(elev->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 2, 2, cells, 2, 2, GDT_Float32, 0, 0), CE_None);
    GDALClose(elev);
  }
  Play({{1, "next"}, {2, "next"}, {3, "next"}, {4, "ok"}});
  ExpectViewer();
  Command()->OnClick();
  EXPECT_TRUE(ErrorReports().empty()) << ErrorReports().front();
  // Said in the report's first line, before the inputs.
  const size_t said = viewerText_.find("No cell was classified:");
  ASSERT_NE(said, std::string::npos) << viewerText_;
  EXPECT_LT(said, viewerText_.find("Slope Class Raster"));
}

TEST_F(ImportCommandTest, AnErrorInsideTheClickIsReportedAndClearsTheRecords) {
  // Step 1 is left with a step the wizard does not have.
  driver_->OnModal("frmRImport_1", [&](forms::Form& f, forms::Actions& a) {
    auto& d = static_cast<frmRImport_1&>(f);
    a.Pick(d.lbxLayers, 0);
    a.Pick(d.lbxFields, "Value");
    a.Pick(d.cbxValue, "2");
    a.Press(d.cmdOK);
    extension_->SetInputStep(7);
  });
  Command()->OnClick();
  ASSERT_EQ(ErrorReports().size(), 1u);
  EXPECT_NE(ErrorReports().front().find("ICommand_OnClick"), std::string::npos) << ErrorReports().front();
  EXPECT_NE(ErrorReports().front().find("cmdImportFromR"), std::string::npos) << ErrorReports().front();
  ExpectClickEndedClean();

  // A command the host never created has nothing to work in: reported, no dialog.
  auto uncreated = host::Query<host::ICommand>(registry_->Create("Quarnel.cmdImportFromR"));
  uncreated->OnClick();
  EXPECT_EQ(ErrorReports().size(), 2u);
  EXPECT_EQ(driver_->PendingCount(), 0u);
}

}  // namespace
}  // namespace quarnel

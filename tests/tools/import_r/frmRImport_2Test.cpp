// Step 2 of the import wizard through the test driver: the four Load
// buttons, the markers and Next, Clear, a cancelled or failed load, the
// cross-file check with its two messages, and what Next, Back and Cancel
// store and restore.
#include <gtest/gtest.h>

#include "platform/forms/Units.h"
#include "shell/clsExtension.h"
#include "tests/tools/import_r/ImportWizardSession.h"
#include "tools/import_r/ImportStep2Result.h"
#include "tools/import_r/ImportStep3Result.h"
#include "tools/import_r/frmRImport_2.h"

namespace quarnel {
namespace {

bool HasText(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class Step2Test : public ImportWizardSession {
 protected:
  void SetUp() override {
    OpenLayers({});
    // Writes four files that agree with each other; the tests swap in others by prefix or name
    // where a load or the check has to go wrong.
    WriteRFiles("", {"elev", "slope", "tpi"});
  }
  // Loads the four files prefix + "Centroids.csv" ... through their buttons.
  void LoadAll(frmRImport_2& d, forms::Actions& a, const std::string& prefix = "") {
    // The first entry alone spells out std::pair; the list's type is deduced from it and the other
    // entries convert to it.
    for (auto [button, file] : {std::pair{&d.cmdCentroids, "Centroids.csv"},
                                {&d.cmdBinWidth, "BinWidths.csv"},
                                {&d.cmdParams, "Params.csv"},
                                {&d.cmdEvalPoints, "EvalPoints.csv"}}) {
      // The answer is queued first because the file dialog opens within the press.
      driver_->ExpectFileDialog(File(prefix + file));
      a.Press(*button);
    }
  }
  // Green, red and Clear of each file, in the fixed order: "G" loaded, "R" not.
  static std::string Marks(frmRImport_2& d) {
    std::string marks;
    const std::tuple<forms::Image*, forms::Image*, forms::CommandButton*> rows[] = {
        {&d.imgGreen1, &d.imgRed1, &d.cmdClearCentroids},
        {&d.imgGreen2, &d.imgRed2, &d.cmdClearBinWidth},
        {&d.imgGreen3, &d.imgRed3, &d.cmdClearParams},
        {&d.imgGreen4, &d.imgRed4, &d.cmdClearEvalPoints}};
    for (auto [green, red, clear] : rows) {
      // Reading the marks checks them too: in each row exactly one of green and red is showing,
      // and Clear shows together with green. GGRG thus means that Params alone is not loaded.
      EXPECT_NE(green->Visible(), red->Visible());
      EXPECT_EQ(green->Visible(), clear->Visible());
      marks += green->Visible() ? 'G' : 'R';
    }
    return marks;
  }
  // Kept over several showings of a test, which lets the tests tell a hidden step from an unloaded
  // one.
  std::shared_ptr<frmRImport_2> step_ = forms::MakeForm<frmRImport_2>();
};

TEST_F(Step2Test, OpensEmptyAndNextFollowsTheFourFiles) {
  // Set to true beforehand, so that the false found below is the step's own doing on opening.
  extension_->SetShouldContinue(true);
  ShowStep<frmRImport_2>(*step_, [&](frmRImport_2& d, forms::Actions& a) {
    EXPECT_EQ(d.Caption(), " Classify Land Facets, Step 2 of 4:");
    EXPECT_EQ(extension_->InputStep(), 5);
    EXPECT_FALSE(extension_->ShouldContinue());
    EXPECT_EQ(d.rtbCentroids.Text(), "No Centroids Data Loaded...");
    EXPECT_EQ(d.rtbBinWidth.Text(), "No Bin Width Data Loaded...");
    EXPECT_EQ(d.rtbParams.Text(), "No Params Data Loaded...");
    EXPECT_EQ(d.rtbEvalPoints.Text(), "No Evaluation Points Data Loaded...");
    EXPECT_TRUE(HasText(d.txtInstructions.Text(), "The \"Params\" file contains the mean and standard deviation"));
    EXPECT_EQ(Marks(d), "RRRR");
    EXPECT_FALSE(d.cmdOK.Enabled());
    driver_->ExpectFileDialog(File("Centroids.csv"));
    a.Press(d.cmdCentroids);
    EXPECT_EQ(Marks(d), "GRRR");
    EXPECT_TRUE(HasText(d.rtbCentroids.TextRTF(), "Filename = \\b0\\i Centroids.csv \\i0"));
    EXPECT_TRUE(HasText(d.rtbCentroids.Text(), "Centroid Count = 2"));
    // The first load already stores the file's folder, with a slash at its end.
    EXPECT_EQ(extension_->frmImportStep2StatsFolder(), dir_.path() + "/");
    driver_->ExpectFileDialog(File("BinWidths.csv"));
    a.Press(d.cmdBinWidth);
    driver_->ExpectFileDialog(File("Params.csv"));
    a.Press(d.cmdParams);
    EXPECT_FALSE(d.cmdOK.Enabled());  // three of four
    driver_->ExpectFileDialog(File("EvalPoints.csv"));
    a.Press(d.cmdEvalPoints);
    EXPECT_EQ(Marks(d), "GGGG");
    EXPECT_TRUE(d.cmdOK.Enabled());
    EXPECT_EQ(forms::Screen::MousePointer(), 0);  // the hourglass of the long load is gone
    a.Press(d.cmdClearParams);
    EXPECT_EQ(Marks(d), "GGRG");
    EXPECT_FALSE(d.cmdOK.Enabled());
    EXPECT_EQ(d.rtbParams.Text(), "No Params Data Loaded...");
    driver_->ExpectFileDialog(File("Params.csv"));
    a.Press(d.cmdParams);
    a.Press(d.cmdOK);
  });
  EXPECT_FALSE(step_->Visible());
  EXPECT_TRUE(step_->IsLoaded());
  EXPECT_EQ(extension_->InputStep(), 3);
  EXPECT_TRUE(extension_->ShouldContinue());
  const auto stored = extension_->frmImportStep2Return();
  ASSERT_TRUE(stored);
  for (RFileKind kind : kRFileKinds) EXPECT_EQ(stored->File(kind), step_->Record(kind));
  EXPECT_EQ(stored->Params->Names, (std::vector<std::string>{"elev", "slope", "tpi"}));
  // Coming back shows the four files loaded.
  ShowStep<frmRImport_2>(*step_, [&](frmRImport_2& d, forms::Actions& a) {
    EXPECT_EQ(Marks(d), "GGGG");
    EXPECT_TRUE(d.cmdOK.Enabled());
    EXPECT_EQ(d.rtbEvalPoints.TextRTF(), stored->EvalPoints->DisplayText);
    a.Close(d);
  });
  EXPECT_EQ(extension_->InputStep(), 5);
  EXPECT_FALSE(extension_->ShouldContinue());
  EXPECT_EQ(extension_->frmImportStep2Return(), stored);  // closing leaves what Next stored
}

TEST_F(Step2Test, ACancelledFileDialogChangesNothingAndAFailedLoadEmptiesOnlyItsFile) {
  // Params needs two data rows and gets one, so this file cannot load.
  WriteText("BadParams.csv", "\"\",elev,slope,tpi\nmean,1,2,3\n");
  ShowStep<frmRImport_2>(*step_, [&](frmRImport_2& d, forms::Actions& a) {
    LoadAll(d, a);
    a.Press(d.cmdBack);
  });
  const auto stored = extension_->frmImportStep2Return();
  ASSERT_TRUE(stored && stored->Params);
  // A copy of the text, not a reference: if a later load changed the stored record in place, the
  // copy would still have the old wording and the comparison at the end would notice.
  const std::string storedParamsText = stored->Params->DisplayText;
  ShowStep<frmRImport_2>(*step_, [&](frmRImport_2& d, forms::Actions& a) {
    // Puts a step 3 record in place, so that a cancelled dialog can be seen to keep it and a new
    // load to drop it.
    auto choices = std::make_shared<ImportStep3Result>();
    extension_->SetfrmImportStep3Return(choices);
    driver_->ExpectFileDialog({false, ""});
    a.Press(d.cmdParams);
    EXPECT_EQ(Marks(d), "GGGG");
    EXPECT_TRUE(d.cmdOK.Enabled());
    EXPECT_EQ(d.rtbParams.TextRTF(), storedParamsText);
    EXPECT_EQ(extension_->frmImportStep3Return(), choices);

    driver_->ExpectFileDialog(File("BadParams.csv"));
    a.Press(d.cmdParams);
    EXPECT_EQ(Marks(d), "GGRG");
    EXPECT_FALSE(d.cmdOK.Enabled());
    EXPECT_TRUE(HasText(d.rtbParams.Text(), "Problem Reading File:\r\n----------------\r\nToo Many Rows of Data!"));
    EXPECT_FALSE(extension_->frmImportStep3Return());  // a new file drops step 3's choices

    // No such file was written. A failed read is shown in the file's own text box and makes no
    // error report.
    driver_->ExpectFileDialog(File("Missing.csv"));
    a.Press(d.cmdCentroids);
    EXPECT_EQ(Marks(d), "RGRG");
    EXPECT_TRUE(HasText(d.rtbCentroids.Text(), "Unable to Read File!"));
    EXPECT_TRUE(ErrorReports().empty());
    a.Press(d.cmdBack);
  });
  // Back stores only the loaded files; the earlier record is untouched.
  const auto after = extension_->frmImportStep2Return();
  ASSERT_TRUE(after);
  EXPECT_FALSE(after->Centroids);
  EXPECT_FALSE(after->Params);
  EXPECT_TRUE(after->BinWidths && after->EvalPoints);
  // Back has to store a fresh record: emptying Params in the earlier one would leave
  // stored->Params null here.
  EXPECT_EQ(stored->Params->DisplayText, storedParamsText);
  EXPECT_EQ(stored->Params->Names.size(), 3u);
}

TEST_F(Step2Test, BackStoresWhatIsLoadedAndTheNextShowingRestoresIt) {
  ShowStep<frmRImport_2>(*step_, [&](frmRImport_2& d, forms::Actions& a) { a.Press(d.cmdBack); });
  // Back leads to step 1 with ShouldContinue true even when nothing is loaded, so going back does
  // not imply a stored result.
  EXPECT_EQ(extension_->InputStep(), 1);
  EXPECT_TRUE(extension_->ShouldContinue());
  EXPECT_FALSE(extension_->frmImportStep2Return());  // nothing loaded, nothing stored

  ShowStep<frmRImport_2>(*step_, [&](frmRImport_2& d, forms::Actions& a) {
    driver_->ExpectFileDialog(File("EvalPoints.csv"));
    a.Press(d.cmdEvalPoints);
    a.Press(d.cmdBack);
  });
  ShowStep<frmRImport_2>(*step_, [&](frmRImport_2& d, forms::Actions& a) {
    EXPECT_EQ(Marks(d), "RRRG");
    EXPECT_EQ(d.rtbCentroids.Text(), "No Centroids Data Loaded...");
    EXPECT_TRUE(HasText(d.rtbEvalPoints.Text(), "Bin Count = 3"));
    EXPECT_FALSE(d.cmdOK.Enabled());
    a.Press(d.cmdCancel);
  });
  EXPECT_FALSE(step_->IsLoaded());
  EXPECT_EQ(extension_->InputStep(), 5);
  EXPECT_FALSE(extension_->ShouldContinue());
  // Cancel clears the record that Back had stored, whereas closing the window leaves a stored
  // record alone.
  EXPECT_FALSE(extension_->frmImportStep2Return());
}

TEST_F(Step2Test, TheCrossFileCheckAsksOrRefusesAndStoresNothingUntilItPasses) {
  // Of these three sets the cases load Params alone; the other three files come from the plain
  // set. The first set differs from that one in case, the second in one name, and the third is a
  // name short.
  WriteRFiles("case_", {"ELEV", "Slope", "tpi"});
  WriteRFiles("other_", {"elev", "aspect", "tpi"});
  WriteRFiles("two_", {"elev", "slope"});
  struct Case {
    const char* what;
    const char* paramsPrefix;
    const char* answer;  // the message box button, or "" for no message
    bool goesOn;
  } cases[] = {
      {"names differing in case only", "case_", "", true},
      {"other names, answered Cancel", "other_", "cmdCancel", false},
      {"other names, answered OK", "other_", "cmdYes", true},
      {"fewer names", "two_", "cmdYes", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With a record left from the case before, the step would open with files loaded and the null
    // test below would say nothing about this case.
    extension_->SetfrmImportStep2Return(nullptr);
    // Declared outside the lambda because they are filled when the box appears and compared after
    // the step has closed.
    std::string message, caption;
    ShowStep<frmRImport_2>(*step_, [&](frmRImport_2& d, forms::Actions& a) {
      LoadAll(d, a);
      driver_->ExpectFileDialog(File(std::string(c.paramsPrefix) + "Params.csv"));
      a.Press(d.cmdParams);
      // Has to be arranged before Next is pressed, since the box waits for its answer inside that
      // press. The button pressed for OK is cmdYes.
      if (*c.answer) AnswerMsgBox(c.answer, &message, &caption);
      a.Press(d.cmdOK);
      if (!c.goesOn) {
        EXPECT_TRUE(d.Visible());
        EXPECT_EQ(Marks(d), "GGGG");
        EXPECT_EQ(extension_->InputStep(), 5);
        EXPECT_FALSE(extension_->ShouldContinue());
        // A refused step stays open, so the script closes it itself.
        a.Close(d);
      }
    });
    EXPECT_EQ(extension_->frmImportStep2Return() != nullptr, c.goesOn);
    if (!*c.answer) continue;
    EXPECT_EQ(caption, "Incompatible Data:");
    // Turned into a std::string because == on two const char pointers would compare addresses, not
    // characters.
    if (std::string(c.paramsPrefix) == "two_") {
      // The report lists the files in a fixed order, Centroids, Bin Widths, Params, Eval Points,
      // each with its count and numbered names.
      EXPECT_EQ(message.rfind("ERROR:\r\n-------------------------------\r\nFiles contain different numbers of "
                              "variables...\r\n(Scroll down for report...)\r\n\r\nCentroids: 3 variables\r\n"
                              "  1] elev\r\n  2] slope\r\n  3] tpi\r\n\r\nBin Widths: 3 variables\r\n",
                              0),
                0u)
          << message;
      EXPECT_TRUE(HasText(message, "\r\nParams: 2 variables\r\n  1] elev\r\n  2] slope\r\n\r\nEval Points: 3"));
      EXPECT_TRUE(HasText(message, "\r\n\r\nPlease select CSV files containing the same number of variables..."));
    } else {
      // A count mismatch is headed ERROR and stops Next even after its button is pressed.
      // Differing names are left to the user: OK goes on, Cancel stays.
      EXPECT_EQ(message.rfind("POTENTIAL PROBLEM:\r\n", 0), 0u) << message;
      EXPECT_TRUE(HasText(message, "Files contain different variable names...\r\n"));
      EXPECT_TRUE(HasText(message, "Params: 3 variables\r\n  1] elev\r\n  2] aspect\r\n  3] tpi\r\n"));
      EXPECT_TRUE(HasText(message, "Click 'OK' to continue with this analysis, or 'CANCEL' to stop"));
    }
  }
  // The OK-only box of a count mismatch has no Cancel button to press.
  EXPECT_FALSE(driver_->PendingCount());
}

TEST(VariableCheckTest, ComparesCountsFirstAndNamesAtEveryPositionWithoutCase) {
  using Names = std::vector<std::string>;
  struct Case {
    Names c, b, p, e;
    bool counts, names;
  } cases[] = {
      {{"a", "b"}, {"A", "B"}, {"a", "b"}, {"a", "b"}, true, true},
      {{"a", "b"}, {"a", "b"}, {"a", "x"}, {"y", "b"}, true, false},
      {{"a", "b"}, {"a", "b"}, {"a", "b"}, {"a"}, false, true},
      {{"", "a", "b"}, {"a", "b"}, {"a", "b"}, {"a", "b"}, false, true},  // Centroids written with row names
  };
  for (const Case& k : cases) {
    const auto check = CheckVariables({&k.c, &k.b, &k.p, &k.e});
    EXPECT_EQ(check.countsAgree, k.counts);
    // Names count as agreeing when the counts differ, so countsAgree has to be looked at first.
    // The last case shows that the names are then not compared: position 0 has an empty name
    // against "a", which would otherwise be a mismatch.
    EXPECT_EQ(check.namesAgree, k.names);
  }
}

}  // namespace
}  // namespace quarnel

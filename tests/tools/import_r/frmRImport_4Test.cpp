// Step 4 of the import wizard through the test driver: the defaults, the
// values stored as they are typed, R's one-line parameter file, the checks
// of OK (phi above 1, a threshold in (0, 1]) and Back and Cancel.
#include <gtest/gtest.h>

#include "platform/forms/MessageBox.h"
#include "platform/os/Locale.h"
#include "shell/clsExtension.h"
#include "tests/fixtures/Commands.h"
#include "tests/tools/import_r/ImportWizardSession.h"
#include "tools/import_r/ImportStep3Result.h"
#include "tools/import_r/frmRImport_4.h"

namespace quarnel {
namespace {

// Step 4 lists no layers, so the session opens with none.
class Step4Test : public ImportWizardSession {
 protected:
  void SetUp() override { OpenLayers({}); }
  std::shared_ptr<frmRImport_4> step_ = forms::MakeForm<frmRImport_4>();
};

// Opening checks only that a value is above zero: a threshold of 5 and a phi of 0.5 come up
// unchanged although OK would refuse both, while 0 and -1 give way to 1.5 and 0.6.
TEST_F(Step4Test, StoredValuesNotAboveZeroOpenAsTheDefaultsAndOthersAsTheyAre) {
  struct Case {
    double param, threshold;
    const char* shownParam;
    const char* shownThreshold;
  } cases[] = {{0, -1, "1.5", "0.6"}, {2.25, 5, "2.25", "5"}, {0.5, 0.0001, "0.5", "0.0001"}};
  for (const Case& c : cases) {
    extension_->SetfrmImportStep4FuzzinessParam(c.param);
    extension_->SetfrmImportStep4FuzzinessThreshold(c.threshold);
    ShowStep<frmRImport_4>(*step_, [&](frmRImport_4& d, forms::Actions& a) {
      EXPECT_EQ(d.Caption(), " Classify Land Facets, Step 4 of 4:");
      EXPECT_EQ(d.txt1.Text(), c.shownParam);
      EXPECT_EQ(d.txt2.Text(), c.shownThreshold);
      EXPECT_TRUE(d.cmdOK.Enabled());
      EXPECT_EQ(extension_->InputStep(), 5);
      EXPECT_FALSE(extension_->ShouldContinue());
      EXPECT_NE(d.rtbInstructions.Text().find("Fuzzy C-Means Clustering (FCM) is a method"), std::string::npos);
      EXPECT_NE(d.rtbInstructions.Text().find("The fuzziness parameter \xCF\x86"), std::string::npos);  // phi
      a.Close(d);
    });
    // The defaults are written back too, so after a bare close the extension holds 1.5 and not the
    // 0 it was given.
    EXPECT_EQ(extension_->frmImportStep4FuzzinessParam(), os::ParseNumber(c.shownParam).value());
    EXPECT_EQ(extension_->frmImportStep4FuzzinessThreshold(), os::ParseNumber(c.shownThreshold).value());
  }
}

// The cases sit at the limits: a phi of 1 fails and 1.0001 passes, while a threshold of exactly 1
// passes and 0 fails. With 0 in both boxes only the phi message comes, so the first failure ends
// the checks.
TEST_F(Step4Test, OKChecksThePhiFirstThenTheThreshold) {
  struct Case {
    const char* phi;
    const char* threshold;
    const char* message;  // "" when OK goes through
  } cases[] = {
      {"1.5", "1", ""},
      {"1.0001", "0.0001", ""},
      {"1", "0.6", "Value must be > 1..."},
      {"0.5", "0.6", "Value must be > 1..."},
      {"0", "0", "Value must be > 1..."},
      {"abc", "0.6", "Value must be > 1..."},  // pasted past the key filter: a message, not an error report
      {"2", "0", "Value must be between 0 and 1..."},
      {"2", "1.01", "Value must be between 0 and 1..."},
      {"2", "x", "Value must be between 0 and 1..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.phi) + " / " + c.threshold);
    ShowStep<frmRImport_4>(*step_, [&](frmRImport_4& d, forms::Actions& a) {
      a.SetText(d.txt1, c.phi);
      a.SetText(d.txt2, c.threshold);
      // The text given is only a part of the prompt. It has to be queued before the press because
      // the box holds the click until it is answered.
      if (*c.message) driver_->ExpectMessageBox(forms::vbOK, c.message);
      a.Press(d.cmdOK);
      if (*c.message) {
        // A refused OK leaves the step open for another try, so the test has to close it itself.
        EXPECT_TRUE(d.Visible());
        EXPECT_FALSE(extension_->ShouldContinue());
        a.Close(d);
      }
    });
    EXPECT_FALSE(step_->IsLoaded());
    EXPECT_EQ(extension_->InputStep(), 5);
    // Both ways of leaving end on step 5; ShouldContinue alone tells an accepted OK from a close.
    EXPECT_EQ(extension_->ShouldContinue(), !*c.message);
    if (!*c.message) {
      EXPECT_EQ(extension_->frmImportStep4FuzzinessParam(), os::ParseNumber(c.phi).value());
      EXPECT_EQ(extension_->frmImportStep4FuzzinessThreshold(), os::ParseNumber(c.threshold).value());
    }
    EXPECT_TRUE(ErrorReports().empty());
  }
  // Four of the nine cases fail on phi and three on the threshold, with one box each.
  ASSERT_EQ(driver_->MessageBoxes().size(), 7u);
  EXPECT_EQ(driver_->MessageBoxes()[0].title, "Invalid Parameter:");
  EXPECT_EQ(driver_->MessageBoxes()[0].prompt, "Invalid Fuzziness Parameter:\r\n\r\nValue must be > 1...");
}

TEST_F(Step4Test, TypingStoresEveryNumberAtOnceAndAnEmptyBoxDisablesOK) {
  ShowStep<frmRImport_4>(*step_, [&](frmRImport_4& d, forms::Actions& a) {
    a.SetText(d.txt1, "");
    EXPECT_FALSE(d.cmdOK.Enabled());
    // Type sends keys through the box's filter, while SetText puts the text in past it. Without
    // the comma the keys make 27, and that is stored at once, before OK.
    a.Type(d.txt1, "2,7");  // the key filter refuses the comma
    EXPECT_EQ(d.txt1.Text(), "27");
    EXPECT_EQ(extension_->frmImportStep4FuzzinessParam(), 27);
    a.Type(d.txt2, "-");  // refused too
    EXPECT_EQ(d.txt2.Text(), "0.6");
    EXPECT_TRUE(d.cmdOK.Enabled());
    a.Press(d.cmdBack);
  });
  // Back keeps the form loaded, while Cancel below unloads it.
  EXPECT_TRUE(step_->IsLoaded());
  EXPECT_EQ(extension_->InputStep(), 3);
  EXPECT_TRUE(extension_->ShouldContinue());
  ShowStep<frmRImport_4>(*step_, [&](frmRImport_4& d, forms::Actions& a) {
    EXPECT_EQ(d.txt1.Text(), "27");
    // A step 3 result is put in place so that the check after Cancel has something to see cleared.
    extension_->SetfrmImportStep3Return(std::make_shared<ImportStep3Result>());
    a.Press(d.cmdCancel);
  });
  EXPECT_FALSE(step_->IsLoaded());
  EXPECT_FALSE(extension_->ShouldContinue());
  EXPECT_FALSE(extension_->frmImportStep3Return());
  EXPECT_EQ(extension_->frmImportStep4FuzzinessParam(), 27);  // what was typed stays
}

TEST_F(Step4Test, LoadTakesTheFirstLineOfRsParameterFileOrRefusesAFileThatIsNoNumber) {
  // With R at hand the file is one R really wrote; without it the same line is written directly,
  // so the test runs either way.
  if (fixtures::HaveProgram("Rscript")) {
    const auto run = fixtures::RunCommand("Rscript --vanilla -e 'm <- 1.75; writeLines(format(m), \"" +
                                          dir_ / "phi.txt" + "\")' 2>&1");
    ASSERT_EQ(run.status, 0) << run.output;
  } else {
    WriteText("phi.txt", "1.75\n");
  }
  // Blanks and the carriage return are trimmed and the second line is ignored, but the text is
  // kept as written: 2.0 appears in the box, and 2 is the number stored.
  WriteText("padded.txt", "  2.0  \r\nsecond line\r\n");
  WriteText("two.txt", "1.5 2\n");
  WriteText("empty.txt", "");
  extension_->SetfrmImportStep2StatsFolder(dir_.path() + "/");
  ShowStep<frmRImport_4>(*step_, [&](frmRImport_4& d, forms::Actions& a) {
    driver_->ExpectFileDialog(File("phi.txt"));
    a.Press(d.cmdLoad);
    EXPECT_EQ(d.txt1.Text(), "1.75");
    EXPECT_EQ(extension_->frmImportStep4FuzzinessParam(), 1.75);
    driver_->ExpectFileDialog(File("padded.txt"));
    a.Press(d.cmdLoad);
    EXPECT_EQ(d.txt1.Text(), "2.0");
    EXPECT_EQ(extension_->frmImportStep4FuzzinessParam(), 2);
    driver_->ExpectFileDialog(File("two.txt"));
    // Two numbers on one line do not make a number, so "1.5 2" gets a message and the box keeps
    // its text.
    driver_->ExpectMessageBox(forms::vbOK, "Invalid Fuzziness Parameter File:");
    a.Press(d.cmdLoad);
    EXPECT_EQ(d.txt1.Text(), "2.0");
    EXPECT_TRUE(ErrorReports().empty());
    // A file without a first line, or one that cannot be read, is an error
    // of the click, reported with the file's name.
    struct Unreadable {
      const char* name;
      // The tab before the digits and the line end after them keep the search from matching digits
      // inside a longer number or a path.
      const char* number;
      const char* reason;
    } unreadable[] = {{"empty.txt", "\t62\r\n", "has no first line"}, {"gone.txt", "\t20003\r\n", "Cannot open"}};
    for (const Unreadable& u : unreadable) {
      driver_->ExpectFileDialog(File(u.name));
      a.Press(d.cmdLoad);
      EXPECT_EQ(d.txt1.Text(), "2.0") << u.name;
      ASSERT_FALSE(ErrorReports().empty()) << u.name;
      const std::string& report = ErrorReports().back();
      EXPECT_NE(report.find("\tcmdLoad_Click frmRImport_4 Line : "), std::string::npos) << report;
      EXPECT_NE(report.find(u.number), std::string::npos) << report;
      EXPECT_NE(report.find(u.reason), std::string::npos) << report;
      EXPECT_NE(report.find(File(u.name).path), std::string::npos) << report;
    }
    // A dialog left without a file changes nothing and adds no report, so the count at the end
    // stays at two.
    driver_->ExpectFileDialog({false, ""});
    a.Press(d.cmdLoad);
    EXPECT_EQ(d.txt1.Text(), "2.0");
    a.Close(d);
  });
  EXPECT_EQ(driver_->PendingCount(), 0u);
  EXPECT_EQ(ErrorReports().size(), 2u);
}

}  // namespace
}  // namespace quarnel

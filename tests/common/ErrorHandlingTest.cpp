/*
 * Checks how an error becomes a report as it climbs through nested handlers. An inner handler adds
 * its location line and rethrows; the top-level one sends the finished text to the host's error
 * dialog, or to the test driver when no registry is set. Expected line numbers are mostly taken at
 * run time from the source position. Driver and dialog registry are set for the whole program, so
 * the fixture renews them around each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <source_location>
#include <string>

#include "common/ErrorHandling.h"
#include "platform/forms/Driver.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/TestDriver.h"
#include "platform/host/app/ClassRegistry.h"
#include "platform/host/app/ErrorDialog.h"
#include "shell/ClassRegistration.h"

namespace {

using quarnel::HandleProcedureError;
using quarnel::RaiseError;

// Each test gets a fresh test driver and a fresh report dialog.
class ErrorReporterTest : public ::testing::Test {
 protected:
  // With no registry set, reports end up in the driver's list, where Reports() reads them.
  void SetUp() override {
    driver_ = std::make_shared<forms::TestDriver>();
    forms::SetDriver(driver_);
    quarnel::SetErrorDialogRegistry(nullptr);
  }
  // Some tests hand over the address of a registry that is a local of the test body, so it has to
  // be withdrawn here before another test reports an error.
  void TearDown() override {
    quarnel::SetErrorDialogRegistry(nullptr);
    forms::SetDriver(nullptr);
  }
  const std::vector<std::string>& Reports() const { return driver_->ErrorReports(); }

  std::shared_ptr<forms::TestDriver> driver_;
};

// C fails, B and C hand the error on, A reports it. B and A give the lines
// of their handlers, as the compiler records them.
uint32_t g_raiseLine = 0;
uint32_t g_handlerLineB = 0;
uint32_t g_handlerLineA = 0;

void ProcedureC() {
  try {
    // The current line is taken and one is added, so the throwing call must stay on the very next
    // line; a blank line between them makes the expected report wrong. The handlers below depend
    // on the same spacing.
    g_raiseLine = std::source_location::current().line() + 1;
    RaiseError(5, "Invalid procedure call or argument");
  } catch (...) {
    // False marks an inner level: the call leaves by throwing a ProcedureError whose description
    // already holds this level's location line.
    HandleProcedureError(false, "MahalStep2", "Mahal_Functions");
  }
}

void ProcedureB() {
  try {
    ProcedureC();
  } catch (...) {
    g_handlerLineB = std::source_location::current().line() + 1;
    HandleProcedureError(false, "MahalStep1", "Mahal_Functions");
  }
}

bool ProcedureA() {
  try {
    ProcedureB();
    return true;
  } catch (...) {
    g_handlerLineA = std::source_location::current().line() + 1;
    HandleProcedureError(true, "ICommand_OnClick", "clsQuarnel");
  }
  // Reached only after the report, as the success path returns above.
  return false;
}

TEST(ErrorLineText, ZeroIsEmptyOtherwiseTheNumber) {
  struct Case {
    int32_t line;
    const char* text;
  } cases[] = {{0, ""}, {57, "Line : 57"}, {1, "Line : 1"}, {-3, "Line : -3"}};
  // Zero alone counts as having no line; a negative number is printed like a positive one.
  for (const Case& c : cases) EXPECT_EQ(quarnel::ReturnErrorLineText(c.line), c.text) << c.line;
  // Line 0 leaves the blank after the file.
  EXPECT_EQ(quarnel::BuildLocationText("Form_Load", ".../frmAbout.frm", 0), "Form_Load .../frmAbout.frm ");
}

// The innermost handler writes its location line and the number block. Each level further out puts
// its own line in front, so the report reads from ICommand_OnClick down to MahalStep2. The number
// block was made at an inner level and therefore carries no version text.
TEST_F(ErrorReporterTest, ThreeLevelChainShowsOneStackLinePerLevelAndNoVersion) {
  EXPECT_FALSE(ProcedureA());
  ASSERT_EQ(Reports().size(), 1u);
  const std::string expected =
      "Record Call Stack Sequence - Bottom line is error line.\r\n"
      "\r\n"
      "\tICommand_OnClick clsQuarnel Line : " +
      std::to_string(g_handlerLineA) +
      "\r\n"
      "\tMahalStep1 Mahal_Functions Line : " +
      std::to_string(g_handlerLineB) +
      "\r\n"
      "\tMahalStep2 Mahal_Functions Line : " +
      std::to_string(g_raiseLine) +
      "\r\n"
      "\r\n"
      "Error Number \r\n"
      "\t5\r\n"
      "Description\r\n"
      "\tInvalid procedure call or argument\r\n"
      "\r\n";
  EXPECT_EQ(Reports()[0], expected);
}

// An error of the host carries no line of ours: the handler gives its own.
TEST_F(ErrorReporterTest, SingleTopLevelErrorCarriesTheVersionLine) {
  struct Case {
    int32_t number;
    const char* numberText;
  } cases[] = {{13, "13"}, {-2147467259, "-2147467259"}};
  for (const Case& c : cases) {
    uint32_t handlerLine = 0;
    try {
      throw host::Error(c.number, "RasterDataset", "Cannot open '/x/dem' as raster");
    } catch (...) {
      handlerLine = std::source_location::current().line() + 1;
      HandleProcedureError(true, "cmdOK_Click", "frmBasicTPI");
    }
    // Here one level both catches and reports, so it builds the number block itself and puts the
    // version in front of Error Number.
    const std::string expected = std::string(
                                     "Record Call Stack Sequence - Bottom line is error line.\r\n"
                                     "\r\n"
                                     "\tcmdOK_Click frmBasicTPI Line : ") +
                                 std::to_string(handlerLine) +
                                 "\r\n"
                                 "\r\n"
                                 "Brimwold Tools v. 1.2.884:  Error Number \r\n"
                                 "\t" +
                                 c.numberText +
                                 "\r\n"
                                 "Description\r\n"
                                 "\tCannot open '/x/dem' as raster\r\n"
                                 "\r\n";
    ASSERT_FALSE(Reports().empty());
    // Reports pile up over the loop, so the last one belongs to this case.
    EXPECT_EQ(Reports().back(), expected) << c.number;
  }
}

TEST_F(ErrorReporterTest, InnerLevelRethrowsKeepingNumberAndSource) {
  try {
    try {
      throw host::Error(20001, "Workspace", "Dataset 'x' not found in '/d'");
    } catch (...) {
      // The fourth argument gives the line outright, so the expected text can hold a fixed 9.
      HandleProcedureError(false, "SubKey", "aml_func_mod", 9);
    }
    // Reached only when the handler returns instead of throwing.
    FAIL() << "an inner level must rethrow";
  } catch (const quarnel::ProcedureError& error) {
    EXPECT_EQ(error.number, 20001);
    // Thrown with the source Workspace; the library's prefix stands in front of it by the time it
    // is caught here.
    EXPECT_EQ(error.source, "Quarnel.Platform.Workspace");
    EXPECT_TRUE(error.formatted);
    EXPECT_EQ(error.description,
              "\tSubKey aml_func_mod Line : 9\r\n"
              "\r\nError Number \r\n\t20001\r\nDescription\r\n\tDataset 'x' not found in '/d'\r\n\r\n");
  }
  EXPECT_TRUE(Reports().empty());
}

// An error chain that escaped without a top-level report must not strip the
// number block from the next, unrelated error.
TEST_F(ErrorReporterTest, AbandonedChainDoesNotAffectTheNextReport) {
  // ProcedureC ends as an inner level with no handler above it to report, which leaves an
  // unfinished chain behind.
  EXPECT_THROW(ProcedureC(), quarnel::ProcedureError);
  try {
    RaiseError(9, "Subscript out of range");
  } catch (...) {
    HandleProcedureError(true, "FillList", "frmGridLayersBasic");
  }
  ASSERT_EQ(Reports().size(), 1u);
  // The version text shows that the second error was treated as a single level of its own.
  EXPECT_NE(Reports()[0].find("Brimwold Tools v. 1.2.884:  Error Number \r\n\t9\r\n"), std::string::npos)
      << Reports()[0];
}

// An exception that has no number is reported as number 5, with its what() text as the
// description.
TEST_F(ErrorReporterTest, StandardExceptionsBecomeNumberedErrors) {
  try {
    throw std::runtime_error("disk full");
  } catch (...) {
    HandleProcedureError(true, "WriteTextFile", "MyGeneralOperations");
  }
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_NE(Reports()[0].find("\t5\r\nDescription\r\n\tdisk full\r\n"), std::string::npos);
}

// The factory counts its calls and hands out one shared dialog, whose presenter keeps the texts
// instead of showing them.
TEST_F(ErrorReporterTest, DialogIsCreatedOnceFromTheHostClassAndReused) {
  auto dialog = std::make_shared<host::ErrorDialog>();
  std::vector<std::string> presented;
  dialog->SetPresenter([&](const std::string& text, bool modal) {
    EXPECT_TRUE(modal);
    presented.push_back(text);
  });
  int created = 0;
  host::ClassRegistry registry;
  registry.Register({"ErrorDialogClass", "{40ACCBDA-720A-4B17-980B-B173F791958E}", host::ClassKind::Other, [&] {
                       ++created;
                       return std::static_pointer_cast<os::Object>(dialog);
                     }});
  quarnel::SetErrorDialogRegistry(&registry);
  // Setting the registry must not create the dialog yet; that waits for the first error.
  EXPECT_EQ(created, 0);
  for (const char* description : {"first", "second"}) {
    try {
      throw host::Error(6, "Variant", description);
    } catch (...) {
      HandleProcedureError(true, "Report", "frmReportDialog");
    }
  }
  EXPECT_EQ(created, 1);
  ASSERT_EQ(presented.size(), 2u);
  EXPECT_NE(presented[0].find("\tfirst\r\n"), std::string::npos);
  EXPECT_NE(presented[1].find("\tsecond\r\n"), std::string::npos);
  // The reused dialog holds the latest text, not a collection of both.
  EXPECT_EQ(dialog->Text(), presented[1]);
  EXPECT_TRUE(Reports().empty());  // the host's dialog decides where reports go
}

// The host registers its own classes when it starts, after the library's.
TEST_F(ErrorReporterTest, HostDialogRegisteredAfterTheLibraryIsUsedOnceTheHostCreatesOurClasses) {
  auto registry = std::make_unique<host::ClassRegistry>();
  // The dialog class is registered only after this call, so a lookup made here could not find the
  // dialog set up below.
  QuarnelRegisterClasses(*registry);
  auto dialog = std::make_shared<host::ErrorDialog>();
  // The presenter does nothing; the dialog still records the text, which Shown() gives back.
  dialog->SetPresenter([](const std::string&, bool) {});
  registry->Register({"ErrorDialogClass", "{40ACCBDA-720A-4B17-980B-B173F791958E}", host::ClassKind::Other,
                      [dialog] { return std::static_pointer_cast<os::Object>(dialog); }});
  // The test never calls SetErrorDialogRegistry: the library has to learn of this registry from
  // the class registration or from this creation.
  auto extension = registry->Create("Quarnel.clsExtension");
  try {
    throw host::Error(5, "Map");
  } catch (...) {
    HandleProcedureError(true, "IExtension_Startup", "clsExtension", 31);
  }
  ASSERT_EQ(dialog->Shown().size(), 1u);
  EXPECT_NE(dialog->Shown()[0].find("\tIExtension_Startup clsExtension Line : 31\r\n"), std::string::npos);
  EXPECT_TRUE(Reports().empty());
}

// ReportProcedureError is called directly so that the display mode can be chosen. The location
// text is handed over ready-made and comes out behind a tab, and modes 0 and 7 end in the same box
// as 2 and 3.
TEST_F(ErrorReporterTest, OtherDisplayModesShowTheFallbackMessageBox) {
  for (int32_t mode : {2, 3, 0, 7}) {
    // The answer has to be queued before the call, since the box opens inside it.
    driver_->ExpectMessageBox(forms::vbOK, "Unexpected Program Error");
    quarnel::ReportProcedureError(true, "Proc /src/p.cpp Line : 4", 91, "Quarnel", "Object not set", mode, 0,
                                  host::Variant(int16_t{0}), host::Variant(int16_t{0}), host::Variant(int16_t{0}));
    ASSERT_FALSE(driver_->MessageBoxes().empty()) << mode;
    const forms::MessageBoxRequest& box = driver_->MessageBoxes().back();
    EXPECT_EQ(box.title, "Unexpected Program Error");
    EXPECT_EQ(box.buttons, forms::vbOKOnly + forms::vbExclamation);
    EXPECT_EQ(box.prompt,
              "An error has occured in the application.   Record the call stack sequence\r\n"
              "and the description of the error.\r\n\r\n"
              "Error Call Stack Sequence \r\n"
              "\tProc /src/p.cpp Line : 4\r\n"
              "\r\nBrimwold Tools v. 1.2.884:  Error Number \r\n\t91\r\nDescription\r\n\tObject not set\r\n\r\n");
  }
  EXPECT_TRUE(Reports().empty());
}

}  // namespace

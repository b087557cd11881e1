/*
 * Drives the about box and its documents list from the command down to the shell, and checks the
 * settings loader and percent encoding on their own. Handlers queued with OnModal run while
 * RunCommand is showing the matching form, so they must be queued first; they press buttons and
 * hover over links as a user would. Results are then read from the fixture's opened list, the
 * extension's response and the driver's reports.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/forms/Actions.h"
#include "platform/forms/MessageBox.h"
#include "platform/os/Files.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/ui/UiFixture.h"
#include "ui/AboutSettings.h"
#include "ui/about/frmAbout.h"
#include "ui/messages/frmDocsListBox.h"

namespace quarnel {
namespace {

// Creates a one-byte file. The folder has to exist already, because an ofstream does not create
// directories.
void Touch(const std::string& path) { std::ofstream(path) << "x"; }

// The library folder the about box reads: a temporary one with a docs folder.
class AboutBox : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    // The final 1 replaces a value already present in the environment, so the test does not depend
    // on the machine's own setting.
    setenv("QUARNEL_LIBRARY_DIR", library.path().c_str(), 1);
    os::CreateFolder(library / "docs");
  }
  void TearDown() override {
    unsetenv("QUARNEL_LIBRARY_DIR");
    UiFixture::TearDown();
  }
  fixtures::TempDir library;
};

TEST_F(AboutBox, TheDocumentsListTakesPdfAndDocFilesInAnyCaseOnly) {
  const std::string docs = library / "docs";
  // The rejected names probe different edges: a longer extension, another type, a leading dot, a
  // bare name without a dot, and a matching extension that is not the last one.
  for (const char* name : {"Guide.PDF", "notes.doc", "draft.docx", "readme.txt", ".hidden.pdf", "pdf", "a.pdf.bak"}) {
    Touch(docs + "/" + name);
  }
  // A matching name is not enough: folders are left out as well.
  os::CreateFolder(docs + "/folder.pdf");
  EXPECT_EQ(frmAbout::DocumentNames(docs), (std::vector<std::string>{"Guide.PDF", "notes.doc"}));
  EXPECT_TRUE(frmAbout::DocumentNames(library / "missing").empty());
}

TEST_F(AboutBox, TheCommandHasTheCommandShapeAndOpensAFreshBoxPerClick) {
  auto command = application->FindCommand("Quarnel.cmdAbout");
  ASSERT_TRUE(command);
  EXPECT_TRUE(command->Enabled());
  EXPECT_FALSE(command->Checked());
  EXPECT_EQ(command->Name(), "Dova_Zezar_About");
  EXPECT_EQ(command->Caption(), "&About Brimwold Tools...");
  EXPECT_EQ(command->Tooltip(), "");
  EXPECT_EQ(command->Message(), "About the Brimwold Tools...");
  EXPECT_EQ(command->HelpFile(), "");
  EXPECT_EQ(command->HelpContextID(), 0);
  EXPECT_EQ(command->Category(), "Brimwold Tools");
  EXPECT_NE(command->Bitmap(), 0);

  // Collected only to be counted after the clicks; the pointers are not followed once the handlers
  // have returned.
  std::vector<frmAbout*> boxes;
  for (int click = 0; click < 2; ++click) {
    // One handler is queued for each click. The pending count of 0 at the end shows that both were
    // used up.
    driver->OnModal("frmAbout", [&](forms::Form& f, forms::Actions& a) {
      auto& box = static_cast<frmAbout&>(f);
      boxes.push_back(&box);
      EXPECT_EQ(box.Caption(), " About Brimwold Tools:");
      EXPECT_EQ(box.lblVersion.Caption(), "Version 1.2.884");
      EXPECT_TRUE(box.rtfAbout.Text().find("Introduction") == 0);
      EXPECT_FALSE(box.lblAuthorContact.Caption().empty());
      a.PressKey(f, forms::Key::Escape);  // Esc is Close
    });
    EXPECT_TRUE(application->RunCommand("Quarnel.cmdAbout"));
  }
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(driver->PendingCount(), 0u);
  EXPECT_TRUE(driver->ErrorReports().empty());
}

TEST_F(AboutBox, LinksGoToTheShellWithAnEncodedMailSubject) {
  const AboutSettings settings = LoadAboutSettings();
  driver->OnModal("frmAbout", [](forms::Form& f, forms::Actions& a) {
    auto& box = static_cast<frmAbout&>(f);
    a.Press(box.cmdSuggestions);
    box.lblSES2.Click();
    box.lblAuthorContact.Click();
    a.Press(box.cmdManual);
    a.Press(box.cmdOK);
  });
  // The handler above has not run yet. It runs inside RunCommand, so the manual is in place when
  // cmdManual is pressed.
  Touch(library / "docs/Brimwold_Tools.pdf");
  application->RunCommand("Quarnel.cmdAbout");
  ASSERT_EQ(opened.size(), 4u);
  // Only the subject is encoded: its spaces become %20, the slash %2F, the brackets %5B and %5D,
  // and the colon %3A. The ?subject= part stays literal so that it still introduces the query.
  EXPECT_EQ(opened[0],
            "mailto:" + settings.suggestionAddress +
                "?subject=Question%20%2F%20Suggestion%20for%20Brimwold%20Analysis%20Tools%20%5Bv.%201.2.884%5D%3A");
  EXPECT_EQ(opened[1], settings.webLink.address);
  EXPECT_EQ(opened[2], "mailto:" + settings.author.address);
  EXPECT_EQ(opened[3], library / "docs/Brimwold_Tools.pdf");
}

TEST_F(AboutBox, HoveringTurnsOneLinkRedAndTheBackgroundTurnsThemBack) {
  driver->OnModal("frmAbout", [](forms::Form& f, forms::Actions& a) {
    auto& box = static_cast<frmAbout&>(f);
    // Contacts rest in green and the web link in blue, so a reset has to restore the colour
    // belonging to the label concerned.
    const int32_t green = forms::RGB(0, 64, 0), red = forms::RGB(255, 0, 0), blue = forms::RGB(0, 0, 255);
    box.lblAuthorContact.MouseMove(0, 0, 1, 1);
    EXPECT_EQ(box.lblAuthorContact.ForeColor(), red);
    // Moves straight from one link to the next without crossing the background, so entering a link
    // must itself reset the previous one.
    box.lblContributorContact1.MouseMove(0, 0, 1, 1);
    EXPECT_EQ(box.lblAuthorContact.ForeColor(), green);
    EXPECT_EQ(box.lblContributorContact1.ForeColor(), red);
    EXPECT_EQ(box.lblSES2.ForeColor(), blue);
    box.lblSES2.MouseMove(0, 0, 1, 1);
    EXPECT_EQ(box.lblSES2.ForeColor(), red);
    EXPECT_EQ(box.lblContributorContact1.ForeColor(), green);
    box.imgBottomInset.MouseMove(0, 0, 1, 1);
    EXPECT_EQ(box.lblSES2.ForeColor(), blue);
    a.Press(box.cmdOK);
  });
  application->RunCommand("Quarnel.cmdAbout");
  EXPECT_TRUE(driver->ErrorReports().empty());
}

TEST_F(AboutBox, CheckedDocumentsOpenInOrderAndAMissingOneIsReported) {
  const std::string docs = library / "docs";
  Touch(docs + "/a.pdf");
  Touch(docs + "/b.doc");
  Touch(docs + "/c.pdf");
  driver->OnModal("frmAbout", [](forms::Form& f, forms::Actions& a) {
    // This press shows the documents list modally, so the second handler runs to its end before
    // cmdOK is pressed.
    a.Press(static_cast<frmAbout&>(f).cmdDocs);
    a.Press(static_cast<frmAbout&>(f).cmdOK);
  });
  driver->OnModal("frmDocsListBox", [&](forms::Form& f, forms::Actions& a) {
    auto& box = static_cast<frmDocsListBox&>(f);
    EXPECT_EQ(box.Caption(), " Land Facet Documents:");
    EXPECT_EQ(box.lbxList.ListCount(), 3);
    a.Check(box.lbxList, 0, true);
    a.Check(box.lbxList, 2, true);
    // The list still shows a.pdf, so its absence can only be noticed when the checked entries are
    // opened.
    os::DeleteFile(docs + "/a.pdf");  // gone since the list was made
    a.Press(box.cmdYes);
  });
  driver->ExpectMessageBox(forms::vbOK, "Missing File:");
  application->RunCommand("Quarnel.cmdAbout");
  // The missing first entry is reported and skipped, and the later one still opens.
  EXPECT_EQ(opened, (std::vector<std::string>{docs + "/c.pdf"}));
  // The about box clears the response once it has used it, so no old selection is left on the
  // extension.
  EXPECT_FALSE(extension->frmDocsListBoxResponse());
  EXPECT_EQ(driver->PendingCount(), 0u);
}

TEST_F(AboutBox, CancellingTheDocumentsListOpensNothingAndClearsTheAnswer) {
  Touch(library / "docs/a.pdf");
  driver->OnModal("frmAbout", [](forms::Form& f, forms::Actions& a) {
    a.Press(static_cast<frmAbout&>(f).cmdDocs);
    a.Press(static_cast<frmAbout&>(f).cmdOK);
  });
  driver->OnModal("frmDocsListBox", [](forms::Form& f, forms::Actions& a) {
    // An entry is checked before closing, so an empty opened list shows that the check marks are
    // dropped on cancel.
    a.Check(static_cast<frmDocsListBox&>(f).lbxList, 0, true);
    a.Close(f);
  });
  application->RunCommand("Quarnel.cmdAbout");
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(extension->frmDocsListBoxResponse());
}

// A missing file is accepted and yields empty settings, while a file that exists but does not
// parse throws. The shipped file is loaded from the source tree to confirm that it is filled in.
TEST(AboutSettingsFile, MissingGivesEmptyValuesAndBrokenIsAnError) {
  fixtures::TempDir dir;
  EXPECT_TRUE(LoadAboutSettings(dir / "none.json").suggestionAddress.empty());
  std::ofstream(dir / "broken.json") << "{ not json";
  EXPECT_THROW(LoadAboutSettings(dir / "broken.json"), os::Error);
  const AboutSettings shipped = LoadAboutSettings(std::string(QUARNEL_SOURCE_DIR) + "/resources/about.json");
  EXPECT_FALSE(shipped.paragraph3.empty());
  EXPECT_NE(shipped.suggestionAddress.find("example.org"), std::string::npos);
}

TEST(PercentEncoding, LeavesOnlyUnreservedCharacters) {
  EXPECT_EQ(PercentEncode("a b/[c]:?&=%"), "a%20b%2F%5Bc%5D%3A%3F%26%3D%25");
  // With true the @ stays literal, but ? and = are still encoded, so text in an address cannot
  // begin a query of its own.
  EXPECT_EQ(PercentEncode("me@example.org?cc=x", true), "me@example.org%3Fcc%3Dx");
  // Encoding works byte by byte: this one two-byte UTF-8 character yields two escapes, with
  // upper-case hex digits.
  EXPECT_EQ(PercentEncode("\xc3\xa9"), "%C3%A9");
}

}  // namespace
}  // namespace quarnel

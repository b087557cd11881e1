// A shell open that fails says so. With no program to open the manual or a
// mail link (xdg-open and every PDF viewer exit with a failure), the about
// box's buttons, clicked with the mouse, show a message that names the file
// or the address instead of doing nothing.
#include <sys/stat.h>
#include <QMessageBox>
#include <QPushButton>
#include <cstdlib>
#include <fstream>

#include "tests/fixtures/Fixtures.h"
#include "tests/platform/screen/RealInputSupport.h"

namespace screentest {
namespace {

class FailedOpen : public RealInput {
 protected:
  void SetUp() override {
    RealInput::SetUp();
    if (IsSkipped()) return;
    // Stand-ins earlier on the PATH than any real opener or viewer.
    for (const char* program :
         {"xdg-open", "evince", "okular", "atril", "xreader", "qpdfview", "zathura", "mupdf", "xpdf"}) {
      const std::string path = stubs.path() + "/" + program;
      std::ofstream(path) << "#!/bin/sh\nexit 3\n";
      chmod(path.c_str(), 0755);
    }
    oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (stubs.path() + ":" + oldPath).c_str(), 1);
  }
  void TearDown() override {
    if (!oldPath.empty()) setenv("PATH", oldPath.c_str(), 1);
    RealInput::TearDown();
  }

  fixtures::TempDir stubs;
  std::string oldPath;
};

TEST_F(FailedOpen, TheManualAndTheSuggestionMailThatNoProgramOpensAreNamedInAMessage) {
  struct Case {
    const char* button;
    const char* title;
    const char* named;
  } cases[] = {
      {"cmdManual", "Unable to Open File:", "/docs/Brimwold_Tools.pdf"},
      {"cmdSuggestions", "Unable to Open Link:", "suggestions@example.org"},
  };
  std::vector<std::string> titles, texts;
  driver->WhenShown("frmAbout", [&](forms::Form& f) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(driver->WindowOf(f)));
    for (const Case& c : cases) {
      AnswerNextDialog([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        titles.push_back(box->windowTitle().toStdString());
        texts.push_back(box->text().toStdString());
        Click(box->buttons().value(0));
      });
      Click(Widget<QPushButton>(f, c.button));
      const size_t seen = static_cast<size_t>(&c - cases) + 1;
      for (int i = 0; i < 100 && titles.size() < seen; ++i) QTest::qWait(20);
    }
    Click(Widget<QPushButton>(f, "cmdOK"));
  });
  Run("Quarnel.cmdAbout");
  ASSERT_EQ(titles.size(), std::size(cases)) << "a failed open said nothing";
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(titles[i], cases[i].title);
    EXPECT_NE(texts[i].find(cases[i].named), std::string::npos) << texts[i];
  }
}

}  // namespace
}  // namespace screentest

// The dialogs under a real window manager (scripts/with-desktop.sh runs
// this with openbox or xfwm4, at 1366 x 768 and at 1920 x 1080 with 144 DPI),
// driven by real X input: a dialog is transient for the window that opened
// it and never above other programs, a window another program raises comes
// to the front; Escape presses the form's cancel button and Enter its
// default; the drawn size grip resizes the report; a dialog opened over a
// window that sits low on the screen still lies wholly on it.
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "app/HostCommands.h"
#include "app/HostSupport.h"
#include "platform/forms/Form.h"
#include "platform/forms/TextControls.h"
#include "platform/host/app/Application.h"
#include "platform/os/ShellOpen.h"
#include "platform/screen/MainWindow.h"
#include "shell/clsExtension.h"
#include "tests/fixtures/Commands.h"
#include "tests/platform/screen/RealInputSupport.h"
#include "tools/import_r/ImportStepDialog.h"
#include "ui/DialogSupport.h"
#include "ui/report/frmReportDialog.h"

namespace screentest {
namespace {

std::string Hex(WId id) {
  std::ostringstream s;
  s << "0x" << std::hex << id;
  return s.str();
}

// A property of a window as the window manager reads it (xprop's text).
std::string Property(WId id, const std::string& name) {
  return fixtures::RunCommand("xprop -id " + Hex(id) + " " + name + " 2>&1").output;
}

// The client windows from bottom to top, as the window manager stacks them.
std::vector<unsigned long> Stacking() {
  const std::string text = fixtures::RunCommand("xprop -root _NET_CLIENT_LIST_STACKING 2>&1").output;
  std::vector<unsigned long> ids;
  for (size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 2))
    ids.push_back(std::stoul(text.substr(at), nullptr, 16));
  return ids;
}

size_t StackPlace(unsigned long id) {
  const auto ids = Stacking();
  return static_cast<size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
}

bool WithinScreen(const QRect& r) { return QGuiApplication::primaryScreen()->availableGeometry().contains(r); }

class UnderWindowManager : public RealInput {
 protected:
  void SetUp() override {
    if (!std::getenv("QUARNEL_DESKTOP_WM")) GTEST_SKIP() << "needs a window manager: run under scripts/with-desktop.sh";
    RealInput::SetUp();
    if (IsSkipped()) return;
    os::SetShellOpener([](const std::string&, const std::string&) { return true; });
    extension_ = std::make_unique<app::LoadedExtension>(app::LoadExtension(app::DefaultLibraryPath()));
    application = app::NewApplication();
    application->Start(extension_->registry, (root / "sample_map.json").string());
  }
  void TearDown() override {
    if (main) main->hide();
    main.reset();
    if (application) application->Shutdown();
    os::SetShellOpener({});
    RealInput::TearDown();
  }
  // The desktop window, shown and framed by the window manager.
  void ShowMain() {
    main = std::make_unique<screen::MainWindow>(application, (root / "sample_map.json").string());
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
  }
  void Activate(QWidget* w) { X("windowactivate --sync " + std::to_string(w->winId())); }

  std::unique_ptr<app::LoadedExtension> extension_;
  std::shared_ptr<host::Application> application;
  std::unique_ptr<screen::MainWindow> main;
};

TEST_F(UnderWindowManager, ADialogIsTransientForItsOpenerAndAnotherProgramsWindowComesInFrontOfIt) {
  ShowMain();
  bool shown = false;
  driver->WhenShown("frmInvertRaster", [&](forms::Form& f) {
    QWidget* dialog = driver->WindowOf(f);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    shown = true;
    EXPECT_NE(Property(dialog->winId(), "WM_TRANSIENT_FOR").find(Hex(main->winId())), std::string::npos)
        << Property(dialog->winId(), "WM_TRANSIENT_FOR");
    EXPECT_EQ(Property(dialog->winId(), "_NET_WM_STATE").find("ABOVE"), std::string::npos)
        << Property(dialog->winId(), "_NET_WM_STATE");
    EXPECT_GT(StackPlace(dialog->winId()), StackPlace(main->winId())) << "the dialog is not above its opener";

    // Another program (here xmessage) raised by the user comes in front.
    const auto started =
        fixtures::RunCommand("xmessage -name quarnel-other 'another program' >/dev/null 2>&1 & echo $!");
    const std::string pid = started.output.substr(0, started.output.find_first_of("\r\n"));
    const auto found = fixtures::RunCommand("xdotool search --sync --classname quarnel-other 2>&1");
    const unsigned long other = std::stoul(found.output);
    X("windowactivate --sync " + std::to_string(other));
    EXPECT_GT(StackPlace(other), StackPlace(dialog->winId())) << "the dialog stays above another program";
    fixtures::RunCommand("kill " + pid);

    // Back in the dialog, Escape does what its Cancel button does.
    Activate(dialog);
    X("key Escape");
    EXPECT_FALSE(f.IsLoaded() && f.Visible()) << "Escape left the dialog open";
  });
  main->Run("Quarnel.cmdInvert");
  EXPECT_TRUE(shown);
  EXPECT_EQ(driver->PendingSteps(), 0u);
}

TEST_F(UnderWindowManager, EnterStoresTheTypedClassNameEscapeLeavesItAndTheBoxOpensWhollyOnTheScreen) {
  auto extension = quarnel::FindQuarnelExtension(application);
  const std::string before = extension->Slope4Name2();
  driver->WhenShown("frmSlope4", [&](forms::Form& f) {
    QWidget* dialog = driver->WindowOf(f);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    // The user drags the dialog low on the screen, its rename button just
    // in sight, then renames the classes.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget* reset = Widget<QPushButton>(f, "cmdReset");
    auto resetBottom = [&] { return reset->mapToGlobal(QPoint(0, reset->height())).y(); };
    for (int attempt = 0; attempt < 3 && std::abs(resetBottom() - (area.bottom() - 8)) > 2; ++attempt) {
      // Dragged by its title bar, as a user moves a window.
      const QRect frame = dialog->frameGeometry();
      const int x = frame.center().x(), y = frame.top() + (dialog->geometry().top() - frame.top()) / 2;
      const int by = area.bottom() - 8 - resetBottom(), was = resetBottom();
      X("mousemove --sync " + At({x, y}) + " mousedown 1");
      for (int step = 1; step <= 4; ++step) X("mousemove --sync " + At({x, y + by * step / 4}));
      X("mouseup 1");
      (void)QTest::qWaitFor([&] { return resetBottom() != was; }, 1000);
    }
    EXPECT_GT(dialog->frameGeometry().bottom(), area.bottom()) << "the dialog was not moved low";
    EXPECT_LE(resetBottom(), area.bottom()) << "the rename button went off the screen";
    Click(Widget<QPushButton>(f, "cmdReset"));
    // Escape in the tool's dialog cancels it.
    Activate(dialog);
    X("key Escape");
    EXPECT_FALSE(f.IsLoaded() && f.Visible()) << "Escape left the dialog open";
  });
  for (const char* key : {"Return", "Escape"}) {
    driver->WhenShown("frmClassNames4", [&, key](forms::Form& f) {
      QWidget* box = driver->WindowOf(f);
      ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
      QTest::qWait(100);
      EXPECT_TRUE(WithinScreen(box->frameGeometry()))
          << "the box spans " << box->frameGeometry().bottom() << " on a screen ending at "
          << QGuiApplication::primaryScreen()->availableGeometry().bottom();
      for (const char* button : {"cmdCancel", "cmdManual", "cmdYes"}) {
        QWidget* b = Widget<QPushButton>(f, button);
        EXPECT_TRUE(WithinScreen(QRect(b->mapToGlobal(QPoint(0, 0)), b->size()))) << button << " is off the screen";
      }
      Click(Widget<QLineEdit>(f, "txt2"));
      X("key ctrl+a BackSpace");
      Type(std::string(key) == "Return" ? "Benches" : "Not kept");
      X(std::string("key ") + key);
      EXPECT_FALSE(f.IsLoaded() && f.Visible()) << key << " left the box open";
    });
  }
  driver->WhenShown("frmSlope4", [&](forms::Form& f) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(driver->WindowOf(f)));
    Click(Widget<QPushButton>(f, "cmdReset"));
    Activate(driver->WindowOf(f));
    X("key Escape");
  });
  application->RunCommand("Quarnel.cmdSlope4");
  EXPECT_EQ(extension->Slope4Name2(), "Benches") << "Enter did not store the name typed (before: " << before << ")";
  application->RunCommand("Quarnel.cmdSlope4");
  EXPECT_EQ(extension->Slope4Name2(), "Benches") << "Escape stored the name typed";
  EXPECT_EQ(driver->PendingSteps(), 0u);
}

TEST_F(UnderWindowManager, TheReportsDrawnGripResizesItAndEscapeClosesIt) {
  ShowMain();
  auto viewer = forms::MakeForm<quarnel::frmReportDialog>();
  viewer->SetReport("{\\rtf1\\ansi Report\\par}");
  int32_t widthBefore = 0, widthAfter = 0;
  QSize sizeBefore, sizeAfter;
  ShowModal(*viewer, [&] {
    QWidget* window = driver->WindowOf(*viewer);
    QTest::qWait(100);
    widthBefore = viewer->Width();
    sizeBefore = window->size();
    QWidget* picture = driver->WidgetOf(*viewer->Control("imgCornerBars"));
    ASSERT_NE(picture, nullptr);
    auto* grip = picture->findChild<QWidget*>("imgCornerBarsGrip");
    ASSERT_NE(grip, nullptr) << "the picture has no grip over it";
    EXPECT_TRUE(grip->isVisible());
    const QPoint at = grip->mapToGlobal(grip->rect().center());
    X("mousemove --sync " + At(at) + " mousedown 1");
    for (int step = 1; step <= 6; ++step) X("mousemove --sync " + At(at + QPoint(20 * step, 10 * step)));
    X("mouseup 1");
    QTest::qWait(300);
    sizeAfter = window->size();
    widthAfter = viewer->Width();
    Activate(window);
    X("key Escape");
    EXPECT_FALSE(viewer->IsLoaded() && viewer->Visible()) << "Escape left the report open";
  });
  EXPECT_GE(sizeAfter.width(), sizeBefore.width() + 100) << "dragging the grip did not widen the window";
  EXPECT_GE(sizeAfter.height(), sizeBefore.height() + 50) << "dragging the grip did not heighten the window";
  EXPECT_GT(widthAfter, widthBefore) << "the form did not take the new size";
}

// Alt+F4, the window manager closing a wizard step, ends the wizard as the
// step's Cancel does (Escape presses it here), and keeps what Cancel keeps:
// no later step opens, and the folder the R files came from last time stays.
TEST_F(UnderWindowManager, AltF4OnAWizardStepEndsTheWizardAndKeepsWhatCancelKeeps) {
  ShowMain();
  auto extension = quarnel::FindQuarnelExtension(application);
  const std::string folder = (root / "data").string() + "/";
  for (const char* keys : {"Escape", "alt+F4"}) {
    SCOPED_TRACE(keys);
    extension->SetfrmImportStep2StatsFolder(folder);
    bool shown = false;
    driver->WhenShown("frmRImport_1", [&](forms::Form& f) {
      QWidget* dialog = driver->WindowOf(f);
      ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
      shown = true;
      Activate(dialog);
      X(std::string("key ") + keys);
      for (int i = 0; i < 50 && f.IsLoaded() && f.Visible(); ++i) QTest::qWait(20);
      EXPECT_FALSE(f.IsLoaded() && f.Visible()) << "the step stayed open";
    });
    main->Run("Quarnel.cmdImportFromR");
    EXPECT_TRUE(shown);
    EXPECT_EQ(driver->PendingSteps(), 0u);
    EXPECT_FALSE(extension->ShouldContinue());
    EXPECT_EQ(extension->InputStep(), quarnel::kImportWizardExit);
    EXPECT_FALSE(extension->frmImportStep1Return());
    EXPECT_EQ(extension->frmImportStep2StatsFolder(), folder);
  }
}

}  // namespace
}  // namespace screentest

#pragma once
// Real input for the forms on screen: mouse moves, clicks and keys sent to
// the X server by xdotool, as a person's input reaches the program, not
// events handed to the widgets; and the library's commands run on a copy of
// the sample map with their dialogs on screen.

#include <unistd.h>
#include <QComboBox>
#include <QGuiApplication>
#include <QListView>
#include <QScreen>
#include <filesystem>
#include <string>

#include "app/HostCommands.h"
#include "app/HostSupport.h"
#include "platform/host/app/Application.h"
#include "tests/fixtures/Commands.h"
#include "tests/platform/screen/ScreenTestSupport.h"

namespace screentest {

namespace fs = std::filesystem;

class RealInput : public OnScreen {
 protected:
  void SetUp() override {
    if (fixtures::RunCommand("command -v xdotool").status != 0) GTEST_SKIP() << "xdotool is not installed";
    OnScreen::SetUp();
    root = fs::temp_directory_path() / ("quarnel-real-input-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    for (const char* f : {"sample_dem.tif", "sample_map.json"})
      fs::copy_file(fs::path(QUARNEL_SOURCE_DIR) / "data" / f, root / f);
  }
  void TearDown() override {
    fs::remove_all(root);
    OnScreen::TearDown();
  }

  // xdotool's commands, then time for the program to take the events in.
  static void X(const std::string& commands) {
    const auto run = fixtures::RunCommand("xdotool " + commands + " 2>&1");
    EXPECT_EQ(run.status, 0) << commands << ": " << run.output;
    QTest::qWait(150);
  }
  // The X server's pixels for a point of Qt's global coordinates: a
  // desktop of more than 96 DPI has Qt scale every window.
  static QPoint Native(QPoint global) {
    const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    return (QPointF(global) * ratio).toPoint();
  }
  static std::string At(QPoint global) {
    const QPoint p = Native(global);
    return std::to_string(p.x()) + " " + std::to_string(p.y());
  }
  static void Click(QWidget* w, QPoint at = {}) {
    ASSERT_NE(w, nullptr);
    X("mousemove --sync " + At(w->mapToGlobal(at.isNull() ? w->rect().center() : at)) + " click 1");
  }
  static void Type(const std::string& text) { X("type --delay 20 '" + text + "'"); }
  // Opens the list with a click on its arrow and clicks its row.
  static void ClickItem(QComboBox* combo, const QString& text) {
    ASSERT_NE(combo, nullptr);
    Click(combo, {combo->width() - 8, combo->height() / 2});
    QAbstractItemView* view = combo->view();
    ASSERT_TRUE(view->isVisible()) << "the list did not open";
    const int row = combo->findText(text);
    ASSERT_GE(row, 0);
    Click(view->viewport(), view->visualRect(view->model()->index(row, 0)).center());
  }

  void Run(const std::string& command) {
    const auto extension = app::LoadExtension(app::DefaultLibraryPath());
    auto application = app::NewApplication();
    application->Start(extension.registry, (root / "sample_map.json").string());
    EXPECT_TRUE(application->RunCommand(command));
    application->Shutdown();
    EXPECT_EQ(driver->PendingSteps(), 0u) << "a dialog never showed";
  }

  fs::path root;
};

}  // namespace screentest

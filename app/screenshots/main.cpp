// quarnel-screenshots: the README's pictures, remade on a copy of the sample
// (scripts/screenshots.sh runs it under Xvfb): the TPI dialog as the sample
// run fills it, and the desktop window with the TPI layer it adds.
//   usage: quarnel-screenshots WORK_FOLDER OUTPUT_FOLDER
#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/HostCommands.h"
#include "app/HostSupport.h"
#include "platform/forms/Actions.h"
#include "platform/forms/Form.h"
#include "platform/host/app/Application.h"
#include "platform/screen/MainWindow.h"
#include "platform/screen/ScreenDriver.h"

namespace {

namespace fs = std::filesystem;

bool Save(QWidget* w, const fs::path& path) {
  QCoreApplication::processEvents();
  const bool ok = w && w->grab().save(QString::fromStdString(path.string()));
  std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "could not write", path.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: quarnel-screenshots WORK_FOLDER OUTPUT_FOLDER\n", stderr);
    return 2;
  }
  const fs::path work = argv[1], out = argv[2];
  std::string why;
  if (!screen::ScreenDriver::DisplayAvailable(&why)) {
    std::fprintf(stderr, "quarnel-screenshots: %s\n", why.c_str());
    return 2;
  }
  const std::string doc = (work / "sample_map.json").string();
  auto driver = std::make_shared<screen::ScreenDriver>();
  forms::SetDriver(driver);
  bool ok = true;
  forms::Actions act;
  // The sample script's choices, made through the same actions a user's input takes.
  driver->WhenShown("frmBasicTPI", [&](forms::Form& f) {
    act.Pick(*f.Control("cbxLayers"), "sample_dem");
    act.Pick(*f.Control("cbxTPIOption"), "TPI");
    act.Pick(*f.Control("cbxNbrHoodType"), "Circle");
    act.Pick(*f.Control("cbxSizeUnits"), "Cells");
    act.SetText(*f.Control("txtNbr1"), "10");
    act.Pick(*f.Control("cbxFormat"), "TIFF File");
    driver->SyncAll();
    ok = Save(driver->WindowOf(f), out / "tpi_dialog.png") && ok;
    act.Press(*f.Control("cmdOK"));
  });
  driver->WhenShown("frmReportDialog", [&](forms::Form& f) { act.Press(*f.Control("cmdOK")); });
  const auto extension = app::LoadExtension("");
  auto application = app::NewApplication();
  application->Start(extension.registry, doc);
  {
    screen::MainWindow window(application, doc);
    window.show();
    window.Run("Quarnel.cmdTPI");
    ok = Save(&window, out / "map_view.png") && ok;
  }
  application->Shutdown();
  forms::SetDriver(nullptr);
  return ok ? 0 : 1;
}

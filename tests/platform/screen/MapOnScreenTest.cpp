// The map in the desktop window under real input (xdotool): layers in three
// spatial references drawn in the map's, a raster's own colour table, the
// layer list's check boxes, wheel zoom, drag pan, full extent and a dragged
// box that selects features, checked on the pixels drawn. The layers are
// written by GDAL/OGR (map_fixture.py), which also says where each vertex
// and cell lies in each reference.
#include <gdal_priv.h>

#include <QAbstractButton>
#include <QAction>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolBar>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/HostCommands.h"
#include "app/HostSupport.h"
#include "platform/forms/Actions.h"
#include "platform/forms/Form.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/ClassRegistry.h"
#include "platform/host/app/DataSource.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/screen/MainWindow.h"
#include "platform/screen/MapProjection.h"
#include "platform/screen/MapView.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/platform/screen/ScreenTestSupport.h"

namespace screentest {
namespace {

using nlohmann::json;

class MapOnScreen : public OnScreen {
 protected:
  fixtures::TempDir dir;
  json places;
  std::shared_ptr<host::Application> application;
  std::unique_ptr<screen::MainWindow> window;

  void SetUp() override {
    if (fixtures::RunCommand("command -v xdotool").status != 0) GTEST_SKIP() << "xdotool is not installed";
    OnScreen::SetUp();
    const auto made = fixtures::RunCommand("/usr/bin/python3 " + std::string(QUARNEL_SOURCE_DIR) +
                                           "/tests/platform/screen/map_fixture.py " + dir.path() + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    std::ifstream in(dir / "places.json");
    places = json::parse(in);
  }
  void TearDown() override {
    if (window) window->hide();
    window.reset();
    if (application) application->Shutdown();
    OnScreen::TearDown();
  }

  // The window on a document of these files, listed top first.
  void Open(const std::vector<std::string>& files) {
    application = std::make_shared<host::Application>();
    application->Start(std::make_shared<host::ClassRegistry>(), "");
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
      const std::string path = dir / *it;
      if (path.ends_with(".shp")) {
        auto layer = std::make_shared<host::FeatureLayer>();
        layer->CreateFromSource(host::FeatureSourceForPath(path), true);
        application->Document()->AddLayer(layer);
      } else {
        auto layer = std::make_shared<host::RasterLayer>();
        layer->CreateFromFilePath(path);
        application->Document()->AddLayer(layer);
      }
    }
    window = std::make_unique<screen::MainWindow>(application, dir / "map.json");
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(100);
  }
  screen::MapView& View() { return window->View(); }
  // scripts/screenshots.sh asks for a picture of the window at each state shown.
  void Picture(const std::string& name) {
    if (const char* folder = std::getenv("QUARNEL_SCREENS_DIR"))
      window->grab().save(QString::fromStdString(std::string(folder) + "/map_" + name + ".png"));
  }

  // xdotool's commands, then time for the program to take the events in.
  // Moves go without --sync, which waits for ever for a pointer already at
  // the place; the server keeps the events in order anyway.
  static void X(const std::string& commands) {
    const auto run = fixtures::RunCommand("xdotool " + commands + " 2>&1");
    EXPECT_EQ(run.status, 0) << commands << ": " << run.output;
    QTest::qWait(200);
  }
  // The screen's pixel under a point of a widget: a scaled screen (120 DPI)
  // has more pixels than the widget's own units.
  static std::string At(QWidget* w, QPoint p) {
    const QPoint g = (QPointF(w->mapToGlobal(p)) * w->devicePixelRatioF()).toPoint();
    return std::to_string(g.x()) + " " + std::to_string(g.y());
  }
  void MoveTo(QPoint p) { X("mousemove " + At(&View(), p)); }
  void Drag(QPoint from, QPoint to) {
    const QPoint mid = (from + to) / 2;
    X("mousemove " + At(&View(), from) + " mousedown 1 mousemove " + At(&View(), mid) + " mousemove " +
      At(&View(), to) + " mouseup 1");
  }
  void ClickToolbar(const char* actionName) {
    auto* bar = window->findChild<QToolBar*>("MapToolbar");
    ASSERT_NE(bar, nullptr);
    auto* action = bar->findChild<QAction*>(actionName);
    ASSERT_NE(action, nullptr) << actionName;
    QWidget* button = bar->widgetForAction(action);
    ASSERT_NE(button, nullptr) << actionName;
    X("mousemove " + At(button, button->rect().center()) + " click 1");
  }
  QListWidgetItem* Row(const std::string& name) {
    auto found = window->LayerList().findItems(QString::fromStdString(name), Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
  }
  void ClickRow(const std::string& name) {
    QListWidgetItem* item = Row(name);
    ASSERT_NE(item, nullptr) << name;
    QListWidget& list = window->LayerList();
    X("mousemove " + At(list.viewport(), list.visualItemRect(item).center()) + " click 1");
  }
  void ClickCheckBox(const std::string& name) {
    QListWidgetItem* item = Row(name);
    ASSERT_NE(item, nullptr) << name;
    QListWidget& list = window->LayerList();
    QStyleOptionViewItem option;
    option.initFrom(list.viewport());
    option.rect = list.visualItemRect(item);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &list);
    // Two clicks on one box in quick succession are a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    X("mousemove " + At(list.viewport(), box.center()) + " click 1");
  }

  // Where a place (a vertex or cell centre of places.json) shows now.
  QPointF PixelOf(const json& place, const std::string& reference) {
    return View().Frame().ToPixel(place[reference][0].get<double>(), place[reference][1].get<double>());
  }
  QColor Drawn(QPointF pixel) { return View().Image().pixelColor(pixel.toPoint()); }
  // The grey a value of utm.tif (0..39 by column) takes in a plain stretch.
  static QColor GreyOf(int column) {
    const int g = static_cast<int>(std::lround(column / 39.0 * 255));
    return QColor(g, g, g);
  }
  // Whether a mark of this colour lies within 2 pixels: a point's fill
  // exactly (a small tolerance), an outline of one pixel drawn smooth at
  // least half over what lies below (a large one).
  enum class Mark { Fill, Outline };
  bool MarkNear(QPointF pixel, Mark mark = Mark::Fill, QColor colour = QColor(40, 40, 40)) {
    const int tolerance = mark == Mark::Fill ? 30 : 180;
    const QImage& image = View().Image();
    const QPoint c = pixel.toPoint();
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const QPoint p = c + QPoint(dx, dy);
        if (!image.rect().contains(p)) continue;
        const QColor got = image.pixelColor(p);
        if (std::abs(got.red() - colour.red()) + std::abs(got.green() - colour.green()) +
                std::abs(got.blue() - colour.blue()) <
            tolerance)
          return true;
      }
    return false;
  }
  // Redraws take their time: waits until the view is drawn at this scale.
  bool ScaleBecomes(double scale) {
    return QTest::qWaitFor([&] { return std::fabs(View().Frame().scale - scale) <= scale * 1e-9; }, 5000);
  }
  std::shared_ptr<host::Layer> LayerNamed(const std::string& name) {
    for (const auto& layer : application->Document()->FocusMap()->Layers(true))
      if (layer->Name() == name) return layer;
    return nullptr;
  }
};

TEST_F(MapOnScreen, LayersInThreeReferencesAreDrawnInTheFirstLayersReferenceAndFillTheView) {
  // The map's reference is the first layer's: each order puts the others
  // through a projection (UTM and Albers into degrees, UTM and degrees into Albers).
  for (const std::vector<std::string>& order : {std::vector<std::string>{"wgs84.shp", "albers.shp", "utm.tif"},
                                                std::vector<std::string>{"albers.shp", "wgs84.shp", "utm.tif"}}) {
    const std::string reference = order.front().substr(0, order.front().find('.'));
    SCOPED_TRACE(reference);
    Open(order);
    const QRect view = View().Image().rect();
    double left = 1e300, right = -1e300, top = 1e300, bottom = -1e300;
    auto within = [&](QPointF p) {
      left = std::min(left, p.x()), right = std::max(right, p.x());
      top = std::min(top, p.y()), bottom = std::max(bottom, p.y());
      return view.contains(p.toPoint());
    };
    for (const char* layer : {"albers", "wgs84"})
      for (const auto& shape : places[layer])
        for (const auto& vertex : shape) {
          const QPointF p = PixelOf(vertex, reference);
          EXPECT_TRUE(within(p)) << layer << " at " << p.x() << ", " << p.y();
          EXPECT_TRUE(MarkNear(p, std::string(layer) == "albers" ? Mark::Outline : Mark::Fill))
              << layer << " is not drawn at " << p.x() << ", " << p.y();
        }
    for (const auto& cell : places["cells"]) {
      const QPointF p = PixelOf(cell, reference);
      EXPECT_TRUE(within(p));
      EXPECT_EQ(Drawn(p), GreyOf(cell["column"].get<int>())) << "cell " << cell["column"] << ", " << cell["row"];
    }
    Picture("three_references_in_" + reference);
    // The full extent holds the layers, not a few dots in a corner.
    EXPECT_GT(std::max((right - left) / view.width(), (bottom - top) / view.height()), 0.6);
    window->hide();
    window.reset();
    application->Shutdown();
    application.reset();
  }
}

TEST_F(MapOnScreen, ARasterOfMarsOverAnEarthMapIsLeftOutOfTheExtentAndTheListSaysWhy) {
  // A raster in Mars 2000 geographic: no transformation joins it to UTM.
  {
    GDALAllRegister();
    std::unique_ptr<GDALDataset> mars(GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
        (dir / "mars.tif").c_str(), 10, 10, 1, GDT_Byte, nullptr));
    ASSERT_NE(mars, nullptr);
    double gt[6] = {100, 0.1, 0, 20, 0, -0.1};
    mars->SetGeoTransform(gt);
    mars->SetProjection(
        "GEOGCS[\"GCS_Mars_2000\",DATUM[\"D_Mars_2000\",SPHEROID[\"Mars_2000_IAU_IAG\",3396190.0,169.8944472236118]],"
        "PRIMEM[\"Reference_Meridian\",0.0],UNIT[\"Degree\",0.0174532925199433]]");
    std::vector<GByte> cells(100, 7);
    ASSERT_EQ(mars->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 10, 10, cells.data(), 10, 10, GDT_Byte, 0, 0), CE_None);
  }
  Open({"utm.tif", "mars.tif"});
  auto map = application->Document()->FocusMap();
  const auto mars = LayerNamed("mars.tif"), utm = LayerNamed("utm.tif");
  ASSERT_TRUE(mars && utm);
  EXPECT_TRUE(screen::Unplaceable(*mars, *map));
  EXPECT_FALSE(screen::Unplaceable(*utm, *map));
  // The full extent is the DEM's alone: it fills the view, not a dot.
  const auto full = screen::FullExtent(*map);
  const auto own = screen::LayerBoxInMap(*utm, *map);
  ASSERT_TRUE(full && own);
  EXPECT_EQ(full->xmin, own->xmin);
  EXPECT_EQ(full->xmax, own->xmax);
  EXPECT_EQ(full->ymin, own->ymin);
  EXPECT_EQ(full->ymax, own->ymax);
  for (const auto& cell : places["cells"])
    EXPECT_EQ(Drawn(PixelOf(cell, "utm")), GreyOf(cell["column"].get<int>())) << cell["column"];
  // The list and the status bar say why the layer is not drawn.
  QListWidgetItem* row = Row("mars.tif (not drawn: another reference)");
  ASSERT_NE(row, nullptr);
  EXPECT_NE(row->toolTip().indexOf("cannot be projected"), -1) << row->toolTip().toStdString();
  EXPECT_NE(window->statusBar()->currentMessage().indexOf("mars.tif is not drawn"), -1)
      << window->statusBar()->currentMessage().toStdString();
  Picture("unplaceable_layer");
}

TEST_F(MapOnScreen, ARasterWithAColourTableShowsItsColoursInAScreenshot) {
  Open({"palette.tif"});
  Picture("colour_table");
  const QImage shot = View().grab().toImage();
  // Cells 0 1 2 3 / 4 9 0 1 of 100 m; 4 is NoData; 9 is beyond the four
  // colours set, which the TIFF keeps black.
  const QColor table[] = {QColor(200, 30, 30), QColor(30, 160, 60), QColor(40, 60, 200), QColor(250, 220, 40)};
  const int cells[] = {0, 1, 2, 3, 4, 9, 0, 1};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const QPointF centre = View().Frame().ToPixel(500000 + 100 * (i % 4 + 0.5), 5000000 - 100 * (i / 4 + 0.5));
    const QPoint at = (centre * shot.devicePixelRatio()).toPoint();
    const QColor expected = cells[i] == 4 ? QColor(Qt::white) : cells[i] == 9 ? QColor(0, 0, 0) : table[cells[i]];
    EXPECT_EQ(shot.pixelColor(at), expected);
  }
}

TEST_F(MapOnScreen, TheWheelZoomsAboutThePointerADragPansAndFullExtentShowsEveryLayerAgain) {
  Open({"wgs84.shp", "albers.shp", "utm.tif"});
  const screen::MapFrame full = View().Frame();
  const json& cell = places["cells"][2];  // column 20, row 10
  const QPointF under = PixelOf(cell, "wgs84");
  const QColor grey = GreyOf(cell["column"].get<int>());
  ASSERT_EQ(Drawn(under), grey);
  const QPointF other = PixelOf(places["cells"][1], "wgs84");

  // Two notches up: 1.25 x 1.25 larger, the cell under the pointer stays under it.
  MoveTo(under.toPoint());
  X("click 4 click 4");
  EXPECT_TRUE(ScaleBecomes(full.scale / 1.5625));
  EXPECT_NEAR(PixelOf(cell, "wgs84").x(), under.x(), 1.0);
  EXPECT_NEAR(PixelOf(cell, "wgs84").y(), under.y(), 1.0);
  EXPECT_EQ(Drawn(under), grey);
  const QPointF moved = PixelOf(places["cells"][1], "wgs84");
  ASSERT_TRUE(View().Image().rect().contains(moved.toPoint()));
  EXPECT_NEAR(moved.x() - under.x(), (other.x() - under.x()) * 1.5625, 1.0);
  EXPECT_EQ(Drawn(moved), GreyOf(places["cells"][1]["column"].get<int>()));
  Picture("zoomed_in");
  // One notch down zooms out again by one step.
  X("click 5");
  EXPECT_TRUE(ScaleBecomes(full.scale / 1.25));

  // A drag with the pan tool moves the map with the pointer.
  const QPointF before = PixelOf(cell, "wgs84");
  Drag(before.toPoint(), before.toPoint() + QPoint(-70, 45));
  EXPECT_TRUE(QTest::qWaitFor([&] { return PixelOf(cell, "wgs84") != before; }, 5000));
  const QPointF after = PixelOf(cell, "wgs84");
  EXPECT_NEAR(after.x() - before.x(), -70, 1.0);  // a scaled screen rounds to its pixels
  EXPECT_NEAR(after.y() - before.y(), 45, 1.0);
  EXPECT_EQ(Drawn(after), grey);

  // Full extent: the view as it first was.
  ClickToolbar("MapFullExtent");
  EXPECT_DOUBLE_EQ(View().Frame().scale, full.scale);
  EXPECT_NEAR(PixelOf(cell, "wgs84").x(), under.x(), 1e-6);
  EXPECT_NEAR(PixelOf(cell, "wgs84").y(), under.y(), 1e-6);
  EXPECT_EQ(Drawn(under), grey);
}

TEST_F(MapOnScreen, ACheckBoxInTheLayerListHidesAndShowsItsLayer) {
  Open({"wgs84.shp", "albers.shp", "utm.tif"});
  const json& cell = places["cells"][1];
  const QPointF p = PixelOf(cell, "wgs84");
  const QColor grey = GreyOf(cell["column"].get<int>());
  ASSERT_EQ(Drawn(p), grey);
  ASSERT_EQ(Row("utm.tif")->checkState(), Qt::Checked);
  const screen::MapFrame full = View().Frame();
  ClickCheckBox("utm.tif");
  EXPECT_FALSE(LayerNamed("utm.tif")->Visible());
  EXPECT_EQ(Row("utm.tif")->checkState(), Qt::Unchecked);
  EXPECT_EQ(Drawn(p), QColor(Qt::white));
  EXPECT_TRUE(MarkNear(PixelOf(places["wgs84"][0][0], "wgs84"))) << "the other layers still show";
  EXPECT_EQ(View().Frame().scale, full.scale) << "a hidden layer still counts in the full extent";
  ClickCheckBox("utm.tif");
  EXPECT_TRUE(LayerNamed("utm.tif")->Visible());
  EXPECT_EQ(Drawn(p), grey);
  // Visibility is the document's: it is saved.
  ClickCheckBox("albers");
  application->SaveDocument(dir / "map.json");
  std::ifstream in(dir / "map.json");
  const json saved = json::parse(in);
  for (const auto& layer : saved["maps"][0]["layers"])
    EXPECT_EQ(layer["visible"].get<bool>(), layer["name"] != "albers") << layer["name"];
}

TEST_F(MapOnScreen, ABoxDraggedWithTheSelectToolSelectsTheFeaturesOfThePickedLayerItMeets) {
  Open({"wgs84.shp", "albers.shp", "utm.tif"});
  const auto point = [&](int i) { return PixelOf(places["wgs84"][i][0], "wgs84"); };
  ClickToolbar("MapSelectFeatures");
  EXPECT_EQ(View().CurrentTool(), screen::MapView::Tool::Select);

  // A raster layer picked: the box selects nothing and the status bar says why.
  ClickRow("utm.tif");
  const QPointF one = point(0), two = point(1);
  const QPoint from(static_cast<int>(std::min(one.x(), two.x())) - 8, static_cast<int>(std::min(one.y(), two.y())) - 8);
  const QPoint to(static_cast<int>(std::max(one.x(), two.x())) + 8, static_cast<int>(std::max(one.y(), two.y())) + 8);
  Drag(from, to);
  EXPECT_FALSE(window->statusBar()->currentMessage().isEmpty());
  auto points = std::dynamic_pointer_cast<host::FeatureLayer>(LayerNamed("wgs84"));
  ASSERT_NE(points, nullptr);
  EXPECT_TRUE(points->SelectedIDs().empty());

  // The points layer picked: the box around the first two points selects them, not the third.
  ClickRow("wgs84");
  EXPECT_EQ(application->Document()->SelectedItem(), points);
  Drag(from, to);
  EXPECT_EQ(points->SelectedIDs(), (std::vector<int32_t>{0, 1}));
  EXPECT_TRUE(MarkNear(point(0), Mark::Fill, screen::kSelectionColour));
  EXPECT_TRUE(MarkNear(point(1), Mark::Fill, screen::kSelectionColour));
  EXPECT_FALSE(MarkNear(point(2), Mark::Fill, screen::kSelectionColour));
  EXPECT_TRUE(application->Document()->IsDirty());
  Picture("box_selection");
  // The document stores the selection.
  application->SaveDocument(dir / "map.json");
  {
    std::ifstream in(dir / "map.json");
    const json saved = json::parse(in);
    EXPECT_EQ(saved["maps"][0]["layers"][0]["name"], "wgs84");
    EXPECT_EQ(saved["maps"][0]["layers"][0]["selection"], json::array({0, 1}));
  }

  // A click inside the Albers square (away from its outline) selects it: its shape, not only its box.
  ClickRow("albers");
  auto square = std::dynamic_pointer_cast<host::FeatureLayer>(LayerNamed("albers"));
  QPointF centre;
  for (const auto& vertex : places["albers"][0]) centre += PixelOf(vertex, "wgs84") / 4;
  X("mousemove " + At(&View(), centre.toPoint()) + " click 1");
  EXPECT_EQ(square->SelectedIDs(), (std::vector<int32_t>{0}));
  // A click on empty ground clears it.
  X("mousemove " + At(&View(), QPoint(3, 3)) + " click 1");
  EXPECT_TRUE(square->SelectedIDs().empty());
  EXPECT_EQ(points->SelectedIDs(), (std::vector<int32_t>{0, 1})) << "another layer's selection stays";
}

// TPI run twice from the window's menu onto one output: the second run
// replaces the raster (the user agrees to delete it) and the list and the
// map hold one "tpi" layer, drawing the new cells.
class ReplacedOutput : public OnScreen {
 protected:
  fixtures::TempDir dir;
  void SetUp() override {
    OnScreen::SetUp();
    for (const char* f : {"sample_dem.tif", "sample_map.json"})
      std::filesystem::copy_file(std::filesystem::path(QUARNEL_SOURCE_DIR) / "data" / f, dir / f);
  }
  void Press(forms::Form& form, const std::string& control) {
    auto* button = Widget<QPushButton>(form, control);
    ASSERT_NE(button, nullptr) << control;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // The TPI dialog answered with a radius; when the output exists the user
  // agrees to delete it and presses OK again.
  void AnswerTPI(const std::string& radius, bool replaces) {
    driver->WhenShown("frmBasicTPI", [this, radius, replaces](forms::Form& f) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(driver->WindowOf(f)));
      forms::Actions act;
      act.Pick(*f.Control("cbxLayers"), "sample_dem");
      act.Pick(*f.Control("cbxTPIOption"), "TPI");
      act.Pick(*f.Control("cbxNbrHoodType"), "Circle");
      act.Pick(*f.Control("cbxSizeUnits"), "Cells");
      act.SetText(*f.Control("txtNbr1"), radius);
      act.Pick(*f.Control("cbxFormat"), "TIFF File");
      act.SetText(*f.Control("txtOutput"), dir / "tpi");
      driver->SyncAll();
      if (replaces) {
        QString asked;
        QString told;
        AnswerNextDialog([&asked, &told](QWidget* d) {
          auto* box = qobject_cast<QMessageBox*>(d);
          asked = box->text();
          // The tool says the file is gone; that box is answered next.
          AnswerNextDialog([&told](QWidget* next) {
            auto* said = qobject_cast<QMessageBox*>(next);
            told = said->text();
            QTest::mouseClick(said->button(QMessageBox::Ok), Qt::LeftButton);
          });
          QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        });
        Press(f, "cmdOK");
        EXPECT_EQ(told, "File Deleted...");
        EXPECT_TRUE(asked.contains("Already exists")) << asked.toStdString();
      }
      Press(f, "cmdOK");
    });
    driver->WhenShown("frmReportDialog", [this](forms::Form& f) { Press(f, "cmdOK"); });
  }
};

TEST_F(ReplacedOutput, ARunThatReplacesItsOutputLeavesOneLayerOfItInTheListAndOnTheMap) {
  const auto extension = app::LoadExtension(app::DefaultLibraryPath());
  auto application = app::NewApplication();
  const std::string doc = dir / "sample_map.json";
  application->Start(extension.registry, doc);
  {
    screen::MainWindow window(application, doc);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    AnswerTPI("3", false);
    window.Run("Quarnel.cmdTPI");
    ASSERT_EQ(window.LayerList().count(), 2);
    const QImage first = window.View().Image();
    AnswerTPI("12", true);
    window.Run("Quarnel.cmdTPI");
    EXPECT_EQ(driver->PendingSteps(), 0u) << "a dialog never showed";
    ASSERT_EQ(window.LayerList().count(), 2);
    EXPECT_EQ(window.LayerList().item(0)->text(), "tpi");
    EXPECT_EQ(window.LayerList().item(1)->text(), "sample_dem");
    EXPECT_NE(window.View().Image(), first) << "the map still draws the cells of the first run";
    application->SaveDocument(doc);
    window.hide();
  }
  application->Shutdown();
  std::ifstream in(doc);
  const json saved = json::parse(in);
  ASSERT_EQ(saved["maps"][0]["layers"].size(), 2u);
  EXPECT_EQ(saved["maps"][0]["layers"][0]["name"], "tpi");
}

}  // namespace
}  // namespace screentest

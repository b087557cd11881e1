// The map view: raster layers drawn through their renderers, checked pixel
// by pixel at cells of known value; and the desktop window around it.
#include <gdal_priv.h>
#include <gdal_rat.h>

#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>
#include <fstream>
#include <iterator>

#include "platform/host/app/Application.h"
#include "platform/host/app/ClassRegistry.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/render/ColorRamp.h"
#include "platform/host/render/Renderer.h"
#include "platform/screen/MainWindow.h"
#include "platform/screen/MapRendering.h"
#include "platform/screen/MapView.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/platform/screen/ScreenTestSupport.h"

namespace screentest {
namespace {

std::shared_ptr<host::RgbColor> Rgb(int r, int g, int b) { return std::make_shared<host::RgbColor>(r, g, b); }

QColor PixelAtCell(const QImage& image, int col, int row, int cellPx) {
  return image.pixelColor(col * cellPx + cellPx / 2, row * cellPx + cellPx / 2);
}

class MapDrawing : public OnScreen {
 protected:
  fixtures::TempDir dir;
  fixtures::RasterSpec spec;
  MapDrawing() {
    spec.width = 4;
    spec.height = 2;
    spec.geotransform = {0, 10, 0, 20, 0, -10};  // 40 x 20 map units: one pixel a unit at 40 x 20 pixels
  }
  std::shared_ptr<host::RasterLayer> Layer(const std::string& path) {
    auto layer = std::make_shared<host::RasterLayer>();
    layer->CreateFromFilePath(path);
    return layer;
  }
};

TEST_F(MapDrawing, AStretchRendererColoursEachCellByItsPlaceOnTheRamp) {
  // Cells 0..6 and one NoData over a 7-colour ramp: value v takes colour v.
  fixtures::WriteFloatTiff(dir / "dem.tif", spec, {0, 1, 2, 3, 4, 5, 6, -9999});
  auto layer = Layer(dir / "dem.tif");
  auto ramp = std::make_shared<host::AlgorithmicColorRamp>();
  ramp->SetFromColor(Rgb(0, 0, 255));
  ramp->SetToColor(Rgb(210, 70, 0));
  ramp->SetSize(7);
  bool ok = false;
  ramp->CreateRamp(ok);
  ASSERT_TRUE(ok);
  auto stretch = std::make_shared<host::StretchRenderer>();
  stretch->SetColorRamp(ramp);
  layer->SetRenderer(stretch);
  host::Map map;
  map.AddLayer(layer);
  const QImage image = screen::RenderMap(map, QSize(40, 20), Qt::white);
  for (int v = 0; v < 7; ++v) {
    SCOPED_TRACE(v);
    const auto& c = *ramp->Color(v);
    EXPECT_EQ(PixelAtCell(image, v % 4, v / 4, 10), QColor(c.Red(), c.Green(), c.Blue()));
  }
  EXPECT_EQ(PixelAtCell(image, 3, 1, 10), QColor(Qt::white));  // NoData shows what lies below
}

TEST_F(MapDrawing, ARasterMuchWiderThanTheScreenIsDrawnWithoutHoldingItsBlocks) {
  // 200 000 x 1 cells in tiles of 256 x 256: 782 tiles, 50 MB once read,
  // with no statistics kept: the stretch's exact statistics read them all.
  GDALAllRegister();
  const std::string path = dir / "wide.tif";
  {
    const char* options[] = {"TILED=YES", "COMPRESS=DEFLATE", nullptr};
    std::unique_ptr<GDALDataset> wide(
        GetGDALDriverManager()->GetDriverByName("GTiff")->Create(path.c_str(), 200000, 1, 1, GDT_Byte, options));
    ASSERT_NE(wide, nullptr);
    double gt[6] = {0, 1, 0, 10000, 0, -10000};  // as wide as 20 times its height: it fills 400 x 20 pixels
    wide->SetGeoTransform(gt);
    std::vector<GByte> cells(200000);
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<GByte>(i * 256 / cells.size());
    ASSERT_EQ(wide->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 200000, 1, cells.data(), 200000, 1, GDT_Byte, 0, 0),
              CE_None);
  }
  host::Map map;
  map.AddLayer(Layer(path));
  const GIntBig before = GDALGetCacheUsed64();
  const QImage image = screen::RenderMap(map, QSize(400, 20), Qt::white);
  EXPECT_LE(GDALGetCacheUsed64() - before, 16LL << 20);
  // Drawn in full: dark on the left, light on the right.
  EXPECT_LT(image.pixelColor(2, 10).red(), 10);
  EXPECT_GT(image.pixelColor(397, 10).red(), 245);
}

TEST_F(MapDrawing, AUniqueValueRendererFillsEachClassWithItsColourThroughTheAttributeTable) {
  fixtures::WriteIntTiff(dir / "classes.tif", spec, {1, 2, 3, 1, 2, 3, 9, 1});
  {
    // The class names live in the raster's attribute table, as the slope-position tools write them.
    GDALDataset* ds = static_cast<GDALDataset*>(GDALOpen((dir / "classes.tif").c_str(), GA_Update));
    GDALDefaultRasterAttributeTable rat;
    rat.CreateColumn("Value", GFT_Integer, GFU_MinMax);
    rat.CreateColumn("Class_Name", GFT_String, GFU_Name);
    const char* names[] = {"Valleys", "Slopes", "Ridges"};
    for (int i = 0; i < 3; ++i) {
      rat.SetValue(i, 0, i + 1);
      rat.SetValue(i, 1, names[i]);
    }
    ds->GetRasterBand(1)->SetDefaultRAT(&rat);
    GDALClose(ds);
  }
  auto layer = Layer(dir / "classes.tif");
  auto unique = std::make_shared<host::UniqueValueRenderer>();
  unique->SetField(0, "Class_Name");
  const std::vector<std::pair<std::string, QColor>> classes = {
      {"Valleys", QColor(0, 90, 200)}, {"Slopes", QColor(240, 220, 120)}, {"Ridges", QColor(160, 40, 20)}};
  unique->SetClassCount(0, 3);
  for (int i = 0; i < 3; ++i) {
    unique->SetValue(0, i, classes[i].first);
    auto symbol = std::make_shared<host::SimpleFillSymbol>();
    symbol->SetColor(Rgb(classes[i].second.red(), classes[i].second.green(), classes[i].second.blue()));
    unique->SetSymbol(0, i, symbol);
  }
  layer->SetRenderer(unique);
  host::Map map;
  map.AddLayer(layer);
  const QImage image = screen::RenderMap(map, QSize(40, 20), Qt::white);
  const int cells[] = {1, 2, 3, 1, 2, 3, 9, 1};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const QColor expected = cells[i] == 9 ? QColor(Qt::white) : classes[cells[i] - 1].second;  // 9 has no class
    EXPECT_EQ(PixelAtCell(image, i % 4, i / 4, 10), expected);
  }
}

TEST_F(MapDrawing, TheWindowListsTheLayersDrawsThemAndAsksBeforeClosingAChangedDocument) {
  fixtures::WriteFloatTiff(dir / "dem.tif", spec, {0, 1, 2, 3, 4, 5, 6, 7});
  auto application = std::make_shared<host::Application>();
  const std::string doc = dir / "map.json";
  application->Start(std::make_shared<host::ClassRegistry>(), "");
  application->Document()->AddLayer(Layer(dir / "dem.tif"));
  screen::MainWindow window(application, doc);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_EQ(window.LayerList().count(), 1);
  EXPECT_EQ(window.LayerList().item(0)->text(), "dem.tif");
  // A grey stretch without a renderer: the lowest cell black, the highest white.
  const QImage& drawn = window.View().Image();
  const screen::MapFrame& frame = window.View().Frame();
  EXPECT_EQ(drawn.pixelColor(frame.ToPixel(5, 15).toPoint()), QColor(0, 0, 0));
  EXPECT_EQ(drawn.pixelColor(frame.ToPixel(35, 5).toPoint()), QColor(255, 255, 255));

  // The document changed (a layer was added): closing asks; Cancel keeps the window.
  AnswerNextDialog([](QWidget* d) {
    QTest::mouseClick(qobject_cast<QMessageBox*>(d)->button(QMessageBox::Cancel), Qt::LeftButton);
  });
  EXPECT_FALSE(window.close());
  AnswerNextDialog(
      [](QWidget* d) { QTest::mouseClick(qobject_cast<QMessageBox*>(d)->button(QMessageBox::Yes), Qt::LeftButton); });
  EXPECT_TRUE(window.close());
  std::ifstream saved(doc);
  std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("dem.tif"), std::string::npos) << text;
  application->Shutdown();
}

// A document of many layers kept the window off the screen for seconds: the
// map was drawn before the window was shown, twice (at the size before the
// window's own, then at its own). The window now goes to the screen first,
// showing "Drawing the map...", and the map is drawn once, after.
TEST_F(MapDrawing, TheMapIsDrawnOnceAndOnlyAfterTheWindowIsOnTheScreen) {
  fixtures::WriteFloatTiff(dir / "dem.tif", spec, {0, 1, 2, 3, 4, 5, 6, 7});
  auto map = std::make_shared<host::Map>("Layers");
  map->AddLayer(Layer(dir / "dem.tif"));
  QWidget window;
  window.resize(400, 300);
  screen::MapView* view = nullptr;
  std::vector<bool> exposedAtDraw;
  view = new screen::MapView(
      [&] {
        exposedAtDraw.push_back(window.windowHandle() && window.windowHandle()->isExposed());
        return map;
      },
      &window);
  view->resize(400, 300);
  view->Redraw();  // asked for before the window is shown: it waits
  EXPECT_TRUE(exposedAtDraw.empty());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  for (int i = 0; i < 20 && exposedAtDraw.empty(); ++i) QTest::qWait(10);
  ASSERT_FALSE(exposedAtDraw.empty()) << "the map was never drawn";
  // A drawing asks for the map more than once; all of them came after the
  // window was on the screen, and no second drawing followed.
  const size_t oneDrawing = exposedAtDraw.size();
  QTest::qWait(50);
  EXPECT_EQ(view->Image().size(), view->size());
  EXPECT_EQ(exposedAtDraw.size(), oneDrawing) << "the map was drawn again";
  for (bool exposed : exposedAtDraw) EXPECT_TRUE(exposed) << "the map was drawn before the window was on the screen";
  // Shown, a redraw is at once.
  view->Redraw();
  EXPECT_EQ(exposedAtDraw.size(), 2 * oneDrawing);
  // At the end of a command the view first paints what it shows (what the
  // closed dialog uncovered comes back at once), then draws the map anew.
  view->RedrawAfterPaint();
  EXPECT_EQ(exposedAtDraw.size(), 2 * oneDrawing);
  for (int i = 0; i < 20 && exposedAtDraw.size() == 2 * oneDrawing; ++i) QTest::qWait(10);
  EXPECT_EQ(exposedAtDraw.size(), 3 * oneDrawing);
}

TEST_F(MapDrawing, ARefusedSaveFromTheFileMenuIsShownAndTheWindowStays) {
  fixtures::WriteFloatTiff(dir / "dem.tif", spec, {0, 1, 2, 3, 4, 5, 6, 7});
  auto application = std::make_shared<host::Application>();
  application->Start(std::make_shared<host::ClassRegistry>(), "");
  application->Document()->AddLayer(Layer(dir / "dem.tif"));
  // A folder that does not exist: the save cannot write the document there.
  screen::MainWindow window(application, dir / "missing/map.json");
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QAction* save = nullptr;
  for (QAction* action : window.findChildren<QAction*>())
    if (action->text() == "&Save") save = action;
  ASSERT_NE(save, nullptr);
  QString shown;
  AnswerNextDialog([&](QWidget* d) {
    auto* box = qobject_cast<QMessageBox*>(d);
    shown = box->text();
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  });
  save->trigger();
  EXPECT_TRUE(shown.startsWith("Cannot save the document: ")) << shown.toStdString();
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(application->Document()->IsDirty());
  window.hide();
  application->Shutdown();
}

}  // namespace
}  // namespace screentest

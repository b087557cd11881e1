// The 3-class tool end to end: quarnel-host opens a map document with a small
// DEM, the script renames two classes through "Reset Class Names", sets the
// thresholds and confirms; the class raster it writes is read back through
// GDAL and compared with a brute-force TPI classified by the same thresholds.
#include <gdal_priv.h>
#include <gdal_rat.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cmath>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/CallLog.h"
#include "platform/host/app/Protocol.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/tools/slope_position/HostScript.h"
#include "tests/tools/slope_position/Slope3DialogFixture.h"

namespace {

using quarnel::Action;
using quarnel::HostRun;
using quarnel::RunHost;

constexpr int kCols = 14;
constexpr int kRows = 11;
constexpr double kCell = 10;
constexpr float kNoData = -9999;
constexpr double kA = -2.5;
constexpr double kB = 3;

std::vector<float> MakeDem() {
  std::vector<float> z(kCols * kRows);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c)
      z[r * kCols + c] = static_cast<float>(500 + 2 * c + 14 * std::sin(c * 1.3) * std::cos(r * 0.9));
  z[4 * kCols + 9] = kNoData;
  return z;
}

// TPI over the 3 x 3 window (a rectangle of 3 by 3 cells), NoData cells and
// cells outside the grid left out of the mean; nullopt where the DEM is NoData.
std::vector<std::optional<double>> BruteForceTPI(const std::vector<float>& z) {
  std::vector<std::optional<double>> tpi(z.size());
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      if (z[r * kCols + c] == kNoData) continue;
      double sum = 0;
      int n = 0;
      for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
          const int rr = r + j, cc = c + i;
          if (rr < 0 || cc < 0 || rr >= kRows || cc >= kCols || z[rr * kCols + cc] == kNoData) continue;
          sum += z[rr * kCols + cc];
          ++n;
        }
      tpi[r * kCols + c] = z[r * kCols + c] - sum / n;
    }
  return tpi;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Slope3Command, ClassifiesTheTPIWithTheUsersNamesAndRemembersTheSettings) {
  fixtures::TempDir dir;
  fixtures::RasterSpec spec;
  spec.width = kCols;
  spec.height = kRows;
  spec.geotransform = {500000, kCell, 0, 4000000, 0, -kCell};
  const std::vector<float> dem = MakeDem();
  fixtures::WriteFloatTiff(dir / "dem.tif", spec, dem);
  const HostRun made = RunHost("new " + dir / "map.json" + " --raster " + dir / "dem.tif");
  ASSERT_EQ(made.exitCode, 0) << made.out;

  const std::vector<std::string> actions = {
      Action("frmSlope3", "pick", "cbxLayers", "dem"),
      Action("frmSlope3", "pick", "cbxTPIOption", "TPI"),
      Action("frmSlope3", "pick", "cbxNbrHoodType", "Rectangle"),
      Action("frmSlope3", "pick", "cbxSizeUnits", "Cells"),
      Action("frmSlope3", "set", "txtNbr1", "3"),
      Action("frmSlope3", "set", "txtNbr2", "3"),
      Action("frmSlope3", "press", "cmdReset"),
      Action("frmClassNames3", "set", "txt1", "Valley floor"),
      Action("frmClassNames3", "set", "txt3", "Crest"),
      Action("frmClassNames3", "press", "cmdYes"),
      Action("frmSlope3", "set", "txtThreshA", "-2.5"),
      Action("frmSlope3", "set", "txtThreshB", "3"),
      Action("frmSlope3", "pick", "cbxFormat", "TIFF File"),
      Action("frmSlope3", "set", "txtOutput", dir / "classes"),
      Action("frmSlope3", "press", "cmdOK"),
      Action("frmReportDialog", "press", "cmdOK"),
  };
  std::ofstream(dir / "script.json") << quarnel::Script(actions);

  const HostRun run =
      RunHost("run " + dir / "map.json" + " --command Quarnel.cmdSlope3 --script " + dir / "script.json");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("Calculate 3-Category Topographic Position Function Complete:"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Class 1:  Valley floor"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("TPI <= [-2.5] units"), std::string::npos) << run.out;

  GDALAllRegister();
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open((dir / "classes.tif").c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  ASSERT_TRUE(ds);
  GDALRasterBand* band = ds->GetRasterBand(1);
  EXPECT_TRUE(GDALDataTypeIsInteger(band->GetRasterDataType()));
  std::vector<double> cells(kCols * kRows);
  std::vector<GByte> mask(cells.size());
  ASSERT_EQ(band->RasterIO(GF_Read, 0, 0, kCols, kRows, cells.data(), kCols, kRows, GDT_Float64, 0, 0), CE_None);
  ASSERT_EQ(band->GetMaskBand()->RasterIO(GF_Read, 0, 0, kCols, kRows, mask.data(), kCols, kRows, GDT_Byte, 0, 0),
            CE_None);
  const auto tpi = BruteForceTPI(dem);
  std::map<int, int> seen;
  int mismatches = 0;
  for (size_t k = 0; k < cells.size(); ++k) {
    if (!tpi[k]) {
      EXPECT_EQ(mask[k], 0) << "cell " << k << " should be NoData";
      continue;
    }
    ASSERT_NE(mask[k], 0) << "cell " << k;
    // Cells within rounding of a threshold could go either way.
    if (std::fabs(*tpi[k] - kA) < 1e-3 || std::fabs(*tpi[k] - kB) < 1e-3) continue;
    const int expected = *tpi[k] <= kA ? 1 : *tpi[k] <= kB ? 2 : 3;
    ++seen[expected];
    if (cells[k] != expected && ++mismatches < 5)
      ADD_FAILURE() << "cell " << k << ": TPI " << *tpi[k] << ", class " << cells[k] << ", expected " << expected;
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(seen.size(), 3u) << "the DEM should hold all three classes";

  GDALRasterAttributeTable* rat = band->GetDefaultRAT();
  ASSERT_NE(rat, nullptr);
  int valueCol = -1, nameCol = -1;
  for (int k = 0; k < rat->GetColumnCount(); ++k) {
    if (EQUAL(rat->GetNameOfCol(k), "Value")) valueCol = k;
    if (std::string(rat->GetNameOfCol(k)) == "Class_Name") nameCol = k;
  }
  ASSERT_GE(valueCol, 0);
  ASSERT_GE(nameCol, 0);
  const std::map<int, std::string> names = {{1, "Valley floor"}, {2, "Slopes"}, {3, "Crest"}};
  std::map<int, std::string> rows;
  for (int row = 0; row < rat->GetRowCount(); ++row)
    rows[rat->GetValueAsInt(row, valueCol)] = rat->GetValueAsString(row, nameCol);
  EXPECT_EQ(rows, names);

  // The saved document: the class layer under "Slope Classes", and the
  // remembered names and thresholds for the next run.
  const std::string doc = ReadFile(dir / "map.json");
  EXPECT_NE(doc.find("\"name\": \"classes\""), std::string::npos) << doc;
  EXPECT_NE(doc.find("Slope Classes"), std::string::npos) << doc;
  for (const char* remembered : {"Valley floor", "Crest", "-2.5"})
    EXPECT_NE(doc.find(remembered), std::string::npos) << remembered;
}

}  // namespace

namespace quarnel {
namespace {

// The command in process: its fixed members, and a dialog closed by its
// close box, which refreshes the view and ends the command once without a
// computation, a report or a document update, and leaves the TPI tool's
// request alone.
TEST_F(Slope3DialogTest, CommandMembersAndACancelledDialog) {
  auto command = host::Query<host::ICommand>(registry_->Create("Quarnel.cmdSlope3"));
  command->OnCreate(application_);
  EXPECT_EQ(command->Name(), "Dova_Zezar_Slope3");
  EXPECT_EQ(command->Caption(), "Topographic Position, &3-Category...");
  EXPECT_EQ(command->Message(), "Create 3-Category Topographic Position Raster based on TPI...");
  EXPECT_EQ(command->Category(), "Brimwold Tools");
  EXPECT_EQ(command->Tooltip(), "");
  EXPECT_TRUE(command->Enabled());
  EXPECT_FALSE(command->Checked());
  EXPECT_NE(command->Bitmap(), 0);

  const auto tpiRequest = std::make_shared<TPIRequest>();
  extension_->SetfrmTPIReturn(tpiRequest);
  auto& log = application_->Log();
  log.Clear();
  driver_->OnModal("frmSlope3", [](forms::Form& f, forms::Actions& a) { a.Close(f); });
  command->OnClick();
  EXPECT_EQ(driver_->PendingCount(), 0u);
  EXPECT_TRUE(ErrorReports().empty());
  EXPECT_FALSE(extension_->ShouldContinue());
  EXPECT_FALSE(extension_->frmSlope3Return());
  EXPECT_EQ(extension_->frmTPIReturn(), tpiRequest);
  EXPECT_EQ(log.Count("EndCommand"), 1u) << log.Text();
  EXPECT_EQ(log.Count("UpdateDocument"), 0u) << log.Text();
}

// A terrain command whose OnCreate failed (its hook was no application)
// reports its click instead of crashing, and shows no dialog.
TEST_F(Slope3DialogTest, ACommandWithoutItsApplicationReportsTheClick) {
  for (const char* name : {"cmdTPI", "cmdSlope3"}) {
    SCOPED_TRACE(name);
    auto command = host::Query<host::ICommand>(registry_->Create(std::string("Quarnel.") + name));
    const size_t before = ErrorReports().size();
    command->OnCreate(extension_);
    ASSERT_EQ(ErrorReports().size(), before + 1);
    command->OnClick();
    ASSERT_EQ(ErrorReports().size(), before + 2);
    const std::string& report = ErrorReports().back();
    EXPECT_NE(report.find(std::string("ICommand_OnClick ") + name), std::string::npos) << report;
    EXPECT_NE(report.find("\t91\r\n"), std::string::npos) << report;
  }
  EXPECT_EQ(driver_->PendingCount(), 0u);
}

}  // namespace
}  // namespace quarnel

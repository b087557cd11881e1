// TPI through quarnel-host on a float DEM that GDAL wrote with DEFLATE and
// the floating-point predictor, its Compression tag then patched to the
// older Deflate code (32946), which libtiff reads exactly as 8: every cell
// must be the one the same run gives on an uncompressed copy. The engine's
// own decoder once took the file for one without a predictor (GDAL's
// metadata names none for that code) and wrote 89,990 of 90,000 cells
// wrong, reported as complete.
#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/RealDataRuns.h"

namespace tpideflate_tags_run {

constexpr int kSide = 300;

void WriteDem(const std::string& path, const std::vector<std::string>& options) {
  GDALAllRegister();
  std::vector<const char*> o;
  for (const auto& s : options) o.push_back(s.c_str());
  o.push_back(nullptr);
  GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), kSide, kSide, 1, GDT_Float32,
                               const_cast<char**>(o.data()));
  ASSERT_NE(ds, nullptr);
  const double gt[6] = {500000, 30, 0, 4000000, 0, -30};
  GDALSetGeoTransform(ds, const_cast<double*>(gt));
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(srs, 26912);
  GDALSetSpatialRef(ds, srs);
  OSRDestroySpatialReference(srs);
  std::vector<float> z(static_cast<size_t>(kSide) * kSide);
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c < kSide; ++c)
      z[static_cast<size_t>(r) * kSide + c] =
          static_cast<float>(1200 + 0.8 * c - 0.3 * r + 20 * std::sin(c * 0.05) * std::cos(r * 0.07));
  ASSERT_EQ(
      GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, kSide, kSide, z.data(), kSide, kSide, GDT_Float32, 0, 0),
      CE_None);
  GDALClose(ds);
}

nlohmann::json TpiScript(const std::string& output) {
  using fixtures::Act;
  const std::string f = "frmBasicTPI";
  return {Act(f, "pick", "cbxLayers") + nlohmann::json{{"text", "dem"}},
          Act(f, "pick", "cbxTPIOption") + nlohmann::json{{"text", "TPI"}},
          Act(f, "pick", "cbxNbrHoodType") + nlohmann::json{{"text", "Circle"}},
          Act(f, "pick", "cbxSizeUnits") + nlohmann::json{{"text", "Cells"}},
          Act(f, "set", "txtNbr1") + nlohmann::json{{"value", "3"}},
          Act(f, "pick", "cbxFormat") + nlohmann::json{{"text", "TIFF File"}},
          Act(f, "set", "txtOutput") + nlohmann::json{{"value", output}},
          Act(f, "press", "cmdOK"),
          Act("frmReportDialog", "press", "cmdOK")};
}

TEST(TPIDeflateTags, TheOlderDeflateCodeWithTheFloatingPointPredictorGivesTheCellsOfAPlainCopy) {
  const struct Case {
    const char* name;
    std::vector<std::string> options;
    bool patched;
  } cases[] = {
      {"plain", {"TILED=YES"}, false},
      {"deflate 32946, predictor 3", {"TILED=YES", "COMPRESS=DEFLATE", "PREDICTOR=3"}, true},
  };
  std::vector<double> plain;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixtures::TempDir dir;
    WriteDem(dir / "dem.tif", c.options);
    if (c.patched) fixtures::PatchTiffTag(dir / "dem.tif", 259, 259, 32946);
    const auto made = fixtures::RunHost("new " + dir / "map.json" + " --raster " + dir / "dem.tif");
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const auto run = fixtures::RunScripted(dir / "map.json", "Quarnel.cmdTPI", TpiScript(dir / "tpi.tif"));
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("Function Complete"), std::string::npos) << run.out;
    const std::vector<double> cells = fixtures::ReadBand(dir / "tpi.tif");
    ASSERT_EQ(cells.size(), static_cast<size_t>(kSide) * kSide);
    if (!c.patched) {
      plain = cells;
      continue;
    }
    size_t differ = 0;
    for (size_t k = 0; k < cells.size(); ++k) differ += cells[k] != plain[k];
    EXPECT_EQ(differ, 0u) << "of " << cells.size() << " cells";
  }
}

}  // namespace tpideflate_tags_run

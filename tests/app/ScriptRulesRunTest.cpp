// The script rules on the library's own dialogs, through quarnel-host on
// real files: two layers of one name told apart in the listing and in a
// run, and a later wizard step listed from a partial script.
#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/HostProgramFixture.h"
#include "tests/fixtures/Fixtures.h"

namespace {

using apptest::HostProgram;
using apptest::Result;
using apptest::WriteAll;

// Each test starts with a document of two rasters that share the name dem but sit in folders a and
// b, plus a point layer named sites. The tests drive the host program through Run and judge it by
// exit status, printed text and the files it leaves.
class LibraryScripts : public HostProgram {
 protected:
  void SetUp() override {
    GDALAllRegister();
    fixtures::RasterSpec spec;
    spec.width = 12;
    spec.height = 10;
    // a/dem is flat, b/dem a hill: their TPI tell them apart.
    std::vector<float> flat(120, 500.f), hill(120);
    // One smooth bump centred on row 5, column 6: that cell gets 500 + 40 = 540, its direct
    // neighbours about 535.3, and far cells fall back towards 500.
    for (int r = 0; r < 10; ++r)
      for (int c = 0; c < 12; ++c)
        hill[r * 12 + c] = static_cast<float>(500 + 40 * std::exp(-((c - 6) * (c - 6) + (r - 5) * (r - 5)) / 8.0));
    std::filesystem::create_directories(dir / "a");
    std::filesystem::create_directories(dir / "b");
    fixtures::WriteFloatTiff(dir / "a/dem.tif", spec, flat);
    fixtures::WriteFloatTiff(dir / "b/dem.tif", spec, hill);
    fixtures::WritePointShapefile(dir / "sites.shp", {{15, -15}, {45, -45}, {75, -75}},
                                  {{"PID", fixtures::FieldSpec::Integer}}, {{1}, {2}, {3}});
    doc = dir / "map.json";
    // The order of the --raster arguments fixes the occurrence numbers the tests rely on: a/dem is
    // 1 and b/dem is 2. ASSERT makes a failed setup skip the test body.
    ASSERT_EQ(
        Run({"new", doc, "--raster", dir / "a/dem.tif", "--raster", dir / "b/dem.tif", "--features", dir / "sites.shp"})
            .status,
        0);
  }

  std::string doc;
};

TEST_F(LibraryScripts, TwoRastersOfOneNameAreToldApartByTheirOccurrence) {
  Result listed = Run({"controls", doc, "--command", "Quarnel.cmdTPI"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const std::string a = dir / "a/dem.tif", b = dir / "b/dem.tif";
  EXPECT_NE(listed.out.find("\"dem\" (occurrence 1: " + a + "), \"dem\" (occurrence 2: " + b + ")"), std::string::npos)
      << listed.out;

  // pick is spliced in as raw JSON members, so the caller supplies the quotes, and can add
  // "occurrence" after "text". output lands between quotes unescaped, so it must hold no quote or
  // backslash. The last action closes the report that follows the calculation.
  auto script = [&](const std::string& pick, const std::string& output) {
    return R"({"actions": [
      {"form": "frmBasicTPI", "do": "pick", "control": "cbxLayers", )" +
           pick + R"(},
      {"form": "frmBasicTPI", "do": "set", "control": "txtNbr1", "value": "2"},
      {"form": "frmBasicTPI", "do": "pick", "control": "cbxFormat", "text": "TIFF File"},
      {"form": "frmBasicTPI", "do": "set", "control": "txtOutput", "value": ")" +
           output + R"("},
      {"form": "frmBasicTPI", "do": "press", "control": "cmdOK"},
      {"form": "frmReportDialog", "do": "press", "control": "cmdOK"}]})";
  };
  WriteAll(dir / "s.json", script(R"("text": "dem")", dir / "t0.tif"));
  Result ambiguous = Run({"run", doc, "--command", "Quarnel.cmdTPI", "--script", dir / "s.json"});
  EXPECT_EQ(ambiguous.status, 2);
  // The message gives list positions from 0, while "occurrence" counts from 1.
  EXPECT_NE(ambiguous.err.find("has 2 items 'dem' ('dem' and 'dem', at 0 and 1); give \"occurrence\""),
            std::string::npos)
      << ambiguous.err;
  // The run has to stop at the ambiguous pick, before the later actions produce a raster.
  EXPECT_FALSE(std::filesystem::exists(dir / "t0.tif"));

  for (int occurrence : {1, 2}) {
    SCOPED_TRACE(occurrence);
    const std::string out = dir / ("t" + std::to_string(occurrence) + ".tif");
    WriteAll(dir / "s.json", script(R"("text": "dem", "occurrence": )" + std::to_string(occurrence), out));
    Result r = Run({"run", doc, "--command", "Quarnel.cmdTPI", "--script", dir / "s.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<double> tpi = fixtures::ReadBand(out);
    double largest = 0;
    // Cells of -9999 are left out; counting one would make the largest magnitude 9999 and hide the
    // difference between the two rasters.
    for (double v : tpi)
      if (v != -9999) largest = std::max(largest, std::fabs(v));
    // The flat DEM's TPI is 0 everywhere; the hill's top stands out.
    if (occurrence == 1)
      EXPECT_EQ(largest, 0);
    else
      EXPECT_GT(largest, 5);
  }
}

TEST_F(LibraryScripts, APartialScriptListsTheWizardStepItReaches) {
  WriteAll(dir / "partial.json", R"({"actions": [
    {"form": "frmCovSourceBasic", "do": "pick", "control": "lbxPointLayers", "text": "sites"},
    {"form": "frmCovSourceBasic", "do": "press", "control": "cmdOK"}]})");
  Result r = Run({"controls", doc, "--command", "Quarnel.cmdCovFromDatasets", "--script", dir / "partial.json"});
  ASSERT_EQ(r.status, 0) << r.err;
  // rfind with start position 0 can match only at the beginning, so this checks that the listing
  // opens with the second form, not the one the script already answered.
  EXPECT_EQ(r.out.rfind("frmGridLayersBasic  ", 0), 0u) << r.out;
  const std::string a = dir / "a/dem.tif", b = dir / "b/dem.tif";
  // Here the list texts differ by their "1] " and "2] " prefixes, yet the occurrences are still
  // numbered as for one shared name.
  EXPECT_NE(r.out.find("\"1] dem\" (occurrence 1: " + a + "), \"2] dem\" (occurrence 2: " + b + ")"), std::string::npos)
      << r.out;
  // Nothing was computed: no table, no layer added.
  Result listed = Run({"layers", doc});
  // Three lines stand for the three layers of SetUp.
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 3) << listed.out;
}

}  // namespace

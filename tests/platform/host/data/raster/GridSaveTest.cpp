// An ESRI GRID keeps cells of its own whatever the band's pixel type: 32-bit
// integers within +-2147483646 (its NoData is -2147483647) or 32-bit
// floats. A save refuses what the grid cannot hold (error 20012, naming the
// band's type, or the grid writer's own refusal of -FLT_MAX) and keeps the
// rest as the grid rounds it, beyond the band type's own range too.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterProperties.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/host/engine/Source.h"
#include "tests/fixtures/Fixtures.h"

namespace grid_save_test {

using namespace host;

// Builds one-row engine results from literal doubles, gives the raster a pixel type and saves it
// as a GRID. A case with values to read back must save and return exactly those, while a case
// without them must throw and leave nothing on disk. All cases share one temporary folder, so each
// saves under a name of its own.
std::shared_ptr<Raster> ResultOf(int32_t enginePixel, const std::vector<double>& values) {
  engine::GridSpec grid;
  grid.XMin = 500000;
  grid.YMax = 4100000;
  grid.cx = grid.cy = 30;
  grid.cols = static_cast<int32_t>(values.size());
  grid.rows = 1;
  // The NoData value follows the engine's pixel type, and the mask of ones below marks each value
  // as a cell with data.
  const double noData = engine::IsIntegerType(enginePixel) ? engine::kIntNoData : engine::kFloatNoData;
  return MakeEngineResult(
      engine::MakeMemorySource(grid, enginePixel, noData, values, std::vector<uint8_t>(values.size(), 1)));
}

TEST(GridSave, TheGridKeepsWhatItsCellsHoldAndRefusesTheRest) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* label;
    int32_t enginePixel;
    int32_t savedType;
    std::vector<double> values;
    std::vector<double> readBack;  // empty: refused
    // Only the start of the message is compared; cases that save leave this empty and never look
    // at it.
    const char* refusal;
  };
  // The byte case gives 2.5 back as 3, so halves are neither truncated nor rounded to even. The
  // value 2147483647 fits an unsigned band but is one past the grid's largest integer. 1e39 is
  // past a float's largest value, about 3.4e38, and comes back as infinity.
  const Case cases[] = {
      {"the widest integers",
       engine::pixel::Float64,
       pixel_type::S32,
       {2147483646, -2147483646, 0.4},
       {2147483646, -2147483646, 0},
       ""},
      {"a byte band beyond a byte", engine::pixel::Float64, pixel_type::U8, {300, -2, 2.5}, {300, -2, 3}, ""},
      {"an unsigned cell past the grid's integers",
       engine::pixel::Float64,
       pixel_type::U32,
       {1, 2147483647},
       {},
       "ESRI GRID cannot store unsigned 32-bit integer cells without damaging them"},
      {"the grid's integer NoData",
       engine::pixel::Float64,
       pixel_type::S32,
       {5, -2147483647},
       {},
       "ESRI GRID cannot store signed 32-bit integer cells without damaging them"},
      {"doubles rounded to floats",
       engine::pixel::Float64,
       pixel_type::Double,
       {0.1, 1e39, -1e39},
       {0.1f, kInf, -kInf},
       ""},
      {"the grid's float NoData",
       engine::pixel::Float64,
       pixel_type::Float,
       {1, -FLT_MAX},
       {},
       "ESRI GRID cannot store the value"},
  };
  fixtures::TempDir dir;
  auto folder = Query<RasterWorkspace>(RasterFolderWorkspaceFactory().OpenFromFile(dir.path()));
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string name = "g" + std::to_string(++serial);
    auto raster = ResultOf(c.enginePixel, c.values);
    raster->Properties()->SetPixelType(c.savedType);
    if (c.readBack.empty()) {
      try {
        raster->SaveAs(name, folder, "GRID");
        // This records a failure without throwing, so the check for a leftover grid below still
        // runs.
        ADD_FAILURE() << "saved";
      } catch (const host::Error& e) {
        EXPECT_EQ(e.number, err::FormatCannotStore);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(e.description.rfind(c.refusal, 0), 0u) << e.description;
      }
      EXPECT_FALSE(std::filesystem::exists(dir / name));
      continue;
    }
    raster->SaveAs(name, folder, "GRID");
    // The comparison is exact: 0.1 has to come back as the double value of 0.1f, and infinities
    // compare equal to themselves.
    EXPECT_EQ(fixtures::ReadBand(dir / name), c.readBack);
  }
}

}  // namespace grid_save_test

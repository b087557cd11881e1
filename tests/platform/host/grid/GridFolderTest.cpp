// Grid names, grid detection, refusals that leave nothing behind, delete, and
// writing again under a deleted name.

#include <gdal_priv.h>
#include <gdal_rat.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <fstream>

#include "platform/host/Error.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/platform/host/grid/GridTestSupport.h"

namespace {

using gridtest::Cells;
using host::grid::CellType;
using host::grid::GridSpec;
using host::grid::GridWriter;

// Checks what the grid writer and DeleteGrid do to the folder they work in: which names and
// directories count as grids, what a refused or abandoned write leaves behind, and what a removed
// grid leaves for its successor. SmallSpec and SmallCells describe a 3 by 2 grid that
// gridtest::WriteGrid writes; the tests then compare folder listings or read the cells back
// through GDAL. ErrorNumber turns a host error into a number, so refusals can sit in tables. Tests
// that depend on side files set GDAL_PAM_ENABLED, which decides whether GDAL uses .aux.xml files.
GridSpec SmallSpec(const std::string& folder, const std::string& name, CellType type = CellType::Int32) {
  GridSpec spec;
  spec.folder = folder;
  spec.name = name;
  spec.cols = 3;
  spec.rows = 2;
  spec.xMin = 100;
  spec.yMin = 200;
  spec.cellWidth = 5;
  spec.cellHeight = 5;
  spec.cellType = type;
  return spec;
}

// Marks every cell valid. Pass cols * rows values, six for SmallSpec, because WriteGrid steps
// through them by pointer and does not check the length.
Cells SmallCells(std::vector<double> values) {
  Cells cells{std::move(values), {}};
  cells.valid.assign(cells.values.size(), 1);
  return cells;
}

void Touch(const std::string& path, const std::string& text = "x") { std::ofstream(path) << text; }

// Runs `action` and returns the number of the host error it raised (0: none).
template <class F>
int32_t ErrorNumber(F&& action) {
  // Only host::Error is caught; any other exception escapes and fails the test. Description and
  // source are checked here for every refusal that passes through, DeleteGrid's included.
  try {
    action();
  } catch (const host::Error& e) {
    EXPECT_FALSE(e.description.empty());
    EXPECT_EQ(e.source, "Quarnel.Platform.GridWriter");
    return e.number;
  }
  return 0;
}

// Side files are switched off, so the values come from the grid directory alone.
std::vector<double> ReadAll(const std::string& path) {
  gridtest::ConfigOption noPam("GDAL_PAM_ENABLED", "NO");
  return fixtures::ReadBand(path);
}

// The longest accepted name has 13 characters: abcdefghijklm passes and one letter more fails.
// Non-ASCII letters fail too. The name info is refused in upper and lower case, as the INFO
// database uses a directory of that name beside the grids.
TEST(GridNames, FollowTheFormatRules) {
  const struct {
    const char* name;
    bool valid;
  } cases[] = {
      {"a", true},
      {"dem", true},
      {"Slope_Pos_1", true},
      {"abcdefghijklm", true},
      {"abcdefghijklmn", false},
      {"", false},
      {"1dem", false},
      {"_dem", false},
      {"dem-1", false},
      {"dem 1", false},
      {"dem.tif", false},
      {"d\xc3\xa9m", false},
      {"info", false},
      {"INFO", false},
      {"../dem", false},
  };
  for (const auto& c : cases) EXPECT_EQ(host::grid::IsValidGridName(c.name), c.valid) << c.name;
}

TEST(GridDirectories, AreRecognisedAsGdalRecognisesThem) {
  fixtures::TempDir dir;
  gridtest::WriteGrid(SmallSpec(dir.path(), "written"), SmallCells({1, 2, 3, 4, 5, 6}));
  // The dummy files show that detection goes by file names, not content: a header plus a first
  // tile, w001001.adf or z001001.adf, with upper case accepted. In notile there is only the index
  // file w001001x.adf, which does not count as a tile.
  const struct {
    const char* name;
    std::vector<const char*> files;
  } made[] = {
      {"upper", {"HDR.ADF", "W001001.ADF"}},       {"ztile", {"hdr.adf", "z001001.adf"}},
      {"noheader", {"w001001.adf", "dblbnd.adf"}}, {"notile", {"hdr.adf", "w001001x.adf"}},
      {"pending", {host::grid::kPendingMarker}},
  };
  for (const auto& m : made) {
    std::filesystem::create_directory(dir / m.name);
    for (const char* f : m.files) Touch(dir / m.name + "/" + f);
  }
  Touch(dir / "plainfile");
  const struct {
    const char* name;
    bool grid;
  } cases[] = {{"written", true}, {"upper", true},    {"ztile", true},      {"noheader", false},
               {"notile", false}, {"pending", false}, {"plainfile", false}, {"missing", false}};
  for (const auto& c : cases) EXPECT_EQ(host::grid::IsGridDirectory(dir / c.name), c.grid) << c.name;
}

// Every refusal raises its own error and leaves the folder as it was.
TEST(GridWriterRefusals, RaiseHostErrorsAndLeaveNothingBehind) {
  fixtures::TempDir dir;
  gridtest::WriteGrid(SmallSpec(dir.path(), "dem"), SmallCells({1, 2, 3, 4, 5, 6}));
  Touch(dir / "taken");
  const auto before = gridtest::Entries(dir.path());

  std::string readOnly = "/sys";
  // Permission bits do not stop root, so a root run uses /sys, where ordinary directories cannot
  // be created.
  if (::geteuid() != 0) {
    readOnly = dir / "locked";
    std::filesystem::create_directory(readOnly);
    ::chmod(readOnly.c_str(), 0555);
  }
  // DEM is refused while dem exists, so names clash regardless of case even on a file system that
  // tells them apart. The name rules give InvalidDatasetName, an unusable folder gives
  // WriteFailed.
  const struct {
    const char* label;
    GridSpec spec;
    int32_t number;
  } cases[] = {
      {"name too long", SmallSpec(dir.path(), "abcdefghijklmn"), host::err::InvalidDatasetName},
      {"bad character", SmallSpec(dir.path(), "dem-2"), host::err::InvalidDatasetName},
      {"starts with a digit", SmallSpec(dir.path(), "2dem"), host::err::InvalidDatasetName},
      {"existing grid", SmallSpec(dir.path(), "dem"), host::err::AlreadyExists},
      {"existing grid, other case", SmallSpec(dir.path(), "DEM"), host::err::AlreadyExists},
      {"existing file", SmallSpec(dir.path(), "taken"), host::err::AlreadyExists},
      {"missing folder", SmallSpec(dir / "nowhere", "dem"), host::err::WriteFailed},
      {"folder is a file", SmallSpec(dir / "taken", "dem"), host::err::WriteFailed},
      {"read-only folder", SmallSpec(readOnly, "dem"), host::err::WriteFailed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorNumber([&] { gridtest::WriteGrid(c.spec, SmallCells({1, 2, 3, 4, 5, 6})); }), c.number) << c.label;
  }
  if (::geteuid() != 0) {
    // The locked directory was made after the `before` listing, so it gets its own check and must
    // be removed before the listings are compared.
    EXPECT_TRUE(std::filesystem::is_empty(readOnly));
    ::chmod(readOnly.c_str(), 0755);
    std::filesystem::remove(readOnly);
  }
  EXPECT_EQ(gridtest::Entries(dir.path()), before);
  EXPECT_EQ(ReadAll(dir / "dem"), (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

// Values that would read back as something else, and calls out of order: the
// writer stops, removes what it wrote and refuses further rows.
TEST(GridWriterRefusals, ValuesTheFormatCannotHoldAbortTheGrid) {
  // 2147483648 is one above the largest 32-bit integer and -2147483649 one below the smallest.
  // -2147483647 fits in 32 bits but marks NoData, so a valid cell holding it would read back as
  // empty; -FLT_MAX does the same for floats. 1e39 exceeds FLT_MAX, about 3.4e38.
  const struct {
    const char* label;
    CellType type;
    double value;
    int32_t number;
  } cases[] = {
      {"integer NoData sentinel", CellType::Int32, -2147483647.0, host::err::FormatCannotStore},
      {"integer above 32 bits", CellType::Int32, 2147483648.0, host::err::FormatCannotStore},
      {"integer below 32 bits", CellType::Int32, -2147483649.0, host::err::FormatCannotStore},
      {"fraction in an integer grid", CellType::Int32, 1.5, host::err::FormatCannotStore},
      {"infinity in an integer grid", CellType::Int32, INFINITY, host::err::FormatCannotStore},
      {"float NoData sentinel", CellType::Float32, -FLT_MAX, host::err::FormatCannotStore},
      {"beyond float32", CellType::Float32, 1e39, host::err::FormatCannotStore},
  };
  for (const auto& c : cases) {
    fixtures::TempDir dir;
    GridWriter writer(SmallSpec(dir.path(), "bad", c.type));
    const std::vector<double> good{1, 2, 3};
    const std::vector<double> bad{1, c.value, 3};
    const std::vector<uint8_t> valid{1, 1, 1};
    writer.WriteRow(good, valid);
    EXPECT_EQ(ErrorNumber([&] { writer.WriteRow(bad, valid); }), c.number) << c.label;
    // The writer is still in scope, so the failing WriteRow itself must have cleaned up, not the
    // destructor.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.label;
    // From here on the writer reports InvalidArgument, not the error that stopped it, even for a
    // row it accepted before.
    EXPECT_EQ(ErrorNumber([&] { writer.WriteRow(good, valid); }), host::err::InvalidArgument) << c.label;
    EXPECT_EQ(ErrorNumber([&] { writer.Finish(); }), host::err::InvalidArgument) << c.label;
  }
}

TEST(GridWriterRefusals, MisuseIsAnInvalidArgument) {
  fixtures::TempDir dir;
  const std::vector<double> row{1, 2, 3};
  const std::vector<uint8_t> valid{1, 1, 1};
  const struct {
    const char* label;
    std::function<void()> action;
  } cases[] = {
      {"no columns",
       [&] {
         auto spec = SmallSpec(dir.path(), "g");
         spec.cols = 0;
         GridWriter w(spec);
       }},
      {"zero cell height",
       [&] {
         auto spec = SmallSpec(dir.path(), "g");
         spec.cellHeight = 0;
         GridWriter w(spec);
       }},
      {"short row",
       [&] {
         GridWriter w(SmallSpec(dir.path(), "g"));
         w.WriteRow(std::vector<double>{1, 2}, std::vector<uint8_t>{1, 1});
       }},
      {"mask shorter than the row",
       [&] {
         GridWriter w(SmallSpec(dir.path(), "g"));
         w.WriteRow(row, std::vector<uint8_t>{1});
       }},
      {"too many rows",
       [&] {
         GridWriter w(SmallSpec(dir.path(), "g"));
         // SmallSpec has two rows, so i = 0 and i = 1 are accepted and i = 2 raises the error.
         for (int i = 0; i < 3; ++i) w.WriteRow(row, valid);
       }},
      {"finish before the last row",
       [&] {
         GridWriter w(SmallSpec(dir.path(), "g"));
         w.WriteRow(row, valid);
         w.Finish();
       }},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorNumber(c.action), host::err::InvalidArgument) << c.label;
    // The writer inside the action is gone by now, so this covers its destructor as well as the
    // failing call.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.label;
  }
}

TEST(GridWriterRefusals, AWriterDroppedBeforeFinishLeavesNothing) {
  fixtures::TempDir dir;
  {
    GridWriter writer(SmallSpec(dir.path(), "dropped"));
    writer.WriteRow(std::vector<double>{1, 2, 3}, std::vector<uint8_t>{1, 1, 1});
    EXPECT_FALSE(std::filesystem::is_empty(dir.path()));  // the hidden staging directory
    // The final name stays free while rows are still arriving, so a partial grid cannot be
    // mistaken for a finished one.
    EXPECT_FALSE(std::filesystem::exists(dir / "dropped"));
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(GridWriter, ReplacesAPendingReservationButNothingElse) {
  fixtures::TempDir dir;
  // A reservation is a directory of the grid's name that holds nothing but the pending marker.
  std::filesystem::create_directory(dir / "pending");
  Touch(dir / "pending/" + host::grid::kPendingMarker);
  gridtest::WriteGrid(SmallSpec(dir.path(), "pending"), SmallCells({6, 5, 4, 3, 2, 1}));
  EXPECT_FALSE(std::filesystem::exists(dir / "pending/" + host::grid::kPendingMarker));
  EXPECT_EQ(ReadAll(dir / "pending"), (std::vector<double>{6, 5, 4, 3, 2, 1}));

  // One extra file makes the directory more than a reservation. The constructor alone must refuse
  // it, before a row is written.
  std::filesystem::create_directory(dir / "mixed");
  Touch(dir / "mixed/" + host::grid::kPendingMarker);
  Touch(dir / "mixed/notes.txt");
  EXPECT_EQ(ErrorNumber([&] { GridWriter w(SmallSpec(dir.path(), "mixed")); }), host::err::AlreadyExists);
  EXPECT_TRUE(std::filesystem::exists(dir / "mixed/notes.txt"));
}

// The class names of the slope positions live in a raster attribute table
// beside the grid. Delete must take it (and GDAL's statistics) with the grid,
// so a new grid of the same name starts clean.
TEST(GridDelete, WriteDeleteWriteAgainLeavesNoTraceOfTheFirstGrid) {
  fixtures::TempDir dir;
  // With this on, GDAL keeps the attribute table and statistics in slopepos.aux.xml, beside the
  // grid directory and not in it, so removing the directory alone would leave them.
  gridtest::ConfigOption pam("GDAL_PAM_ENABLED", "YES");
  gridtest::WriteGrid(SmallSpec(dir.path(), "slopepos"), SmallCells({1, 2, 3, 4, 5, 6}));
  const std::string path = dir / "slopepos";
  {
    // The inner scope closes the dataset, which makes GDAL save the side file that is checked
    // next.
    GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    ASSERT_TRUE(ds);
    GDALRasterBand* band = ds->GetRasterBand(1);
    GDALDefaultRasterAttributeTable rat;
    rat.CreateColumn("Value", GFT_Integer, GFU_MinMax);
    rat.CreateColumn("Class_Name", GFT_String, GFU_Name);
    const char* names[] = {"Valley", "Lower Slope", "Gentle Slope", "Steep Slope", "Upper Slope", "Ridge"};
    for (int i = 0; i < 6; ++i) {
      rat.SetValue(i, 0, i + 1);
      rat.SetValue(i, 1, names[i]);
    }
    ASSERT_EQ(band->SetDefaultRAT(&rat), CE_None);
    double min, max, mean, std;
    ASSERT_EQ(band->ComputeStatistics(false, &min, &max, &mean, &std, nullptr, nullptr), CE_None);
  }
  ASSERT_TRUE(std::filesystem::exists(dir / "slopepos.aux.xml"));
  {
    // Shows that the table comes back from disk; otherwise its absence after the second write
    // would prove nothing.
    GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    ASSERT_TRUE(ds);
    const GDALRasterAttributeTable* rat = ds->GetRasterBand(1)->GetDefaultRAT();
    ASSERT_NE(rat, nullptr);
    ASSERT_EQ(rat->GetRowCount(), 6);
    EXPECT_STREQ(rat->GetNameOfCol(1), "Class_Name");
    EXPECT_STREQ(rat->GetValueAsString(5, 1), "Ridge");
  }
  // GDAL's AIG driver takes a colour table from a .clr file beside the grid, so a leftover would
  // colour the new grid.
  Touch(dir / "slopepos.clr", "1 255 0 0\n");

  host::grid::DeleteGrid(dir.path(), "slopepos");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  gridtest::WriteGrid(SmallSpec(dir.path(), "slopepos"), SmallCells({10, 20, 30, 40, 50, 60}));
  GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  ASSERT_TRUE(ds);
  GDALRasterBand* band = ds->GetRasterBand(1);
  EXPECT_EQ(band->GetDefaultRAT(), nullptr);
  EXPECT_EQ(band->GetColorTable(), nullptr);
  // No statistics stored for the first grid: GDAL falls back on sta.adf.
  double min, max, mean, std;
  EXPECT_EQ(band->GetStatistics(false, false, &min, &max, &mean, &std), CE_Warning);
  EXPECT_EQ(band->GetMinimum(), 10);
  EXPECT_EQ(band->GetMaximum(), 60);
  EXPECT_EQ(ReadAll(path), (std::vector<double>{10, 20, 30, 40, 50, 60}));
}

// A minimal INFO database: one catalogue record per table; the VAT's records
// either in the grid's own directory (external) or in the database itself.
void AddInfoVat(const std::string& folder, const std::string& grid, const std::string& base, bool external = true) {
  const std::string info = folder + "/info";
  std::filesystem::create_directories(info);
  // These helpers store numbers big-endian: 132 becomes 00 84 and -1 becomes FF FF.
  auto be16 = [](std::string& s, size_t at, int v) {
    s[at] = static_cast<char>((v >> 8) & 0xFF);
    s[at + 1] = static_cast<char>(v & 0xFF);
  };
  auto be32 = [](std::string& s, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((static_cast<uint32_t>(v) >> (24 - 8 * i)) & 0xFF);
  };
  std::string record(380, '\0');
  std::string table = grid + ".VAT";
  for (char& ch : table) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // Padding with spaces and cutting to the field width keeps the record's length unchanged;
  // otherwise the later offsets would shift. The grid first gives FIRST.VAT.
  record.replace(0, 32, (table + std::string(32, ' ')).substr(0, 32));
  record.replace(32, 8, (base + std::string(8, ' ')).substr(0, 8));
  // The 2 and 8 here and the 6 below must agree with the two fields, the 8-byte rows and the six
  // rows written further down.
  be16(record, 40, 2);
  be16(record, 42, 8);
  record.replace(44, 16, std::string(16, ' '));
  be16(record, 60, 132);
  be32(record, 64, 6);
  record.replace(78, 2, external ? "XX" : "  ");
  // The catalogue is appended to, 380 bytes for each table, while the other files belong to one
  // table and are overwritten.
  std::ofstream(info + "/arc.dir", std::ios::binary | std::ios::app) << record;

  std::string fields(288, '\0');
  const char* names[] = {"VALUE", "COUNT"};
  for (int f = 0; f < 2; ++f) {
    const size_t at = 144 * f;
    fields.replace(at, 16, (std::string(names[f]) + std::string(16, ' ')).substr(0, 16));
    be16(fields, at + 16, 4);
    be16(fields, at + 18, -1);
    // One-based position of the field in a row: 1 for VALUE, 5 for COUNT after VALUE's four bytes.
    be16(fields, at + 20, 1 + 4 * f);
    be16(fields, at + 22, 4);
    be16(fields, at + 24, -1);
    be16(fields, at + 26, 10);
    be16(fields, at + 28, -1);
    be16(fields, at + 30, 5);
    for (int k = 0; k < 4; ++k) be16(fields, at + 34 + 2 * k, -1);
    fields.replace(at + 42, 16, std::string(16, ' '));
    be16(fields, at + 114, f + 1);
  }
  std::ofstream(info + "/" + base + ".nit", std::ios::binary) << fields;
  // Row v holds value v + 1 and count 1, matching a grid of the values 1 to 6. For v = 5 the value
  // 6 is at bytes 40 to 43 and its count at 44 to 47.
  std::string vat(48, '\0');
  for (int v = 0; v < 6; ++v) {
    be32(vat, 8 * v, v + 1);
    be32(vat, 8 * v + 4, 1);
  }
  if (external) {
    // The path is relative to the info directory. The grid must already be written, as opening the
    // stream does not create its directory.
    const std::string link = "../" + grid + "/vat.adf";
    std::ofstream(info + "/" + base + ".dat", std::ios::binary) << (link + std::string(80, ' ')).substr(0, 80);
    std::ofstream(folder + "/" + grid + "/vat.adf", std::ios::binary) << vat;
  } else {
    std::ofstream(info + "/" + base + ".dat", std::ios::binary) << vat;
  }
}

// Gives -1 if GDAL cannot open the grid and 0 if it finds no table. With side files off, rows have
// to come from the INFO database.
int RatRows(const std::string& path) {
  gridtest::ConfigOption noPam("GDAL_PAM_ENABLED", "NO");
  GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  if (!ds) return -1;
  const GDALRasterAttributeTable* rat = ds->GetRasterBand(1)->GetDefaultRAT();
  return rat ? rat->GetRowCount() : 0;
}

TEST(GridDelete, RemovesTheGridsInfoTablesAndKeepsTheOthers) {
  fixtures::TempDir dir;
  for (const char* name : {"first", "second"}) {
    gridtest::WriteGrid(SmallSpec(dir.path(), name), SmallCells({1, 2, 3, 4, 5, 6}));
  }
  AddInfoVat(dir.path(), "first", "arc0000");
  AddInfoVat(dir.path(), "second", "arc0001");
  ASSERT_EQ(RatRows(dir / "first"), 6);  // the hand-made database is one GDAL reads
  ASSERT_EQ(RatRows(dir / "second"), 6);

  host::grid::DeleteGrid(dir.path(), "first");
  // Both arc0000 files are gone, and the catalogue has shrunk from two 380-byte records to one.
  EXPECT_EQ(gridtest::Entries(dir / "info"), (std::vector<std::string>{"arc.dir", "arc0001.dat", "arc0001.nit"}));
  EXPECT_EQ(std::filesystem::file_size(dir / "info/arc.dir"), 380u);
  EXPECT_EQ(RatRows(dir / "second"), 6);

  // A table left in the database by a grid removed by other means must not
  // attach itself to a new grid of that name.
  gridtest::WriteGrid(SmallSpec(dir.path(), "third"), SmallCells({1, 2, 3, 4, 5, 6}));
  AddInfoVat(dir.path(), "third", "arc0002", false);
  ASSERT_EQ(RatRows(dir / "third"), 6);
  // Bypasses DeleteGrid, so the catalogue record and the arc0002 files stay; the writer has to
  // clear them when the name is used again.
  std::filesystem::remove_all(dir / "third");
  gridtest::WriteGrid(SmallSpec(dir.path(), "third"), SmallCells({1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(RatRows(dir / "third"), 0);
  EXPECT_EQ(gridtest::Entries(dir / "info"), (std::vector<std::string>{"arc.dir", "arc0001.dat", "arc0001.nit"}));
}

TEST(GridDelete, RefusesWhatIsNotAGrid) {
  fixtures::TempDir dir;
  std::filesystem::create_directory(dir / "docs");
  Touch(dir / "docs/readme.txt");
  // An impossible name such as ../x gives NotFound here, not InvalidDatasetName, and so does a
  // directory that is no grid.
  for (const char* name : {"docs", "missing", "../x", ""}) {
    EXPECT_EQ(ErrorNumber([&] { host::grid::DeleteGrid(dir.path(), name); }), host::err::NotFound) << name;
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "docs/readme.txt"));
}

}  // namespace

namespace {

// The side file lies beside the grid directory, so remove_all leaves it. DeleteGrid never runs
// here, so the writer itself has to drop the file.
TEST(GridWriter, DropsStatisticsLeftByAGridRemovedByOtherMeans) {
  fixtures::TempDir dir;
  gridtest::ConfigOption pam("GDAL_PAM_ENABLED", "YES");
  const std::string path = dir / "dem";
  gridtest::WriteGrid(SmallSpec(dir.path(), "dem"), SmallCells({1, 2, 3, 4, 5, 6}));
  {
    GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    double min, max, mean, std;
    ASSERT_EQ(ds->GetRasterBand(1)->ComputeStatistics(false, &min, &max, &mean, &std, nullptr, nullptr), CE_None);
  }
  std::filesystem::remove_all(path);
  ASSERT_TRUE(std::filesystem::exists(path + ".aux.xml"));

  gridtest::WriteGrid(SmallSpec(dir.path(), "dem"), SmallCells({10, 20, 30, 40, 50, 60}));
  EXPECT_FALSE(std::filesystem::exists(path + ".aux.xml"));
  GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  double min, max, mean, std;
  EXPECT_EQ(ds->GetRasterBand(1)->GetStatistics(false, false, &min, &max, &mean, &std), CE_Warning);
}

}  // namespace

// The runs the classification refuses before its first pass, from records
// filled by hand (the wizard turns most of them away itself).

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "shell/clsExtension.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/Fixtures.h"
#include "tools/dova_zezars/CellStatisticsTable.h"
#include "tools/dova_zezars/LandFacetInputs.h"
#include "tools/dova_zezars/LandFacetState.h"

namespace quarnel {
namespace {

// Builds a statistics record in memory. The two names are fixed, even where a test passes numbers
// for one variable, and the numbers run row by row: in a Params table each row is one variable's
// mean and standard deviation, so {10, 2, 5, 1} gives elev 10 and 2, slope 5 and 1.
std::shared_ptr<StatsFileRecord> File(int32_t dimensions, int64_t rows, int64_t columns, std::vector<double> values) {
  auto file = std::make_shared<StatsFileRecord>();
  file->Names = {"elev", "slope"};
  file->Numbers = NumericArray{dimensions, rows, columns, std::move(values)};
  return file;
}

// Each refused case departs in one respect from records that the first case shows to be accepted,
// so the refusal can only come from that change. The match is on a part of the message that names
// what was at fault.
TEST(ReadLandFacetInputs, RefusesWhatTheClassificationCannotCarryOut) {
  fixtures::TempDir dir;
  fixtures::RasterSpec spec;
  spec.width = spec.height = 2;
  fixtures::WriteIntTiff(dir / "t.tif", spec, {1, 2, 2, 1});
  auto workspace = host::RasterFolderWorkspaceFactory().OpenFromFile(dir.path(), 0);
  // An empty file is enough: the last case asks for a table of this name and is refused because it
  // exists.
  std::ofstream(dir / "cells.dbf") << "";
  auto band = host::Query<host::RasterWorkspace>(workspace)->OpenRasterDataset("t.tif")->Item(0);

  struct Case {
    const char* what;
    // Edits the filled records in place before the extension receives them; phi is already set by
    // then, so a case may overwrite it.
    std::function<void(ImportStep1Result&, ImportStep2Result&, ImportStep3Result&, clsExtension&)> change;
    const char* refused;  // nullptr: accepted
  } cases[] = {
      {"as filled", [](auto&, auto&, auto&, auto&) {}, nullptr},
      {"phi 1", [](auto&, auto&, auto&, clsExtension& e) { e.SetfrmImportStep4FuzzinessParam(1); },
       "The fuzziness parameter is 1;"},
      {"phi 0.5", [](auto&, auto&, auto&, clsExtension& e) { e.SetfrmImportStep4FuzzinessParam(0.5); },
       "The fuzziness parameter is 0.5;"},
      {"one cluster",
       [](auto&, ImportStep2Result& r2, auto&, auto&) {
         r2.Centroids = File(2, 1, 2, {0, 0});
       },
       "holds 1 cluster(s)"},
      {"sd 0",
       [](auto&, ImportStep2Result& r2, auto&, auto&) {
         // The last number is slope's standard deviation. Cells are standardised as (x - mean) /
         // sd, which has no value for an sd of 0.
         r2.Params = File(2, 2, 2, {10, 2, 5, 0});
       },
       "variable 'slope' in the Params file is 0;"},
      {"negative sd",
       [](auto&, ImportStep2Result& r2, auto&, auto&) {
         r2.Params = File(2, 2, 2, {10, -2, 5, 1});
       },
       "variable 'elev' in the Params file is -2;"},
      {"three widths",
       [](auto&, ImportStep2Result& r2, auto&, auto&) {
         // Widths are counted against the columns of the Centroids file, 3 against 2. The next
         // case keeps both files at 2 and shortens the list of layers.
         r2.BinWidths = File(1, 3, 1, {1, 1, 1});
       },
       "the Bin Widths file holds 3, the Centroids file 2"},
      {"one layer", [](auto&, auto&, ImportStep3Result& r3, auto&) { r3.Variables.pop_back(); },
       "the Bin Widths file holds 2, the variable layers 1"},
      {"existing dBASE table",
       [&dir](ImportStep1Result& r1, auto&, auto&, auto&) {
         r1.WriteCellTable = true;
         r1.TableFormatRow = 0;
         r1.TableFolder = dir.path();
         r1.TableFileName = "cells";  // the ".dbf" is the table's own
       },
       "cells.dbf already exists"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The records are made anew for each case, since a change writes into them.
    auto r1 = std::make_shared<ImportStep1Result>();
    r1->CategoricalBand = band;
    r1->OutputWorkspace = workspace;
    r1->CategoryRasterValues = {2};
    auto r2 = std::make_shared<ImportStep2Result>();
    r2->Centroids = File(2, 2, 2, {0, 0, 1, 1});
    r2->BinWidths = File(1, 2, 1, {1, 1});
    r2->Params = File(2, 2, 2, {10, 2, 5, 1});
    // One point at elev 10 and slope 5. With widths of 1 its bins run from 9 to 11 and from 4 to
    // 6, as expected below: the width is laid off whole on either side and is not scaled by the
    // standard deviation.
    r2->EvalPoints = File(2, 1, 2, {10, 5});
    auto r3 = std::make_shared<ImportStep3Result>();
    r3->Variables.resize(2);
    clsExtension extension;
    extension.SetfrmImportStep4FuzzinessParam(1.5);
    c.change(*r1, *r2, *r3, extension);
    extension.SetfrmImportStep1Return(r1);
    extension.SetfrmImportStep2Return(r2);
    extension.SetfrmImportStep3Return(r3);
    LandFacetState state;
    try {
      const LandFacetInputs in = ReadLandFacetInputs(extension, state);
      EXPECT_EQ(c.refused, nullptr);
      EXPECT_EQ(in.bins.Values, (std::vector<double>{9, 11, 4, 6}));
      // Two centroids give 1: the state holds the last index counted from 0, not the number of
      // clusters.
      EXPECT_EQ(state.lngClusterCount, 1);
      // What the error log would show: the half widths sized like the widths,
      // the point and variable of the last bin.
      EXPECT_EQ(state.ubound_dblHalfBinWidths, 1);
      EXPECT_EQ(state.lngIndex2, 0);
      EXPECT_EQ(state.lngIndex3, 1);
    } catch (const LandFacetRefusal& refusal) {
      // This must end the test at once, because the search below cannot take a null text.
      ASSERT_NE(c.refused, nullptr) << refusal.description;
      EXPECT_NE(refusal.description.find(c.refused), std::string::npos) << refusal.description;
    }
    // Read or refused, the records are the run's own from here on.
    EXPECT_FALSE(extension.frmImportStep1Return() || extension.frmImportStep2Return() ||
                 extension.frmImportStep3Return());
  }
}

// The variable is called Cluster1, the name the first membership field would have. The variable
// keeps it, the membership gets a further 1 and becomes Cluster11, and Cluster2 meets no clash and
// stays.
TEST(CellStatisticsTable, AVariableNamedLikeAMembershipMovesTheMembershipsName) {
  fixtures::TempDir dir;
  fixtures::RasterSpec spec;
  spec.width = spec.height = 2;
  fixtures::WriteIntTiff(dir / "t.tif", spec, {1, 2, 2, 1});
  auto workspace = host::RasterFolderWorkspaceFactory().OpenFromFile(dir.path(), 0);
  auto r1 = std::make_shared<ImportStep1Result>();
  r1->CategoricalBand = host::Query<host::RasterWorkspace>(workspace)->OpenRasterDataset("t.tif")->Item(0);
  r1->OutputWorkspace = workspace;
  r1->BandListName = "classes";
  r1->WriteCellTable = true;
  r1->TableFormatRow = 0;
  r1->TableFolder = dir.path() + "/";  // a trailing separator is not doubled
  r1->TableFileName = "cells.dbf";
  auto r2 = std::make_shared<ImportStep2Result>();
  r2->Centroids = File(2, 2, 1, {0, 1});
  r2->BinWidths = File(1, 1, 1, {1});
  r2->Params = File(2, 1, 2, {10, 2});
  r2->EvalPoints = File(2, 1, 1, {10});
  auto r3 = std::make_shared<ImportStep3Result>();
  r3->Variables.resize(1);
  r3->Variables[0].ShortName = "Cluster1";
  clsExtension extension;
  extension.SetfrmImportStep4FuzzinessParam(2);
  extension.SetfrmImportStep1Return(r1);
  extension.SetfrmImportStep2Return(r2);
  extension.SetfrmImportStep3Return(r3);
  LandFacetState state;
  const LandFacetInputs in = ReadLandFacetInputs(extension, state);
  EXPECT_EQ(in.tablePath, dir.path() + "/cells.dbf");
  {
    CellStatisticsTable table(in, state, 2);
    const double values[] = {2, 12};
    // Memberships, best and second cluster counted from 1, and the confusion index 0.2 / 0.8 =
    // 0.25.
    FuzzyValues fuzzy{{0.8, 0.2}, 1, 2, 0.25};
    // The flag is the reverse of the Outlier field: true here is listed as FALSE, and the false
    // passed to the comma-delimited table below is written as TRUE.
    table.AddRow(values, 15, -15, true, fuzzy);
    table.KeepPartial();
  }
  const auto listed = fixtures::RunCommand("ogrinfo -al " + dir / "cells.dbf" + " 2>&1").output;
  for (const char* expected : {"Cluster1: Real (20.8)", "Cluster11: Real (20.8)", "Cluster2: Real (20.8)",
                               "Cluster1 (Real) = 12", "Cluster11 (Real) = 0.8", "Outlier (String) = FALSE"})
    EXPECT_NE(listed.find(expected), std::string::npos) << expected << "\n" << listed;
  EXPECT_EQ(state.strRow, "");  // a dBASE table has no row text

  // The comma-delimited form keeps the row it wrote last for the error log.
  LandFacetInputs csv = in;
  csv.tableFormat = 1;
  csv.tablePath = dir / "cells.csv";
  CellStatisticsTable table(csv, state, 2);
  const double values[] = {2, 12};
  table.AddRow(values, 15, -15, false, FuzzyValues{{0.8, 0.2}, 1, 2, 0.25});
  EXPECT_EQ(state.strRow,
            "2.00000000,12.00000000,15.00000000,-15.00000000,0.80000000,0.20000000,1,2,0.25000000,TRUE\r\n");
  // The 16 is the length of the text, 14 characters and CR LF. The text replaces the kept row and
  // is not added to it.
  table.AddText("made elsewhere\r\n", 16);
  EXPECT_EQ(state.strRow, "made elsewhere\r\n");
  table.Discard();
}

}  // namespace
}  // namespace quarnel

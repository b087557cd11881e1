// The land-facet report of a finished run, whole and to the character, from
// records filled by hand and the times of a fake clock.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/host/app/Layer.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/os/Clock.h"
#include "tests/fixtures/Fixtures.h"
#include "tools/dova_zezars/LandFacetInputs.h"
#include "tools/dova_zezars/LandFacetReport.h"

namespace quarnel {
namespace {

// Builds a file record with nothing but its summary set, as the expected text shows nothing else
// of the four statistics files. The summary is RTF already: the report copies it as it stands, so
// its \par has to come with it.
std::shared_ptr<StatsFileRecord> Summary(const std::string& text) {
  auto file = std::make_shared<StatsFileRecord>();
  file->Summary = text;
  return file;
}

TEST(LandFacetReport, TheWholeTextOfAFinishedRun) {
  fixtures::TempDir dir;
  auto r1 = std::make_shared<ImportStep1Result>();
  r1->BandListName = "classes";
  r1->CategoryFieldName = "Name";
  r1->CategoryText = "Slopes";
  r1->FormatName = "ESRI GRID";
  r1->OutputName = "Dova_Zezars";
  r1->OutputWorkspace = host::RasterFolderWorkspaceFactory().OpenFromFile(dir.path(), 0);
  r1->WriteCellTable = true;
  r1->TableFormatName = "Comma-Delimited (*.csv)";
  auto r2 = std::make_shared<ImportStep2Result>();
  // Each summary has its own letter, so two files swapped in the report would fail the comparison.
  // They are expected in the order C, W, P, E, each followed by an empty \par line.
  r2->Centroids = Summary("\\par C");
  r2->BinWidths = Summary("\\par W");
  r2->Params = Summary("\\par P");
  r2->EvalPoints = Summary("\\par E");
  auto r3 = std::make_shared<ImportStep3Result>();
  // The report counts variables from 1: element 0 is printed as "Variable #1]", element 1 as
  // "Variable #2]".
  r3->Variables.resize(2);
  r3->Variables[0].Label = "elev";
  r3->Variables[0].ListText = "elev......RASTER";
  r3->Variables[1].Label = "clay";
  // The variable with a layer is reported as "Feature Layer" with an attribute field line. The
  // first one has neither layer nor field name set and is reported as "Raster Band" without that
  // line.
  r3->Variables[1].Layer = std::make_shared<host::FeatureLayer>();
  r3->Variables[1].ListText = "soils......POLYGON";
  r3->Variables[1].FieldName = "clay";
  LandFacetInputs in;
  in.step1 = r1;
  in.step2 = r2;
  in.step3 = r3;
  // The path holds single backslashes. A backslash begins a control word in RTF, so the report
  // doubles each one, which takes four in the expected literal.
  in.tablePath = "C:\\out\\cells.csv";
  in.phi = 1.5;
  in.threshold = 0.45;

  auto clock = std::make_shared<os::FakeClock>(os::DateTime{2024, 5, 1, 9, 0, 0});
  os::SetClock(clock);
  // Read before the clock is advanced, or both times would be equal and the elapsed time zero.
  const os::DateTime began = os::Now();
  // In milliseconds: 125,000 is 2 minutes and 5 seconds, so a run begun at 9:00:00 ends at
  // 9:02:05.
  clock->Advance(125'000);
  const std::string report = LandFacetReport(in, began, os::Now(), 12);
  // The clock is shared by the whole process, so the fake one is taken out before the comparison.
  os::SetClock(nullptr);

  // The literal is split around dir.path() because the temporary folder's name is not fixed.
  const std::string expected =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fmodern\\fprq1"
      "\\fcharset0 Courier New;}{\\f2\\fnil\\fcharset0 MS Sans Serif;}}\r\n"
      "\\viewkind4\\uc1\\pard\\qc\\b\\f0\\fs20 -- Brimwold Analysis Complete --\\b0 \r\n"
      "\\par \\pard\\qc ---------------------------------- \r\n"
      "\\par\\fs16 \\pard\\b Slope Class Raster = \\b0\\i classes \\i0 \r\n"
      "\\par -- Attribute Value = Slopes from field [Name] \r\n"
      "\\par \r\n"
      "\\par \\pard\\qc\\b New Land Facet Raster \\b0\r\n"
      "\\par \\pard  -- Filename: Dova_Zezars\r\n"
      "\\par  -- Output Format: ESRI GRID\r\n"
      "\\par  -- Workspace: " +
      dir.path() +
      "\r\n"
      "\\par  -- Option to Create Table of Cluster Statistics per Cell: \\b TRUE \\b0\r\n"
      "\\par    -- Table Format: Comma-Delimited (*.csv)\r\n"
      "\\par    -- Table Filename: C:\\\\out\\\\cells.csv\r\n"
      "\\par \r\n"
      "\\par \\pard\\qc\\b Statistical CSV Files \\b0\r\n"
      "\\par C\r\n\\par \r\n\\par W\r\n\\par \r\n\\par P\r\n\\par \r\n\\par E\r\n"
      "\\par \r\n"
      "\\par \\pard\\qc\\b Layer Variables \\b0\r\n"
      "\\par \\pard\\b Variable #1] elev\\b0\r\n"
      "\\par -- Raster Band, 'elev......RASTER'\r\n"
      "\\par \r\n"
      "\\par\\b Variable #2] clay\\b0\r\n"
      "\\par -- Feature Layer, 'soils......POLYGON'\r\n"
      "\\par          Attribute Field = [clay]\r\n"
      "\\par \r\n"
      "\\par \\pard\\qc\\b Fuzzy C-Means Clustering Parameters \\b0\r\n"
      "\\par \\pard -- Fuzziness Parameter = 1.5\r\n"
      "\\par -- Confusion Index Threshold = 0.45\r\n"
      "\\par \\pard\\qc ---------------------------------- \r\n"
      "\\par \r\n"
      "\\b\\fs14 Analysis Began:\\b0\\i    Wednesday, May 1, 2024 at 9:00:00 AM\\par\r\n"
      "\\b\\i0 Analysis Complete:\\b0\\i    Wednesday, May 1, 2024 at 9:02:05 AM\\par\r\n"
      "\\b\\i0 Time Elapsed:\\b0\\i    2 minutes, 5 seconds...\\par\r\n"
      "\\par }\r\n";
  EXPECT_EQ(report, expected);
}

}  // namespace
}  // namespace quarnel

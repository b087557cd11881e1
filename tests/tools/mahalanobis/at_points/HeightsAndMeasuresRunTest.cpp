// Distances at points written into point layers that carry heights and
// measures (shapefile PointZ and PointZM, GeoPackage Point Z and Point ZM,
// written by OGR), into a new field and into an existing one: the field
// takes the distances and every geometry stays as it was, Z and M included,
// and so does the layer's geometry type.

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <map>
#include <memory>
#include <string>

#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/RealDataRuns.h"

namespace {

using fixtures::Act;
using fixtures::operator+;
using nlohmann::json;

// Takes a snapshot of a point layer's geometry type and geometries, lets a scripted run write
// distances into the layer, and compares a second snapshot with the first. ReadGeometries makes
// the snapshots and ReadField collects the distances, each opening the file anew, so the
// comparison is of what reached the disk. The cases pair four layers with a new and an existing
// field; they share the rasters and statistics tables, while the point layers are made again for
// each.
struct Geometries {
  OGRwkbGeometryType type = wkbUnknown;
  std::map<GIntBig, std::string> byFid;  // ISO WKT, Z and M included
};

// Returns wkbUnknown and an empty map when the file does not open, after recording a failure. The
// dataset closes on return, so the test does not hold the file open during the run that follows.
Geometries ReadGeometries(const std::string& path) {
  Geometries out;
  GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR));
  EXPECT_TRUE(ds) << path;
  if (!ds) return out;
  OGRLayer* layer = ds->GetLayer(0);
  out.type = layer->GetGeomType();
  OGRWktOptions iso;
  iso.variant = wkbVariantIso;
  // With 17 digits even a tiny shift in a coordinate changes the text, which the test compares as
  // a string.
  iso.precision = 17;
  for (auto& f : *layer) {
    const OGRGeometry* g = f->GetGeometryRef();
    // A feature without a geometry is kept as an empty string, so a lost geometry shows up as a
    // changed text and not as a missing key.
    out.byFid[f->GetFID()] = g ? g->exportToWkt(iso) : "";
  }
  return out;
}

// The values of `field` that are set, by FID.
std::map<GIntBig, double> ReadField(const std::string& path, const std::string& field) {
  // An unopenable file or an absent field gives an empty map, which the test's count of 150 then
  // rejects.
  std::map<GIntBig, double> out;
  GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR));
  if (!ds) return out;
  OGRLayer* layer = ds->GetLayer(0);
  const int index = layer->GetLayerDefn()->GetFieldIndex(field.c_str());
  if (index < 0) return out;
  for (auto& f : *layer)
    if (f->IsFieldSetAndNotNull(index)) out[f->GetFID()] = f->GetFieldAsDouble(index);
  return out;
}

TEST(HeightsAndMeasuresRun, DistancesAtPointsLeaveEveryGeometryAsItWas) {
  GDALAllRegister();
  fixtures::TempDir dir;
  ASSERT_EQ(fixtures::WriteRealStyleData(dir.path()), "");
  ASSERT_EQ(fixtures::WriteSitesStatisticsTables(dir.path()), "");

  struct Case {
    const char* label;
    const char* features;  // the layer as `new --features` takes it
    const char* file;      // what OGR opens
    OGRwkbGeometryType type;
    bool existingField;
  } cases[] = {
      {"shapefile PointZ, new field", "pz.shp", "pz.shp", wkbPoint25D, false},
      {"shapefile PointZ, existing field", "pz.shp", "pz.shp", wkbPoint25D, true},
      {"shapefile PointZM, new field", "pzm.shp", "pzm.shp", wkbPointZM, false},
      {"shapefile PointZM, existing field", "pzm.shp", "pzm.shp", wkbPointZM, true},
      {"GeoPackage Point Z, new field", "pz.gpkg/pz", "pz.gpkg", wkbPoint25D, false},
      {"GeoPackage Point Z, existing field", "pz.gpkg/pz", "pz.gpkg", wkbPoint25D, true},
      {"GeoPackage Point ZM, new field", "pzm.gpkg/pzm", "pzm.gpkg", wkbPointZM, false},
      {"GeoPackage Point ZM, existing field", "pzm.gpkg/pzm", "pzm.gpkg", wkbPointZM, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Fresh layers for every case.
    fixtures::TempDir points;
    const auto made = fixtures::RunCommand("/usr/bin/python3 " + std::string(QUARNEL_SOURCE_DIR) +
                                           "/tests/tools/mahalanobis/at_points/zm_points_fixture.py '" + dir.path() +
                                           "' '" + points.path() + "' 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string map = dir / "map.json";
    // The map file lives in the directory shared by the cases, so from the second case on it
    // already exists and needs --force to be replaced.
    ASSERT_EQ(fixtures::RunHost("new '" + map + "' --force --raster '" + (dir / "dem.tif") + "' --raster '" +
                                (dir / "relief.tif") + "' --features '" + (points / c.features) + "' --table '" +
                                (dir / "Means.dbf") + "' --table '" + (dir / "Covariance.dbf") + "'")
                  .exitCode,
              0);
    const Geometries before = ReadGeometries(points / c.file);
    // Checks the fixture itself: with a layer lacking the expected Z or M, the comparison after
    // the run would prove nothing about them.
    ASSERT_EQ(before.type, c.type);
    ASSERT_EQ(before.byFid.size(), 150u);

    const std::string p = "frmCovSourceVector", v = "frmGridLayersBasic", o = "frmPointOutputOptions";
    const std::string field = c.existingField ? "Old" : "D2";
    json actions = json::array({Act(p, "pick", "lbxPointLayers") + json{{"index", 0}},
                                Act(p, "pick", "lbxMean") + json{{"text", "1]  Means"}},
                                Act(p, "pick", "lbxCov") + json{{"text", "1]  Covariance"}}, Act(p, "press", "cmdOK"),
                                Act(v, "select", "lbxSingleBandLayers") + json{{"index", 0}, {"value", true}},
                                Act(v, "select", "lbxSingleBandLayers") + json{{"index", 1}, {"value", true}},
                                Act(v, "press", "cmdAdd"), Act(v, "press", "cmdOK")});
    // Only the output form differs between the cases: an existing field is picked by its list
    // text, a new one is named by typing.
    if (c.existingField) {
      actions.push_back(Act(o, "option", "optAddToExisting"));
      actions.push_back(Act(o, "pick", "cbxExistingFields") + json{{"text", "1:  [Old]"}});
    } else {
      actions.push_back(Act(o, "option", "optNewField"));
      actions.push_back(Act(o, "set", "txtFieldName") + json{{"value", field}});
    }
    actions.push_back(Act(o, "press", "cmdOK"));
    actions.push_back(Act("frmReportDialog", "press", "cmdOK"));
    const auto run = fixtures::RunScripted(map, "Quarnel.cmdMahalAtPoints", actions);
    ASSERT_EQ(run.exitCode, 0) << run.out;

    const auto written = ReadField(points / c.file, field);
    // ReadField skips unset and null values, so 150 means that every point has a value.
    EXPECT_EQ(written.size(), 150u);
    for (const auto& [fid, d2] : written) EXPECT_GE(d2, 0) << fid;
    const Geometries after = ReadGeometries(points / c.file);
    EXPECT_EQ(after.type, c.type) << OGRGeometryTypeToName(after.type);
    // Map equality covers the FIDs, their number and each geometry's text at once.
    EXPECT_EQ(after.byFid, before.byFid);
  }
}

}  // namespace

/*
 * Prepares a map with known statistics and gives tests a separate way to work out what the tool
 * should find in it. AtPointsSession writes the tables and layers and opens the map; a test then
 * calls Steps, followed by NewTable or ToField, and the extension holds the records a run reads.
 * Output comes back through ReadDbf and can be held against ExpectedDistance, which takes whole
 * cell values and so answers for runs without interpolation. The variables keep one order
 * throughout, in the means, the covariance rows and columns, the records and the formula, and a
 * change to one must be made in the others.
 */
#pragma once
// A session for the distances at points: the landscape with a mean-vector
// and covariance table of three variables (a, band 2 of multi, the soils'
// CLAY), the wizard's records put into the extension as its steps leave
// them, and the squared distance of each point worked out here from the
// fixture's formulas, apart from the library.

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/app/Map.h"
#include "platform/host/app/StandaloneTable.h"
#include "tests/tools/mahalanobis/shared/StatisticsData.h"
#include "tests/tools/mahalanobis/shared/VariableRecords.h"
#include "tools/mahalanobis/at_points/PointOutputResult.h"
#include "tools/mahalanobis/shared/WizardRecords.h"

namespace quarnel {

inline constexpr std::array<double, 3> kAtPointsMean = {108.5, 2004.25, 14.0};
// Symmetric and positive definite, so it can be inverted: the leading minors are 40, 40 * 95 -
// 12.5 * 12.5 = 3643.75, and the determinant 77788.125.
inline constexpr std::array<std::array<double, 3>, 3> kAtPointsCovariance = {
    {{40.0, 12.5, 3.0}, {12.5, 95.0, -8.25}, {3.0, -8.25, 22.5}}};
// Small variances: squared distances in the thousands and beyond.
inline constexpr std::array<std::array<double, 3>, 3> kTightCovariance = {
    {{0.01, 0.0, 0.0}, {0.0, 0.005, 0.0}, {0.0, 0.0, 0.0025}}};

// One table row read back through OGR: the values by field name, and the
// fields' width and precision.
struct DbfTable {
  // A Null field has no key in its row, so a test tells Null from 0 by looking for the key. The
  // extra key "#fid" holds the feature id.
  std::vector<std::map<std::string, double>> rows;
  // Width first, then precision, by field name.
  std::map<std::string, std::pair<int, int>> format;
};

// Without a layer name the first layer is read, which suits a single dBASE file; a workspace of
// several tables needs the name. The result is nullopt when the path cannot be opened.
inline std::optional<DbfTable> ReadDbf(const std::string& path, const char* layerName = nullptr) {
  GDALDataset* ds = static_cast<GDALDataset*>(GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
  if (!ds) return std::nullopt;
  OGRLayer* layer = layerName ? ds->GetLayerByName(layerName) : ds->GetLayer(0);
  DbfTable table;
  OGRFeatureDefn* defn = layer->GetLayerDefn();
  for (int i = 0; i < defn->GetFieldCount(); ++i)
    table.format[defn->GetFieldDefn(i)->GetNameRef()] = {defn->GetFieldDefn(i)->GetWidth(),
                                                         defn->GetFieldDefn(i)->GetPrecision()};
  layer->ResetReading();
  // GetNextFeature hands over ownership, so each feature is destroyed once its values have been
  // copied into the row.
  while (OGRFeature* f = layer->GetNextFeature()) {
    std::map<std::string, double> row;
    for (int i = 0; i < defn->GetFieldCount(); ++i)
      if (f->IsFieldSetAndNotNull(i)) row[defn->GetFieldDefn(i)->GetNameRef()] = f->GetFieldAsDouble(i);
    row["#fid"] = static_cast<double>(f->GetFID());
    table.rows.push_back(row);
    OGRFeature::DestroyFeature(f);
  }
  GDALClose(ds);
  return table;
}

// D² of point i (0-based) against the statistics, from the fixture's cell
// and polygon values; nullopt for the point on a NoData cell.
inline std::optional<double> ExpectedDistance(size_t i, const std::array<double, 3>& mean,
                                              const std::array<std::array<double, 3>, 3>& s) {
  using namespace statistics_data;
  const auto& p = Points()[i];
  // Columns count east from kX0 and rows count south from kY0, which is why y is subtracted from
  // the origin and x is not.
  const int col = static_cast<int>(std::floor((p[0] - kX0) / kCellX));
  const int row = static_cast<int>(std::floor((kY0 - p[1]) / kCellY));
  if (ANoData(col, row)) return std::nullopt;
  // Band 1 is counted from 0 and so is band 2 of multi, as in Steps. The soils change 120 map
  // units east of kX0, and a point exactly on that line takes the eastern value.
  const double x[3] = {AValue(col, row), MultiValue(1, col, row), p[0] < kX0 + 120 ? kClayWest : kClayEast};
  const double d[3] = {x[0] - mean[0], x[1] - mean[1], x[2] - mean[2]};
  // The inverse by cofactors.
  const double det = s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) -
                     s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) +
                     s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
  double inv[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      // The indexes go round cyclically, which yields the sign of the cofactor without a separate
      // factor, and r and c are swapped to transpose. For r = 0, c = 1 they are r1 = 2, r2 = 0, c1
      // = 1, c2 = 2, giving s[2][1] * s[0][2] - s[2][2] * s[0][1]. With kAtPointsCovariance that
      // is 24.75 negative less 281.25, or -306, divided by 77788.125.
      const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
      inv[r][c] = (s[r1][c1] * s[r2][c2] - s[r1][c2] * s[r2][c1]) / det;
    }
  double d2 = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) d2 += d[r] * inv[r][c] * d[c];
  return d2;
}

inline void WriteCovarianceDbf(const std::string& path, const std::array<std::array<double, 3>, 3>& s) {
  std::vector<std::vector<fixtures::FieldValue>> rows;
  for (const auto& r : s) rows.push_back({r[0], r[1], r[2]});
  fixtures::WriteDbf(
      path,
      {{"a", fixtures::FieldSpec::Real}, {"multi_2", fixtures::FieldSpec::Real}, {"CLAY", fixtures::FieldSpec::Real}},
      rows);
}

class AtPointsSession : public MahalSession {
 protected:
  void SetUp() override {
    auto arguments = statistics_data::WriteLandscape(dir_);
    fixtures::WriteDbf(dir_ / "means.dbf", {{"Means", fixtures::FieldSpec::Real}},
                       {{kAtPointsMean[0]}, {kAtPointsMean[1]}, {kAtPointsMean[2]}});
    WriteCovarianceDbf(dir_ / "cov.dbf", kAtPointsCovariance);
    WriteCovarianceDbf(dir_ / "tight.dbf", kTightCovariance);
    // The second row is twice the first, so the determinant is 1 * 4 - 2 * 2 = 0 and the matrix
    // has no inverse.
    WriteCovarianceDbf(dir_ / "singular.dbf", {{{1.0, 2.0, 0.0}, {2.0, 4.0, 0.0}, {0.0, 0.0, 1.0}}});
    fixtures::WriteDbf(dir_ / "textmeans.dbf", {{"Means", fixtures::FieldSpec::String}}, {{"a"}, {"b"}, {"c"}});
    for (const char* table : {"means", "cov", "tight", "singular", "textmeans"})
      arguments.insert(arguments.end(), {"--table", dir_ / (std::string(table) + ".dbf")});
    // The points again, with a numeric field that already holds values.
    std::vector<std::vector<fixtures::FieldValue>> rows;
    // PID counts from 1 while the points count from 0. VAL starts at -1, which no squared distance
    // under a positive definite covariance can be, so a value left unwritten stands out.
    for (size_t i = 0; i < statistics_data::Points().size(); ++i) rows.push_back({static_cast<int>(i + 1), -1.0});
    fixtures::WritePointShapefile(dir_ / "samples.shp", statistics_data::Points(),
                                  {{"PID", fixtures::FieldSpec::Integer}, {"VAL", fixtures::FieldSpec::Real}}, rows);
    arguments.insert(arguments.end(), {"--features", dir_ / "samples.shp"});
    // The extra layers go last, so they take rows after the standing ones in the wizard's lists
    // and leave those positions as they were.
    arguments.insert(arguments.end(), extra_.begin(), extra_.end());
    OpenMap(arguments);
    // A step form sets this flag when its Next is accepted. Tests that put the records in directly
    // show no form, so it is set here.
    extension_->SetShouldContinue(true);
  }

  // More layer arguments of `quarnel-host new`, set before SetUp.
  std::vector<std::string> extra_;

  std::shared_ptr<host::StandaloneTable> Table(const std::string& name) const {
    const auto map = application_->Document()->FocusMap();
    for (int32_t i = 0; i < map->StandaloneTableCount(); ++i)
      if (map->StandaloneTable(i)->Name() == name) return map->StandaloneTable(i);
    return nullptr;
  }

  // Step 1 and step 2 as their Next buttons leave them.
  void Steps(const std::vector<int32_t>& selected = {}, const std::string& covariance = "cov",
             const std::string& means = "means", bool exact = true, const std::string& layer = "points") {
    // An empty selection stands for the use of all points. The count of 10 is written in by hand
    // and matches the landscape's point layers, so another layer passed here should have ten
    // points too.
    auto source = std::make_shared<PointsSourceResult>();
    source->Points = std::make_shared<PointSourceRecord>();
    source->Points->Layer = Named<host::FeatureLayer>(layer);
    source->Points->UseAllPoints = selected.empty();
    source->Points->FeatureCount = 10;
    source->Points->SelectedCount = static_cast<int32_t>(selected.size());
    source->Points->Layer->Select(selected);
    source->Tables = std::make_shared<MatrixTablesRecord>(MatrixTablesRecord{Table(means), Table(covariance)});
    extension_->SetfrmMahalVectorSource(source);
    auto variables = std::make_shared<VariablesResult>();
    // The order must match the rows of the means and the columns of the covariance. The 1 for
    // multi is a band index from 0.
    variables->Variables = {RasterVariableOf(Named<host::RasterLayer>("a")),
                            RasterVariableOf(Named<host::RasterLayer>("multi"), 1),
                            PolygonVariableOf(Named<host::FeatureLayer>("soils"), "CLAY")};
    variables->UseExactCellValue = exact;
    extension_->SetfrmGridLayersReturn(variables);
  }

  std::shared_ptr<host::Field> PointField(const std::string& name, const std::string& layer = "points") const {
    const auto features = Named<host::FeatureLayer>(layer)->FeatureClass();
    return features->Fields()->Field(features->FindField(name));
  }
  void NewTable(const std::string& name = "dist.dbf", int32_t kind = 1, const std::string& folder = "") {
    auto out = std::make_shared<PointOutputResult>();
    out->Choice = kPointOutputNewTable;
    // The link field is taken from the layer "points", whichever layer Steps was given.
    out->Field = PointField("PID");
    out->WorkspacePath = folder.empty() ? std::string(dir_ / "") : folder;
    // The trailing slash goes because the typed path puts one back: "/tmp/x/" becomes "/tmp/x",
    // and then "/tmp/x/dist.dbf".
    if (!out->WorkspacePath.empty() && out->WorkspacePath.back() == '/') out->WorkspacePath.pop_back();
    out->TableName = name;
    out->TypedPath = out->WorkspacePath + "/" + name;
    out->WorkspaceKind = kind;
    extension_->SetfrmMahalOutputOptions(out);
  }
  // An existing field is looked up in "samples", so Steps should be given that layer too. A new
  // field does not exist yet and is handed on by name.
  void ToField(int32_t choice, const std::string& name) {
    auto out = std::make_shared<PointOutputResult>();
    out->Choice = choice;
    if (choice == kPointOutputExistingField)
      out->Field = PointField(name, "samples");
    else
      out->NewFieldName = name;
    extension_->SetfrmMahalOutputOptions(out);
  }
};

}  // namespace quarnel

/*
 * Makes a small, repeatable set of map data out of one elevation raster. MakeReferenceDocument
 * copies the raster, opens the copy and hands it to helpers that take its size, geotransform and
 * spatial reference, so the derived rasters, points and blocks line up with it. The tables and R
 * text files hold fixed numbers instead. GDAL's drivers have to be registered before a dataset is
 * opened or created, and the map document comes last because it lists the finished files by path.
 */
#include "app/reference/ReferenceDocument.h"

#include <gdal_priv.h>
#include <gdal_rat.h>
#include <ogrsf_frmts.h>

#include <array>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "app/HostCommands.h"
#include "platform/host/app/DocumentFile.h"
#include "platform/host/app/MapDocument.h"
#include "platform/os/Files.h"

namespace reference {
namespace {

// Closing also flushes pending writes, so a new dataset is complete on disk once its owner goes
// out of scope, an exception included.
struct GdalClose {
  void operator()(GDALDataset* d) const { GDALClose(d); }
};
using Dataset = std::unique_ptr<GDALDataset, GdalClose>;

Dataset Open(const std::string& path) {
  Dataset d(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  if (!d) throw std::runtime_error("cannot open the raster " + path);
  return d;
}

// One band on the DEM's grid from a rule per DEM cell; NoData where the DEM has none.
void WriteRaster(const std::string& path, GDALDataset& dem, GDALDataType type, double noData,
                 double (*cell)(double elevation), const std::vector<const char*>& classes = {}) {
  const int w = dem.GetRasterXSize(), h = dem.GetRasterYSize();
  // The cast comes before the product, so the cell count is not computed in int. The whole grid is
  // held at 8 bytes a cell.
  std::vector<double> values(static_cast<size_t>(w) * h);
  GDALRasterBand* in = dem.GetRasterBand(1);
  // GetNoDataValue returns a number even when the band declares none; only this flag tells the two
  // apart.
  int hasNoData = 0;
  const double demNoData = in->GetNoDataValue(&hasNoData);
  if (in->RasterIO(GF_Read, 0, 0, w, h, values.data(), w, h, GDT_Float64, 0, 0) != CE_None)
    throw std::runtime_error("cannot read the DEM");
  // An elevation of 1850 becomes 70 under the relief rule and 3 under the class rule; a NoData
  // cell bypasses the rule.
  for (double& v : values) v = hasNoData && v == demNoData ? noData : cell(v);
  Dataset out(GetGDALDriverManager()->GetDriverByName("GTiff")->Create(path.c_str(), w, h, 1, type, nullptr));
  if (!out) throw std::runtime_error("cannot create " + path);
  std::array<double, 6> transform{};
  dem.GetGeoTransform(transform.data());
  out->SetGeoTransform(transform.data());
  out->SetSpatialRef(dem.GetSpatialRef());
  GDALRasterBand* band = out->GetRasterBand(1);
  band->SetNoDataValue(noData);
  if (band->RasterIO(GF_Write, 0, 0, w, h, values.data(), w, h, GDT_Float64, 0, 0) != CE_None)
    throw std::runtime_error("cannot write " + path);
  if (classes.empty()) return;
  GDALDefaultRasterAttributeTable table;
  table.CreateColumn("Value", GFT_Integer, GFU_MinMax);
  table.CreateColumn("Count", GFT_Integer, GFU_PixelCount);
  table.CreateColumn("Name", GFT_String, GFU_Name);
  // Class k has the cell value k + 1, so "Low" is row 0 with value 1. The counts come from the
  // values just written, where NoData is -1 and matches no class.
  for (size_t k = 0; k < classes.size(); ++k) {
    const int value = static_cast<int>(k) + 1;
    int count = 0;
    for (double v : values) count += v == value;
    table.SetValue(static_cast<int>(k), 0, value);
    table.SetValue(static_cast<int>(k), 1, count);
    table.SetValue(static_cast<int>(k), 2, classes[k]);
  }
  band->SetDefaultRAT(&table);
}

// OGR reports a failed write by its return code, which would otherwise pass unnoticed.
void Check(OGRErr error) {
  if (error != OGRERR_NONE) throw std::runtime_error("cannot write a feature of the reference document");
}

// A shapefile (or, without geometry, a dBASE table) with the given fields.
Dataset CreateVector(const std::string& path) {
  Dataset d(
      GetGDALDriverManager()->GetDriverByName("ESRI Shapefile")->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  if (!d) throw std::runtime_error("cannot create " + path);
  return d;
}

void AddReal(OGRLayer& layer, const char* name) {
  OGRFieldDefn field(name, OFTReal);
  // The width counts the decimal point, so 19 with 8 decimals leaves ten places before it for
  // digits and sign: 1781.7 is stored as 1781.70000000.
  field.SetWidth(19);
  field.SetPrecision(8);
  layer.CreateField(&field);
}

void WritePoints(const std::string& path, GDALDataset& dem) {
  std::array<double, 6> t{};
  dem.GetGeoTransform(t.data());
  auto d = CreateVector(path);
  // The reference is copied from the DEM, which therefore must have one.
  OGRSpatialReference srs(*dem.GetSpatialRef());
  OGRLayer* layer = d->CreateLayer("points", &srs, wkbPoint, nullptr);
  OGRFieldDefn id("Id", OFTInteger);
  layer->CreateField(&id);
  // The half offsets put each point at a cell centre, from column 40, row 30 to column 265, row
  // 190, counted from zero. All six lie on the DEM only if it has at least 266 columns and 191
  // rows. The rotation terms of the geotransform are not used.
  for (int k = 0; k < 6; ++k) {
    OGRFeature feature(layer->GetLayerDefn());
    feature.SetField("Id", k + 1);
    OGRPoint point(t[0] + (40.5 + 45 * k) * t[1], t[3] + (30.5 + 32 * k) * t[5]);
    feature.SetGeometry(&point);
    Check(layer->CreateFeature(&feature));
  }
}

// The western and the eastern quarter of the DEM.
void WriteBlocks(const std::string& path, GDALDataset& dem) {
  std::array<double, 6> t{};
  dem.GetGeoTransform(t.data());
  // On a north-up raster t[5] is negative, so y0 is the southern edge. With 400 columns of 30
  // units, a quarter is 3000 and the blocks start at x0 and x0 + 9000.
  const double x0 = t[0], y1 = t[3], x1 = x0 + dem.GetRasterXSize() * t[1], y0 = y1 + dem.GetRasterYSize() * t[5];
  const double quarter = (x1 - x0) / 4;
  auto d = CreateVector(path);
  OGRSpatialReference srs(*dem.GetSpatialRef());
  OGRLayer* layer = d->CreateLayer("blocks", &srs, wkbPolygon, nullptr);
  AddReal(*layer, "Block");
  const double lefts[] = {x0, x1 - quarter};
  for (int k = 0; k < 2; ++k) {
    OGRLinearRing ring;
    ring.addPoint(lefts[k], y0);
    ring.addPoint(lefts[k] + quarter, y0);
    ring.addPoint(lefts[k] + quarter, y1);
    ring.addPoint(lefts[k], y1);
    ring.closeRings();
    OGRPolygon polygon;
    polygon.addRing(&ring);
    OGRFeature feature(layer->GetLayerDefn());
    feature.SetField("Block", k + 1.0);
    feature.SetGeometry(&polygon);
    Check(layer->CreateFeature(&feature));
  }
}

// A table of numbers: one field per name, one record per row.
void WriteTable(const std::string& path, const std::vector<const char*>& names,
                const std::vector<std::vector<double>>& rows) {
  auto d = CreateVector(path);
  // The layer name is the file name less its last four characters, so the path needs a
  // three-letter extension: Means.dbf gives Means.
  OGRLayer* layer =
      d->CreateLayer(os::PathName(path).substr(0, os::PathName(path).size() - 4).c_str(), nullptr, wkbNone, nullptr);
  for (const char* name : names) AddReal(*layer, name);
  for (const auto& row : rows) {
    OGRFeature feature(layer->GetLayerDefn());
    // Values go in by position, so a row must follow the order of the names and hold no more
    // values than there are names.
    for (size_t k = 0; k < row.size(); ++k) feature.SetField(static_cast<int>(k), row[k]);
    Check(layer->CreateFeature(&feature));
  }
}

void WriteText(const std::string& path, const std::vector<std::string>& lines) {
  // Binary mode keeps the line ends exactly as written below, whatever the platform.
  std::ofstream out(path, std::ios::binary);
  for (const auto& line : lines) out << line << "\r\n";
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Two clusters of sample_dem and relief, as the R script would write them.
void WriteRFiles(const std::string& folder, const char* evalNames) {
  os::CreateFolder(folder);
  WriteText(folder + "/Centroids.csv", {"\"sample_dem\",\"relief\"", "-0.8,-0.8", "0.9,0.9"});
  // The numbers agree with the relief rule: 1781.7 less 1780 is 1.7, and a constant shift leaves
  // the standard deviation at 141.7. The evaluation points below pair up likewise, 1550.5 with
  // -229.5.
  WriteText(folder + "/Params.csv", {"\"\",\"sample_dem\",\"relief\"", "\"mean\",1781.7,1.7", "\"sd\",141.7,141.7"});
  WriteText(folder + "/BinWidths.csv", {"\"sample_dem\",\"relief\"", "55.2,55.2"});
  WriteText(folder + "/EvalPoints.csv",
            {evalNames, "1550.5,-229.5", "1650.5,-129.5", "1750.5,-29.5", "1850.5,70.5", "1950.5,170.5"});
}

}  // namespace

ReferenceDocument MakeReferenceDocument(const std::string& dem, const std::string& folder) {
  GDALAllRegister();
  ReferenceDocument made;
  const std::string copy = folder + "/" + os::PathName(dem);
  os::CopyFile(dem, copy, true);
  Dataset source = Open(copy);
  // WriteRaster takes a plain function pointer, so these rules cannot capture anything.
  WriteRaster(folder + "/relief.tif", *source, GDT_Float32, -9999, [](double e) { return e - 1780; });
  WriteRaster(folder + "/classes.tif", *source, GDT_Int32, -1,
              [](double e) { return e < 1700   ? 1.0
                                    : e < 1850 ? 2.0
                                               : 3.0; }, {"Low", "Middle", "High"});
  WritePoints(folder + "/points.shp", *source);
  WriteBlocks(folder + "/blocks.shp", *source);
  WriteTable(folder + "/Means.dbf", {"Means"}, {{1781.7}, {1.7}});
  // Rows and columns share one variable order, the same as the rows of Means, and the matrix is
  // symmetric.
  WriteTable(folder + "/Covariance.dbf", {"sample_dem", "relief"}, {{20079.0, 100.0}, {100.0, 50.0}});
  made.jobs = folder + "/jobs";
  os::CreateFolder(made.jobs);
  made.rFolder = folder + "/r";
  made.rOther = folder + "/r_renamed";
  WriteRFiles(made.rFolder, "\"sample_dem\",\"relief\"");
  WriteRFiles(made.rOther, "\"elevation\",\"relief\"");
  source.reset();
  made.path = folder + "/reference_map.json";
  // The walks in ReferenceStarts.cpp pick classes, points, Means and Covariance by name, so
  // renaming one of these files means changing them too.
  host::WriteMapDocument(*app::MakeDocument({{"raster", copy, std::nullopt, std::nullopt},
                                             {"raster", folder + "/relief.tif", std::nullopt, std::nullopt},
                                             {"raster", folder + "/classes.tif", std::nullopt, std::nullopt},
                                             {"feature", folder + "/points.shp", std::nullopt, std::nullopt},
                                             {"feature", folder + "/blocks.shp", std::nullopt, std::nullopt},
                                             {"table", folder + "/Means.dbf", std::nullopt, std::nullopt},
                                             {"table", folder + "/Covariance.dbf", std::nullopt, std::nullopt}}),
                         made.path);
  return made;
}

}  // namespace reference

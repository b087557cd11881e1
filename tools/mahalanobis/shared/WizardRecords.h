#pragma once
// The records the statistics and Mahalanobis wizards hand on through the
// extension object: what a step's Next or OK stores, what the commands clear
// and what the computations read. The same records serve the statistics
// matrices, the Mahalanobis raster and the distances-at-points wizards.
//
// A variable record is changed during a run, in place, inside the
// extension's own VariablesResult: a raster variable chosen as one band gets
// a raster made of that band as its Dataset, and UnifyProjections fills the
// Prepared* members. Read the step's members only before a run starts.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/Variant.h"

namespace host {
class FeatureLayer;
class Field;
class PointCollection;
class RasterBand;
class RasterDataset;
class StandaloneTable;
class VariantArray;
class Workspace;
}  // namespace host

namespace quarnel {

// Sample source kinds.
inline constexpr int32_t kSourcePoints = 1;
inline constexpr int32_t kSourceRasterCategory = 2;
inline constexpr int32_t kSourceTables = 3;  // written by the Mahalanobis raster tool's source step only

// The points of a point layer: all of them, or the layer's selected ones.
struct PointSourceRecord {
  std::shared_ptr<host::FeatureLayer> Layer;
  bool UseAllPoints = true;
  int32_t FeatureCount = 0;   // counted when the layer was picked
  int32_t SelectedCount = 0;  // counted when the layer was picked
};

// The cells of one category of a band that has an attribute table.
struct RasterRegionRecord {
  std::shared_ptr<host::RasterBand> Band;
  // The layer name, or "<layer>   [Band #k]" for band k of a multi-band raster.
  std::string BandName;
  int32_t FieldIndex = 0;  // of the category field in the band's attribute table
  bool IsTextField = false;
  // The category: the text shown in the value list (a String) for a text
  // field, the number (a Double) for a numeric one. Texts that differ only
  // in letter case are one category.
  host::Variant Value;
};

// Statistics tables already in the map.
struct MatrixTablesRecord {
  std::shared_ptr<host::StandaloneTable> MeanVector;
  std::shared_ptr<host::StandaloneTable> Covariance;
};

// The sample source step's result (frmCovSourceReturn): the kind and the
// kind's record; the other two records stay null.
struct SampleSourceResult {
  int32_t SourceKind = 0;
  std::shared_ptr<PointSourceRecord> Points;
  std::shared_ptr<RasterRegionRecord> Region;
  std::shared_ptr<MatrixTablesRecord> Tables;
};

// The distances-at-points wizard's first step (frmMahalVectorSource): the
// points to evaluate and the statistics tables to evaluate them against.
struct PointsSourceResult {
  std::shared_ptr<PointSourceRecord> Points;
  std::shared_ptr<MatrixTablesRecord> Tables;
};

// Variable kinds (MahalVariableRecord::Kind).
inline constexpr const char* kRasterVariable = "Raster";
inline constexpr const char* kPolygonVariable = "Polygon";

// One variable, as the variables step adds it.
struct MahalVariableRecord {
  // The variable's position among the map's raster variables, or among its
  // polygon layers, when the variables step opened.
  int32_t CandidateIndex = 0;
  std::string Kind;  // "Raster" or "Polygon"; anything but "Raster" counts as a polygon
  // A raster variable: the raster of a single-band layer, or one band of a
  // multi-band layer (a band becomes a raster of that band when a run
  // starts). A polygon variable: its feature layer.
  std::shared_ptr<os::Object> Dataset;
  // The layer name, or "<layer> -- [Band k]" for band k of a multi-band raster.
  std::string DisplayName;
  int32_t FieldIndex = 0;              // polygons: among all fields of the layer's feature class
  std::shared_ptr<host::Field> Field;  // polygons: the numeric field whose values are the variable

  // Set by UnifyProjections: the raster to sample, in the common spatial
  // reference, and the position of the variable's band in it.
  bool Prepared = false;
  bool MadeDataset = false;  // the raster was projected or rasterised by the run
  std::shared_ptr<host::RasterDataset> PreparedRaster;
  int32_t BandIndex = 0;
  // Set by the distances-at-points sampling: the points in the variable's
  // own spatial reference and the variable's value at each of them (Null
  // where it has none); BandIndex is then the band's place in Dataset.
  std::shared_ptr<host::PointCollection> PointsInOwnReference;
  std::shared_ptr<host::VariantArray> PointValues;

  bool IsRaster() const { return Kind == kRasterVariable; }
};

using MahalVariableList = std::vector<std::shared_ptr<MahalVariableRecord>>;

// The variables step's result (frmGridLayersReturn).
struct VariablesResult {
  // The chosen records themselves (not copies), in the order the user gave.
  MahalVariableList Variables;
  // True: the exact value of the cell under each point; false: interpolated
  // from the four closest cells.
  bool UseExactCellValue = true;
  // The output raster of the Mahalanobis raster tool; the statistics
  // matrices step has none and writes the session temp folder, 0, "temp"
  // and no workspace.
  std::string OutputLocation;
  int32_t OutputKind = 0;  // 32 a raster folder, 2 a file geodatabase, 4 a personal geodatabase
  std::string OutputName;
  std::shared_ptr<host::Workspace> OutputWorkspace;
};

// Where one statistics table goes (the table save step's OK).
struct TableSaveOptions {
  std::string TableName;      // a dBASE file name, or the name inside a geodatabase
  std::string WorkspacePath;  // folder or geodatabase, no trailing separator
  std::string FullPath;
  int32_t TableKind = 0;  // 1 dBASE table, 2 file geodatabase table, 4 personal geodatabase table
};

}  // namespace quarnel

#pragma once
// The records of the export for R: the request the export dialog's OK builds
// for the export, and the set-up and answer of the feature-layer and field
// picker that adds the dialog's feature rows.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/Variant.h"

namespace host {
class Application;
class FeatureLayer;
class Field;
class RasterBand;
class Workspace;
}  // namespace host

namespace quarnel {

class clsExtension;

// A raster band to export and its label as listed ("landsat [Band 2]").
struct ExportRaster {
  std::shared_ptr<host::RasterBand> Band;
  std::string Label;
};

// A polygon layer exported on one numeric field.
struct ExportFeatureRow {
  std::shared_ptr<host::FeatureLayer> Layer;
  std::shared_ptr<host::Field> Field;
};

inline constexpr const char* kDBaseFormat = "dBASE (*.dbf)";
inline constexpr const char* kCommaDelimitedFormat = "Comma-Delimited (*.csv)";

struct ExportRequest {
  std::shared_ptr<host::RasterBand> TemplateBand;  // categorical, with an attribute table
  std::string TemplateLabel;
  std::vector<ExportRaster> Rasters;          // the checked rasters, in list order
  std::vector<ExportFeatureRow> FeatureRows;  // every feature row, in list order
  bool Clip = false;                          // clip to ClipLayer's polygons
  std::shared_ptr<host::FeatureLayer> ClipLayer;
  std::string Format;                          // kDBaseFormat or kCommaDelimitedFormat
  std::shared_ptr<host::Workspace> Workspace;  // the output folder
  bool NoneKnown = false;    // no chosen dataset has a known spatial reference (not used by the export)
  bool AddCombined = false;  // add the band stack to the map as "Combined"
};

// What the picker lists and offers.
struct FieldPickerContext {
  std::shared_ptr<host::Application> Application;
  int32_t LayerMask = 0;  // ReturnLayersByType kinds
  std::shared_ptr<clsExtension> Extension;
  int32_t FieldMask = 0;        // ReturnFieldsByType kinds
  bool OfferNoIdField = false;  // "<-- No ID Field -->" heads the field list
  bool Unused = true;           // kept, not read
};

inline constexpr const char* kNoIdField = "<-- No ID Field -->";

// The picker's answer: the chosen layer (or table) and the chosen fields,
// each a field object or the text kNoIdField.
struct FeatureFieldsResult {
  std::shared_ptr<os::Object> Layer;
  std::vector<host::Variant> Fields;
};

}  // namespace quarnel

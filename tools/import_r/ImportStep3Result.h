#pragma once
// What step 3 of the import wizard leaves in frmImportStep3Return: for each
// R variable (at most ten), the map layer that holds it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/Object.h"

namespace quarnel {

struct VariableLayerRecord {
  std::string Label;                  // [0] the name, with " [aka ...]" for the names other files give it
  std::shared_ptr<os::Object> Layer;  // [1] a raster band, or a polygon feature layer
  std::string ListText;               // [2] as the layer list shows it
  int32_t LayerIndex = 0;             // [3] in the layer list
  std::string FieldName;              // [4] the value field of a polygon layer; "" for a band
  int32_t FieldIndex = -1;            // [5] in the field list; -1 for a band
  std::string ShortName;              // [6] the column name of the per-cell table
};

struct ImportStep3Result {
  std::vector<VariableLayerRecord> Variables;  // in the order of the R files
};

}  // namespace quarnel

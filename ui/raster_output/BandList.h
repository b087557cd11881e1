#pragma once
// The layer list of the parameter dialogs that take one raster band.

#include <cstdint>
#include <memory>
#include <vector>

#include "common/Layers.h"

namespace quarnel {

// The bands of the document's raster layers, one entry each in `list` and
// in `bands`, the layer selected in the table of contents preselected. The
// list is touched first: a form loads there.
template <class List>
void FillBandList(List& list, const std::shared_ptr<host::MapDocument>& document,
                  std::vector<std::shared_ptr<host::RasterBand>>& bands) {
  list.Clear();
  bands.clear();
  int32_t preselected = 0;
  for (auto& entry : ReturnRasterBandEntries(document, preselected)) {
    list.AddItem(entry.text);
    bands.push_back(std::move(entry.band));
  }
  if (list.ListCount() > 0) list.SetListIndex(preselected);
}

}  // namespace quarnel

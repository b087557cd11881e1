/*
 * Tries the writers' format tables in a fixed order and returns the first row that takes the key
 * and pixel type, or throws.
 */
#include "platform/host/data/raster/SaveWriter.h"

#include "platform/host/data/raster/StoredCells.h"

namespace host {

std::pair<const SaveWriter&, const SaveFormat&> PickSaveWriter(const std::string& key, int32_t pixelType) {
  for (const SaveWriter* writer : {&TiledGdalWriter(), &GridSaveWriter(), &CopiedSaveWriter()})
    for (const SaveFormat& format : writer->formats)
      if (format.Takes(key, pixelType)) return {*writer, format};
  CannotStore(key, pixelType);
}

}  // namespace host

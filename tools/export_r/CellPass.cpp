/*
 * Reads the band stack one row at a time and turns cells into table records. Band 0 is the
 * template and selects the category, while bands 1 and up supply the columns, so band k lands in
 * record[k - 1]. A category's table is opened on demand, and the row ends with EndRow so that
 * dBASE records are flushed. The tables are left open for the caller to finish, keep or discard.
 */
#include "tools/export_r/CellPass.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "common/ErrorHandling.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/raster/PixelBlock.h"
#include "platform/host/data/raster/PixelBlockCursor.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterProperties.h"
#include "platform/os/Locale.h"
#include "tools/export_r/CategoryTables.h"
#include "tools/export_r/ExportCategories.h"
#include "tools/export_r/ExportProgress.h"

namespace quarnel {

void ExtractCellValues(host::Raster& stack, const std::vector<double>& noData, ExportCategories& categories,
                       CategoryTables& tables, ExportProgress& progress, const std::string& templateLabel) {
  auto props = stack.Properties();
  const int32_t width = props->Width();
  const int32_t height = props->Height();
  progress.StartRows(height);
  const int32_t bands = stack.BandCount();
  // noData has an entry for the template too, so its indexes match the band numbers.
  if (noData.size() != static_cast<size_t>(bands))
    RaiseError(host::err::InvalidArgument, "The band stack and its NoData values do not match");
  std::vector<uint8_t> doubles(bands);
  for (int32_t k = 0; k < bands; ++k)
    doubles[k] = stack.Item(k)->Properties()->PixelType() == host::pixel_type::Double ? 1 : 0;
  // The planes keep their bands' own types: integers stay exact.
  auto cursor = stack.CreateCursor(host::PixelPair(width, 1));
  cursor->Reset();
  std::vector<double> record(bands > 1 ? bands - 1 : 0);
  std::vector<const uint8_t*> valid(bands);
  std::vector<const double*> values(bands);
  // NaN equals nothing, so the first cell with data is looked up. After that, neighbouring cells
  // of one category share a single lookup.
  double lastValue = std::numeric_limits<double>::quiet_NaN();
  int32_t lastCategory = -1;
  host::PixelPair topLeft, size;
  for (int32_t row = 0; row < height; ++row) {
    auto block = cursor->NextBlock(topLeft, size);
    if (!block) RaiseError(host::err::InvalidArgument, "The band stack ended before row " + std::to_string(row));
    for (int32_t k = 0; k < bands; ++k) {
      // These pointers refer to the current block and are fetched again for each row.
      valid[k] = block->ValidMask(k).data();
      values[k] = block->Values(k).data();
    }
    progress.RowStep();
    for (int32_t col = 0; col < width; ++col) {
      bool hasData = true;
      for (int32_t k = 0; k < bands && hasData; ++k) hasData = valid[k][col] != 0;
      if (hasData) {
        const double t = values[0][col];
        if (!(t == lastValue)) {
          lastCategory = categories.Find(t);
          lastValue = t;
          if (lastCategory < 0)
            RaiseError(host::err::InvalidArgument, "The template raster '" + templateLabel + "' holds the value " +
                                                       os::FormatGeneral(t) + " (row " + std::to_string(row) +
                                                       ", column " + std::to_string(col) +
                                                       "), which its attribute table does not list");
        }
        // This comes before the values are tested, so a category whose cells are all rejected
        // below still gets a table, without records.
        if (!categories.Records[lastCategory].Opened) tables.Open(lastCategory);
        bool write = true;
        for (int32_t k = 1; k < bands && write; ++k) {
          // NaN stands for "no NoData value": it equals no cell.
          double v = values[k][col];
          write = std::isfinite(v) && v != noData[k];
          // The NoData test above uses the unrounded value. Rounding then turns a Float64 cell of
          // 16777217 into 16777216, while 1e300, beyond the float range, stays as it is.
          if (doubles[k] && std::fabs(v) <= FLT_MAX) v = static_cast<float>(v);
          record[k - 1] = v;
        }
        if (write) tables.AddRecord(lastCategory, record.data());
      }
      progress.CellDone(row);
    }
    tables.EndRow();
  }
}

}  // namespace quarnel

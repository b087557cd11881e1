/*
 * Works out how many blocks and tile files a grid needs, refuses grids the format cannot hold, and
 * names the tile files.
 */
#include "platform/host/grid/GridLayout.h"

#include <algorithm>
#include <cstdio>

#include "platform/host/Error.h"

namespace host::grid {

GridLayout ChooseLayout(int32_t cols, int32_t rows, int32_t maxBlocksPerTile) {
  GridLayout layout;
  layout.blocksPerRow = (cols + kBlockWidth - 1) / kBlockWidth;
  layout.blockRows = (rows + kBlockHeight - 1) / kBlockHeight;
  // With 1000 x 1000 cells and maxBlocksPerTile 100, a row spans 4 blocks and there are 250 block
  // rows, so a tile takes 100 / 4 = 25 block rows and the grid 10 tiles. A row with more blocks
  // than the limit still gets one block row per tile.
  layout.blocksPerColumn = std::max(1, std::min(layout.blockRows, maxBlocksPerTile / layout.blocksPerRow));
  layout.tileRows = (layout.blockRows + layout.blocksPerColumn - 1) / layout.blocksPerColumn;
  // A stored block takes 2 + 4 * kBlockCells bytes; offsets are 32-bit word counts.
  const int64_t tileWords =
      50 + static_cast<int64_t>(layout.blocksPerRow) * layout.blocksPerColumn * (1 + 2 * kBlockCells);
  if (layout.tileRows > kMaxTileRows || tileWords >= (int64_t{1} << 31)) {
    throw Error(err::FormatCannotStore, "GridWriter",
                "ESRI GRID cannot store a grid of " + std::to_string(cols) + " x " + std::to_string(rows) +
                    " cells; choose Imagine Image or TIFF File");
  }
  return layout;
}

std::string TileBaseName(int32_t tileRow) {
  char name[16];
  if (tileRow == 0) return "w001001";
  if (tileRow == 1) return "w001000";
  std::snprintf(name, sizeof name, "z001%03d", static_cast<int>(tileRow - 1));
  return name;
}

}  // namespace host::grid

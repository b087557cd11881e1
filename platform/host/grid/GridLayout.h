#pragma once
// How a grid is cut into blocks and tile files. Blocks are 256 x 4 cells; one
// tile column is wide enough for every column; a tile file holds at most
// maxBlocksPerTile blocks so its word offsets stay far below 2^31.

#include <cstdint>
#include <string>

namespace host::grid {

inline constexpr int32_t kBlockWidth = 256;
inline constexpr int32_t kBlockHeight = 4;
inline constexpr int32_t kBlockCells = kBlockWidth * kBlockHeight;
// The tile names have three digits for the tile row.
inline constexpr int32_t kMaxTileRows = 1000;

struct GridLayout {
  int32_t blocksPerRow = 0;     // blocks across the (single) tile column
  int32_t blocksPerColumn = 0;  // block rows per tile file
  int32_t blockRows = 0;        // block rows in the whole grid
  int32_t tileRows = 0;         // tile files
};

// Throws host::Error 20012 when the grid needs more tile files than the
// names allow or a tile file would outgrow the format's offsets.
GridLayout ChooseLayout(int32_t cols, int32_t rows, int32_t maxBlocksPerTile);

// The base name of tile row t: w001001, w001000, then z001001, z001002, ...
std::string TileBaseName(int32_t tileRow);

}  // namespace host::grid

/*
 * Writes a grid row by row into a hidden staging directory and renames it to its final name once
 * it is complete. Both kinds of row input pass through WriteCells, which fills a buffer of four
 * rows; each full buffer goes to a flusher that encodes it into tile files while the caller fills
 * the next. The cells are checked and summed on the calling side, so the statistics need no lock,
 * whereas the tile state belongs to the flusher until it is idle. Finish needs every row written.
 * Any failure after construction, whether in a row or in Finish, spends the writer and removes the
 * staging directory.
 */
#include "platform/host/grid/GridWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/host/Error.h"
#include "platform/host/grid/BigEndian.h"
#include "platform/host/grid/GridFiles.h"
#include "platform/host/grid/GridFolder.h"
#include "platform/host/grid/GridLayout.h"
#include "platform/host/grid/InfoTables.h"
#include "platform/os/InTurnWorker.h"

namespace host::grid {
namespace {

constexpr const char* kClass = "GridWriter";
constexpr size_t kTileHeaderSize = 100;
// 1024 cells of two 16-bit words each, 2048 in all, which fits the two-byte count in front of a
// block.
constexpr uint16_t kStoredBlockWords = 2 * kBlockCells;  // 4-byte cells

[[noreturn]] void ThrowInvalid(const std::string& detail) {
  throw Error(err::InvalidArgument, kClass, os::StandardDescription(err::InvalidArgument) + ": " + detail);
}

// 17 significant digits tell any two doubles apart, so the error message shows exactly which value
// was refused.
std::string FormatValue(double value) {
  std::ostringstream text;
  text.precision(17);
  text << value;
  return text.str();
}

// The header shared by tile data and index files; lengths are in 16-bit words.
std::vector<uint8_t> TileHeader(int64_t fileBytes) {
  std::vector<uint8_t> header(kTileHeaderSize, 0);
  const uint8_t magic[] = {0x00, 0x00, 0x27, 0x0A, 0xFF, 0xFF, 0xFC, 0x14};
  std::copy(std::begin(magic), std::end(magic), header.begin());
  // The length counts 16-bit words: a file holding only this 100-byte header would store 50.
  PutInt32(header, 24, static_cast<int32_t>(fileBytes / 2));
  return header;
}

// Running statistics (Welford), over the values as stored.
struct Accumulator {
  int64_t count = 0;
  double minimum = 0;
  double maximum = 0;
  double mean = 0;
  double m2 = 0;

  void Add(double value) {
    if (count == 0) {
      minimum = maximum = value;
    } else {
      minimum = std::min(minimum, value);
      maximum = std::max(maximum, value);
    }
    ++count;
    const double delta = value - mean;
    mean += delta / static_cast<double>(count);
    // Uses the mean before and after the update. For 2 and then 4, delta is 2, the mean becomes 3
    // and m2 becomes 2 * (4 - 3) = 2, so Result gives a deviation of sqrt(2 / 2) = 1.
    m2 += delta * (value - mean);
  }

  GridStatistics Result() const {
    GridStatistics stats;
    // A grid of nothing but NoData returns the default statistics and avoids dividing by zero.
    if (count == 0) return stats;
    stats.validCount = count;
    stats.minimum = minimum;
    stats.maximum = maximum;
    stats.mean = mean;
    stats.standardDeviation = std::sqrt(std::max(0.0, m2 / static_cast<double>(count)));
    return stats;
  }
};

// Keeps the staging names of writers in the same process apart; the process id does so between
// processes.
std::atomic<uint64_t> stagingCounter{0};

}  // namespace

struct GridWriter::State {
  GridSpec spec;
  GridLayout layout;
  std::string finalPath;
  std::string stagingPath;
  bool staging = false;  // the staging directory exists and is ours
  bool finished = false;
  // Set by a failure or by Abort; from then on rows and Finish are refused.
  bool spent = false;

  int32_t tileWidth = 0;
  // Holds cells in host byte order; FlushBlockRow swaps them on the way out.
  std::vector<uint32_t> blockRow;  // kBlockHeight rows of tileWidth cells, as stored bits
  int32_t rowInBlock = 0;
  int32_t rowsWritten = 0;

  // Touched only by the block rows' flushes (on the flusher), and by
  // Finish and RemoveStaging once the flusher is idle.
  int32_t tileRow = 0;
  int32_t blockRowsInTile = 0;
  // Empty between tiles: FlushBlockRow opens the next one when there is a block row to put in it.
  std::optional<OutputFile> tile;
  // Eight bytes for each block of the current tile: its offset and its length, both in 16-bit
  // words.
  std::vector<uint8_t> indexEntries;
  std::vector<uint8_t> encoded;
  // Block row buffers the flushes are done with, filled with NoData again.
  std::mutex spareMu;
  std::vector<std::vector<uint32_t>> spare;

  Accumulator stats;

  // Encodes and writes the full block rows while the next rows are checked
  // and summed (last: it goes first, while what its flushes use is alive).
  std::optional<os::InTurnWorker> flusher;

  // Cells are compared and filled as raw bits, so one buffer type serves float and integer grids.
  uint32_t NoDataBits() const {
    return spec.cellType == CellType::Float32 ? kFloatNoDataBits : static_cast<uint32_t>(kIntNoData);
  }

  // Waits for the flushes handed; their error no longer matters.
  void Settle() noexcept {
    try {
      if (flusher) flusher->Wait();
    } catch (...) {
      // (the error that stops the writer is reported by its caller)
    }
  }

  void RemoveStaging() noexcept {
    // The flusher must be idle before the tile is closed and its directory removed, or a flush
    // could still be writing there.
    Settle();
    tile.reset();
    // The flag keeps this from deleting a directory the writer did not make, and makes a second
    // call harmless.
    if (staging) RemoveTree(stagingPath);
    staging = false;
  }

  std::string StagingFile(const std::string& name) const { return stagingPath + "/" + name; }

  void OpenTile() {
    tile.emplace(StagingFile(TileBaseName(tileRow) + ".adf"));
    // Reserves the header's 100 bytes with a length of zero; CloseTile overwrites them when the
    // size is known.
    tile->Append(TileHeader(0));
    indexEntries.clear();
    blockRowsInTile = 0;
  }

  void CloseTile() {
    const std::vector<uint8_t> dataHeader = TileHeader(tile->Size());
    // Patches the header in place at offset 0, which leaves the tile's recorded size as it was.
    // This has to happen before Close gives up the descriptor.
    tile->WriteAt(0, dataHeader.data(), dataHeader.size());
    tile->Close();
    tile.reset();
    const std::vector<uint8_t> indexHeader = TileHeader(static_cast<int64_t>(kTileHeaderSize + indexEntries.size()));
    // The index lies beside its tile under the same base name plus an x, such as w001001x.adf.
    OutputFile index(StagingFile(TileBaseName(tileRow) + "x.adf"));
    index.Append(indexHeader);
    index.Append(indexEntries);
    index.Close();
    ++tileRow;
  }

  // Hands the buffered block row to the flusher and goes on with a spare
  // buffer of NoData.
  void HandBlockRow() {
    std::vector<uint32_t> next;
    {
      std::lock_guard lock(spareMu);
      if (!spare.empty()) next = std::move(spare.back()), spare.pop_back();
    }
    // No buffer has come back from the flusher yet, so a new one is made. Its size is read from
    // blockRow, hence before the exchange below.
    if (next.empty()) next.assign(blockRow.size(), NoDataBits());
    // The fresh buffer takes its place before the full one is handed over, so caller and flusher
    // do not share cells.
    auto full = std::make_shared<std::vector<uint32_t>>(std::exchange(blockRow, std::move(next)));
    rowInBlock = 0;
    flusher->Hand([this, full] {
      FlushBlockRow(*full);
      // Refilled here, outside the lock, because WriteCells relies on cells it skips already being
      // NoData.
      std::fill(full->begin(), full->end(), NoDataBits());
      std::lock_guard lock(spareMu);
      spare.push_back(std::move(*full));
    });
  }

  // Encodes a block row as blocksPerRow raw blocks and appends them to the
  // current tile file.
  void FlushBlockRow(const std::vector<uint32_t>& rowCells) {
    if (!tile) OpenTile();
    const uint32_t noData = NoDataBits();
    encoded.clear();
    for (int32_t bx = 0; bx < layout.blocksPerRow; ++bx) {
      bool empty = true;
      for (int32_t r = 0; r < kBlockHeight && empty; ++r) {
        // Rows lie tileWidth cells apart and blocks 256 apart: with tileWidth 512, row 2 of block
        // 1 starts at 2 * 512 + 256 = 1280.
        const uint32_t* cells = rowCells.data() + static_cast<size_t>(r) * tileWidth + bx * kBlockWidth;
        for (int32_t c = 0; c < kBlockWidth; ++c) {
          if (cells[c] != noData) {
            empty = false;
            break;
          }
        }
      }
      // GDAL reads a size-0 block as NoData only in integer grids; float
      // grids get explicit NoData blocks.
      const bool skip = empty && spec.cellType == CellType::Int32;
      // A skipped block still gets its index entry and a two-byte count of 0, so the index keeps
      // one entry per block position.
      const uint16_t words = skip ? 0 : kStoredBlockWords;
      // Adds the bytes encoded so far, as they reach the file only after the loop. The first block
      // of a tile starts at byte 100, word 50; after a stored block of 2 + 4096 bytes the next one
      // starts at byte 4198, word 2099.
      const int64_t offsetBytes = tile->Size() + static_cast<int64_t>(encoded.size());
      const size_t entry = indexEntries.size();
      indexEntries.resize(entry + 8);
      PutInt32(indexEntries, entry, static_cast<int32_t>(offsetBytes / 2));
      PutInt32(indexEntries, entry + 4, words);

      const size_t start = encoded.size();
      encoded.resize(start + 2 + 2 * static_cast<size_t>(words));
      encoded[start] = static_cast<uint8_t>(words >> 8);
      encoded[start + 1] = static_cast<uint8_t>(words);
      if (skip) continue;
      uint8_t* out = encoded.data() + start + 2;
      for (int32_t r = 0; r < kBlockHeight; ++r, out += 4 * kBlockWidth) {
        const uint32_t* cells = rowCells.data() + static_cast<size_t>(r) * tileWidth + bx * kBlockWidth;
        // (A loop the compiler turns into byte shuffles of whole registers.)
        uint32_t swapped[kBlockWidth];
        // Reversing the bytes puts the most significant one first on a little-endian host. It
        // works on stored bits, so floats and integers are treated alike.
        for (int32_t c = 0; c < kBlockWidth; ++c) swapped[c] = __builtin_bswap32(cells[c]);
        std::memcpy(out, swapped, sizeof swapped);
      }
    }
    tile->Append(encoded);
    // Closes a tile as soon as it has its full number of block rows; a shorter last tile stays
    // open until Finish.
    if (++blockRowsInTile == layout.blocksPerColumn) CloseTile();
  }

  uint32_t StoreFloat(double value, int32_t col) {
    const float cell = static_cast<float>(value);
    // Refuses a finite double that overflows to infinity as a float, such as 1e39, and a value
    // whose float bits equal the NoData marker, since it would read back as missing. Ordinary
    // rounding to float is accepted.
    if ((std::isfinite(value) && !std::isfinite(cell)) || std::bit_cast<uint32_t>(cell) == kFloatNoDataBits) {
      throw Error(err::FormatCannotStore, kClass,
                  "ESRI GRID cannot store the value " + FormatValue(value) + " (row " + std::to_string(rowsWritten) +
                      ", column " + std::to_string(col) + ") in a 32-bit float grid without damaging it");
    }
    // Sums the rounded float, so the statistics describe the cells in the file and not the doubles
    // passed in.
    stats.Add(cell);
    return std::bit_cast<uint32_t>(cell);
  }

  uint32_t StoreInt(double value, int32_t col) {
    // Fractions such as 2.5, values outside the int32 range and the NoData marker itself are
    // refused. The range test must precede the cast in the return, which is undefined for a value
    // like 1e10.
    const bool fits = value == std::floor(value) && value >= std::numeric_limits<int32_t>::min() &&
                      value <= std::numeric_limits<int32_t>::max() && value != kIntNoData;
    if (!fits) {
      throw Error(err::FormatCannotStore, kClass,
                  "ESRI GRID cannot store the value " + FormatValue(value) + " (row " + std::to_string(rowsWritten) +
                      ", column " + std::to_string(col) + ") in a 32-bit integer grid without damaging it");
    }
    stats.Add(value);
    return static_cast<uint32_t>(static_cast<int32_t>(value));
  }

  std::vector<uint8_t> Header() const {
    std::vector<uint8_t> bytes(308, 0);
    const uint8_t start[] = {'G', 'R', 'I', 'D', '1', '.', '2', 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    std::copy(std::begin(start), std::end(start), bytes.begin());
    PutInt32(bytes, 16, spec.cellType == CellType::Int32 ? 1 : 2);
    PutInt32(bytes, 20, 1);  // integer blocks stored raw, without a type byte
    PutDouble(bytes, 256, spec.cellWidth);
    PutDouble(bytes, 264, spec.cellHeight);
    const double top = spec.yMin + spec.rows * spec.cellHeight;
    // This point lies half a tile width left of the grid and, on the next line, one and a half
    // tile heights below its top. With 4 blocks per row, 25 block rows per tile and cells of 10,
    // that is 5120 to the left and 1500 down.
    PutDouble(bytes, 272, spec.xMin - layout.blocksPerRow * kBlockWidth * spec.cellWidth / 2);
    PutDouble(bytes, 280, top - 3.0 * layout.blocksPerColumn * kBlockHeight * spec.cellHeight / 2);
    PutInt32(bytes, 288, layout.blocksPerRow);
    PutInt32(bytes, 292, layout.blocksPerColumn);
    PutInt32(bytes, 296, kBlockWidth);
    PutInt32(bytes, 300, 1);
    PutInt32(bytes, 304, kBlockHeight);
    return bytes;
  }

  std::vector<uint8_t> Bounds() const {
    std::vector<uint8_t> bytes(32, 0);
    PutDouble(bytes, 0, spec.xMin);
    PutDouble(bytes, 8, spec.yMin);
    // The bounds follow the real columns and rows, not the padded tile: 1000 columns of width 10
    // end 10000 right of xMin, though the tile is 1024 cells wide.
    PutDouble(bytes, 16, spec.xMin + spec.cols * spec.cellWidth);
    PutDouble(bytes, 24, spec.yMin + spec.rows * spec.cellHeight);
    return bytes;
  }

  static std::vector<uint8_t> Statistics(const GridStatistics& result) {
    std::vector<uint8_t> bytes(32, 0);
    PutDouble(bytes, 0, result.minimum);
    PutDouble(bytes, 8, result.maximum);
    PutDouble(bytes, 16, result.mean);
    PutDouble(bytes, 24, result.standardDeviation);
    return bytes;
  }

  [[noreturn]] void ThrowRowLength() const {
    ThrowInvalid("a row must hold " + std::to_string(spec.cols) + " values and valid flags");
  }

  // The next row: `fill` stores its `size` cells into the block row's row
  // of NoData. Any failure spends the writer.
  template <class Fill>
  void WriteCells(size_t size, Fill&& fill) {
    // Tested outside the try block, so a late call after Finish is refused without marking the
    // finished writer as spent.
    if (spent || finished) ThrowInvalid("the grid writer is finished or has failed");
    try {
      if (rowsWritten >= spec.rows) ThrowInvalid("more rows than the grid has");
      if (size != static_cast<size_t>(spec.cols)) ThrowRowLength();
      // A fill that throws midway may leave part of a row behind, which does no harm because the
      // catch block discards the whole grid.
      fill(blockRow.data() + static_cast<size_t>(rowInBlock) * tileWidth);
      ++rowsWritten;
      // The last block row may be short: 10 rows are handed over after rows 4, 8 and 10, and the
      // two unused rows stay NoData.
      if (++rowInBlock == kBlockHeight || rowsWritten == spec.rows) HandBlockRow();
    } catch (...) {
      spent = true;
      RemoveStaging();
      throw;
    }
  }

  // An entry under the grid's name, compared case-insensitively; a pending
  // reservation of exactly this name does not count.
  void CheckNameFree() const {
    const std::string existing = FindEntryIgnoringCase(TrimFolder(spec.folder), spec.name);
    if (existing.empty()) return;
    // The reservation must match in case too, since Finish renames onto exactly this path.
    if (existing == spec.name && IsPendingReservation(finalPath)) return;
    throw Error(err::AlreadyExists, kClass,
                "Dataset '" + existing + "' already exists in '" + TrimFolder(spec.folder) + "'");
  }
};

// The specification is checked in full before the staging directory is made, so an invalid one
// leaves nothing on disk.
GridWriter::GridWriter(GridSpec spec) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.spec = std::move(spec);
  const GridSpec& g = s.spec;
  if (!IsValidGridName(g.name)) {
    throw Error(err::InvalidDatasetName, kClass, "'" + g.name + "' is not a valid ESRI GRID name");
  }
  if (g.cols <= 0 || g.rows <= 0) ThrowInvalid("a grid needs at least one column and one row");
  // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
  if (!(g.cellWidth > 0) || !(g.cellHeight > 0) || !std::isfinite(g.cellWidth) || !std::isfinite(g.cellHeight)) {
    ThrowInvalid("cell sizes must be positive");
  }
  if (!std::isfinite(g.xMin) || !std::isfinite(g.yMin)) ThrowInvalid("the lower-left corner must be finite");
  if (g.maxBlocksPerTile <= 0) ThrowInvalid("blocks per tile must be positive");
  // Finish writes the text as a single line of prj.adf and adds the line end itself.
  if (g.esriWkt.find_first_of("\r\n") != std::string::npos) ThrowInvalid("the ESRI WKT must be one line");
  s.layout = ChooseLayout(g.cols, g.rows, g.maxBlocksPerTile);

  struct stat folderInfo {};
  if (::stat(g.folder.c_str(), &folderInfo) != 0) ThrowWriteError(g.folder, errno);
  if (!S_ISDIR(folderInfo.st_mode)) ThrowWriteError(g.folder, ENOTDIR);
  s.finalPath = JoinPath(g.folder, g.name);
  s.CheckNameFree();

  // Hidden beside the target, so the final move is a rename on one file system.
  for (int attempt = 0;; ++attempt) {
    s.stagingPath = JoinPath(g.folder, "." + g.name + ".quarnel-partial-" + std::to_string(::getpid()) + "-" +
                                           std::to_string(stagingCounter.fetch_add(1)));
    if (::mkdir(s.stagingPath.c_str(), 0777) == 0) break;
    // A directory of this name may remain from an earlier process with the same id, so the next
    // counter value is tried. Other errors, or too many collisions, end the attempt.
    if (errno != EEXIST || attempt > 100) ThrowWriteError(JoinPath(g.folder, g.name), errno);
  }
  s.staging = true;

  // Rounded up to whole blocks: 1000 columns take 4 blocks, a width of 1024, and the 24 extra
  // cells of each row stay NoData.
  s.tileWidth = s.layout.blocksPerRow * kBlockWidth;
  s.blockRow.assign(static_cast<size_t>(s.tileWidth) * kBlockHeight, s.NoDataBits());
  s.flusher.emplace();
}

GridWriter::~GridWriter() {
  // A writer destroyed before Finish succeeds discards its partial grid.
  if (state_ && !state_->finished) state_->RemoveStaging();
}

void GridWriter::WriteRow(std::span<const double> values, std::span<const uint8_t> valid) {
  State& s = *state_;
  s.WriteCells(values.size(), [&](uint32_t* row) {
    // Checked inside the fill, so a wrong number of flags spends the writer just as a wrong number
    // of values does.
    if (valid.size() != values.size()) s.ThrowRowLength();
    const bool isFloat = s.spec.cellType == CellType::Float32;
    for (int32_t c = 0; c < s.spec.cols; ++c) {
      const double value = values[c];
      if (!valid[c] || std::isnan(value)) continue;  // the buffer already holds NoData
      row[c] = isFloat ? s.StoreFloat(value, c) : s.StoreInt(value, c);
    }
  });
}

void GridWriter::WriteRow(std::span<const float> cells) {
  State& s = *state_;
  s.WriteCells(cells.size(), [&](uint32_t* row) {
    if (s.spec.cellType != CellType::Float32) ThrowInvalid("float cells for an integer grid");
    for (int32_t c = 0; c < s.spec.cols; ++c)
      if (!std::isnan(cells[c])) row[c] = s.StoreFloat(cells[c], c);
  });
}

void GridWriter::WriteRow(std::span<const int32_t> cells) {
  State& s = *state_;
  s.WriteCells(cells.size(), [&](uint32_t* row) {
    if (s.spec.cellType != CellType::Int32) ThrowInvalid("integer cells for a float grid");
    for (int32_t c = 0; c < s.spec.cols; ++c) {
      // The marker means a missing cell here, so it is left out of the statistics; any other int32
      // can be stored without a range check. The overload for doubles treats the marker as an
      // error instead.
      if (cells[c] == kIntNoData) continue;
      s.stats.Add(cells[c]);
      row[c] = static_cast<uint32_t>(cells[c]);
    }
  });
}

int32_t GridWriter::RowsWritten() const { return state_->rowsWritten; }

GridStatistics GridWriter::Finish() {
  State& s = *state_;
  if (s.spent || s.finished) ThrowInvalid("the grid writer is finished or has failed");
  try {
    if (s.rowsWritten != s.spec.rows) {
      ThrowInvalid(std::to_string(s.rowsWritten) + " of " + std::to_string(s.spec.rows) + " rows written");
    }
    // From here on this thread may touch the tile state, as no flush is running any more.
    s.flusher->Wait();
    // A tile is still open only when the last one is short: 250 block rows at 100 per tile close
    // two tiles in the flusher and leave the third, with 50, to this call.
    if (s.tile) s.CloseTile();
    const GridStatistics result = s.stats.Result();
    WriteNewFile(s.StagingFile("hdr.adf"), s.Header());
    WriteNewFile(s.StagingFile("dblbnd.adf"), s.Bounds());
    WriteNewFile(s.StagingFile("sta.adf"), State::Statistics(result));
    if (!s.spec.esriWkt.empty()) {
      const std::string line = s.spec.esriWkt + "\n";
      WriteNewFile(s.StagingFile("prj.adf"), std::vector<uint8_t>(line.begin(), line.end()));
    }

    // Checked again because the name may have been taken since construction, while the rows were
    // being written.
    s.CheckNameFree();
    // Statistics or tables left by an earlier grid of this name would be
    // attached to the new one by GDAL.
    const std::string aux = s.finalPath + ".aux.xml";
    if (::unlink(aux.c_str()) != 0 && errno != ENOENT) ThrowWriteError(aux, errno);
    RemoveInfoTables(s.spec.folder, s.spec.name);

    // The marker goes last, right before the rename, which fails on a directory that is not empty.
    if (IsPendingReservation(s.finalPath)) {
      const std::string marker = s.finalPath + "/" + kPendingMarker;
      if (::unlink(marker.c_str()) != 0) ThrowWriteError(marker, errno);
    }
    // Replaces at most an empty directory (the emptied reservation).
    if (::rename(s.stagingPath.c_str(), s.finalPath.c_str()) != 0) ThrowWriteError(s.finalPath, errno);
    // The staging path no longer exists under its old name, so later cleanup must leave it alone.
    s.staging = false;
    s.finished = true;
    return result;
  } catch (...) {
    s.spent = true;
    s.RemoveStaging();
    throw;
  }
}

void GridWriter::Abort() {
  // After a successful Finish this does nothing, so the finished grid stays. Otherwise it may be
  // repeated, and the destructor then finds nothing left to remove.
  if (state_->finished) return;
  state_->spent = true;
  state_->RemoveStaging();
}

const GridSpec& GridWriter::Spec() const { return state_->spec; }

std::string GridWriter::Path() const { return state_->finalPath; }

}  // namespace host::grid

#pragma once
// Block rows of a file (a row of its tiles or one strip) decoded once for
// every worker of an evaluation.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/host/engine/Node.h"

namespace host::engine {

// The cells of one block row, as its reader decoded them.
struct BlockRow {
  CellVector<float> floats;    // for types a float holds exactly
  CellVector<double> doubles;  // for the others
  CellVector<uint8_t> mask;    // empty when every cell is valid
};

// Keeps the few block rows the workers are in. A row is decoded by the first
// worker that asks for it; one asking while it is being decoded waits for it.
// A row a worker still holds is never dropped, so no row is ever in memory
// twice: beyond `capacity` only rows in use are kept, and the unused row
// furthest up (strips run down the raster) goes first.
class BlockRowCache {
 public:
  using Decode = std::function<void(int32_t index, BlockRow& row)>;
  // A row decoded in pieces (the tiles across a tiled file): `prepare`
  // sizes the row and says into how many pieces it goes, `piece` decodes
  // one of them (pieces write disjoint cells). Every worker that asks for a
  // row being decoded decodes its next piece instead of waiting, each with
  // its own `piece` (its own file handle).
  struct PieceDecode {
    std::function<int32_t(int32_t index, BlockRow& row)> prepare;
    std::function<void(int32_t index, int32_t piece, BlockRow& row)> piece;
  };

  // Row `index`, decoded by `decode` when the cache does not hold it. An
  // error of `decode` reaches its caller; a worker waiting for that row then
  // decodes it itself. `decode` may be handed the buffers of a dropped row,
  // their old cells still in them: it sizes and sets every cell it keeps.
  std::shared_ptr<const BlockRow> Get(int32_t index, size_t capacity, const Decode& decode);
  // The same, the row decoded piece by piece by whoever asks for it while
  // pieces are left. An error of `prepare` or of a piece reaches the worker
  // that ran it, and the row is decoded again by the next to ask.
  std::shared_ptr<const BlockRow> Get(int32_t index, size_t capacity, const PieceDecode& decode);
  // Rows held now (the decoded and the ones being decoded).
  size_t Held() const;

 private:
  struct Entry {
    BlockRow row;
    bool decoding = true;
    bool ready = false;
    bool prepared = false;
    int32_t pieces = 1;
    int32_t nextPiece = 0;
    int32_t piecesDone = 0;
  };
  // Drops a row whose decoding failed, waking those waiting for it.
  void Fail(int32_t index, const std::shared_ptr<Entry>& entry);
  // Drops unused rows, furthest up first, until one more fits `capacity`;
  // the cells of one of them go to `reuse` (a row as wide as a large
  // raster's is memory the system maps anew, page by page, each time).
  void MakeRoom(size_t capacity, BlockRow& reuse);

  mutable std::mutex mu_;
  std::condition_variable decoded_;
  std::map<int32_t, std::shared_ptr<Entry>> rows_;
};

}  // namespace host::engine

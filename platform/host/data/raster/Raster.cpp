/*
 * Presents a list of bands, possibly from several datasets, as one raster. CreatePixelBlock makes
 * one plane per band, and Read, ReadSideBySide and Write pair plane k with band k, passing the
 * cells to and from the band's dataset. The grid comes from the dataset the raster was built on,
 * or else from the first band's dataset. CommonGrid checks that all bands share it, and the
 * SetGrid methods use that check to accept only values that change nothing.
 */
#include "platform/host/data/raster/Raster.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "platform/host/data/GdalSupport.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/raster/PixelBlock.h"
#include "platform/host/data/raster/PixelBlockCursor.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterProperties.h"
#include "platform/os/Locale.h"
#include "platform/os/ParallelFor.h"

namespace host {

// The dataset is kept beside its bands and goes on answering Grid and RasterDataset even when
// bands are added later.
Raster::Raster(std::shared_ptr<host::RasterDataset> dataset) : dataset_(std::move(dataset)) {
  if (!dataset_) throw Error(err::ObjectNotSet, ClassName());
  for (int32_t i = 0; i < dataset_->BandCount(); ++i) bands_.push_back(dataset_->Item(i));
}

void Raster::AppendBand(std::shared_ptr<RasterBand> band) {
  if (!band) throw Error(err::ObjectNotSet, ClassName());
  bands_.push_back(std::move(band));
}

void Raster::Add(std::shared_ptr<RasterBand> band, int32_t index) {
  if (!band) throw Error(err::ObjectNotSet, ClassName());
  // An index equal to the band count is allowed and appends the band.
  if (index < 0 || index > BandCount()) throw Error(err::SubscriptOutOfRange, ClassName());
  bands_.insert(bands_.begin() + index, std::move(band));
}

std::shared_ptr<RasterBand> Raster::Item(int32_t index) {
  if (index < 0 || index >= BandCount()) throw Error(err::SubscriptOutOfRange, ClassName());
  return bands_[index];
}

std::shared_ptr<RasterBand> Raster::BandByName(const std::string& name) {
  // The comparison is exact, case included, and the first of several bands with the same name
  // wins.
  for (const auto& b : bands_)
    if (b->Name() == name) return b;
  throw Error(err::NotFound, ClassName(), "Band '" + name + "' not found in 'Raster'");
}

std::shared_ptr<host::RasterDataset> Raster::RasterDataset() {
  if (dataset_) return dataset_;
  if (bands_.empty()) throw Error(err::ObjectNotSet, ClassName());
  auto first = bands_[0]->RasterDataset();
  for (const auto& b : bands_)
    if (b->RasterDataset() != first) return first;  // an assembly: its first band's dataset holds the grid
  return first;
}

const RasterGrid& Raster::Grid() const {
  if (dataset_) return dataset_->Grid();
  // An empty raster has no grid, so the methods that build on this one fail here with the same
  // error.
  if (bands_.empty()) throw Error(err::ObjectNotSet, ClassName());
  return bands_[0]->RasterDataset()->Grid();
}

namespace {

// The tolerance scales with the cell: for a cell of 30 units, coordinates may differ by 0.00003.
bool Near(double a, double b, double cell) { return std::fabs(a - b) <= 1e-6 * cell; }

// Column and row counts must match exactly, while cell sizes and the top-left corner may differ by
// the tolerance, which absorbs rounding in stored coordinates.
bool SameGrid(const RasterGrid& a, const RasterGrid& b) {
  return a.cols == b.cols && a.rows == b.rows && Near(a.cellX, b.cellX, a.cellX) && Near(a.cellY, b.cellY, a.cellY) &&
         Near(a.xMin, b.xMin, a.cellX) && Near(a.yMax, b.yMax, a.cellY) && SameSpatialReference(a.sr, b.sr);
}

std::string SrName(const std::shared_ptr<host::SpatialReference>& sr) { return sr ? "'" + sr->Name() + "'" : "none"; }

std::string ExtentText(const host::Envelope& e) {
  return os::FormatGeneral(e.XMin()) + ", " + os::FormatGeneral(e.YMin()) + ", " + os::FormatGeneral(e.XMax()) + ", " +
         os::FormatGeneral(e.YMax());
}

}  // namespace

// Each band is compared with Grid() rather than with its neighbour, so small differences cannot
// add up along the list. The first band that does not fit is named in the error.
const RasterGrid& Raster::CommonGrid() const {
  const RasterGrid& grid = Grid();
  for (const auto& b : bands_)
    if (!SameGrid(grid, b->RasterDataset()->Grid()))
      throw Error(err::InvalidArgument, ClassName(),
                  "The bands of the raster lie on different grids; band '" + b->Name() + "' is not on the grid of " +
                      "band '" + bands_[0]->Name() + "'");
  return grid;
}

void Raster::SetGridWidth(int32_t width) const {
  const auto& g = CommonGrid();
  if (width != g.cols)
    throw Error(err::InvalidArgument, ClassName(),
                "The raster's bands are " + std::to_string(g.cols) + " columns wide; it cannot be given " +
                    std::to_string(width) + " columns");
}

void Raster::SetGridHeight(int32_t height) const {
  const auto& g = CommonGrid();
  if (height != g.rows)
    throw Error(err::InvalidArgument, ClassName(),
                "The raster's bands are " + std::to_string(g.rows) + " rows high; it cannot be given " +
                    std::to_string(height) + " rows");
}

// All four edges are compared with the bands' own extent, the x edges by cell width and the y
// edges by cell height. An empty extent is refused before its edges are looked at.
void Raster::SetGridExtent(const host::Envelope& extent) const {
  const auto& g = CommonGrid();
  const host::Envelope own = g.Extent();
  if (extent.IsEmpty() || !Near(extent.XMin(), own.XMin(), g.cellX) || !Near(extent.XMax(), own.XMax(), g.cellX) ||
      !Near(extent.YMin(), own.YMin(), g.cellY) || !Near(extent.YMax(), own.YMax(), g.cellY))
    throw Error(err::InvalidArgument, ClassName(),
                "The raster's bands cover the extent " + ExtentText(own) + "; it cannot be given " +
                    (extent.IsEmpty() ? std::string("an empty extent") : ExtentText(extent)));
}

void Raster::SetGridSpatialReference(const std::shared_ptr<host::SpatialReference>& sr) const {
  const auto& g = CommonGrid();
  if (!SameSpatialReference(sr, g.sr))
    throw Error(err::InvalidArgument, ClassName(),
                "The raster's bands have the spatial reference " + SrName(g.sr) + "; it cannot be given " + SrName(sr));
}

host::Envelope Raster::Extent() const { return Grid().Extent(); }

std::shared_ptr<host::SpatialReference> Raster::SpatialReference() const { return Grid().sr; }

// The cursor shares ownership of the raster, so the raster must itself be held by a shared_ptr for
// shared_from_this to work.
std::shared_ptr<PixelBlockCursor> Raster::CreateCursor(PixelPair size) {
  return std::make_shared<PixelBlockCursor>(shared_from_this(), static_cast<int32_t>(size.X),
                                            static_cast<int32_t>(size.Y));
}

std::shared_ptr<PixelBlock> Raster::CreatePixelBlock(PixelPair size) {
  std::vector<int32_t> types;
  for (const auto& b : bands_)
    types.push_back(pixelType_ ? *pixelType_ : b->RasterDataset()->BandPixelType(b->Index()));
  return std::make_shared<PixelBlock>(static_cast<int32_t>(size.X), static_cast<int32_t>(size.Y), types);
}

void Raster::Read(PixelPair topLeft, PixelBlock& block) {
  // Stops at the shorter of the two lists: surplus planes stay untouched and surplus bands are not
  // read.
  for (int32_t k = 0; k < block.PlaneCount() && k < BandCount(); ++k) ReadPlane(topLeft, block, k);
}

void Raster::ReadPlane(PixelPair topLeft, PixelBlock& block, int32_t k) {
  int32_t x0 = static_cast<int32_t>(topLeft.X), y0 = static_cast<int32_t>(topLeft.Y);
  auto& band = bands_[k];
  auto ds = band->RasterDataset();
  ds->ReadBlock(band->Index(), x0, y0, block.Width(), block.Height(), block.Values(k).data(), block.Valid(k).data());
  // The dataset fills the plane's values directly, so they are rounded here to the plane's type,
  // which may differ from the band's under an override.
  block.Normalise(k);
}

void Raster::ReadSideBySide(PixelPair topLeft, PixelBlock& block, os::KeptWorkers& workers) {
  // The bands of one dataset are read in turn by one worker: a dataset's own
  // state (its file handle, its strips) is not shared between threads, while
  // the engine evaluates a node on several threads at once anyway. Datasets
  // are told apart as objects: asking an engine result for a GDAL handle
  // would write it out to a file.
  const int32_t planes = std::min(block.PlaneCount(), BandCount());
  std::vector<std::vector<int32_t>> groups;
  std::vector<const void*> keys;
  for (int32_t k = 0; k < planes; ++k) {
    const void* key = bands_[k]->RasterDataset().get();
    // A linear search gives each dataset one group, in order of first appearance. Bands from
    // datasets A, B, A give the groups {0, 2} and {1}.
    const size_t g = static_cast<size_t>(std::find(keys.begin(), keys.end(), key) - keys.begin());
    if (g == keys.size()) {
      keys.push_back(key);
      groups.emplace_back();
    }
    groups[g].push_back(k);
  }
  // The error reported is the first failing band's, as a read of band after
  // band would report it.
  std::vector<std::exception_ptr> failures(static_cast<size_t>(planes));
  workers.Run(static_cast<int64_t>(groups.size()), [&](int64_t g, int32_t) {
    for (const int32_t k : groups[static_cast<size_t>(g)]) {
      try {
        ReadPlane(topLeft, block, k);
      } catch (...) {
        failures[static_cast<size_t>(k)] = std::current_exception();
        // The rest of this group is skipped, as its planes have higher numbers and could not be
        // the first failure; other groups carry on.
        return;
      }
    }
  });
  // Slots are scanned in plane order, so if planes 1 and 2 fail in different groups, plane 1's
  // error is thrown whichever failed first in time.
  for (const auto& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

void Raster::Write(PixelPair topLeft, const PixelBlock& block) {
  int32_t x0 = static_cast<int32_t>(topLeft.X), y0 = static_cast<int32_t>(topLeft.Y);
  for (int32_t k = 0; k < block.PlaneCount() && k < BandCount(); ++k) {
    auto& band = bands_[k];
    auto ds = band->RasterDataset();
    // Checked for each band just before its own write, since bands may belong to different
    // datasets. Planes ahead of a read-only one have already been passed on when this throws.
    if (!ds->IsWritable()) throw Error(err::ReadOnly, ClassName(), "'" + ds->Name() + "' is read-only");
    ds->WriteBlock(band->Index(), x0, y0, block.Width(), block.Height(), block.Values(k).data(),
                   block.ValidMask(k).data());
  }
}

std::shared_ptr<RasterProperties> Raster::Properties() {
  // Only a weak pointer is kept, so callers share one properties object while any of them holds
  // it, and a new one is made after the last lets go.
  auto p = properties_.lock();
  if (!p) {
    p = std::make_shared<RasterProperties>(shared_from_this());
    properties_ = p;
  }
  return p;
}

}  // namespace host

#include "platform/host/engine/Node.h"

#include <cmath>
#include <limits>
#include <string>

#include "platform/host/Error.h"

namespace host::engine {

bool GridSpec::SameCells(const GridSpec& o) const {
  return XMin == o.XMin && YMax == o.YMax && cx == o.cx && cy == o.cy && cols == o.cols && rows == o.rows;
}

bool IsIntegerType(int32_t t) { return t != pixel::Float32 && t != pixel::Float64; }

bool RoundToType(int32_t t, double& v) {
  if (!std::isfinite(v)) return false;
  switch (t) {
    case pixel::Float64:
      return true;
    case pixel::Float32:
      if (std::fabs(v) > 3.4028234663852886e+38) return false;
      v = static_cast<float>(v);
      return true;
    default: {
      double lo = -2147483648.0, hi = 2147483647.0;
      if (t == pixel::Byte) lo = 0, hi = 255;
      if (t == pixel::UInt16) lo = 0, hi = 65535;
      if (t == pixel::Int16) lo = -32768, hi = 32767;
      if (t == pixel::UInt32) lo = 0, hi = 4294967295.0;
      v = std::trunc(v);
      return v >= lo && v <= hi;
    }
  }
}

void Tile::Resize(int32_t firstRow, int32_t endRow, int32_t columns) {
  r0 = firstRow;
  r1 = endRow;
  cols = columns;
  const size_t n = static_cast<size_t>(endRow - firstRow) * columns;
  values.resize(n);
  valid.resize(n);
}

Node::Node(GridSpec grid, int32_t pixelType, double noData, int32_t halo, std::vector<NodePtr> children)
    : grid_(std::move(grid)), pixelType_(pixelType), noData_(noData), halo_(halo), children_(std::move(children)) {}

int64_t Node::ScratchBytes(int32_t) const { return 0; }

void Node::ComputeWindow(EvalContext&, int32_t, int32_t, int32_t, int32_t, Tile&) const {
  throw Error(err::EngineInvalid, "RasterEngine", std::string(Kind()) + " cannot compute column windows");
}

Node::SharedMemory Node::SharedBytes(int32_t) const { return {}; }

void Node::Finish(Tile& out) const {
  const size_t n = out.values.size();
  double* v = out.values.data();
  uint8_t* ok = out.valid.data();
  const double nd = noData_;
  if (pixelType_ == pixel::Float32) {
    for (size_t k = 0; k < n; ++k) StoreFloat32(ok[k] != 0, v[k], nd, v[k], ok[k]);
    return;
  }
  for (size_t k = 0; k < n; ++k) {
    double r = v[k];
    const bool good = ok[k] && RoundToType(pixelType_, r) && r != nd;
    v[k] = good ? r : nd;
    ok[k] = good;
  }
}

}  // namespace host::engine

#include "platform/host/engine/Slope.h"

#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/host/Error.h"
#include "platform/host/engine/Evaluate.h"

namespace host::engine {
namespace {

// Horn's factors 1 / (8 dx) and 1 / (8 dy) of each row, with dx and dy in
// the unit the elevations are measured in. On a projected grid they are
// the cell sizes, in the vertical unit a compound reference gives. On a geographic grid the cell sizes are angles: a
// row's spacing is measured in metres at its centre's latitude on the reference's ellipsoid, east-west dλ·N(φ)·cos φ
// and north-south dφ·M(φ), N and M the prime-vertical and meridian radii of curvature, then expressed in the vertical
// unit the reference gives (metres when it gives none).
struct RowFactors {
  std::vector<double> kx, ky;
};

// Metres per elevation unit: the vertical unit of a compound reference; none
// (nullopt) when the reference names no vertical unit.
std::optional<double> MetresPerZ(const OGRSpatialReference& sr) {
  if (!sr.IsCompound()) return std::nullopt;
  const double u = sr.GetTargetLinearUnits("VERT_CS", nullptr);
  if (u > 0 && std::isfinite(u)) return u;
  return std::nullopt;
}

RowFactors HornFactors(const GridSpec& g) {
  RowFactors f;
  OGRSpatialReference sr;
  const bool known = !g.SR.empty() && sr.importFromWkt(g.SR.c_str()) == OGRERR_NONE;
  if (!known || !sr.IsGeographic()) {
    // A projected grid's elevations are taken in its horizontal unit, unless
    // a compound reference names their own (NAVD88 height in US survey feet
    // over a grid in metres): the cell sizes are then expressed in it.
    double zPerHorizontal = 1.0;
    if (const auto metresPerZ = known ? MetresPerZ(sr) : std::nullopt) {
      const double metresPerUnit = sr.GetTargetLinearUnits("PROJCS", nullptr);
      if (sr.IsProjected() && metresPerUnit > 0 && std::isfinite(metresPerUnit))
        zPerHorizontal = metresPerUnit / *metresPerZ;
    }
    f.kx.assign(1, 1.0 / (8.0 * g.cx * zPerHorizontal));
    f.ky.assign(1, 1.0 / (8.0 * g.cy * zPerHorizontal));
    return f;
  }
  const double radiansPerUnit = sr.GetAngularUnits(nullptr);
  const double a = sr.GetSemiMajor(nullptr);
  const double invFlattening = sr.GetInvFlattening(nullptr);
  const double flattening = invFlattening > 0 ? 1.0 / invFlattening : 0.0;
  const double e2 = flattening * (2.0 - flattening);
  const double metresPerZ = MetresPerZ(sr).value_or(1.0);
  f.kx.resize(static_cast<size_t>(g.rows));
  f.ky.resize(static_cast<size_t>(g.rows));
  for (int32_t y = 0; y < g.rows; ++y) {
    const double phi = (g.YMax - (y + 0.5) * g.cy) * radiansPerUnit;
    const double s2 = std::sin(phi) * std::sin(phi);
    const double w = std::sqrt(1.0 - e2 * s2);
    const double n = a / w, m = a * (1.0 - e2) / (w * w * w);
    const double dx = g.cx * radiansPerUnit * n * std::cos(phi) / metresPerZ;
    const double dy = g.cy * radiansPerUnit * m / metresPerZ;
    f.kx[static_cast<size_t>(y)] = 1.0 / (8.0 * dx);
    f.ky[static_cast<size_t>(y)] = 1.0 / (8.0 * dy);
  }
  return f;
}

// The rise of the cells [1, cols - 1) of a row whose rows above and below are
// both held (every neighbour lies inside the window): a NoData neighbour
// takes the processing cell's value, as everywhere. The same operations in
// the same order as RiseAt, without its bounds tests, so the loop
// vectorises; the cells whose own value is NoData get a rise too, and are
// marked invalid.
// (The file is compiled without errno for the square root to vectorise; see
// platform/CMakeLists.txt.)
[[gnu::target_clones("avx512f", "avx2", "default")]] void InnerRowRises(
    const double* __restrict up, const uint8_t* __restrict upOk, const double* __restrict mid,
    const uint8_t* __restrict midOk, const double* __restrict down, const uint8_t* __restrict downOk, int32_t cols,
    double kx, double ky, double zFactor, double* __restrict rise, uint8_t* __restrict ok) {
  for (int32_t x = 1; x < cols - 1; ++x) {
    const double e = mid[x];
    const double a = upOk[x - 1] ? up[x - 1] : e, b = upOk[x] ? up[x] : e, c = upOk[x + 1] ? up[x + 1] : e;
    const double d = midOk[x - 1] ? mid[x - 1] : e, f = midOk[x + 1] ? mid[x + 1] : e;
    const double gg = downOk[x - 1] ? down[x - 1] : e, h = downOk[x] ? down[x] : e, i = downOk[x + 1] ? down[x + 1] : e;
    const double dzdx = ((c + 2 * f + i) - (a + 2 * d + gg)) * kx;
    const double dzdy = ((gg + 2 * h + i) - (a + 2 * b + c)) * ky;
    rise[x] = zFactor * std::sqrt(dzdx * dzdx + dzdy * dzdy);
    ok[x] = midOk[x] != 0;
  }
}

// The n cells of a row of rises compared with a limit whose slope lies
// between the rises `below` and `above`: a valid cell gets `less` below
// and `greater` above them, an invalid one the integer NoData. False, with
// the row as it was, when a valid rise lies between them or is NaN.
[[gnu::target_clones("avx512f", "avx2", "default")]] bool PlaceRises(double* __restrict rise,
                                                                     const uint8_t* __restrict ok, int32_t n,
                                                                     double below, double above, bool less,
                                                                     bool greater) {
  bool near = false;
  for (int32_t x = 0; x < n; ++x) near |= (ok[x] != 0) & !(rise[x] < below) & !(rise[x] > above);
  if (near) return false;
  const double whenLess = less ? 1.0 : 0.0, whenGreater = greater ? 1.0 : 0.0;
  for (int32_t x = 0; x < n; ++x) rise[x] = ok[x] ? (rise[x] < below ? whenLess : whenGreater) : kIntNoData;
  return true;
}

class SlopeNode final : public Node {
 public:
  SlopeNode(NodePtr input, SlopeMeasure measure, double zFactor)
      : Node(input->Grid(), pixel::Float32, kFloatNoData, 1, {input}),
        measure_(measure),
        zFactor_(zFactor),
        factors_(HornFactors(Grid())) {}
  const char* Kind() const override { return "Slope"; }

  void Compute(EvalContext& ctx, int32_t r0, int32_t r1, Tile& out) const override {
    const int32_t cols = Grid().cols;
    const int32_t ia = std::max(0, r0 - 1), ib = std::min(Grid().rows, r1 + 1);
    TilePtr in = ctx.Rows(Children()[0], ia, ib);
    out.Resize(r0, r1, cols);
    for (int32_t y = r0; y < r1; ++y) {
      double* rise = out.values.data() + out.Index(0, y);
      uint8_t* ok = out.valid.data() + out.Index(0, y);
      Rises(*in, ia, ib, y, rise, ok);
      if (measure_ == SlopeMeasure::Degrees) {
        for (int32_t x = 0; x < cols; ++x)
          if (ok[x]) rise[x] = Degrees(rise[x]);
      } else {
        for (int32_t x = 0; x < cols; ++x) rise[x] = 100.0 * rise[x];
      }
      // Finished row by row, while the row is still in the cache.
      FinishCells(PixelType(), NoData(), rise, ok, static_cast<size_t>(cols));
    }
  }

  // A slope in degrees compared with a limit well inside (-90, 90): a rise
  // below tan(limit - 1e-3 degrees) gives a slope below the limit, one above
  // tan(limit + 1e-3 degrees) a slope above it, so only the rare rises
  // between the two (and NaN) need their arc tangent. Libm's arc tangent is
  // within a few units in the last place of the true one, and a thousandth
  // of a degree is far more than those and the rounding to a float together,
  // so every cell compares as its slope's cell would.
  bool TakesComparisonWith(double limit) const override {
    return measure_ == SlopeMeasure::Degrees && std::fabs(limit) <= kLargestPlacedLimit;
  }
  bool ComputeComparison(EvalContext& ctx, const LimitComparison& comparison, int32_t r0, int32_t r1,
                         Tile& out) const override {
    if (!TakesComparisonWith(comparison.limit) || ctx.Consumers(this) != 1) return false;
    const int32_t cols = Grid().cols;
    const int32_t ia = std::max(0, r0 - 1), ib = std::min(Grid().rows, r1 + 1);
    const double below = std::tan((comparison.limit - kPlacedMargin) * M_PI / 180.0);
    const double above = std::tan((comparison.limit + kPlacedMargin) * M_PI / 180.0);
    TilePtr in = ctx.Rows(Children()[0], ia, ib);
    out.Resize(r0, r1, cols);
    for (int32_t y = r0; y < r1; ++y) {
      double* cell = out.values.data() + out.Index(0, y);
      uint8_t* ok = out.valid.data() + out.Index(0, y);
      Rises(*in, ia, ib, y, cell, ok);
      if (PlaceRises(cell, ok, cols, below, above, comparison.less, comparison.greater)) continue;
      // A row with a rise near the limit or NaN: each cell as the slope's
      // cell and the comparison would give it.
      for (int32_t x = 0; x < cols; ++x) {
        const double rise = cell[x];
        if (!ok[x]) {
          cell[x] = kIntNoData;
        } else if (rise < below) {
          cell[x] = comparison.less;
        } else if (rise > above) {
          cell[x] = comparison.greater;
        } else {
          double slope = 0;
          StoreFloat32(true, Degrees(rise), NoData(), slope, ok[x]);
          const bool holds = slope < comparison.limit    ? comparison.less
                             : slope == comparison.limit ? comparison.equal
                                                         : comparison.greater;
          cell[x] = ok[x] ? (holds ? 1.0 : 0.0) : kIntNoData;
        }
      }
    }
    return true;
  }

 private:
  // The limits a comparison places without arc tangents, and the margin
  // around them (in degrees): tan stays finite and steep enough there.
  static constexpr double kLargestPlacedLimit = 89.0;
  static constexpr double kPlacedMargin = 1e-3;

  static double Degrees(double rise) { return std::atan(rise) * 180.0 / M_PI; }

  // Row y's rises into rise and ok (ok: the cell is valid) from rows [ia, ib)
  // of the input.
  void Rises(const Tile& in, int32_t ia, int32_t ib, int32_t y, double* rise, uint8_t* ok) const {
    const int32_t cols = Grid().cols;
    const size_t row = factors_.kx.size() == 1 ? 0 : static_cast<size_t>(y);
    const double kx = factors_.kx[row], ky = factors_.ky[row];
    int32_t x = 0;
    if (y - 1 >= ia && y + 1 < ib && cols >= 3) {
      const size_t above = in.Index(0, y - 1), here = in.Index(0, y), below = in.Index(0, y + 1);
      InnerRowRises(in.values.data() + above, in.valid.data() + above, in.values.data() + here, in.valid.data() + here,
                    in.values.data() + below, in.valid.data() + below, cols, kx, ky, zFactor_, rise, ok);
      RiseAt(in, ia, ib, 0, y, kx, ky, rise[0], ok[0]);
      x = cols - 1;
    }
    for (; x < cols; ++x) RiseAt(in, ia, ib, x, y, kx, ky, rise[x], ok[x]);
  }

  // The rise at cell (x, y) of rows [ia, ib) of the input: a neighbour that
  // is NoData or outside the window takes the processing cell's value.
  void RiseAt(const Tile& in, int32_t ia, int32_t ib, int32_t x, int32_t y, double kx, double ky, double& rise,
              uint8_t& ok) const {
    const int32_t cols = in.cols;
    const size_t ck = in.Index(x, y);
    ok = in.valid[ck] != 0;
    if (!ok) return;
    const double e = in.values[ck];
    auto z = [&](int32_t dx, int32_t dy) {
      const int32_t xx = x + dx, yy = y + dy;
      if (xx < 0 || xx >= cols || yy < ia || yy >= ib) return e;
      const size_t q = in.Index(xx, yy);
      return in.valid[q] ? in.values[q] : e;
    };
    const double a = z(-1, -1), b = z(0, -1), c = z(1, -1);
    const double d = z(-1, 0), f = z(1, 0);
    const double gg = z(-1, 1), h = z(0, 1), i = z(1, 1);
    const double dzdx = ((c + 2 * f + i) - (a + 2 * d + gg)) * kx;
    const double dzdy = ((gg + 2 * h + i) - (a + 2 * b + c)) * ky;
    rise = zFactor_ * std::sqrt(dzdx * dzdx + dzdy * dzdy);
  }

 private:
  SlopeMeasure measure_;
  double zFactor_;
  RowFactors factors_;
};

}  // namespace

NodePtr MakeSlope(NodePtr input, SlopeMeasure measure, double zFactor) {
  if (!input) throw Error(err::ObjectNotSet, "RasterEngine", "No input raster");
  if (measure != SlopeMeasure::Degrees && measure != SlopeMeasure::PercentRise)
    throw Error(err::InvalidArgument, "RasterEngine", "Unknown slope measurement");
  if (!std::isfinite(zFactor)) throw Error(err::InvalidArgument, "RasterEngine", "The z factor is not a number");
  return std::make_shared<SlopeNode>(std::move(input), measure, zFactor);
}

}  // namespace host::engine

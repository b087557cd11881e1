/*
 * Appends polygon records to an existing shapefile by writing the bytes of the .shp, .shx and .dbf
 * directly. Open accepts the set only if headers, sizes and record counts agree. Append checks and
 * orients the rings, then buffers the shape, the table row and the index entry; when it returns
 * false the record was not taken. Flush writes the buffers and then the headers, either on call,
 * when enough shapes are waiting, or on destruction. The ring arrays points_ and starts_ are
 * scratch space refilled for each shape.
 */
#include "platform/host/data/feature/ShapefileAppender.h"

#include <ogr_geometry.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <span>

#include "platform/host/Error.h"
#include "platform/host/data/feature/ShapefileRings.h"
#include "platform/host/data/table/DbaseAppender.h"
#include "platform/host/data/table/RawFileAccess.h"

namespace host {
namespace {

constexpr int64_t kShapefileHeaderSize = 100;
constexpr int32_t kShapefileCode = 9994;
constexpr int32_t kShapefileVersion = 1000;
constexpr int32_t kPolygonShape = 5;
constexpr int64_t kIndexEntrySize = 8;
// The writer refuses records past 4 GiB and warns past 2 GiB: past that the
// records are left to it.
constexpr int64_t kLargestShapefile = INT32_MAX;
// Records go to the files in pieces of about this size while they are taken.
constexpr size_t kShapesWriteAbove = 4 << 20;

int32_t BigEndian32(const unsigned char* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                              static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]));
}
int32_t LittleEndian32(const unsigned char* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
double LittleEndianDouble(const unsigned char* p) {
  uint64_t bits = 0;
  // Starts at the last byte, which is the most significant one in little-endian order.
  for (int k = 7; k >= 0; --k) bits = bits << 8 | p[k];
  return std::bit_cast<double>(bits);
}

// The value 50 is stored as 0, 0, 0, 50 here and as 50, 0, 0, 0 by the little-endian version.
void PutBigEndian32(char* at, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int k = 0; k < 4; ++k) at[k] = static_cast<char>(v >> (24 - 8 * k));
}
void PutLittleEndian32(char* at, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int k = 0; k < 4; ++k) at[k] = static_cast<char>(v >> (8 * k));
}
void PutLittleEndianDouble(char* at, double value) {
  const auto v = std::bit_cast<uint64_t>(value);
  for (int k = 0; k < 8; ++k) at[k] = static_cast<char>(v >> (8 * k));
}

// Opens one of the three files and reads its header: a shapefile or index
// of polygons whose length agrees with the file's size.
bool OpenShapeFile(const std::string& path, int& fd, int64_t& length, unsigned char (&header)[kShapefileHeaderSize]) {
  fd = OpenForUpdate(path);
  if (fd < 0 || !ReadAt(fd, header, sizeof header, 0)) return false;
  // The header counts 16-bit words: a stored 50 means 100 bytes, a file with a header and no
  // records.
  length = 2 * static_cast<int64_t>(BigEndian32(header + 24));
  return BigEndian32(header) == kShapefileCode && LittleEndian32(header + 28) == kShapefileVersion &&
         LittleEndian32(header + 32) == kPolygonShape && length >= kShapefileHeaderSize && FileSize(fd) == length;
}

}  // namespace

std::unique_ptr<ShapefileAppender> ShapefileAppender::Open(const std::string& path) {
  if (path.size() < 4) return nullptr;
  // The writer names the index and the table in the case of the .shp.
  const std::string stem = path.substr(0, path.size() - 4), extension = path.substr(path.size() - 4);
  // Only all-lower or all-upper extensions are taken; a mixed one such as ".Shp" gives null.
  const bool upper = extension == ".SHP";
  if (!upper && extension != ".shp") return nullptr;
  // Owned from the start, so each early return below runs the destructor, which closes the files
  // opened so far. Nothing is pending then, so its Flush writes nothing.
  std::unique_ptr<ShapefileAppender> appender(new ShapefileAppender());
  appender->shp_.path = path;
  appender->shx_.path = stem + (upper ? ".SHX" : ".shx");
  unsigned char header[kShapefileHeaderSize], index[kShapefileHeaderSize];
  if (!OpenShapeFile(appender->shp_.path, appender->shp_.fd, appender->shp_.length, header) ||
      !OpenShapeFile(appender->shx_.path, appender->shx_.fd, appender->shx_.length, index))
    return nullptr;
  if ((appender->shx_.length - kShapefileHeaderSize) % kIndexEntrySize != 0) return nullptr;
  // An index of 180 bytes holds (180 - 100) / 8 = 10 records.
  appender->written_ = (appender->shx_.length - kShapefileHeaderSize) / kIndexEntrySize;
  // The bounds start at byte 36 as minimum x, minimum y, maximum x, maximum y, the order Append
  // and WriteHeader use.
  for (int k = 0; k < 4; ++k) appender->bounds_[k] = LittleEndianDouble(header + 36 + 8 * k);
  appender->dbf_ = DbaseAppender::Open(stem + (upper ? ".DBF" : ".dbf"));
  // Rows and shapes are matched by position alone, so a table with a different record count cannot
  // be extended.
  if (!appender->dbf_ || appender->dbf_->RecordCount() != appender->written_) return nullptr;
  return appender;
}

// An exception must not leave a destructor, so a failed write is lost here; call Flush beforehand
// to learn of it.
ShapefileAppender::~ShapefileAppender() {
  try {
    Flush();
  } catch (...) {
  }
  CloseFile(shp_.fd);
  CloseFile(shx_.fd);
}

size_t ShapefileAppender::FieldCount() const { return dbf_->FieldCount(); }

// Fills points_ with x, y pairs and starts_ with the index of each ring's first point. On false
// the arrays may be partly filled, and the next call clears them. Every accepted shape has at
// least one ring of four points, so Append may read points_[0] unchecked.
bool ShapefileAppender::TakeRings(const OGRGeometry& shape) {
  points_.clear();
  starts_.clear();
  if (shape.Is3D() || shape.IsMeasured()) return false;
  const auto takePolygon = [this](const OGRPolygon& polygon) {
    const OGRLinearRing* exterior = polygon.getExteriorRing();
    if (!exterior || exterior->IsEmpty()) return false;
    for (const OGRLinearRing* ring : polygon) {
      const int n = ring->getNumPoints();
      // A ring must repeat its first point at the end exactly, so a triangle needs four points.
      if (n < 4 || ring->getX(0) != ring->getX(n - 1) || ring->getY(0) != ring->getY(n - 1)) return false;
      // Counted in points, not doubles: after a first ring of five points the next one starts at
      // 5.
      starts_.push_back(static_cast<int32_t>(points_.size() / 2));
      for (int k = 0; k < n; ++k) {
        const double x = ring->getX(k), y = ring->getY(k);
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        points_.push_back(x);
        points_.push_back(y);
      }
    }
    return true;
  };
  const OGRwkbGeometryType type = wkbFlatten(shape.getGeometryType());
  if (type == wkbPolygon) return takePolygon(*shape.toPolygon());
  if (type != wkbMultiPolygon || shape.toMultiPolygon()->getNumGeometries() == 0) return false;
  for (const OGRPolygon* polygon : *shape.toMultiPolygon())
    if (!takePolygon(*polygon)) return false;
  return true;
}

bool ShapefileAppender::Append(const OGRGeometry& shape, const std::vector<std::optional<double>>& values) {
  if (!TakeRings(shape)) return false;
  // Works on points_ itself, so it has to run before the points are copied into the record.
  OrientRingsForShapefile(std::span<double>(points_), std::span<const int32_t>(starts_));
  const auto parts = static_cast<int64_t>(starts_.size()), points = static_cast<int64_t>(points_.size() / 2);
  // 44 fixed bytes, 4 per ring and 16 per point: a square with one ring of five points takes 44 +
  // 4 + 80 = 128 bytes, stored as 64 words. The 8-byte record header is not included.
  const int64_t content = 44 + 4 * parts + 16 * points;
  // Records still in the buffer count towards the position, since they will be written before this
  // one.
  const int64_t offset = shp_.length + static_cast<int64_t>(shp_.pending.size());
  if (offset + 8 + content > kLargestShapefile) return false;

  // The box as the writer computes it: from the first point, each point
  // then taken by its min and max in that order.
  double box[4] = {points_[0], points_[1], points_[0], points_[1]};
  for (size_t k = 0; k < points_.size(); k += 2) {
    box[0] = box[0] < points_[k] ? box[0] : points_[k];
    box[1] = box[1] < points_[k + 1] ? box[1] : points_[k + 1];
    box[2] = box[2] > points_[k] ? box[2] : points_[k];
    box[3] = box[3] > points_[k + 1] ? box[3] : points_[k + 1];
  }

  const size_t start = shp_.pending.size();
  char head[52];
  // Record numbers start at 1. The number and length are big-endian, everything after them
  // little-endian.
  PutBigEndian32(head, static_cast<int32_t>(RecordCount() + 1));
  PutBigEndian32(head + 4, static_cast<int32_t>(content / 2));
  PutLittleEndian32(head + 8, kPolygonShape);
  for (int k = 0; k < 4; ++k) PutLittleEndianDouble(head + 12 + 8 * k, box[k]);
  PutLittleEndian32(head + 44, static_cast<int32_t>(parts));
  PutLittleEndian32(head + 48, static_cast<int32_t>(points));
  shp_.pending.append(head, sizeof head);
  if constexpr (std::endian::native == std::endian::little) {
    // The record's own byte order: the arrays as they are.
    shp_.pending.append(reinterpret_cast<const char*>(starts_.data()), 4 * starts_.size());
    shp_.pending.append(reinterpret_cast<const char*>(points_.data()), 8 * points_.size());
  } else {
    char value[8];
    for (int32_t s : starts_) PutLittleEndian32(value, s), shp_.pending.append(value, 4);
    for (double v : points_) PutLittleEndianDouble(value, v), shp_.pending.append(value, 8);
  }

  // If the table refuses the values, the shape is cut off the buffer again. The index entry and
  // bounds are touched only afterwards, so the three files stay in step.
  if (!dbf_->Append(values)) {
    shp_.pending.resize(start);
    return false;
  }
  char entry[kIndexEntrySize];
  // The index also counts words: the first record of an empty shapefile lies at byte 100 and is
  // entered as 50.
  PutBigEndian32(entry, static_cast<int32_t>(offset / 2));
  PutBigEndian32(entry + 4, static_cast<int32_t>(content / 2));
  shx_.pending.append(entry, sizeof entry);

  // The writer's bounds of the file: the first shape's first point, then
  // every point as for the box.
  if (RecordCount() == 0) bounds_[0] = bounds_[2] = points_[0], bounds_[1] = bounds_[3] = points_[1];
  for (size_t k = 0; k < points_.size(); k += 2) {
    bounds_[0] = bounds_[0] < points_[k] ? bounds_[0] : points_[k];
    bounds_[1] = bounds_[1] < points_[k + 1] ? bounds_[1] : points_[k + 1];
    bounds_[2] = bounds_[2] > points_[k] ? bounds_[2] : points_[k];
    bounds_[3] = bounds_[3] > points_[k + 1] ? bounds_[3] : points_[k + 1];
  }
  ++pending_;
  // Only the shape buffer is measured, but all three files are flushed together. A write error
  // thrown here comes after the record was taken.
  if (shp_.pending.size() >= kShapesWriteAbove) Flush();
  return true;
}

void ShapefileAppender::WritePending(File& file) {
  if (!WriteAt(file.fd, file.pending.data(), file.pending.size(), file.length)) {
    file.pending.clear();
    throw Error(err::WriteFailed, "FeatureClass",
                "Cannot write the shapes of '" + file.path + "': " + std::strerror(errno));
  }
  // Moves on only after a successful write, since the next offset and the header's length are both
  // derived from it.
  file.length += static_cast<int64_t>(file.pending.size());
  file.pending.clear();
}

// The .shp and .shx share this header layout and the same bounds; only the length differs. The
// rest of the header stays as it was.
void ShapefileAppender::WriteHeader(File& file) {
  char length[4], bounds[32];
  PutBigEndian32(length, static_cast<int32_t>(file.length / 2));
  for (int k = 0; k < 4; ++k) PutLittleEndianDouble(bounds + 8 * k, bounds_[k]);
  if (!WriteAt(file.fd, length, sizeof length, 24) || !WriteAt(file.fd, bounds, sizeof bounds, 36))
    throw Error(err::WriteFailed, "FeatureClass",
                "Cannot write the header of '" + file.path + "': " + std::strerror(errno));
}

// Records go out before the headers, because the header lengths come from the file lengths that
// WritePending advances.
void ShapefileAppender::Flush() {
  if (pending_ == 0) return;
  // Whatever fails, the records taken are not offered again.
  pending_ = 0;
  WritePending(shp_);
  WritePending(shx_);
  dbf_->Flush();
  written_ = (shx_.length - kShapefileHeaderSize) / kIndexEntrySize;
  WriteHeader(shp_);
  WriteHeader(shx_);
}

}  // namespace host

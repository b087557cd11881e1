#pragma once
// Polygons appended to a shapefile by the platform itself. OGR's shapefile
// writer stores each record with seeks and writes of its own into the .shp,
// the .shx and the .dbf, each flushing the C library's buffer; a conversion
// that makes tens of thousands of regions spends much of its time there.
// The appender reads the files' state from their headers, lays out each
// record as the writer does (its rings in OGR's order, oriented as
// OrientRingsForShapefile orients them, its bounding box, number and
// length; the attributes through a DbaseAppender), keeps the records in
// memory and writes them in large pieces, and the headers (file lengths,
// the bounding box of all shapes, the record count) at each flush: the same
// bytes as the writer's, a few writes per flush.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OGRGeometry;

namespace host {

class DbaseAppender;

class ShapefileAppender {
 public:
  // The appender for the polygon shapefile at `path` (the .shp, its .shx
  // and .dbf beside it), or null when a file cannot be opened for writing
  // or its header read, when its shapes are not 2-D polygons, when the
  // three do not hold the same number of records, or when the table has a
  // field DbaseAppender does not write.
  static std::unique_ptr<ShapefileAppender> Open(const std::string& path);
  // Writes what is pending; a failure there is dropped (Flush reports it).
  ~ShapefileAppender();
  ShapefileAppender(const ShapefileAppender&) = delete;
  ShapefileAppender& operator=(const ShapefileAppender&) = delete;

  size_t FieldCount() const;
  // Records in the files and pending.
  int64_t RecordCount() const { return written_ + pending_; }
  // One record: `shape` with the attribute values as DbaseAppender::Append
  // takes them. False, with nothing appended, for a shape it does not lay
  // out (anything but a 2-D polygon or multipolygon with members, each with
  // an exterior ring, every ring closed and of at least four finite points)
  // or for values DbaseAppender refuses: the caller leaves such a record to
  // OGR.
  bool Append(const OGRGeometry& shape, const std::vector<std::optional<double>>& values);
  // Writes the pending records after the last ones in the files, then the
  // headers (error 20004 when a write fails).
  void Flush();

 private:
  struct File {
    int fd = -1;
    std::string path;
    int64_t length = 0;  // in bytes, as its header gives it
    std::string pending;
  };
  ShapefileAppender() = default;
  // Takes the shape's rings into points_ and starts_; false for a shape
  // Append refuses.
  bool TakeRings(const OGRGeometry& shape);
  void WritePending(File& file);
  void WriteHeader(File& file);

  File shp_, shx_;
  std::unique_ptr<DbaseAppender> dbf_;
  int64_t written_ = 0;
  int64_t pending_ = 0;
  // The bounding box of every shape written and pending: x min, y min,
  // x max, y max.
  double bounds_[4] = {0, 0, 0, 0};
  std::vector<double> points_;
  std::vector<int32_t> starts_;
};

}  // namespace host

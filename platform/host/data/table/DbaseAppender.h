#pragma once
// Records appended to a dBASE file by the platform itself. OGR writes each
// record of a dBASE table with a seek and a write of its own, and the
// end-of-file mark after it, which costs many times what the record does;
// a table that takes millions of rows through an insert cursor spends its
// time there. The appender reads the file's layout from its header, formats
// each record as OGR's shapefile driver does (a number right-aligned in its
// field as "%*.*f", an unset one filled with '*'), keeps the records in
// memory and writes them in one piece, with the end mark and the record
// count, at each flush: the same bytes, a few writes per flush. A field
// without decimals takes whole numbers, right-aligned as "%*d" writes them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host {

class DbaseAppender {
 public:
  // The appender for the dBASE file at `path`, or null when the file cannot
  // be opened for writing or its header read, or when a field is not a
  // number (the only kind it writes).
  static std::unique_ptr<DbaseAppender> Open(const std::string& path);
  // Writes what is pending; a failure there is dropped (Flush reports it).
  ~DbaseAppender();
  DbaseAppender(const DbaseAppender&) = delete;
  DbaseAppender& operator=(const DbaseAppender&) = delete;

  size_t FieldCount() const { return fields_.size(); }
  // Records in the file and pending.
  int64_t RecordCount() const { return written_ + pending_; }
  // One record, values[i] for field i (nothing: unset; a whole number for
  // a field without decimals). False, with nothing appended, when a value is
  // not finite, not whole where it must be, or too wide for its field: the
  // caller leaves such a record to OGR, which reports it.
  bool Append(const std::vector<std::optional<double>>& values);
  // Writes the pending records after the last one in the file, then the end
  // mark and the new count (error 20004 when a write fails).
  void Flush();

 private:
  struct Field {
    int32_t offset = 0;  // in the record, after the deletion flag
    int32_t width = 0;
    int32_t decimals = 0;
  };
  DbaseAppender(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  int fd_ = -1;
  std::string path_;
  std::vector<Field> fields_;
  int64_t headerLength_ = 0;
  int64_t recordLength_ = 0;
  int64_t written_ = 0;
  int64_t pending_ = 0;
  std::string buffer_;
};

}  // namespace host

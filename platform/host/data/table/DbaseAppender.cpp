/*
 * Appends numeric records to an existing dBASE file through one buffer. Open reads the layout from
 * the header and gives up on any field it cannot write; Append formats a record at the buffer's
 * end; Flush writes the buffer and then the record count. The count of written records fixes where
 * the next flush lands, so it moves on after both writes succeed.
 */
#include "platform/host/data/table/DbaseAppender.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/host/Error.h"
#include "platform/host/data/table/RawFileAccess.h"

namespace host {
namespace {

constexpr char kEndOfFile = 0x1A;
constexpr int64_t kFieldDescriptorSize = 32;
// Records go to the file in pieces of about this size while they are taken.
constexpr size_t kWriteAbove = 4 << 20;
// Whole numbers up to this size are exact as doubles.
constexpr double kLargestWhole = 9007199254740992.0;

// Built byte by byte, so the host's byte order does not matter: 2C 01 00 00 gives 300.
uint32_t Little32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

std::unique_ptr<DbaseAppender> DbaseAppender::Open(const std::string& path) {
  const int fd = OpenForUpdate(path);
  if (fd < 0) return nullptr;
  std::unique_ptr<DbaseAppender> appender(new DbaseAppender(fd, path));
  unsigned char header[32];
  // From here on, a null return destroys the appender, which closes the file; nothing is pending,
  // so nothing is written.
  if (!ReadAt(fd, header, sizeof header, 0)) return nullptr;
  appender->written_ = Little32(header + 4);
  appender->headerLength_ = header[8] | header[9] << 8;
  appender->recordLength_ = header[10] | header[11] << 8;
  // The header is 32 bytes, one descriptor per field and an end byte: a length of 97 gives (97 -
  // 33) / 32 = 2 fields.
  const int64_t descriptors = (appender->headerLength_ - 32 - 1) / kFieldDescriptorSize;
  if (descriptors <= 0 || appender->recordLength_ <= 1) return nullptr;
  std::vector<unsigned char> fields(static_cast<size_t>(descriptors * kFieldDescriptorSize));
  if (!ReadAt(fd, fields.data(), fields.size(), 32)) return nullptr;
  // Byte 0 of a record is the deletion flag.
  int32_t offset = 1;
  for (int64_t i = 0; i < descriptors; ++i) {
    const unsigned char* d = fields.data() + i * kFieldDescriptorSize;
    if (d[0] == 0x0D) break;
    Field field{offset, d[16], d[17]};
    if ((d[11] != 'N' && d[11] != 'F') || field.decimals < 0 || (field.decimals > 0 && field.decimals >= field.width))
      return nullptr;
    appender->fields_.push_back(field);
    offset += field.width;
  }
  // The widths and the flag must add up to the record length exactly, or the fields would be
  // written at the wrong offsets.
  if (appender->fields_.empty() || offset != appender->recordLength_) return nullptr;
  return appender;
}

DbaseAppender::~DbaseAppender() {
  try {
    Flush();
  } catch (...) {
  }
  CloseFile(fd_);
}

bool DbaseAppender::Append(const std::vector<std::optional<double>>& values) {
  const size_t start = buffer_.size();
  // The spaces serve twice: as the flag of a record that is not deleted and as the padding left of
  // each number.
  buffer_.resize(start + static_cast<size_t>(recordLength_), ' ');
  char* record = buffer_.data() + start;
  char text[512];
  for (size_t i = 0; i < fields_.size(); ++i) {
    const Field& f = fields_[i];
    char* at = record + f.offset;
    // A list shorter than the fields leaves the remaining ones unset; extra values are ignored.
    if (i >= values.size() || !values[i]) {
      std::memset(at, '*', static_cast<size_t>(f.width));
      continue;
    }
    // printf's "%.*f" in the C locale, whatever the process's locale; a
    // whole number as "%d" writes it.
    const double v = *values[i];
    const bool whole = f.decimals == 0;
    const auto [end, error] = !std::isfinite(v) || (whole && (v != std::trunc(v) || std::fabs(v) > kLargestWhole))
                                  ? std::to_chars_result{text, std::errc::value_too_large}
                              : whole
                                  ? std::to_chars(text, text + sizeof text, static_cast<int64_t>(v))
                                  : std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, f.decimals);
    const auto n = end - text;
    if (error != std::errc() || n > f.width) {
      // Cuts off the half-built record, so earlier pending ones stay intact.
      buffer_.resize(start);
      return false;
    }
    // With width 8 and 2 decimals, 3.14159 becomes "3.14" and is copied 4 bytes into the field.
    std::memcpy(at + (f.width - n), text, static_cast<size_t>(n));
  }
  ++pending_;
  // A failure in this flush reaches the caller as an exception, not as false.
  if (buffer_.size() >= kWriteAbove) Flush();
  return true;
}

void DbaseAppender::Flush() {
  if (pending_ == 0) return;
  // The new records replace the end mark after the last one.
  buffer_.push_back(kEndOfFile);
  // With a 97-byte header, 20-byte records and 10 written, this is 297, where the old end mark
  // stands.
  const int64_t at = headerLength_ + written_ * recordLength_;
  unsigned char count[4];
  const auto total = static_cast<uint32_t>(written_ + pending_);
  for (int k = 0; k < 4; ++k) count[k] = static_cast<unsigned char>(total >> (8 * k));
  // Records go first: if they fail, the count is not touched and the file still declares the old
  // number.
  const bool ok = WriteAt(fd_, buffer_.data(), buffer_.size(), at) && WriteAt(fd_, count, sizeof count, 4);
  buffer_.clear();
  if (!ok) {
    // The failed records are dropped, so neither a later flush nor the destructor tries them
    // again.
    pending_ = 0;
    throw Error(err::WriteFailed, "Table", "Cannot write the rows of '" + path_ + "': " + std::strerror(errno));
  }
  written_ += pending_;
  pending_ = 0;
}

}  // namespace host

#pragma once
// Big-endian encoding for the grid files: every number in them is stored most
// significant byte first. Floats and doubles are copied bit for bit.

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace host::grid {

inline void PutBigEndian32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value >> 24);
  out[1] = static_cast<uint8_t>(value >> 16);
  out[2] = static_cast<uint8_t>(value >> 8);
  out[3] = static_cast<uint8_t>(value);
}

inline void PutBigEndian64(uint8_t* out, uint64_t value) {
  PutBigEndian32(out, static_cast<uint32_t>(value >> 32));
  PutBigEndian32(out + 4, static_cast<uint32_t>(value));
}

inline void PutInt32(std::vector<uint8_t>& bytes, size_t offset, int32_t value) {
  PutBigEndian32(bytes.data() + offset, static_cast<uint32_t>(value));
}

inline void PutDouble(std::vector<uint8_t>& bytes, size_t offset, double value) {
  PutBigEndian64(bytes.data() + offset, std::bit_cast<uint64_t>(value));
}

}  // namespace host::grid

/*
 * Computes a CRC-32 one byte at a time: each step mixes the input byte with the running value's
 * low byte to index a table built at compile time.
 */
#include "hostlib/crc32.h"

#include <array>

namespace kv {

static constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

uint32_t Crc32Update(uint32_t crc, std::string_view bytes) {
  static constexpr std::array<uint32_t, 256> kTable = MakeCrcTable();
  for (unsigned char b : bytes) crc = (crc >> 8) ^ kTable[(crc ^ b) & 255];
  return crc;
}

}  // namespace kv

// CRC-32 of ISO-HDLC (zlib, PNG): reflected polynomial 0xEDB88320, started at 0xFFFFFFFF and
// complemented at the end. Feed blocks through Update, starting from kCrc32Start.
#pragma once
#include <cstdint>
#include <string_view>

namespace kv {

constexpr uint32_t kCrc32Start = 0xFFFFFFFFu;
uint32_t Crc32Update(uint32_t crc, std::string_view bytes);
inline uint32_t Crc32Final(uint32_t crc) { return ~crc; }
inline uint32_t Crc32(std::string_view bytes) { return Crc32Final(Crc32Update(kCrc32Start, bytes)); }

}  // namespace kv

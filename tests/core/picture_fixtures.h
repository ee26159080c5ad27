// Hand-built picture files for the reader tests.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

namespace kv {

inline std::string Raw(std::initializer_list<uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

inline std::string U16(uint32_t v) { return std::string{char(v), char(v >> 8)}; }
inline std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }

// A stored row padded with zeros to `stride` bytes.
inline std::string Row(std::initializer_list<uint8_t> bytes, size_t stride) {
  std::string row = Raw(bytes);
  row.resize(stride, '\0');
  return row;
}

// BMP palette entries (blue, green, red, reserved) from blue-green-red triples.
inline std::string Palette(std::initializer_list<std::initializer_list<uint8_t>> colours) {
  std::string out;
  for (auto c : colours) out += Raw(c) + '\0';
  return out;
}

// A BMP file: headers of `infoSize` bytes (12 = OS/2 core), then `extra` (masks, palette), then
// the pixels. `headerMasks` go inside headers of 52 bytes and more.
inline std::string Bmp(uint32_t infoSize, int32_t width, int32_t height, uint16_t bpp, uint32_t compression,
                       const std::string& extra, const std::string& pixels, uint32_t colorsUsed = 0,
                       const std::string& headerMasks = "") {
  std::string info;
  if (infoSize == 12) {
    info = U32(12) + U16(uint32_t(width)) + U16(uint32_t(height)) + U16(1) + U16(bpp);
  } else {
    info = U32(infoSize) + U32(uint32_t(width)) + U32(uint32_t(height)) + U16(1) + U16(bpp) + U32(compression) +
           U32(uint32_t(pixels.size())) + U32(2835) + U32(2835) + U32(colorsUsed) + U32(0) + headerMasks;
    info.resize(infoSize, '\0');
  }
  uint32_t offset = uint32_t(14 + info.size() + extra.size());
  return "BM" + U32(uint32_t(offset + pixels.size())) + U32(0) + U32(offset) + info + extra + pixels;
}

}  // namespace kv

// Hand-built picture files for the reader tests.
#pragma once
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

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

// A JPEG of the pixels (quality 100, rows top first, 1 or 3 components); `scans` replaces the
// baseline single scan with a progressive script; `fullColour` keeps the colour at full resolution
// instead of subsampling it.
inline std::string EncodeJpeg(int width, int height, int components, const std::vector<uint8_t>& pixels,
                              const std::vector<jpeg_scan_info>& scans = {}, bool fullColour = false) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = components;
  info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  if (fullColour) info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
  if (!scans.empty()) {
    info.scan_info = scans.data();
    info.num_scans = int(scans.size());
  }
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(pixels.data()) + size_t(info.next_scanline) * size_t(width * components);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  std::string file(reinterpret_cast<char*>(out), size);
  jpeg_destroy_compress(&info);
  std::free(out);
  return file;
}

}  // namespace kv

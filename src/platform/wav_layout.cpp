/*
 * Locates the format record and the sample data of a RIFF WAVE file without copying the samples.
 * WalkWavChunks checks the 12-byte header piece by piece, returning early with the reason in
 * Status, then steps from chunk to chunk. Numbers and ids are put together byte by byte in
 * little-endian order, so neither alignment nor the host's byte order matters.
 */
#include "platform/wav_layout.h"

#include <algorithm>
#include <cstring>

namespace kv {

namespace {

constexpr uint32_t FourCC(const char (&id)[5]) {
  return uint32_t(uint8_t(id[0])) | uint32_t(uint8_t(id[1])) << 8 | uint32_t(uint8_t(id[2])) << 16 |
         uint32_t(uint8_t(id[3])) << 24;
}

uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The format record from the first n (at most 18) bytes of a "fmt " chunk.
TWavFormatRecord ReadFormatRecord(const uint8_t* p, size_t n) {
  // A 16-byte chunk leaves the last two bytes zero, so ExtraSize reads as 0.
  uint8_t raw[18] = {};
  std::memcpy(raw, p, n);
  return {U16(raw), U16(raw + 2), U32(raw + 4), U32(raw + 8), U16(raw + 12), U16(raw + 14), U16(raw + 16)};
}

}  // namespace

TWavLayout WalkWavChunks(const uint8_t* data, size_t size, int64_t basePosition) {
  TWavLayout layout;
  if (size < 4) return layout.Status = TWavLayout::wlTooShort, layout;
  if (U32(data) != FourCC("RIFF")) return layout.Status = TWavLayout::wlNotRiff, layout;
  if (size < 8) return layout.Status = TWavLayout::wlTooShort, layout;
  layout.TotalSize = uint64_t(U32(data + 4)) + 8;
  if (size < 12) return layout.Status = TWavLayout::wlTooShort, layout;
  if (U32(data + 8) != FourCC("WAVE")) return layout.Status = TWavLayout::wlNotWave, layout;

  // Chunks past the RIFF chunk's own end are not the file's: the walk stays inside it.
  size = size_t(std::min<uint64_t>(size, layout.TotalSize));
  // 64 bits wide, so adding a chunk size near 4 GB cannot wrap; it just ends the loop.
  uint64_t pos = 12;
  while (pos + 8 <= size) {
    const uint32_t id = U32(data + pos), chunkSize = U32(data + pos + 4);
    pos += 8;
    uint64_t skip = chunkSize;
    if (id == FourCC("fmt ") && layout.Format.FormatTag == 0) {
      const size_t n = size_t(std::min<uint64_t>({chunkSize, 18, size - pos}));
      layout.Format = ReadFormatRecord(data + pos, n);
      pos += n;
      // Of a 40-byte chunk, 18 bytes are read and 22 skipped.
      skip = chunkSize - n;
    } else if (id == FourCC("data")) {
      layout.DataOffset = size_t(pos);
      layout.DataSize = chunkSize;
      break;
    }
    pos += skip;
    if (int64_t(pos) + basePosition == 2048) break;
  }
  return layout;
}

}  // namespace kv

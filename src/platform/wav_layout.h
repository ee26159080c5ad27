// The chunk layout of a RIFF WAVE file held in memory: its format record and where its samples
// start, found by a bounds-checked walk over the chunks.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kv {

// The "fmt " chunk's record, as far as the file gives it (fields it does not reach stay 0).
struct TWavFormatRecord {
  uint16_t FormatTag = 0;
  uint16_t Channels = 0;
  uint32_t SamplesPerSec = 0;
  uint32_t AvgBytesPerSec = 0;
  uint16_t BlockAlign = 0;
  uint16_t BitsPerSample = 0;
  uint16_t ExtraSize = 0;
};

// What the walk found, or why the bytes are no RIFF WAVE file.
struct TWavLayout {
  enum TStatus { wlOk, wlTooShort, wlNotRiff, wlNotWave } Status = wlOk;
  TWavFormatRecord Format;
  uint64_t TotalSize = 0;   // the RIFF chunk's size + 8: the whole file as its header declares it
  size_t DataOffset = 0;    // offset of the first sample byte; 0 when no "data" chunk was found
  uint64_t DataSize = 0;    // the "data" chunk's declared size (it may claim more than the bytes hold)
};

// Walks the chunks of the RIFF WAVE file at `data`: the first "fmt " chunk fills the format record
// (at most 18 bytes of it), other chunks are skipped, and the walk ends at the "data" chunk, when a
// chunk ends exactly at file position 2048 (`basePosition` is the file position of `data`), or at the
// end of the RIFF chunk or of the bytes, whichever comes first. Never reads outside [data, data + size).
TWavLayout WalkWavChunks(const uint8_t* data, size_t size, int64_t basePosition = 0);

}  // namespace kv

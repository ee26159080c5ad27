// Decoding of whole sound files held in memory into PCM samples: WAV (PCM, 8 or 16 bits, mono or
// stereo) by our own reader, MP3 through libmpg123.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

struct TWavFormatRecord;

// Interleaved PCM samples: unsigned 8-bit or signed 16-bit little-endian.
struct TPcmSound {
  int Frequency = 0;
  int Channels = 0;
  int BitsPerSample = 0;
  std::vector<uint8_t> Samples;
  bool Cut = false;  // an MP3 stream longer than kMaxDecodedSeconds: only its start was decoded
  // Sample frames held (one sample per channel each).
  size_t FrameCount() const { return Channels && BitsPerSample ? Samples.size() / size_t(Channels * BitsPerSample / 8) : 0; }
};

// The longest MP3 stream decoded: a compressed stream takes about 10 times its size once decoded,
// so its length is bounded rather than its bytes (about 100 MB of samples at 44.1 kHz stereo).
constexpr double kMaxDecodedSeconds = 600;

// Decodes a RIFF WAVE file or, for any other bytes, an MPEG audio (MP3) stream, of which at most
// the first kMaxDecodedSeconds (then `Cut` is set). Returns what is wrong ("no \"data\" chunk",
// "MPEG audio: ...") or the empty text when `sound` was filled.
std::string DecodeSound(const uint8_t* data, size_t size, TPcmSound& sound);

// What of a WAV file's format record the decoder does not play (it plays PCM of 8 or 16 bits, mono
// or stereo); empty when it plays it.
std::string WavFormatFault(const TWavFormatRecord& format);

// The sampling of the first MPEG audio frame that libmpg123 finds in the bytes (Samples empty), or
// what is wrong with them; cheap, for checking a file when it is read.
std::string ProbeMpegAudio(const uint8_t* data, size_t size, TPcmSound& sampling);

}  // namespace kv

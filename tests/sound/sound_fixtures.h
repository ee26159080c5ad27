// Sound files made in memory for the tests: RIFF WAVE files chunk by chunk, and MP3 streams of
// silent MPEG-1 Layer III frames.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kv::test {

inline void PutU32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += char(v >> (8 * i) & 0xFF);
}
inline void PutU16(std::string& s, uint16_t v) { s += char(v & 0xFF), s += char(v >> 8); }

// One chunk: identifier, size, content (the size may be given to lie about the content).
inline std::string Chunk(const std::string& id, const std::string& content, int64_t declaredSize = -1) {
  std::string s = id;
  PutU32(s, uint32_t(declaredSize < 0 ? content.size() : uint64_t(declaredSize)));
  return s + content;
}

// A PCM "fmt " record of 16 bytes, padded to `size` bytes.
inline std::string FmtContent(int channels, int rate, int bits, size_t size = 16) {
  std::string s;
  PutU16(s, 1);
  PutU16(s, uint16_t(channels));
  PutU32(s, uint32_t(rate));
  PutU32(s, uint32_t(rate * channels * bits / 8));
  PutU16(s, uint16_t(channels * bits / 8));
  PutU16(s, uint16_t(bits));
  s.resize(size, '\0');
  return s;
}

// "RIFF", the size of what follows, the form and the chunks.
inline std::string Riff(const std::string& chunks, const std::string& form = "WAVE") {
  std::string s = "RIFF";
  PutU32(s, uint32_t(chunks.size() + 4));
  return s + form + chunks;
}

// A PCM WAV file with `frames` sample frames of a constant non-zero level.
inline std::string PcmWav(int channels, int rate, int bits, size_t frames) {
  return Riff(Chunk("fmt ", FmtContent(channels, rate, bits)) +
              Chunk("data", std::string(frames * size_t(channels * bits / 8), '\x40')));
}

// `count` silent MPEG-1 Layer III frames, 128 kbit/s at 44100 Hz (417 bytes and 1152 samples each).
inline std::string SilentMp3(int count, bool stereo = true) {
  std::string frame = {'\xFF', '\xFB', '\x90', stereo ? '\x00' : '\xC0'};
  frame.resize(417, '\0');
  std::string s;
  for (int i = 0; i < count; ++i) s += frame;
  return s;
}

}  // namespace kv::test

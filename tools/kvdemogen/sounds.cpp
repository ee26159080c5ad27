// The demo's sounds: plain RIFF WAVE files of PCM samples.
#include "sounds.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace kv::demo {

namespace {

void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

void PutText(std::vector<uint8_t>& out, const char* text) { out.insert(out.end(), text, text + 4); }

// A mono 16-bit WAVE file of `samples` at `rate`.
std::vector<uint8_t> WaveFile(const std::vector<int16_t>& samples, uint32_t rate) {
  const auto dataBytes = uint32_t(samples.size() * 2);
  std::vector<uint8_t> out;
  PutText(out, "RIFF");
  PutLE(out, 36 + dataBytes, 4);
  PutText(out, "WAVE");
  PutText(out, "fmt ");
  PutLE(out, 16, 4);        // chunk size
  PutLE(out, 1, 2);         // PCM
  PutLE(out, 1, 2);         // channels
  PutLE(out, rate, 4);      // samples per second
  PutLE(out, rate * 2, 4);  // bytes per second
  PutLE(out, 2, 2);         // bytes per sample frame
  PutLE(out, 16, 2);        // bits per sample
  PutText(out, "data");
  PutLE(out, dataBytes, 4);
  for (const int16_t s : samples) PutLE(out, uint16_t(s), 2);
  return out;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

void WriteDemoSounds(const std::string& folder) {
  constexpr uint32_t kRate = 11025;
  std::vector<int16_t> hum(kRate);
  for (size_t i = 0; i < hum.size(); ++i) {
    const double t = double(i) / kRate, w = 2 * std::numbers::pi;
    hum[i] = int16_t(std::lround(4000 * std::sin(w * 110 * t) + 2500 * std::sin(w * 165 * t)));
  }
  WriteFile(folder + "/hum.wav", WaveFile(hum, kRate));
}

}  // namespace kv::demo

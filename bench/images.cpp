// Decoding 2048x2048 pictures (Targa raw and run-length, 24-bit BMP) against stb_image.
#include <benchmark/benchmark.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#include <stb/stb_image.h>

#include "core/image/graphics.h"
#include "core/image/tga_image.h"

namespace {

constexpr int kSize = 2048;

// Blue-green-red pixel of the test picture: flat tiles of 16 pixels with a noisy band, so that
// run-length data mixes runs and literal packets.
void PixelAt(int x, int y, uint8_t* out) {
  // Rows 0 to 63 of every 256 are noisy, so a quarter of the picture hardly compresses.
  bool noisy = (y / 64) % 4 == 0;
  // The tile value is at most 6 * 37 = 222, so it fits in the first byte and leaves the other two
  // zero. Tiles side by side always differ, which ends a run within a row after 16 pixels.
  uint32_t v = noisy ? uint32_t(x * 2654435761u ^ y * 40503u) : uint32_t(((x / 16) + (y / 16)) % 7 * 37);
  out[0] = uint8_t(v), out[1] = uint8_t(v >> 8), out[2] = uint8_t(v >> 16);
}

// Fields left at zero mean no image ID, no colour map and a bottom-left origin. Sizes are
// little-endian: 2048 is stored as 0, 8.
std::string TgaHeader(uint8_t type) {
  std::string header(18, '\0');
  header[2] = char(type);
  header[12] = char(kSize & 0xFF), header[13] = char(kSize >> 8);
  header[14] = char(kSize & 0xFF), header[15] = char(kSize >> 8);
  header[16] = 24;
  return header;
}

std::string RawTga() {
  std::string file = TgaHeader(2);
  uint8_t px[3];
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) PixelAt(x, y, px), file.append(reinterpret_cast<char*>(px), 3);
  return file;
}

std::string RleTga() {
  std::string file = TgaHeader(10);
  std::vector<uint8_t> all(size_t(kSize) * kSize * 3);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) PixelAt(x, y, &all[(size_t(y) * kSize + x) * 3]);
  // The index runs over the whole picture, so packets may cross row ends: row 79 ends in tile
  // value (127 + 4) % 7 = 5 and row 80 starts with 5, giving one run of 32.
  size_t count = size_t(kSize) * kSize, i = 0;
  auto same = [&](size_t a, size_t b) { return std::equal(&all[a * 3], &all[a * 3 + 3], &all[b * 3]); };
  while (i < count) {
    size_t run = 1;
    while (i + run < count && run < 128 && same(i, i + run)) ++run;
    if (run > 1) {
      // The high bit marks a run and the low seven hold its length less one: 16 pixels give 0x8F,
      // 128 give 0xFF.
      file += char(0x80 | (run - 1));
      file.append(reinterpret_cast<char*>(&all[i * 3]), 3);
    } else {
      // A literal packet stops before a pixel that equals its successor, leaving that pair to
      // start a run. The picture's last pixel has no successor and joins the literal.
      size_t n = 1;
      while (i + n < count && n < 128 && !(i + n + 1 < count && same(i + n, i + n + 1))) ++n;
      file += char(n - 1);
      file.append(reinterpret_cast<char*>(&all[i * 3]), n * 3);
      run = n;
    }
    i += run;
  }
  return file;
}

std::string Bmp24() {
  kv::TBitmap bitmap(kSize, kSize, kv::TPixelFormat::pf24bit);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) PixelAt(x, y, bitmap.ScanLine(y) + x * 3);
  kv::TMemoryStream stream;
  bitmap.SaveToStream(stream);
  return stream.Bytes();
}

template <class Graphic>
void Ours(benchmark::State& state, const std::string& file) {
  kv::TMemoryStream stream(file);
  for (auto _ : state) {
    Graphic graphic;
    // Each load leaves the stream advanced, so it is rewound before the next one.
    stream.SetPosition(0);
    graphic.LoadFromStream(stream);
    benchmark::DoNotOptimize(graphic.Pixels().data());
  }
}

void Stb(benchmark::State& state, const std::string& file) {
  for (auto _ : state) {
    int w, h, n;
    // Passing 0 keeps the file's own channel count, three here.
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(file.data()), int(file.size()), &w, &h, &n, 0);
    if (!pixels) state.SkipWithError("stb failed");
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
}

// Built on first use and then shared by both decoders; the call is evaluated before the timed loop
// starts, so generation is not measured.
const std::string& RawFile() { static const std::string f = RawTga(); return f; }
const std::string& RleFile() { static const std::string f = RleTga(); return f; }
const std::string& BmpFile() { static const std::string f = Bmp24(); return f; }

void BM_TgaRaw_Ours(benchmark::State& s) { Ours<kv::TTGAImage>(s, RawFile()); }
void BM_TgaRaw_Stb(benchmark::State& s) { Stb(s, RawFile()); }
void BM_TgaRle_Ours(benchmark::State& s) { Ours<kv::TTGAImage>(s, RleFile()); }
void BM_TgaRle_Stb(benchmark::State& s) { Stb(s, RleFile()); }
void BM_Bmp24_Ours(benchmark::State& s) { Ours<kv::TBitmap>(s, BmpFile()); }
void BM_Bmp24_Stb(benchmark::State& s) { Stb(s, BmpFile()); }

BENCHMARK(BM_TgaRaw_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TgaRaw_Stb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TgaRle_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TgaRle_Stb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bmp24_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bmp24_Stb)->Unit(benchmark::kMillisecond);

}  // namespace

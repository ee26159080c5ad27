// The screenshot a play of the korvanta program leaves (KV_SHOT), read back as RGB pixels.
#pragma once
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace kv::test {

using Rgb = std::array<int, 3>;

// The shot's pixels, rows top first.
struct TShotPicture {
  int Width = 0, Height = 0;
  std::vector<unsigned char> Pixels;
  Rgb At(int x, int y) const {
    const size_t at = (size_t(y) * size_t(Width) + size_t(x)) * 3;
    return {Pixels[at], Pixels[at + 1], Pixels[at + 2]};
  }
};

// The PNG file's pixels; an empty picture when it cannot be read.
inline TShotPicture ReadShot(const std::filesystem::path& file) {
  TShotPicture shot;
  int channels = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> data(
      stbi_load(file.string().c_str(), &shot.Width, &shot.Height, &channels, 3), &stbi_image_free);
  if (data) shot.Pixels.assign(data.get(), data.get() + size_t(shot.Width) * size_t(shot.Height) * 3);
  return shot;
}

// Whether each channel of `a` is within `tolerance` of `b`'s.
inline bool Near(const Rgb& a, const Rgb& b, int tolerance = 8) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  return true;
}

// How many pixels of the shot's middle row `test` takes.
template <class TTest>
int CountAlongMiddleRow(const TShotPicture& picture, TTest test) {
  int count = 0;
  for (int x = 0; x < picture.Width; ++x) count += test(picture.At(x, picture.Height / 2));
  return count;
}

}  // namespace kv::test

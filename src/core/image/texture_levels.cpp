// Resampling and mipmap levels of RGBA pictures.
#include "core/image/texture_levels.h"

#include <algorithm>
#include <cmath>

#include "core/gl/gl_binding.h"

namespace kv {

namespace {

// One output sample along an axis: the input samples it reads and their weights.
struct TTap {
  int First = 0;
  std::vector<float> Weights;
};

// Shrinking averages the input span an output sample covers (partial samples by their share);
// growing blends the two input samples around the output sample's centre.
std::vector<TTap> Taps(int size, int newSize) {
  std::vector<TTap> taps(static_cast<size_t>(newSize));
  const double scale = double(size) / double(newSize);
  for (int i = 0; i < newSize; ++i) {
    TTap& tap = taps[size_t(i)];
    if (scale > 1) {
      const double begin = i * scale, end = begin + scale;
      tap.First = int(begin);
      const int last = std::min(size - 1, int(std::ceil(end)) - 1);
      for (int j = tap.First; j <= last; ++j)
        tap.Weights.push_back(float((std::min(end, j + 1.0) - std::max(begin, double(j))) / scale));
    } else {
      const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(size - 1));
      tap.First = std::min(int(centre), std::max(0, size - 2));
      const float second = float(centre - tap.First);
      tap.Weights = size > 1 ? std::vector<float>{1 - second, second} : std::vector<float>{1};
    }
  }
  return taps;
}

// Resamples `count` lines of `size` RGBA samples each, `stride` samples apart along the line and
// `lineStride` apart between lines, into lines of newSize samples laid out the same way.
void ResampleLines(const float* in, float* out, int count, int size, int newSize, size_t stride, size_t lineStride,
                   size_t newLineStride) {
  const std::vector<TTap> taps = Taps(size, newSize);
  for (int line = 0; line < count; ++line) {
    const float* from = in + size_t(line) * lineStride;
    float* to = out + size_t(line) * newLineStride;
    for (int i = 0; i < newSize; ++i) {
      float sum[4] = {0, 0, 0, 0};
      const TTap& tap = taps[size_t(i)];
      for (size_t k = 0; k < tap.Weights.size(); ++k) {
        const float* sample = from + (size_t(tap.First) + k) * stride * 4;
        for (int c = 0; c < 4; ++c) sum[c] += tap.Weights[k] * sample[c];
      }
      std::copy(sum, sum + 4, to + size_t(i) * stride * 4);
    }
  }
}

}  // namespace

std::vector<uint8_t> ScaledRGBA(const uint8_t* pixels, int width, int height, int newWidth, int newHeight) {
  const std::vector<float> in(pixels, pixels + size_t(width) * size_t(height) * 4);
  // Rows first (width x height to newWidth x height), then columns.
  std::vector<float> rows(size_t(newWidth) * size_t(height) * 4);
  ResampleLines(in.data(), rows.data(), height, width, newWidth, 1, size_t(width) * 4, size_t(newWidth) * 4);
  std::vector<float> both(size_t(newWidth) * size_t(newHeight) * 4);
  ResampleLines(rows.data(), both.data(), newWidth, height, newHeight, size_t(newWidth), 4, 4);
  std::vector<uint8_t> out(both.size());
  std::transform(both.begin(), both.end(), out.begin(),
                 [](float value) { return uint8_t(std::clamp(std::lround(value), 0L, 255L)); });
  return out;
}

void UploadRGBAMipmaps(unsigned target, int internalFormat, int width, int height, const uint8_t* pixels) {
  GL->glTexImage2D(target, 0, internalFormat, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  std::vector<uint8_t> level;
  for (int index = 1; width > 1 || height > 1; ++index) {
    const int smallerWidth = std::max(1, width / 2), smallerHeight = std::max(1, height / 2);
    level = ScaledRGBA(pixels, width, height, smallerWidth, smallerHeight);
    width = smallerWidth, height = smallerHeight;
    pixels = level.data();
    GL->glTexImage2D(target, index, internalFormat, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  }
}

}  // namespace kv

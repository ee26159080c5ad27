// TGLBitmap32: assignment from pictures, alpha and colour corrections, normal maps.
#include "core/image/bitmap32.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "core/persist/utilities.h"
#include "platform/assertion.h"
#include "platform/text_utils.h"

namespace kv {

// Keeps an image as RGBA bytes, four per pixel, and converts it from and to platform bitmaps,
// which hold blue first and the rows in opposite order. Assign brings any accepted source to a
// width divisible by four and passes it to ReadPlatformBitmap. Reallocate ties dataSize_ to width
// and height. A blank bitmap keeps its dimensions but no bytes, so the corrections, which run over
// data_, leave it alone. Gamma and brightness go through a table of 256 entries worked out once
// per call.
KV_CLASS_IMPL(TGLBitmap32, TObject)

namespace {

using TByteTable = std::array<uint8_t, 256>;

TByteTable GammaTable(float gamma) {
  KV_ASSERT_MSG(gamma > 0, "Gamma must be above 0");
  // The exponent is held at 10 for gammas below 0.1. With gamma 2 it is 0.5, and byte 64 becomes
  // 255 * sqrt(64 / 255), rounded to 128; 0 and 255 stay where they are.
  float exponent = gamma < 0.1f ? 10.0f : 1.0f / gamma;
  TByteTable table;
  for (int i = 0; i < 256; ++i)
    table[i] = uint8_t(std::nearbyint(255.0f * std::pow(float(i) / 255.0f, exponent)));
  return table;
}

TByteTable BrightnessTable(float factor) {
  KV_ASSERT_MSG(factor >= 0, "Brightness must not be negative");
  TByteTable table;
  for (int i = 0; i < 256; ++i) {
    float v = std::nearbyint(factor * float(i));
    // Limited before the cast, since converting a float beyond the range of a byte is undefined.
    // Factor 1.5 turns 100 into 150, and 200 into 300, stored as 255.
    table[i] = v >= 256.0f ? 255 : uint8_t(v);
  }
  return table;
}

// A stride of 4 leaves the fourth byte, the alpha, untouched. One table serves all three channels,
// so it makes no difference whether red or blue comes first.
void ApplyTable(const TByteTable& table, uint8_t* buffer, size_t pixelCount, size_t stride) {
  for (size_t i = 0; i < pixelCount; ++i) {
    uint8_t* p = buffer + i * stride;
    p[0] = table[p[0]], p[1] = table[p[1]], p[2] = table[p[2]];
  }
}

// Stretches a bitmap horizontally to `width` pixels, nearest pixel, as a 24-bit bitmap.
TBitmap StretchTo24(const TBitmap& source, int width) {
  TBitmap out(width, source.Height(), TPixelFormat::pf24bit);
  int bpp = source.BytesPerPixel();
  for (int y = 0; y < source.Height(); ++y) {
    const uint8_t* in = source.ScanLine(y);
    uint8_t* o = out.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      // Rounds down, with a 64-bit product so that wide images do not overflow. From 5 to 8 pixels
      // the source columns are 0, 0, 1, 1, 2, 3, 3, 4.
      const uint8_t* p = in + size_t(int64_t(x) * source.Width() / width) * bpp;
      o[x * 3] = p[0], o[x * 3 + 1] = p[1], o[x * 3 + 2] = p[2];
    }
  }
  return out;
}

}  // namespace

void ApplyGammaToRGB24(uint8_t* buffer, int pixelCount, float gamma) {
  // Returns before the table is built, so gamma is not checked when there are no pixels.
  if (pixelCount < 1) return;
  ApplyTable(GammaTable(gamma), buffer, size_t(pixelCount), 3);
}

void ApplyBrightnessToRGB24(uint8_t* buffer, int pixelCount, float factor) {
  if (pixelCount < 1) return;
  TByteTable table = BrightnessTable(factor);
  // Packed 24-bit pixels have no alpha, so every byte is a colour and goes through the table.
  for (size_t i = 0; i < size_t(pixelCount) * 3; ++i) buffer[i] = table[buffer[i]];
}

void ApplyGammaToRGBA32(uint8_t* buffer, int pixelCount, float gamma) {
  if (pixelCount < 1) return;
  ApplyTable(GammaTable(gamma), buffer, size_t(pixelCount), 4);
}

void ApplyBrightnessToRGBA32(uint8_t* buffer, int pixelCount, float factor) {
  if (pixelCount < 1) return;
  ApplyTable(BrightnessTable(factor), buffer, size_t(pixelCount), 4);
}

void BGRToRGBPixels(const uint8_t* source, uint8_t* dest, size_t count) {
  for (size_t i = 0; i < count; ++i, source += 3, dest += 3) {
    // Saved first, so that source and dest may be the same buffer.
    uint8_t b = source[0];
    dest[0] = source[2], dest[1] = source[1], dest[2] = b;
  }
}

void BGRToRGBAPixels(const uint8_t* source, uint8_t* dest, size_t count) {
  // The last pixel is written outside the loop, so a count of 0 must not get there.
  if (count == 0) return;
  // Whole words for all but the last pixel, which is read bytewise so as not to pass the end.
  for (size_t i = 0; i + 1 < count; ++i, source += 3, dest += 4) {
    uint32_t bgr;
    std::memcpy(&bgr, source, 4);
    // Relies on little-endian words. Bytes 10 20 30 (hex) load as xx302010, the shift drops the
    // next pixel's byte to give 30201000, the swap gives 00102030, and with alpha the bytes stored
    // are 30 20 10 FF.
    uint32_t rgba = __builtin_bswap32(bgr << 8) | 0xFF000000u;
    std::memcpy(dest, &rgba, 4);
  }
  dest[0] = source[2], dest[1] = source[1], dest[2] = source[0], dest[3] = 255;
}

void BGRAToRGBAPixels(const uint8_t* source, uint8_t* dest, size_t count) {
  for (size_t i = 0; i < count; ++i, source += 4, dest += 4) {
    uint32_t bgra;
    std::memcpy(&bgra, source, 4);
    // Green and alpha stay, the outer colours change places: word 40302010 (hex) becomes 40102030.
    // The swap is its own inverse, so CreatePlatformBitmap uses it for the way back.
    uint32_t rgba = (bgra & 0xFF00FF00u) | (bgra >> 16 & 0xFF) | (bgra & 0xFF) << 16;
    std::memcpy(dest, &rgba, 4);
  }
}

bool IsFloatTextureFormat(int internalFormat) {
  return internalFormat == 0x8814 || internalFormat == 0x881A || internalFormat == 0x888A ||
         internalFormat == 0x888B;
}

// ---- TGLBitmap32

void TGLBitmap32::Reallocate() {
  // Computed in 64 bits, so that the assertion sees the true size before it is narrowed to int.
  int64_t size = int64_t(width_) * height_ * 4;
  KV_ASSERT_MSG(size <= INT32_MAX, "Bitmap too large");
  dataSize_ = int(size);
  // Bytes keep their place in the buffer, not in the picture: after a change of width the old rows
  // no longer line up. Added bytes are zero.
  if (!blank_) data_.resize(size_t(dataSize_));
}

void TGLBitmap32::ResizeWidth(int width) {
  KV_ASSERT(width >= 0);
  // Rounds up to a multiple of four: 5 becomes 8, while 0 and 8 stay.
  width = (width + 3) & ~3;
  if (width == width_) return;
  width_ = width;
  Reallocate();
}

void TGLBitmap32::ResizeHeight(int height) {
  KV_ASSERT(height >= 0);
  if (height == height_) return;
  height_ = height;
  Reallocate();
}

void TGLBitmap32::SetBlank(bool blank) {
  blank_ = blank;
  if (blank) {
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<uint8_t>().swap(data_);
  } else {
    // dataSize_ was kept up to date while blank, so it is the right size here; pixels that were
    // dropped come back as zeros.
    data_.resize(size_t(dataSize_));
  }
}

void TGLBitmap32::Assign(const TObject* source) {
  if (!source) {
    // A null source empties the bitmap but leaves the blank flag as it was.
    width_ = height_ = dataSize_ = 0;
    std::vector<uint8_t>().swap(data_);
  } else if (auto* other = dynamic_cast<const TGLBitmap32*>(source)) {
    if (other == this) return;
    blank_ = other->blank_;
    width_ = other->width_, height_ = other->height_, dataSize_ = other->dataSize_;
    if (blank_) {
      std::vector<uint8_t>().swap(data_);
    } else {
      data_ = other->data_;
    }
  } else if (auto* bitmap = dynamic_cast<const TBitmap*>(source); bitmap && bitmap->Width() % 4 == 0) {
    ReadPlatformBitmap(*bitmap);
  } else if (auto* graphic = dynamic_cast<const TGraphic*>(source)) {
    TBitmap drawn;
    graphic->DrawTo(drawn);
    int width = drawn.Width();
    // The same rounding up as in ResizeWidth, 5 to 8; the picture is then stretched to fill the
    // added columns rather than padded.
    if (width % 4 != 0) width = width / 4 * 4 + 4;
    if (width != drawn.Width() || drawn.PixelFormat() != TPixelFormat::pf24bit)
      drawn = StretchTo24(drawn, width);
    ReadPlatformBitmap(drawn);
  } else {
    throw EConvertError(Format("Cannot assign a %s to a %s", source->ClassName(), ClassName()));
  }
}

void TGLBitmap32::ReadPlatformBitmap(const TBitmap& bitmap) {
  KV_ASSERT(bitmap.Width() % 4 == 0);
  width_ = bitmap.Width();
  height_ = bitmap.Height();
  // Must precede Reallocate, which allocates nothing for a blank bitmap.
  blank_ = false;
  Reallocate();
  bool is32 = bitmap.PixelFormat() == TPixelFormat::pf32bit;
  for (int i = 0; i < height_; ++i) {
    // With height 4, source row 0 normally lands in row 3, which turns the picture over. With
    // keepRowOrderOnAssign_ row 3 is read for row 3, and the order stays.
    const uint8_t* row = bitmap.ScanLine(keepRowOrderOnAssign_ ? height_ - 1 - i : i);
    uint8_t* dest = RowAddress(height_ - 1 - i);
    if (is32) {
      BGRAToRGBAPixels(row, dest, size_t(width_));
    } else {
      BGRToRGBAPixels(row, dest, size_t(width_));
    }
  }
}

std::unique_ptr<TBitmap> TGLBitmap32::CreatePlatformBitmap() const {
  if (blank_) return nullptr;
  auto bitmap = std::make_unique<TBitmap>(width_, height_, TPixelFormat::pf32bit);
  for (int y = 0; y < height_; ++y)
    BGRAToRGBAPixels(RowAddress(height_ - 1 - y), bitmap->ScanLine(y), size_t(width_));
  return bitmap;
}

void TGLBitmap32::AlphaFromIntensity() {
  for (size_t i = 0; i < data_.size(); i += 4)
    data_[i + 3] = uint8_t((data_[i] + data_[i + 1] + data_[i + 2]) / 3);
}

void TGLBitmap32::AlphaFromSqrtIntensity() {
  // Takes the same truncated mean of the three colours as AlphaFromIntensity, then looks it up in
  // the table, so an index never exceeds 255.
  const uint8_t* root = SqrtIntensityTable();
  for (size_t i = 0; i < data_.size(); i += 4)
    data_[i + 3] = root[(data_[i] + data_[i + 1] + data_[i + 2]) / 3];
}

void TGLBitmap32::AlphaFromColorKey(uint32_t key) {
  // Red sits in the lowest byte of the key, and the top byte is ignored: 0x00FF8000 means red 0,
  // green 128, blue 255. Only exact matches become transparent.
  uint8_t r = key & 0xFF, g = key >> 8 & 0xFF, b = key >> 16 & 0xFF;
  for (size_t i = 0; i < data_.size(); i += 4)
    data_[i + 3] = data_[i] == r && data_[i + 1] == g && data_[i + 2] == b ? 0 : 255;
}

void TGLBitmap32::FillAlpha(uint8_t value) {
  for (size_t i = 3; i < data_.size(); i += 4) data_[i] = value;
}

void TGLBitmap32::InvertAlphaChannel() {
  for (size_t i = 3; i < data_.size(); i += 4) data_[i] = uint8_t(255 - data_[i]);
}

void TGLBitmap32::ApplyBrightness(float factor) {
  // Built before the test for data, so a negative factor asserts even on an empty bitmap.
  TByteTable table = BrightnessTable(factor);
  if (!data_.empty()) ApplyTable(table, data_.data(), data_.size() / 4, 4);
}

void TGLBitmap32::ApplyGamma(float gamma) {
  TByteTable table = GammaTable(gamma);
  if (!data_.empty()) ApplyTable(table, data_.data(), data_.size() / 4, 4);
}

void TGLBitmap32::HeightToNormalMap(float scale, bool wrapHorizontally, bool wrapVertically) {
  if (data_.empty() || IsEmpty()) return;
  // A second buffer, because heights are still read from the old pixels of neighbours already
  // processed.
  std::vector<uint8_t> normals(data_.size());
  int w = width_, h = height_;
  // The green channel serves as the height.
  auto height = [&](int x, int y) { return float(data_[(size_t(y) * w + x) * 4 + 1]); };
  // Wrapping takes neighbours modulo the size, so widths that are not powers of two work too.
  auto neighbours = [](int i, int size, bool wrap, int& before, int& after) {
    if (wrap) {
      // Adding the size keeps the left operand from going negative: for i = 0 and size 4, `before`
      // is 3.
      before = (i - 1 + size) % size, after = (i + 1) % size;
    } else {
      // At a border the pixel stands in for its missing neighbour, so the slope there spans one
      // step instead of two.
      before = std::max(i - 1, 0), after = std::min(i + 1, size - 1);
    }
  };
  // Moves the signed range to bytes with 128 as zero: -128 gives 0 and 127 gives 255.
  auto encode = [](float v) { return uint8_t(std::nearbyint(std::clamp(v, -128.0f, 127.0f) + 128.0f)); };
  for (int y = 0; y < h; ++y) {
    int above, below;
    neighbours(y, h, wrapVertically, above, below);
    for (int x = 0; x < w; ++x) {
      int left, right;
      neighbours(x, w, wrapHorizontally, left, right);
      float dx = scale * (height(left, y) - height(right, y));
      float dy = scale * (height(x, above) - height(x, below));
      // Scales the vector (dx, dy, 1) to length 127. Flat ground gives 128, 128, 255; with dx = 1
      // and dy = 0, n is about 89.8 and the pixel is 218, 128, 218.
      float n = 127.0f / std::sqrt(dx * dx + dy * dy + 1.0f);
      uint8_t* out = normals.data() + (size_t(y) * w + x) * 4;
      out[0] = encode(dx * n), out[1] = encode(dy * n), out[2] = encode(n), out[3] = 255;
    }
  }
  data_ = std::move(normals);
}

}  // namespace kv

// JPEG pictures, decoded with libjpeg-turbo into a 24-bit bitmap.
#pragma once
#include <cstdint>

#include "core/image/graphics.h"

namespace kv {

// A JPEG file of more scans than this is refused (progressive files have a dozen or so).
constexpr int kMaxJpegScans = 100;

// A JPEG picture: keeps the file's bytes (saved unchanged) and their decoded pixels.
class TJPEGImage : public TGraphic {
  KV_CLASS(TJPEGImage)
public:
  TJPEGImage() = default;
  int Width() const override { return bitmap_.Width(); }
  int Height() const override { return bitmap_.Height(); }
  // Decodes baseline and progressive JPEG (grey, YCbCr, RGB, CMYK); raises EInvalidGraphic
  // "JPEG error: ..." on a broken or truncated file.
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) const override;
  // Encodes a bitmap as a baseline JPEG of the given quality (1 to 100); the picture then holds
  // those bytes and their decoded pixels, as if it had been read from them.
  void Compress(const TBitmap& source, int quality = 90);
  void DrawTo(TBitmap& dest) const override { dest.Assign(bitmap_); }
  std::unique_ptr<TGraphic> Clone() const override;
  // The decoded pixels (24 bits, top row first).
  const TBitmap& Bitmap() const { return bitmap_; }

private:
  std::string data_;
  TBitmap bitmap_;
};

// The JPEG pictures this process has decoded so far (tests and benchmarks count work with it).
int64_t JpegDecodeCount();

}  // namespace kv

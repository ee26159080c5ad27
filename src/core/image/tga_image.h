// Truevision Targa pictures: uncompressed and run-length true-colour images of 24 and 32 bits.
#pragma once
#include "core/image/graphics.h"

namespace kv {

// A Targa file that cannot be read or a bitmap that cannot be written as one.
KV_EXCEPTION(ETGAException, EInvalidGraphic);

// A bitmap that loads and saves the Targa format (registered for the extension "tga").
class TTGAImage : public TBitmap {
  KV_CLASS(TTGAImage)
public:
  TTGAImage() = default;
  // Reads types 0 (no image), 2 (raw) and 10 (run-length) at 24 or 32 bits a pixel.
  void LoadFromStream(TStream& stream) override;
  // Writes an uncompressed, bottom-up image of the bitmap's depth.
  void SaveToStream(TStream& stream) const override;
  std::unique_ptr<TGraphic> Clone() const override;
};

}  // namespace kv

// A system font opened with FreeType at a pixel size. The font's name and style are resolved
// through fontconfig, which falls back to the closest installed family (DejaVu Sans on our
// systems) when the named one is missing. Text is Windows-1252; measures and drawing follow the
// platform canvas: advances in whole pixels, text height = ascent + descent of the font.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "core/image/graphics.h"
#include "platform/font.h"
#include "platform/font_files.h"
#include "platform/exceptions.h"

namespace kv {

class TFontFace {
public:
  // The font resolved and opened at its height; `pixelHeightOverride` (> 0) replaces the em
  // height. Raises EFontError naming the font when nothing can be opened.
  static std::unique_ptr<TFontFace> Open(const TFont& font, int pixelHeightOverride = 0);
  ~TFontFace();
  TFontFace(const TFontFace&) = delete;
  TFontFace& operator=(const TFontFace&) = delete;

  // The file fontconfig chose.
  const std::string& FileName() const { return fileName_; }
  int Ascent() const { return ascent_; }
  int Descent() const { return descent_; }
  // Height of any text: ascent + descent.
  int TextHeight() const { return ascent_ + descent_; }
  // Advance of one character in whole pixels.
  int CharWidth(unsigned char code) const { return advances_[code]; }
  // Sum of the advances.
  int TextWidth(std::string_view text) const;
  // Draws the text white on the 32-bit bitmap (coverage kept as the brighter grey), its top-left
  // at (x, y), nothing outside the clip rectangle [clipLeft, clipRight) x [clipTop, clipBottom).
  void DrawText(TBitmap& dest, std::string_view text, int x, int y, int clipLeft, int clipTop, int clipRight,
                int clipBottom);

private:
  struct TImpl;
  explicit TFontFace(std::unique_ptr<TImpl> impl);
  std::unique_ptr<TImpl> impl_;
  std::string fileName_;
  int ascent_ = 0, descent_ = 0;
  std::array<int, 256> advances_{};
};

}  // namespace kv

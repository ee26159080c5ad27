// TFont: the description of a system font (name, height, style, character set, colour) that the
// system-font bitmap font rasterises. Heights follow the Windows rule: negative values are the
// character (em) height in pixels, positive values the cell height; Size is in points at 96 pixels
// an inch.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/persistent.h"

namespace kv {

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

class TFont : public TPersistent {
  KV_CLASS(TFont)
public:
  static constexpr int kPixelsPerInch = 96;

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { Change(name_, name); }
  int Height() const { return height_; }
  void SetHeight(int height) { Change(height_, height); }
  // Points: -Height x 72 / 96, rounded.
  int Size() const;
  // Height := -(size x 96 / 72), rounded.
  void SetSize(int points);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style) { Change(style_, style); }
  bool Bold() const { return (style_ & fsBold) != 0; }
  bool Italic() const { return (style_ & fsItalic) != 0; }
  int Charset() const { return charset_; }
  void SetCharset(int charset) { Change(charset_, charset); }
  // A Windows colour (red in the low byte).
  uint32_t Color() const { return color_; }
  void SetColor(uint32_t color) { Change(color_, color); }
  // Copies every property from another font, then one change.
  void Assign(const TPersistent* source) override;

  // Called after every change.
  std::function<void()> OnChange;

private:
  template <class T>
  void Change(T& field, const T& value) {
    if (field == value) return;
    field = value;
    if (OnChange) OnChange();
  }

  std::string name_ = "MS Sans Serif";
  int height_ = -11;
  TFontStyles style_ = 0;
  int charset_ = 1;  // DEFAULT_CHARSET
  uint32_t color_ = 0;
};

}  // namespace kv

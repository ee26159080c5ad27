// TFont: size and height conversions and copying.
#include "platform/font.h"

#include <cmath>

namespace kv {

KV_CLASS_IMPL(TFont, TPersistent)

int TFont::Size() const { return int(std::lround(-height_ * 72.0 / kPixelsPerInch)); }

// 8 points give 10.67, so height -11; Size turns that into 8.25 and back to 8.
void TFont::SetSize(int points) { SetHeight(-int(std::lround(points * double(kPixelsPerInch) / 72.0))); }

// Fields are set directly, not through the setters, so OnChange runs once; assigning a font to
// itself runs nothing.
void TFont::Assign(const TPersistent* source) {
  auto* font = dynamic_cast<const TFont*>(source);
  if (!font) return TPersistent::Assign(source);
  if (font == this) return;
  name_ = font->name_, height_ = font->height_, style_ = font->style_;
  charset_ = font->charset_, color_ = font->color_;
  if (OnChange) OnChange();
}

}  // namespace kv

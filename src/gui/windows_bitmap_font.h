// TGLWindowsBitmapFont: a bitmap font whose glyph sheet is rasterised at run time from a system
// font. Every character of the ranges is measured, the glyphs are packed into the smallest
// power-of-two sheet that holds them all (64 to 512 pixels a side), drawn white on black and
// uploaded as an alpha-only texture, so the text colour is the colour given to DrawText.
#pragma once
#include <functional>
#include <memory>

#include "gui/bitmap_font.h"
#include "platform/font.h"

namespace kv {

class TFontFace;

// The sheet sizes tried, each side, smallest first.
constexpr int kGlyphSheetSizes[] = {64, 128, 256, 512};

struct TGlyphSheetSize {
  int width = 0, height = 0;
};
// Of the sizes `accepts` takes (heights in the outer loop, widths in the inner), the smallest
// area; at equal area the squarer; at a full tie the first found. {0, 0} when none.
TGlyphSheetSize ChooseGlyphSheetSize(const std::function<bool(int width, int height)>& accepts);

class TGLWindowsBitmapFont : public TGLCustomBitmapFont {
  KV_CLASS(TGLWindowsBitmapFont)
public:
  // Font white, alpha from intensity, one range ' '..'}', glyphs rasterised once.
  explicit TGLWindowsBitmapFont(TComponent* owner = nullptr);
  ~TGLWindowsBitmapFont() override;

  // The system font; every change of it releases the texture and invalidates the users.
  TFont& Font() { return font_; }
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& font) { font_.Assign(&font); }

  // Rebuilds CharWidth, CharHeight, HSpaceFix, the widths, the sheet and the rectangles from Font
  // and Ranges. Raises EGLFontTooLarge when no sheet up to 512 x 512 holds the glyphs; the next
  // attempt then uses a 6-point face, until Font changes (Font itself keeps its size).
  virtual void RasteriseGlyphs();
  // Places the glyphs of positive width in a W x H sheet, row by row; draws them and stores their
  // rectangles when `face` is given. Returns the number placed.
  int PackGlyphs(int width, int height, TFontFace* face, TBitmap* sheet);
  // The distinct codes of positive width: the glyphs a sheet must hold.
  int GlyphCount();

  // Releases the texture, invalidates the users, then forwards the change.
  void SignalChange(TObject* sender) override;
  int GlyphTextureFormat() const override;

protected:
  void PrepareGlyphTexture() override;
  // Measures CharWidth, CharHeight, HSpaceFix and the widths from Font without drawing the sheet,
  // so text is measured right between a change of Font and the next draw.
  void BuildGlyphMetrics() override;

private:
  std::unique_ptr<TFontFace> OpenFace() const;
  void MeasureGlyphs(const TFontFace& face);

  TFont font_;
  int fallbackPixelHeight_ = 0;  // > 0 after a sheet failed: the next attempt's em height
};

// The system font stored with its form; behaves as TGLWindowsBitmapFont.
class TGLStoredBitmapFont : public TGLWindowsBitmapFont {
  KV_CLASS(TGLStoredBitmapFont)
public:
  using TGLWindowsBitmapFont::TGLWindowsBitmapFont;
};

// No sheet up to 512 x 512 holds the glyphs.
KV_EXCEPTION(EGLFontTooLarge, Exception);

}  // namespace kv

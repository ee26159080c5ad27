// TFontFace over FreeType, with fontconfig resolving font names to files.
#include "gui/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>

#include "platform/font_files.h"
#include "platform/text_encoding.h"
#include "platform/text_utils.h"

namespace kv {

namespace {

// Opens a system font with FreeType, measures it once and draws text from it into a bitmap. Open
// fixes the pixel size and any synthetic style first, then fills the ascent, descent and advance
// table, since these depend on both. TextWidth and DrawText share that table, so the pen moves by
// the same whole-pixel steps that were measured.
constexpr int kDefaultPixelHeight = 16;  // a height of 0 asks for the system's default size

}  // namespace

struct TFontFace::TImpl {
  FT_Face face = nullptr;
  bool emboldenGlyphs = false;
  ~TImpl() {
    if (face) FT_Done_Face(face);
  }
  // Loads and renders one code's glyph; false when FreeType cannot.
  bool Load(unsigned char code, bool render) {
    if (FT_Load_Char(face, FT_ULong(Cp1252ToCodePoint(code)), FT_LOAD_DEFAULT) != 0)
      return false;
    // Emboldening works on the outline and widens the advance too, so it comes before rendering
    // and also applies when only measuring.
    if (emboldenGlyphs) FT_GlyphSlot_Embolden(face->glyph);
    return !render || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0;
  }
};

TFontFace::TFontFace(std::unique_ptr<TImpl> impl) : impl_(std::move(impl)) {}
TFontFace::~TFontFace() = default;

std::unique_ptr<TFontFace> TFontFace::Open(const TFont& font, int pixelHeightOverride) {
  const TFontFile file = ResolveFontFile(font);
  auto impl = std::make_unique<TImpl>();
  impl->face = OpenFontFace(font);
  FT_Face face = impl->face;
  // Negative heights are the em height; positive ones the cell (ascent + descent).
  int emPixels = kDefaultPixelHeight;
  if (pixelHeightOverride > 0) {
    emPixels = pixelHeightOverride;
  } else if (font.Height() < 0) {
    emPixels = -font.Height();
  } else if (font.Height() > 0) {
    // The face's descender is negative, so this is the full cell in font units. With 2048 units
    // per em and a cell of 2384, a height of 20 gives 20 * 2048 / 2384 = 17 em pixels.
    const int cellUnits = std::max(1, int(face->ascender - face->descender));
    emPixels = std::max(1, int(font.Height() * long(face->units_per_EM) / cellUnits));
  }
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(emPixels));
  // Styles the file lacks are synthesised: a slant for italic, emboldened outlines for bold.
  if (font.Italic() && !(face->style_flags & FT_STYLE_FLAG_ITALIC)) {
    // 16.16 fixed point: 0x10000 is 1 and 0x3333 about 0.2, so x shifts right by a fifth of the
    // height.
    FT_Matrix shear{0x10000, 0x3333, 0, 0x10000};
    FT_Set_Transform(face, &shear, nullptr);
  }
  impl->emboldenGlyphs = font.Bold() && !(face->style_flags & FT_STYLE_FLAG_BOLD);

  std::unique_ptr<TFontFace> result(new TFontFace(std::move(impl)));
  result->fileName_ = file.path;
  // FreeType metrics are in 1/64 pixel; adding 63 rounds up, so 14.25 pixels (912) becomes 15.
  result->ascent_ = int((face->size->metrics.ascender + 63) >> 6);
  result->descent_ = int((-face->size->metrics.descender + 63) >> 6);
  for (int code = 0; code < 256; ++code) {
    // Adding 32 rounds to the nearest pixel: 7.5 (480) becomes 8. Codes that fail to load keep
    // advance 0.
    if (result->impl_->Load(static_cast<unsigned char>(code), false))
      result->advances_[size_t(code)] = int((face->glyph->advance.x + 32) >> 6);
  }
  return result;
}

int TFontFace::TextWidth(std::string_view text) const {
  int width = 0;
  for (unsigned char c : text) width += advances_[c];
  return width;
}

void TFontFace::DrawText(TBitmap& dest, std::string_view text, int x, int y, int clipLeft, int clipTop,
                         int clipRight, int clipBottom) {
  clipLeft = std::max(clipLeft, 0), clipTop = std::max(clipTop, 0);
  clipRight = std::min(clipRight, dest.Width()), clipBottom = std::min(clipBottom, dest.Height());
  const int bytesPerPixel = dest.BytesPerPixel();
  const int baseline = y + ascent_;
  int penX = x;
  for (unsigned char c : text) {
    if (!impl_->Load(c, true)) continue;
    const FT_GlyphSlot slot = impl_->face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int left = penX + slot->bitmap_left, top = baseline - slot->bitmap_top;
    for (int row = 0; row < int(bitmap.rows); ++row) {
      const int py = top + row;
      if (py < clipTop || py >= clipBottom) continue;
      const uint8_t* coverage = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
      uint8_t* line = dest.ScanLine(py);
      for (int col = 0; col < int(bitmap.width); ++col) {
        const int px = left + col;
        if (px < clipLeft || px >= clipRight || coverage[col] == 0) continue;
        uint8_t* pixel = line + ptrdiff_t(px) * bytesPerPixel;
        // Taking the maximum keeps overlapping neighbours intact: coverage 90 over an existing 200
        // leaves 200.
        const uint8_t grey = std::max(pixel[0], coverage[col]);
        pixel[0] = pixel[1] = pixel[2] = grey;
      }
    }
    penX += advances_[c];
  }
}

}  // namespace kv

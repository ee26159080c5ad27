// TGLWindowsBitmapFont: measuring, packing and drawing the glyph sheet from a system font.
#include "gui/windows_bitmap_font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/gl/gl_binding.h"
#include "gui/font_face.h"

namespace kv {

// Turns a system font into a glyph sheet: it measures each code in the ranges, finds the smallest
// sheet that holds them, and draws them into it. The same packing walk serves for trying sizes and
// for drawing, so a size that passed the trial has room for the real glyphs. Any change releases
// the texture, and PrepareGlyphTexture rasterises again before the base class continues.
KV_REGISTER_CLASS(TGLWindowsBitmapFont, TGLCustomBitmapFont)
KV_REGISTER_CLASS(TGLStoredBitmapFont, TGLWindowsBitmapFont)

namespace {

constexpr int kFallbackPointSize = 6;
constexpr uint32_t kWhite = 0xFFFFFF;

}  // namespace

TGlyphSheetSize ChooseGlyphSheetSize(const std::function<bool(int width, int height)>& accepts) {
  TGlyphSheetSize best;
  for (int h : kGlyphSheetSizes) {
    for (int w : kGlyphSheetSizes) {
      if (!accepts(w, h)) continue;
      const long area = long(w) * h, bestArea = long(best.width) * best.height;
      // The width test admits the first accepted size, as the best area is still 0. On equal area
      // the squarer sheet wins: 256 x 256 beats 512 x 128. On a full tie the earlier one stays. If
      // nothing is accepted, the width returned is 0.
      if (best.width == 0 || area < bestArea ||
          (area == bestArea && std::abs(w - h) < std::abs(best.width - best.height)))
        best = {w, h};
    }
  }
  return best;
}

TGLWindowsBitmapFont::TGLWindowsBitmapFont(TComponent* owner) : TGLCustomBitmapFont(owner) {
  // The colour is set before OnChange exists, so it signals nothing. White gives glyph pixels full
  // intensity, which the alpha-from-intensity mode turns into full alpha.
  font_.SetColor(kWhite);
  font_.OnChange = [this] {
    // A changed font is tried at its own size again, even if the previous one had to fall back.
    fallbackPixelHeight_ = 0;
    SignalChange(this);
  };
  SetGlyphsAlpha(tiaAlphaFromIntensity);
  Ranges().AddRange(' ', '}');
  RasteriseGlyphs();
}

// The handler captures this, so it is removed before the members are torn down.
TGLWindowsBitmapFont::~TGLWindowsBitmapFont() { font_.OnChange = nullptr; }

void TGLWindowsBitmapFont::SignalChange(TObject* sender) {
  ReleaseGlyphTexture();
  InvalidateUsers();
  TGLCustomBitmapFont::SignalChange(sender);
}

int TGLWindowsBitmapFont::GlyphTextureFormat() const { return GL_ALPHA; }

void TGLWindowsBitmapFont::PrepareGlyphTexture() {
  RasteriseGlyphs();
  TGLCustomBitmapFont::PrepareGlyphTexture();
}

int TGLWindowsBitmapFont::GlyphCount() {
  int count = 0;
  for (int code = 0; code < 256; ++code) count += GlyphWidth(uint8_t(code)) > 0;
  return count;
}

// Without face and sheet this is a dry run that only counts the glyphs that fit. A result below
// GlyphCount means the sheet is too small.
int TGLWindowsBitmapFont::PackGlyphs(int width, int height, TFontFace* face, TBitmap* sheet) {
  const int cellHeight = CharHeight();
  int x = 0, y = 0, count = 0;
  int code = 0;
  auto nextGlyph = [this](int from) {
    while (from < 256 && GlyphWidth(uint8_t(from)) <= 0) ++from;
    return from;
  };
  for (code = nextGlyph(0); code < 256;) {
    const int w = GlyphWidth(uint8_t(code));
    if (face && sheet) {
      const float fw = float(width), fh = float(height);
      // Texture t runs upwards while sheet rows run down, hence fh minus y. The sides are drawn in
      // by 1.05 pixels: a glyph 10 wide at x = 0 has a 12-pixel cell and samples from 1.05 to
      // 10.95.
      StoreGlyphRect(uint8_t(code), {(float(x) + 1.05f) / fw, (fh - (float(y) + 0.05f)) / fh,
                                     (float(x + w + 2) - 1.05f) / fw, (fh - (float(y + cellHeight) - 0.05f)) / fh});
      const char text[2] = {char(code), ' '};
      face->DrawText(*sheet, std::string_view(text, 2), x + 1, y + 1, x, y, x + w + 2, y + cellHeight);
    }
    ++count;
    const int next = nextGlyph(code + 1);
    // Looks ahead to the next glyph's cell. In a sheet 128 wide, a glyph 10 wide at x = 100 ends
    // at 112; a next one 20 wide would need 134, so it starts a new row. If that row does not fit,
    // the walk stops with the next glyph uncounted.
    if (next < 256 && x + (w + 2) + (GlyphWidth(uint8_t(next)) + 2) > width) {
      x = 0;
      y += cellHeight;
      if (y + cellHeight > height) break;
    } else {
      x += w + 2;
    }
    code = next;
  }
  return count;
}

void TGLWindowsBitmapFont::BuildGlyphMetrics() { MeasureGlyphs(*OpenFace()); }

std::unique_ptr<TFontFace> TGLWindowsBitmapFont::OpenFace() const { return TFontFace::Open(font_, fallbackPixelHeight_); }

void TGLWindowsBitmapFont::MeasureGlyphs(const TFontFace& face) {
  int charWidth = std::max({face.TextWidth("M"), face.TextWidth("W"), face.TextWidth("_")}) + 2;
  const int charHeight = face.TextHeight() + 2;
  int hSpaceFix = 0;
  if (font_.Italic()) {
    // Italic glyphs get a third more room, taken back through the negative space fix. A width of
    // 18 gives a fix of -6 and a cell of 24, and each glyph is stored 6 pixels wider.
    hSpaceFix = -(charWidth / 3);
    charWidth += charWidth / 3;
  }
  SetCharSizeQuietly(charWidth, charHeight);
  SetHSpaceFix(hSpaceFix);
  // Codes outside the ranges keep width 0, which GlyphCount and PackGlyphs read as no glyph.
  FillGlyphWidths(0);
  for (int i = 0; i < Ranges().Count(); ++i) {
    const TBitmapFontRange* range = Ranges().Items(i);
    if (range->StopASCII() < range->StartASCII()) continue;
    // An int counter lets a range ending at 255 finish; an 8-bit one would wrap to 0.
    for (int code = range->StartASCII(); code <= range->StopASCII(); ++code)
      StoreGlyphWidth(uint8_t(code), face.CharWidth(uint8_t(code)) - hSpaceFix);
  }
}

void TGLWindowsBitmapFont::RasteriseGlyphs() {
  InvalidateUsers();
  auto face = OpenFace();
  MeasureGlyphs(*face);

  // Every distinct code of positive width is one glyph: codes of overlapping ranges are placed
  // once, and codes the face draws with no width take no cell.
  const int glyphs = GlyphCount();
  const TGlyphSheetSize size =
      ChooseGlyphSheetSize([&](int w, int h) { return PackGlyphs(w, h, nullptr, nullptr) == glyphs; });
  if (size.width == 0) {
    // Points are 1/72 inch, so 6 points at 96 pixels per inch would be 8 pixels. This attempt
    // still throws; the smaller height takes effect the next time a face is opened and lasts until
    // the font changes.
    fallbackPixelHeight_ = int(std::lround(kFallbackPointSize * double(TFont::kPixelsPerInch) / 72.0));
    DropGlyphMetrics();  // measured again at the smaller face the next attempt uses
    throw EGLFontTooLarge("Characters are too large or too many. Unable to create font texture.");
  }
  auto sheet = std::make_unique<TBitmap>(size.width, size.height, TPixelFormat::pf32bit);
  // Draws with the face that was measured, so the widths match the cells.
  PackGlyphs(size.width, size.height, face.get(), sheet.get());
  HoldPictureChanges(true);
  Glyphs().TakeGraphic(std::move(sheet));
  HoldPictureChanges(false);
}

}  // namespace kv

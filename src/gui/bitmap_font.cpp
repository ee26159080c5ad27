// Bitmap fonts: ranges, width and rectangle tables, sheet upload and text drawing.
#include "gui/bitmap_font.h"

#include <algorithm>

#include "core/gl/gl_binding.h"
#include "core/gl/render_context_info.h"
#include "core/gl/state_cache.h"
#include "core/image/bitmap32.h"
#include "core/math/scalar_math.h"
#include "gui/quad_batch.h"
#include "platform/assertion.h"
#include "platform/text_utils.h"

namespace kv {

// Maps character codes to cells of one picture, the glyph sheet, and draws strings as textured
// quads. Ranges assign codes to cells; from them and the cell sizes come two 256-entry tables,
// widths and texture rectangles, filled on demand and emptied by InvalidateUsers, which then tells
// the registered users. DrawText first makes sure that the texture is uploaded, because the
// rectangles are divided by the texture's size, then measures, lays out the lines and draws one
// batch of quads. The table state and the dirty flag of the texture are separate: dropping the
// tables does not upload the sheet again.
KV_REGISTER_CLASS(TBitmapFontRange, TCollectionItem)
KV_CLASS_IMPL(TBitmapFontRanges, TCollection)
KV_CLASS_IMPL(TGLCustomBitmapFont, TGLUpdateAbleComponent)
KV_REGISTER_CLASS(TGLBitmapFont, TGLCustomBitmapFont)

namespace {

constexpr int kCodes = 256;
constexpr uint8_t kCarriageReturn = 13;

// Smallest power of two not below n: 100 gives 128, 128 stays 128, and 0 gives 1.
int NextPowerOfTwo(int n) {
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

// The filter is used as an index, so the table must keep the order of TGLMinFilter's values; a
// value outside it would read past the array.
GLenum GLMinFilter(TGLMinFilter filter) {
  static constexpr GLenum kValues[] = {GL_NEAREST, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST,
                                       GL_LINEAR_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_LINEAR,
                                       GL_LINEAR_MIPMAP_LINEAR};
  return kValues[filter];
}

GLenum GLMagFilter(TGLMagFilter filter) { return filter == maNearest ? GL_NEAREST : GL_LINEAR; }

}  // namespace

// ---- Ranges ----

void TBitmapFontRange::SetStartASCII(uint8_t code) {
  if (code == start_) return;
  start_ = code;
  if (start_ > stop_) stop_ = start_;
}

void TBitmapFontRange::SetStopASCII(uint8_t code) {
  if (code == stop_) return;
  stop_ = code;
  if (stop_ < start_) start_ = stop_;
}

// The last cell follows from the run's length: codes 32 to 126 starting at cell 0 show glyphs 0 to
// 94.
std::string TBitmapFontRange::DisplayName() const {
  return Format("ASCII [#%d, #%d] -> Glyphs [%d, %d]", start_, stop_, startGlyphIdx_,
                startGlyphIdx_ + stop_ - start_);
}

// Copies the fields directly, without the coupling in the setters, since the source already holds
// an ordered pair. Other source types go to the base class.
void TBitmapFontRange::Assign(const TPersistent* source) {
  if (auto* range = dynamic_cast<const TBitmapFontRange*>(source)) {
    start_ = range->start_, stop_ = range->stop_, startGlyphIdx_ = range->startGlyphIdx_;
    return;
  }
  TCollectionItem::Assign(source);
}

TBitmapFontRanges::TBitmapFontRanges(TPersistent* owner) : TCollection(TBitmapFontRange::StaticClass(), owner) {}

// A new range is 0..0, so setting the start first drags the stop along: (65, 90) passes through
// 65..65 and ends as 65..90. Reversed arguments collapse: (90, 65) goes to 90..90, then the stop
// pulls the start down to 65..65.
TBitmapFontRange* TBitmapFontRanges::AddRange(uint8_t start, uint8_t stop) {
  TBitmapFontRange* range = Add();
  range->SetStartASCII(start);
  range->SetStopASCII(stop);
  return range;
}

// Both ends are inclusive, so 32..126 counts 95 codes. Codes shared by two ranges count twice.
int TBitmapFontRanges::CodeCount() const {
  int count = 0;
  for (int i = 0; i < Count(); ++i) count += Items(i)->StopASCII() - Items(i)->StartASCII() + 1;
  return count;
}

// ---- Font ----

TGLCustomBitmapFont::TGLCustomBitmapFont(TComponent* owner) : TGLUpdateAbleComponent(owner) {
  glyphs_.OnChange = [this] {
    if (!pictureChangesHeld_) InvalidateUsers();
  };
}

TGLCustomBitmapFont::~TGLCustomBitmapFont() {
  // The callback captures this and would reach users_, which is destroyed before glyphs_, so it is
  // detached first.
  glyphs_.OnChange = nullptr;
  // Users drop their reference when told; a throwing assertion cannot leave a destructor.
  while (!users_.empty()) {
    TGLUpdateAbleComponent* user = users_.back();
    user->Notification(this, opRemove);
    // Removes the user here if its notification did not, otherwise the loop would never end. The
    // identity check avoids dropping a different user that has become the last one.
    if (!users_.empty() && users_.back() == user) users_.pop_back();
  }
}

void TGLCustomBitmapFont::SetRanges(const TBitmapFontRanges& ranges) {
  ranges_.Assign(&ranges);
  InvalidateUsers();
}

// The comparison uses the value as passed, before clamping, so passing 0 when 1 is stored still
// invalidates the users.
void TGLCustomBitmapFont::SetCharWidth(int width) {
  if (width == charWidth_) return;
  charWidth_ = width < 2 ? 1 : width;
  InvalidateUsers();
}

void TGLCustomBitmapFont::SetCharHeight(int height) {
  if (height == charHeight_) return;
  charHeight_ = height < 2 ? 1 : height;
  InvalidateUsers();
}

void TGLCustomBitmapFont::SetGlyphsIntervalX(int interval) {
  glyphsIntervalX_ = std::max(interval, 0);
  InvalidateUsers();
}

void TGLCustomBitmapFont::SetGlyphsIntervalY(int interval) {
  glyphsIntervalY_ = std::max(interval, 0);
  InvalidateUsers();
}

void TGLCustomBitmapFont::SetHSpace(int space) {
  hSpace_ = std::max(space, 0);
  InvalidateUsers();
}

void TGLCustomBitmapFont::SetVSpace(int space) {
  vSpace_ = std::max(space, 0);
  InvalidateUsers();
}

void TGLCustomBitmapFont::SetMinFilter(TGLMinFilter filter) {
  if (filter == minFilter_) return;
  minFilter_ = filter;
  // The filter reaches GL only during an upload in EnsureTexture, so the texture has to be marked
  // dirty for the change to show.
  textureDirty_ = true;
  InvalidateUsers();
}

void TGLCustomBitmapFont::SetMagFilter(TGLMagFilter filter) {
  if (filter == magFilter_) return;
  magFilter_ = filter;
  textureDirty_ = true;
  InvalidateUsers();
}

int TGLCustomBitmapFont::GlyphWidth(uint8_t code) {
  EnsureGlyphMetrics();
  return glyphWidths_[code];
}

// An override must leave the width table filled, because callers index it straight after
// EnsureGlyphMetrics.
void TGLCustomBitmapFont::BuildGlyphMetrics() { FillGlyphWidths(-1); }

void TGLCustomBitmapFont::DropGlyphMetrics() {
  glyphWidths_.clear();
  glyphRects_.clear();
}

void TGLCustomBitmapFont::FillGlyphWidths(int width) {
  glyphWidths_.assign(kCodes, width < 0 ? charWidth_ : width);
}

// An empty table is first filled with the cell width, so the other 255 codes have a usable entry;
// once filled, BuildGlyphMetrics is no longer called on demand. Stored widths last until the next
// InvalidateUsers.
void TGLCustomBitmapFont::StoreGlyphWidth(uint8_t code, int width) {
  if (glyphWidths_.empty()) FillGlyphWidths(-1);
  glyphWidths_[code] = width;
}

// Once one rectangle is stored, GlyphTexRect stops building from the ranges, so codes without a
// stored rectangle keep an all-zero one.
void TGLCustomBitmapFont::StoreGlyphRect(uint8_t code, const TGlyphRect& rect) {
  if (glyphRects_.size() != kCodes) glyphRects_.assign(kCodes, TGlyphRect{});
  glyphRects_[code] = rect;
}

// Spacing goes between characters, so one HSpace is taken off the end. With the default cell width
// 16 and HSpace 1, "AB" measures 2 * 1 - 1 + 32 = 33.
int TGLCustomBitmapFont::TextPixelWidth(const std::string& text) {
  if (text.empty()) return 0;
  EnsureGlyphMetrics();
  int width = int(text.size()) * (hSpace_ + hSpaceFix_) - hSpace_;
  for (unsigned char c : text) width += GlyphWidth(c);
  return width;
}

int TGLCustomBitmapFont::GlyphsPerRow() const {
  int width = glyphs_.Width();
  if (width == 0) return 0;
  // The last cell needs no interval after it, hence the interval added to the width: 256 pixels
  // with cells of 16 and an interval of 2 give 258 / 18 = 14 cells.
  return (width + glyphsIntervalX_) / (glyphsIntervalX_ + charWidth_);
}

void TGLCustomBitmapFont::BuildGlyphRects() {
  glyphRects_.assign(kCodes, TGlyphRect{});
  const int perRow = GlyphsPerRow();
  const float tw = float(texWidth_), th = float(texHeight_);
  if (perRow <= 0) return;
  // Later ranges overwrite earlier ones where codes overlap, and codes in no range keep the
  // all-zero rectangle.
  for (int i = 0; i < ranges_.Count(); ++i) {
    const TBitmapFontRange* range = ranges_.Items(i);
    if (range->StopASCII() < range->StartASCII()) continue;
    for (int k = 0; k <= range->StopASCII() - range->StartASCII(); ++k) {
      const int code = range->StartASCII() + k, glyph = range->StartGlyphIdx() + k;
      // With 16 cells of 16 pixels per row and no intervals, glyph 33 is column 1, row 2, so its
      // corner is x = 16, y = 32.
      const float x = float((glyph % perRow) * (charWidth_ + glyphsIntervalX_));
      const float y = float((glyph / perRow) * (charHeight_ + glyphsIntervalY_));
      TGlyphRect& rect = glyphRects_[size_t(code)];
      // The 0.05 pixel inset keeps the coordinates inside the cell. The t axis is flipped: the
      // sheet's top row lies near t = 1.
      rect.left = (x + 0.05f) / tw;
      rect.top = (th - (y + 0.05f)) / th;
      rect.right = (x + float(GlyphWidth(uint8_t(code))) - 0.05f) / tw;
      rect.bottom = (th - (y + float(charHeight_) - 0.05f)) / th;
    }
  }
}

TGlyphRect TGLCustomBitmapFont::GlyphTexRect(uint8_t code) {
  EnsureGlyphMetrics();
  if (glyphRects_.empty()) BuildGlyphRects();
  return glyphRects_[code];
}

void TGLCustomBitmapFont::AddUser(TGLUpdateAbleComponent* user) {
  KV_ASSERT_MSG(!users_.Contains(user),
                "Libs\\GL\\GLBitmapFont: user registered twice");
  users_.push_back(user);
}

void TGLCustomBitmapFont::RemoveUser(TGLUpdateAbleComponent* user) {
  users_.Remove(user);
}

void TGLCustomBitmapFont::InvalidateUsers() {
  DropGlyphMetrics();
  // Going backwards with the size checked again lets users leave the list while being signalled.
  // The tables are already empty by then, so a user that measures text in its handler gets new
  // values.
  for (size_t i = users_.size(); i-- > 0;) {
    if (i < users_.size()) users_[i]->SignalChange(this);
  }
}

void TGLCustomBitmapFont::ReleaseGlyphTexture() {
  textureHandle_->ReleaseHandle();
  textureDirty_ = true;
}

int TGLCustomBitmapFont::GlyphTextureFormat() const { return GL_RGBA; }

void TGLCustomBitmapFont::PrepareGlyphTexture() {
  const TGraphic* graphic = glyphs_.Graphic();
  TBitmap source;
  graphic->DrawTo(source);
  // The sheet at the top-left of a power-of-two bitmap; the rest stays black.
  TBitmap padded(NextPowerOfTwo(source.Width()), NextPowerOfTwo(source.Height()), TPixelFormat::pf24bit);
  for (int row = 0; row < source.Height(); ++row) {
    const uint8_t* from = source.ScanLine(row);
    uint8_t* to = padded.ScanLine(row);
    for (int x = 0; x < source.Width(); ++x) {
      // Only the three colour bytes are copied, whatever the source's pixel size; the alpha is
      // derived below.
      std::copy_n(from + size_t(x) * size_t(source.BytesPerPixel()), 3, to + size_t(x) * 3);
    }
  }
  TGLBitmap32 bitmap;
  bitmap.Assign(&padded);
  switch (glyphsAlpha_) {
    case tiaAlphaFromIntensity:
    case tiaLuminance: bitmap.AlphaFromIntensity(); break;
    case tiaSuperBlackTransparent: bitmap.AlphaFromColorKey(0); break;
    case tiaLuminanceSqrt: bitmap.AlphaFromSqrtIntensity(); break;
    case tiaOpaque: bitmap.FillAlpha(255); break;
    case tiaDefault:
    case tiaTopLeftPointColorTransparent: {
      const uint8_t* topLeft = padded.ScanLine(0);  // blue, green, red
      // The key has red in the low byte: blue 255, green 0, red 16 gives 0xFF0010.
      bitmap.AlphaFromColorKey(uint32_t(topLeft[2]) | uint32_t(topLeft[1]) << 8 | uint32_t(topLeft[0]) << 16);
      break;
    }
    default: KV_ASSERT_MSG(false, "Libs\\GL\\GLBitmapFont: unsupported glyph alpha");
  }
  bitmap.UploadAsTexture(GL_TEXTURE_2D, minFilter_, GlyphTextureFormat());
  texWidth_ = bitmap.Width();
  texHeight_ = bitmap.Height();
}

// The wrap and filter settings belong to the currently bound texture, so the glyph texture must be
// bound first. The unpack settings are global GL state, put back to GL's defaults.
void TGLCustomBitmapFont::ApplyTextureParameters() {
  GL->glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  GL->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  GL->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  GL->glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  GL->glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  GL->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  GL->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  GL->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(GLMinFilter(minFilter_)));
  GL->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(GLMagFilter(magFilter_)));
}

namespace {
void BindGlyphTexture(TRenderContextInfo& rci, GLuint name) {
  if (rci.glStates) {
    rci.glStates->BindTextureCached(0, GL_TEXTURE_2D, name);
  } else {
    GL->glBindTexture(GL_TEXTURE_2D, name);
  }
}
}  // namespace

void TGLCustomBitmapFont::EnsureTexture(TRenderContextInfo& rci) {
  if (!textureDirty_ && textureHandle_->Handle() != 0) return;
  if (textureHandle_->Handle() == 0) {
    textureHandle_->AllocateHandle(false);
    KV_ASSERT_MSG(textureHandle_->Handle() != 0, "Libs\\GL\\GLBitmapFont: no texture name");
  }
  BindGlyphTexture(rci, textureHandle_->Handle());
  if (glyphs_.Width() != 0) {
    PrepareGlyphTexture();
    ApplyTextureParameters();
  }
  // Cleared last, so an upload that throws is tried again at the next draw.
  textureDirty_ = false;
}

// Shift of the line beginning at start, up to the next carriage return: a 50-pixel line gives -50
// right-aligned and -25 centred. After a trailing carriage return start equals the text's length,
// which substr accepts, and the width is 0.
int TGLCustomBitmapFont::LineOffset(const std::string& text, size_t start, TAlignment alignment) {
  if (alignment == taLeftJustify) return 0;
  size_t end = text.find(char(kCarriageReturn), start);
  if (end == std::string::npos) end = text.size();
  const int width = TextPixelWidth(text.substr(start, end - start));
  return alignment == taRightJustify ? -width : RoundToInt(-width * 0.5);
}

void TGLCustomBitmapFont::DrawText(TRenderContextInfo& rci, const std::string& text, TAlignment alignment,
                                   TGLTextLayout layout, const TVector4f& color, const TVector4f* position,
                                   bool reverseY) {
  if (glyphs_.Width() == 0 || text.empty()) return;
  EnsureTexture(rci);
  EnsureGlyphMetrics();

  const float baseX = position ? position->x : 0.0f;
  const int lines = 1 + int(std::count(text.begin(), text.end(), char(kCarriageReturn)));
  // Three lines of 16 with VSpace 1 take 3 * 17 - 1 = 50. For tlBottom the first line then starts
  // at y = 50, and the third, two steps of 17 lower, spans 16 down to 0, right on the anchor.
  const int blockHeight = lines * (charHeight_ + vSpace_) - vSpace_;
  float layoutOffset = 0;
  if (layout == tlBottom) layoutOffset = float(blockHeight);
  if (layout == tlCenter) layoutOffset = float(RoundToInt(blockHeight * 0.5));
  float x = float(LineOffset(text, 0, alignment)) + baseX;
  float y = layoutOffset + (position ? position->y : 0.0f);
  const float dy = -float(charHeight_ + vSpace_);
  const float quadHeight = reverseY ? float(charHeight_) : -float(charHeight_);
  const float spaceAdvance = float(glyphWidths_[32] + hSpaceFix_ + hSpace_);

  static TQuadBatch quads;  // kept between calls: no allocation per frame
  quads.Clear();
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t code = uint8_t(text[i]);
    // Other codes below 32 neither draw nor advance, so a line feed after a carriage return adds
    // no second line break.
    if (code == kCarriageReturn) {
      x = float(LineOffset(text, i + 1, alignment)) + baseX;
      y += dy;
    } else if (code == 32) {
      x += spaceAdvance;
    } else if (code > 32) {
      const int w = glyphWidths_[code];
      if (w <= 0) continue;
      const TGlyphRect rect = GlyphTexRect(code);
      const float x1 = x + float(w), bottom = y + quadHeight;
      // Top-left, bottom-left, bottom-right, top-right: counter-clockwise with y up. With reverseY
      // the winding turns clockwise, which matters when face culling is on.
      quads.AddVertex(rect.left, rect.top, x, y);
      quads.AddVertex(rect.left, rect.bottom, x, bottom);
      quads.AddVertex(rect.right, rect.bottom, x1, bottom);
      quads.AddVertex(rect.right, rect.top, x1, y);
      x = x1 + float(hSpace_);
    }
  }

  // Direct enables: callers save and restore the enable attributes around the call, which the
  // state cache would not see.
  GL->glEnable(GL_TEXTURE_2D);
  GL->glDisable(GL_LIGHTING);
  GL->glEnable(GL_BLEND);
  GL->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  BindGlyphTexture(rci, textureHandle_->Handle());
  GL->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // Saves the current colour, so the text colour does not leak into later drawing.
  GL->glPushAttrib(GL_CURRENT_BIT);
  GL->glColor4f(color.x, color.y, color.z, color.w);
  quads.Draw();
  GL->glPopAttrib();
  if (rci.glStates) rci.glStates->ForgetBoundTextures();
}

}  // namespace kv

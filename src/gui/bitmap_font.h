// Bitmap fonts: character codes mapped onto cells of one glyph sheet (a picture), drawn as textured
// quads. Text-drawing objects (flat text, HUD text, GUI controls, the GUI layout) register as users
// of a font and are told when its glyph geometry changes. TGLBitmapFont takes a sheet prepared by
// hand; the system-font variant (windows_bitmap_font.h) rasterises its own.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_context_handles.h"
#include "core/image/graphics.h"
#include "core/image/texture_types.h"
#include "core/math/vector_types.h"
#include "core/persist/update_able.h"
#include "platform/collection.h"
#include "platform/indexed_list.h"

namespace kv {

struct TRenderContextInfo;
class TGLCustomBitmapFont;

// Horizontal placement of a text block relative to its anchor.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
// Vertical placement of a text block relative to its anchor.
enum TGLTextLayout { tlTop, tlCenter, tlBottom };

// A run of character codes mapped onto consecutive glyph cells.
class TBitmapFontRange : public TCollectionItem {
  KV_CLASS(TBitmapFontRange)
public:
  uint8_t StartASCII() const { return start_; }
  // Above StopASCII, StopASCII follows.
  void SetStartASCII(uint8_t code);
  uint8_t StopASCII() const { return stop_; }
  // Below StartASCII, StartASCII follows.
  void SetStopASCII(uint8_t code);
  // Glyph cell of StartASCII; negative values store 0.
  int StartGlyphIdx() const { return startGlyphIdx_; }
  void SetStartGlyphIdx(int index) { startGlyphIdx_ = index < 0 ? 0 : index; }
  // "ASCII [#start, #stop] -> Glyphs [first, last]".
  std::string DisplayName() const override;
  // Copies the three values of another range.
  void Assign(const TPersistent* source) override;

private:
  uint8_t start_ = 0, stop_ = 0;
  int startGlyphIdx_ = 0;
};

// The ranges of one font. Editing a range in place tells nobody; assigning the font's Ranges does.
class TBitmapFontRanges : public TCollection {
  KV_CLASS(TBitmapFontRanges)
public:
  explicit TBitmapFontRanges(TPersistent* owner = nullptr);
  TBitmapFontRange* Items(int index) const { return ItemAs<TBitmapFontRange>(index); }
  // A new range appended with codes 0..0.
  TBitmapFontRange* Add() { return static_cast<TBitmapFontRange*>(TCollection::Add()); }
  // A new range appended; its start is set, then its stop (with their coupling).
  TBitmapFontRange* AddRange(uint8_t start, uint8_t stop);
  // Sum over the ranges of stop - start + 1.
  int CodeCount() const;
};

// Texture rectangle of one glyph: left and right s, top and bottom t.
struct TGlyphRect {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const TGlyphRect&) const = default;
};

class TGLCustomBitmapFont : public TGLUpdateAbleComponent {
  KV_CLASS(TGLCustomBitmapFont)
public:
  explicit TGLCustomBitmapFont(TComponent* owner = nullptr);
  // A font that still has users fails an assertion.
  ~TGLCustomBitmapFont() override;

  TBitmapFontRanges& Ranges() { return ranges_; }
  const TBitmapFontRanges& Ranges() const { return ranges_; }
  // Copies the ranges, then InvalidateUsers.
  void SetRanges(const TBitmapFontRanges& ranges);
  // The glyph sheet; any change of it invalidates the users.
  TPicture& Glyphs() { return glyphs_; }
  const TPicture& Glyphs() const { return glyphs_; }
  void SetGlyphs(const TPicture& picture) { glyphs_.Assign(picture); }

  // The metrics below are measured again on demand after a change of the glyph geometry.
  int CharWidth() { EnsureGlyphMetrics(); return charWidth_; }
  // When different: below 2 stores 1; invalidates the users.
  void SetCharWidth(int width);
  int CharHeight() { EnsureGlyphMetrics(); return charHeight_; }
  void SetCharHeight(int height);
  int GlyphsIntervalX() const { return glyphsIntervalX_; }
  // 0 or less stores 0; always invalidates the users (the same for the three below).
  void SetGlyphsIntervalX(int interval);
  int GlyphsIntervalY() const { return glyphsIntervalY_; }
  void SetGlyphsIntervalY(int interval);
  int HSpace() const { return hSpace_; }
  void SetHSpace(int space);
  int VSpace() const { return vSpace_; }
  void SetVSpace(int space);
  // Extra advance per character (negative for italic system fonts).
  int HSpaceFix() { EnsureGlyphMetrics(); return hSpaceFix_; }
  TGLMinFilter MinFilter() const { return minFilter_; }
  // When different: marks the texture dirty and invalidates the users.
  void SetMinFilter(TGLMinFilter filter);
  TGLMagFilter MagFilter() const { return magFilter_; }
  void SetMagFilter(TGLMagFilter filter);
  TGLTextureImageAlpha GlyphsAlpha() const { return glyphsAlpha_; }
  void SetGlyphsAlpha(TGLTextureImageAlpha alpha) { glyphsAlpha_ = alpha; }

  // Width of a code's glyph (the table is built by BuildGlyphMetrics when empty).
  int GlyphWidth(uint8_t code);
  // Every entry := width, or CharWidth for a negative width.
  void FillGlyphWidths(int width);
  void StoreGlyphWidth(uint8_t code, int width);
  // Sizes the rectangle table to 256 entries first.
  void StoreGlyphRect(uint8_t code, const TGlyphRect& rect);
  // 0 for an empty text, else length * (HSpace + HSpaceFix) - HSpace + the glyph widths.
  int TextPixelWidth(const std::string& text);
  // (picture width + GlyphsIntervalX) div (GlyphsIntervalX + CharWidth); 0 for an empty picture.
  int GlyphsPerRow() const;
  // The code's texture rectangle; the table is built from the ranges when empty.
  TGlyphRect GlyphTexRect(uint8_t code);
  // Size of the uploaded texture (0 before the first upload).
  int TextureWidth() const { return texWidth_; }
  int TextureHeight() const { return texHeight_; }

  // Draws the text at the current model-view transform, one unit a pixel, y up (lines step down);
  // `position` (x, y) is added to the anchor when given. With reverseY quads grow upwards.
  // Leaves texturing, blending and lighting as it set them: callers save the enable attributes.
  void DrawText(TRenderContextInfo& rci, const std::string& text, TAlignment alignment, TGLTextLayout layout,
                const TVector4f& color, const TVector4f* position = nullptr, bool reverseY = false);

  // Registers a drawing object; twice fails an assertion.
  virtual void AddUser(TGLUpdateAbleComponent* user);
  virtual void RemoveUser(TGLUpdateAbleComponent* user);
  int UserCount() const { return int(users_.size()); }
  // Widths and rectangles dropped (rebuilt on demand), then SignalChange on each user, last first.
  void InvalidateUsers();
  // Releases the GL name and marks the texture dirty.
  virtual void ReleaseGlyphTexture();
  // Internal format of the uploaded sheet: GL_RGBA here.
  virtual int GlyphTextureFormat() const;

protected:
  // Uploads the sheet (sides rounded up to powers of two, alpha by GlyphsAlpha) to the bound texture.
  virtual void PrepareGlyphTexture();
  // Fills the width table (and any metrics it derives from) after it was dropped: here every
  // code gets CharWidth.
  virtual void BuildGlyphMetrics();
  // Drops the width and rectangle tables without telling the users.
  void DropGlyphMetrics();
  void SetHSpaceFix(int fix) { hSpaceFix_ = fix; }
  void SetCharSizeQuietly(int width, int height) { charWidth_ = width, charHeight_ = height; }
  // Picture changes invalidate the users unless held (while the font redraws its own sheet).
  void HoldPictureChanges(bool hold) { pictureChangesHeld_ = hold; }

private:
  void EnsureGlyphMetrics() {
    if (glyphWidths_.empty()) BuildGlyphMetrics();
  }
  void EnsureTexture(TRenderContextInfo& rci);
  void ApplyTextureParameters();
  void BuildGlyphRects();
  int LineOffset(const std::string& text, size_t start, TAlignment alignment);

  TBitmapFontRanges ranges_{this};
  TPicture glyphs_;
  int charWidth_ = 16, charHeight_ = 16;
  int glyphsIntervalX_ = 0, glyphsIntervalY_ = 0;
  int hSpace_ = 1, vSpace_ = 1, hSpaceFix_ = 0;
  TGLMinFilter minFilter_ = miLinear;
  TGLMagFilter magFilter_ = maLinear;
  TGLTextureImageAlpha glyphsAlpha_ = tiaDefault;
  TIndexedList<TGLUpdateAbleComponent> users_;  // a user leaves in constant time
  std::unique_ptr<TGLTextureHandle> textureHandle_ = std::make_unique<TGLTextureHandle>();
  bool textureDirty_ = true;
  bool pictureChangesHeld_ = false;
  int texWidth_ = 0, texHeight_ = 0;
  std::vector<int> glyphWidths_;       // 256 entries once built; empty: metrics to measure
  std::vector<TGlyphRect> glyphRects_;  // 256 entries once built
};

// A bitmap font over a glyph sheet prepared by hand.
class TGLBitmapFont : public TGLCustomBitmapFont {
  KV_CLASS(TGLBitmapFont)
public:
  using TGLCustomBitmapFont::TGLCustomBitmapFont;
};

}  // namespace kv

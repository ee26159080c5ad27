// TGLSpaceText: lines of text as solid 3D letters, extruded along -z, in the object's material.
// The glyphs are display lists shared through the font manager; a line is drawn from its
// baseline at y = 0 (then aligned as Adjust asks), one em high, each further line lower by its
// ascent plus AspectRatio.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/scene/scene_object_kinds.h"
#include "platform/font.h"
#include "world/font_manager.h"

namespace kv {

enum TGLTextHorzAdjust : unsigned char { haLeft, haCenter, haRight, haAligned, haCentrically, haFitIn };
enum TGLTextVertAdjust : unsigned char { vaTop, vaCenter, vaBottom, vaBaseLine };

// The text's alignment.
class TGLTextAdjust : public TPersistent {
  KV_CLASS(TGLTextAdjust)
public:
  TGLTextHorzAdjust Horz() const { return horz_; }
  void SetHorz(TGLTextHorzAdjust horz);
  TGLTextVertAdjust Vert() const { return vert_; }
  void SetVert(TGLTextVertAdjust vert);
  // Both values, then OnChange.
  void Assign(const TPersistent* source) override;
  // Called after every change.
  std::function<void()> OnChange;

private:
  TGLTextHorzAdjust horz_ = haLeft;
  TGLTextVertAdjust vert_ = vaBaseLine;
};

// The codes that get glyph lists.
enum TSpaceTextCharRange : unsigned char { stcrAlphaNum, stcrNumbers, stcrAll };

class TGLSpaceText : public TGLSceneObject, public TFontManagerClient {
  KV_CLASS(TGLSpaceText)
public:
  // At most this many characters of the text are drawn; the rest is cut.
  static constexpr int kMaxCharacters = 1 << 20;

  // Font "Arial", no extrusion, all 256 codes, left on the baseline.
  explicit TGLSpaceText(TComponent* owner = nullptr);
  // Releases the font entry.
  ~TGLSpaceText() override;

  // Font, extrusion, deviation and range choose the glyph lists: a change rebuilds them.
  TFont* Font() const { return font_.get(); }
  void SetFont(const TFont* font) { font_->Assign(font); }
  float Extrusion() const { return extrusion_; }
  // Depth of the letters; a negative value fails the assertion "Extrusion must be >=0".
  void SetExtrusion(float extrusion);
  float AllowedDeviation() const { return allowedDeviation_; }
  // Chord deviation of the outlines in ems; negative values store 0.
  void SetAllowedDeviation(float deviation);
  TSpaceTextCharRange CharacterRange() const { return characterRange_; }
  void SetCharacterRange(TSpaceTextCharRange range);
  TGLTextAdjust* Adjust() const { return adjust_.get(); }
  void SetAdjust(const TGLTextAdjust* adjust);
  // Horizontal stretch when not 0, also added to the line pitch.
  float AspectRatio() const { return aspectRatio_; }
  void SetAspectRatio(float ratio);
  // Rotation about z in degrees.
  float Oblique() const { return oblique_; }
  void SetOblique(float degrees);
  // When not 0 each line is scaled so that its ascent is this high.
  float TextHeight() const { return textHeight_; }
  void SetTextHeight(float height);
  // The text, one line per item; a change invalidates the geometry.
  const std::vector<std::string>& Lines() const { return lines_; }
  void SetLines(std::vector<std::string> lines);
  // One line: that line; otherwise every line followed by a line break (CR LF).
  std::string Text() const;
  // Splits at line breaks (CR LF, LF or CR) when the text differs.
  void SetText(const std::string& text);

  // The glyph lists in use; nullptr until the text is first drawn.
  TFontEntry* FontEntry() const { return entry_; }
  // Width, ascent (>= 0) and descent (<= 0) of a line in ems; zeros without an entry.
  struct TTextMetrics {
    float Width = 0, Descent = 0, Ascent = 0;
  };
  TTextMetrics TextMetrics(const std::string& line) const;

  // The base copy, then adjust, font, deviation, aspect ratio, range, extrusion, oblique, text and
  // text height.
  void Assign(const TPersistent* source) override;
  // The middle of the letters as aligned, in world coordinates.
  TVector4f CenterAbsolutePosition() override;
  TVector4f HalfExtentsUnscaled() override;
  // Gets the glyph lists when the font settings changed or they were lost, then draws.
  void DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) override;
  // Each line through its characters' lists.
  void EmitGeometry(TRenderContextInfo& rci) override;
  // Also makes the next drawing get the glyph lists again.
  void FreeDisplayList() override;
  // The font manager's message (its entry went): forget the entry and get the lists again at the
  // next drawing. Other messages are ignored.
  void DefaultHandler(TMessage& message) override;

private:
  void OnFontChange();
  // The range's first and last codes.
  void CharBounds(int& first, int& last) const;
  // The whole text's metrics (all lines).
  TTextMetrics WholeTextMetrics() const;
  // The characters of `line` that have lists, at most `budget` of them.
  std::string DrawableCharacters(const std::string& line, int budget) const;

  std::unique_ptr<TFont> font_;
  std::unique_ptr<TGLTextAdjust> adjust_;
  std::vector<std::string> lines_;
  float extrusion_ = 0, allowedDeviation_ = 0, aspectRatio_ = 0, oblique_ = 0, textHeight_ = 0;
  TSpaceTextCharRange characterRange_ = stcrAll;
  TFontEntry* entry_ = nullptr;
  bool rebuild_ = true;
};

}  // namespace kv

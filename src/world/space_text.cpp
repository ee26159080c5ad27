// The extruded 3D text.
#include "world/space_text.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/gl/gl_binding.h"
#include "core/gl/state_cache.h"
#include "platform/assertion.h"
#include "world/geometry_property.h"

namespace kv {

// Draws lines of text from per-character display lists that the font manager hands out and shares.
// A change to the font, extrusion, deviation, range or alignment sets rebuild_; DrawContent then
// swaps the entry for a new one before the base class draws, and EmitGeometry places each line and
// calls its characters' lists. entry_ is borrowed, with this text registered as a client, so a
// path that drops it gives the reference back unless the manager has already done so.
KV_CLASS_IMPL(TGLTextAdjust, TPersistent)
KV_REGISTER_CLASS(TGLSpaceText, TGLSceneObject)

// ---- TGLTextAdjust

void TGLTextAdjust::SetHorz(TGLTextHorzAdjust horz) {
  if (horz == horz_) return;
  horz_ = horz;
  if (OnChange) OnChange();
}

void TGLTextAdjust::SetVert(TGLTextVertAdjust vert) {
  if (vert == vert_) return;
  vert_ = vert;
  if (OnChange) OnChange();
}

void TGLTextAdjust::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLTextAdjust*>(source)) {
    horz_ = other->horz_;
    vert_ = other->vert_;
    if (OnChange) OnChange();
    return;
  }
  TPersistent::Assign(source);
}

// ---- TGLSpaceText

TGLSpaceText::TGLSpaceText(TComponent* owner)
    : TGLSceneObject(owner), font_(std::make_unique<TFont>()), adjust_(std::make_unique<TGLTextAdjust>()) {
  font_->SetName("Arial");
  font_->OnChange = [this] { OnFontChange(); };
  adjust_->OnChange = [this] { OnFontChange(); };
}

// The callbacks go first, so a late font or alignment change can't call into a text being
// destroyed; Release then takes this text off the shared entry.
TGLSpaceText::~TGLSpaceText() {
  font_->OnChange = nullptr;
  adjust_->OnChange = nullptr;
  FontManager().Release(entry_, this);
}

void TGLSpaceText::OnFontChange() {
  rebuild_ = true;
  InvalidateGeometry();
}

void TGLSpaceText::SetExtrusion(float extrusion) {
  KV_ASSERT_MSG(extrusion >= 0, "Extrusion must be >=0");
  if (extrusion == extrusion_) return;
  extrusion_ = extrusion;
  OnFontChange();
}

void TGLSpaceText::SetAllowedDeviation(float deviation) {
  if (deviation == allowedDeviation_) return;
  allowedDeviation_ = std::max(deviation, 0.0f);
  OnFontChange();
}

void TGLSpaceText::SetCharacterRange(TSpaceTextCharRange range) {
  characterRange_ = range;
  OnFontChange();
}

void TGLSpaceText::SetAdjust(const TGLTextAdjust* adjust) {
  adjust_->Assign(adjust);
  InvalidateGeometry();
}

// These three act through the matrix in EmitGeometry, not through the glyph shapes, so they leave
// rebuild_ alone and the glyph lists stay in use.
void TGLSpaceText::SetAspectRatio(float ratio) { StoreAndInvalidate(*this, aspectRatio_, ratio); }
void TGLSpaceText::SetOblique(float degrees) { StoreAndInvalidate(*this, oblique_, degrees); }
void TGLSpaceText::SetTextHeight(float height) { StoreAndInvalidate(*this, textHeight_, height); }

void TGLSpaceText::SetLines(std::vector<std::string> lines) {
  lines_ = std::move(lines);
  InvalidateGeometry();
}

std::string TGLSpaceText::Text() const {
  if (lines_.size() == 1) return lines_[0];
  std::string text;
  for (const std::string& line : lines_) text += line + "\r\n";
  return text;
}

void TGLSpaceText::SetText(const std::string& text) {
  if (text == Text()) return;
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    // CR LF counts as one break: "a", CR LF, CR LF, "b" gives a, an empty line and b. A break at
    // the very end starts no further line, so the form Text() returns for several lines splits
    // back into the same lines.
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  SetLines(std::move(lines));
}

void TGLSpaceText::CharBounds(int& first, int& last) const {
  switch (characterRange_) {
    case stcrAlphaNum: first = 32, last = 127; break;
    case stcrNumbers: first = 48, last = 57; break;
    default: first = 0, last = 255; break;
  }
}

TGLSpaceText::TTextMetrics TGLSpaceText::TextMetrics(const std::string& line) const {
  TTextMetrics metrics;
  if (!entry_) return metrics;
  for (unsigned char c : line) {
    const TGlyphMetricsFloat* glyph = entry_->MetricsOf(c);
    if (!glyph) continue;  // no list: not drawn, not measured
    metrics.Width += glyph->CellIncX;
    metrics.Ascent = std::max(metrics.Ascent, glyph->OriginY);
    // OriginY is the top of the glyph's box above the baseline, so subtracting the box height
    // gives its bottom: a top of 0.5 and a height of 0.7 reach down to -0.2. Starting from 0 keeps
    // Descent at or below 0.
    metrics.Descent = std::min(metrics.Descent, glyph->OriginY - glyph->BlackBoxY);
  }
  return metrics;
}

TGLSpaceText::TTextMetrics TGLSpaceText::WholeTextMetrics() const { return TextMetrics(Text()); }

void TGLSpaceText::Assign(const TPersistent* source) {
  TGLSceneObject::Assign(source);
  if (auto* other = dynamic_cast<const TGLSpaceText*>(source)) {
    adjust_->Assign(other->adjust_.get());
    font_->Assign(other->font_.get());
    allowedDeviation_ = other->allowedDeviation_;
    aspectRatio_ = other->aspectRatio_;
    characterRange_ = other->characterRange_;
    extrusion_ = other->extrusion_;
    oblique_ = other->oblique_;
    lines_ = other->lines_;
    textHeight_ = other->textHeight_;
    // entry_ isn't copied, because the source's reference is its own; this call makes the text
    // fetch one at its next drawing.
    OnFontChange();
  }
}

TVector4f TGLSpaceText::CenterAbsolutePosition() {
  const TTextMetrics m = WholeTextMetrics();
  const float descent = std::fabs(m.Descent);
  // The middle follows from where the alignment puts the origin. Left-aligned letters of width 4
  // run from 0 to 4, so the middle is at 2; on the baseline, with ascent 0.8 and descent 0.2, it
  // lies at 0.3. The letters extend along -z, hence the negative half depth.
  TVector4f local{0, 0, -extrusion_ / 2, 1};
  switch (adjust_->Horz()) {
    case haLeft: local.x = m.Width / 2; break;
    case haCenter: local.x = 0; break;
    case haRight: local.x = -m.Width / 2; break;
    default: KV_ASSERT_MSG(false, "Error: unknown type!");
  }
  switch (adjust_->Vert()) {
    case vaTop: local.y = -(descent / 2 + m.Ascent / 2); break;
    case vaCenter: local.y = 0; break;
    case vaBottom: local.y = descent / 2 + m.Ascent / 2; break;
    default: local.y = -(descent / 2 - m.Ascent / 2); break;
  }
  return LocalToWorld(local);
}

TVector4f TGLSpaceText::HalfExtentsUnscaled() {
  const TTextMetrics m = WholeTextMetrics();
  // A text without ascent (no glyph yet) has nothing to scale to its height.
  const float s = textHeight_ != 0 && m.Ascent > 0 ? textHeight_ / m.Ascent : 1;
  return {m.Width / 2 * s, (std::fabs(m.Descent) + m.Ascent) / 2 * s, extrusion_ / 2, 0};
}

void TGLSpaceText::DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) {
  // An empty text needs no lists. Otherwise they are fetched when a setting changed, when there is
  // no entry yet, or when the entry's handle is 0.
  if (!Text().empty() && (rebuild_ || !entry_ || entry_->Lists->Handle() == 0)) {
    FontManager().Release(entry_, this);
    int first = 0, last = 0;
    CharBounds(first, last);
    entry_ = FontManager().GetFontBase(*font_, this, last, first, allowedDeviation_, extrusion_);
    rebuild_ = false;
    // The call names the base version because this class's override would set rebuild_ again, and
    // the lists would then be fetched at each drawing.
    TGLBaseSceneObject::FreeDisplayList();  // the compiled text calls the old lists
  }
  TGLSceneObject::DrawContent(rci, drawSelf, drawChildren);
}

std::string TGLSpaceText::DrawableCharacters(const std::string& line, int budget) const {
  std::string drawable;
  drawable.reserve(std::min<size_t>(line.size(), size_t(budget)));
  for (unsigned char c : line) {
    if (int(drawable.size()) >= budget) break;
    // Codes outside the range have no list: their numbers may belong to other lists.
    if (entry_->MetricsOf(c)) drawable.push_back(char(c));
  }
  return drawable;
}

void TGLSpaceText::EmitGeometry(TRenderContextInfo& rci) {
  if (!entry_ || entry_->Lists->Handle() == 0 || Text().empty()) return;
  GL->glPushMatrix();
  if (aspectRatio_ != 0) GL->glScalef(aspectRatio_, 1, 1);
  if (oblique_ != 0) GL->glRotatef(oblique_, 0, 0, 1);
  rci.glStates->PushAttrib(GL_POLYGON_BIT | GL_LIST_BIT);
  // glCallLists adds the base to each byte: with handle 100 and first code 48 the base is 52, and
  // the digit 0 (code 48) calls list 100. GL_LIST_BIT above restores the caller's base.
  GL->glListBase(entry_->Lists->Handle() - GLuint(entry_->FirstChar));
  int budget = kMaxCharacters;
  for (size_t i = 0; i < lines_.size() && budget > 0; ++i) {
    GL->glPushMatrix();
    const TTextMetrics m = TextMetrics(lines_[i]);
    if (adjust_->Horz() != haLeft || adjust_->Vert() != vaBaseLine || textHeight_ != 0) {
      if (textHeight_ != 0 && m.Ascent > 0) {
        // The scale is issued before the shifts, so the shifts stay in unscaled ems: ascent 0.8
        // and height 1.6 give s = 2, and a top alignment of -0.8 lowers the line by 1.6.
        const float s = textHeight_ / m.Ascent;
        GL->glScalef(s, s, 1);
      }
      if (adjust_->Horz() == haCenter) GL->glTranslatef(-m.Width / 2, 0, 0);
      else if (adjust_->Horz() == haRight) GL->glTranslatef(-m.Width, 0, 0);
      if (adjust_->Vert() == vaTop) GL->glTranslatef(0, -m.Ascent, 0);
      else if (adjust_->Vert() == vaCenter) GL->glTranslatef(0, std::fabs(m.Descent) / 2 - m.Ascent / 2, 0);
      else if (adjust_->Vert() == vaBottom) GL->glTranslatef(0, std::fabs(m.Descent), 0);
    }
    GL->glTranslatef(0, -(m.Ascent + aspectRatio_) * float(i), 0);
    const std::string drawable = DrawableCharacters(lines_[i], budget);
    budget -= int(drawable.size());
    GL->glCallLists(GLsizei(drawable.size()), GL_UNSIGNED_BYTE, drawable.data());
    GL->glPopMatrix();
  }
  rci.glStates->PopAttrib();
  GL->glPopMatrix();
}

void TGLSpaceText::FreeDisplayList() {
  rebuild_ = true;
  TGLSceneObject::FreeDisplayList();
}

void TGLSpaceText::DefaultHandler(TMessage& message) {
  if (message.Msg != FontManagerMessage()) return;
  // With entry_ cleared, nothing is drawn or measured from it until DrawContent fetches the lists
  // again.
  rebuild_ = true;
  TFontEntry* entry = std::exchange(entry_, nullptr);
  // Sent by the manager, the reference is already gone; sent by anyone else, the entry still counts
  // this text, which gives its reference back so that the entry keeps no pointer to it.
  if (entry && std::find(entry->Clients.begin(), entry->Clients.end(), this) != entry->Clients.end())
    FontManager().Release(entry, this);
}

}  // namespace kv

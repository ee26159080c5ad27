// The sky dome: bands, stars and their drawing.
#include "world/sky_dome.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/gl/gl_binding.h"
#include "core/gl/render_context_info.h"
#include "core/gl/state_cache.h"
#include "core/material/color_conversion.h"
#include "platform/exceptions.h"
#include "platform/random_seed.h"
#include "platform/text_utils.h"

namespace kv {

// Draws a sky from colour bands and point stars, both laid out on a unit dome that the matrix
// scales up to the view. EmitGeometry saves and sets the GL state, draws the bands, then the stars
// over them, and restores the state; the begin and end helpers must be called as a pair. A change
// to a band travels up through its collection to the dome, which marks its geometry stale. Star
// directions are recomputed from their angles at each emission.
KV_REGISTER_CLASS(TSkyDomeBand, TCollectionItem)
KV_CLASS_IMPL(TSkyDomeBands, TCollection)
KV_REGISTER_CLASS(TSkyDomeStar, TCollectionItem)
KV_CLASS_IMPL(TSkyDomeStars, TCollection)
KV_REGISTER_CLASS(TGLSkyDome, TGLCameraInvariantObject)

namespace {

// The point of the unit dome at an elevation and azimuth (radians).
void RingVertex(float elevationRadians, float azimuth) {
  const float c = std::cos(elevationRadians);
  GL->glVertex3f(c * std::cos(azimuth), c * std::sin(azimuth), std::sin(elevationRadians));
}

}  // namespace

// ---- TSkyDomeBand

TSkyDomeBand::TSkyDomeBand()
    : startColor_(std::make_unique<TGLColor>(this, TVector4f{0, 0, 1, 1})),
      stopColor_(std::make_unique<TGLColor>(this, TVector4f{0, 0, 1, 1})) {}

TSkyDomeBand::~TSkyDomeBand() = default;

// The angle written wins and drags the other one along. On a band of 0 to 15, writing a start of
// 20 gives 20 to 20, which DrawBand skips.
void TSkyDomeBand::SetStartAngle(float angle) {
  startAngle_ = std::clamp(angle, -90.0f, 90.0f);
  if (startAngle_ > stopAngle_) stopAngle_ = startAngle_;
  NotifyDomeChange();
}

void TSkyDomeBand::SetStopAngle(float angle) {
  stopAngle_ = std::clamp(angle, -90.0f, 90.0f);
  if (stopAngle_ < startAngle_) startAngle_ = stopAngle_;
  NotifyDomeChange();
}

void TSkyDomeBand::SetSlices(int slices) {
  slices_ = std::clamp(slices, 3, kMaxSlices);
  NotifyDomeChange();
}

void TSkyDomeBand::SetStacks(int stacks) {
  stacks_ = std::clamp(stacks, 1, kMaxStacks);
  NotifyDomeChange();
}

std::string TSkyDomeBand::DisplayName() const {
  return Format("%d: %.1f\xB0 - %.1f\xB0", Index(), double(startAngle_), double(stopAngle_));
}

void TSkyDomeBand::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TSkyDomeBand*>(source)) {
    startAngle_ = other->startAngle_;
    stopAngle_ = other->stopAngle_;
    startColor_->SetInitialColor(other->startColor_->Color());
    stopColor_->SetInitialColor(other->stopColor_->Color());
    slices_ = other->slices_;
    stacks_ = other->stacks_;
    Changed(true);
    return;
  }
  TCollectionItem::Assign(source);
}

void TSkyDomeBand::PartChanged(TObject* part, TPartChange change) {
  (void)part;
  (void)change;
  NotifyDomeChange();
}

void TSkyDomeBand::NotifyDomeChange() {
  if (auto* bands = dynamic_cast<TSkyDomeBands*>(Collection())) bands->NotifyDomeChange();
}

void TSkyDomeBand::DrawBand() const {
  if (startAngle_ == stopAngle_) return;
  const TVector4f &c0 = startColor_->Color(), &c1 = stopColor_->Color();
  for (int i = 0; i < stacks_; ++i) {
    // Stack i covers the fractions f to f1 of both the angles and the colours, so neighbouring
    // stacks share an edge and its colour. A band of 15 to 90 with 4 stacks steps by 18.75
    // degrees; its last stack ends at exactly 90, the value DrawStack tests for the zenith.
    const float f = float(i) / float(stacks_), f1 = float(i + 1) / float(stacks_);
    DrawStack(startAngle_ + (stopAngle_ - startAngle_) * f, startAngle_ + (stopAngle_ - startAngle_) * f1,
              VectorInterpolate(c0, c1, f), VectorInterpolate(c0, c1, f1));
  }
}

// At a pole the ring shrinks to a point, so a stack touching -90 or 90 is a fan around that point;
// the others are strips between two rings. The vertex orders, including the zenith fan's backward
// walk, make the triangles counter-clockwise as seen from inside. With GL's default winding these
// are front faces, the side BeginDomeDrawing sets to filled.
void TSkyDomeBand::DrawStack(float a, float b, const TVector4f& ca, const TVector4f& cb) const {
  const float delta = 2 * float(std::numbers::pi) / float(slices_);
  const float ra = a * cPIdiv180, rb = b * cPIdiv180;
  if (a == -90) {
    GL->glBegin(GL_TRIANGLE_FAN);
    GL->glColor4fv(&ca.x);
    GL->glVertex3f(0, 0, -1);
    GL->glColor4fv(&cb.x);
    // k runs up to slices_ itself, so the last vertex repeats the first azimuth and closes the
    // ring: 12 slices step by 30 degrees and end at 360.
    for (int k = 0; k <= slices_; ++k) RingVertex(rb, float(k) * delta);
  } else if (b == 90) {
    GL->glBegin(GL_TRIANGLE_FAN);
    GL->glColor4fv(&cb.x);
    GL->glVertex3f(0, 0, 1);
    GL->glColor4fv(&ca.x);
    for (int k = slices_; k >= 0; --k) RingVertex(ra, float(k) * delta);
  } else {
    GL->glBegin(GL_TRIANGLE_STRIP);
    for (int k = 0; k <= slices_; ++k) {
      GL->glColor4fv(&ca.x);
      RingVertex(ra, float(k) * delta);
      GL->glColor4fv(&cb.x);
      RingVertex(rb, float(k) * delta);
    }
  }
  GL->glEnd();
}

// ---- TSkyDomeBands

TSkyDomeBands::TSkyDomeBands(TPersistent* owner) : TCollection(TSkyDomeBand::StaticClass(), owner) {}

void TSkyDomeBands::DrawBands() const {
  for (int i = 0; i < Count(); ++i) Band(i)->DrawBand();
}

void TSkyDomeBands::NotifyDomeChange() {
  if (auto* dome = dynamic_cast<TGLBaseSceneObject*>(Owner())) dome->InvalidateGeometry();
}

void TSkyDomeBands::Update(TCollectionItem* item) {
  (void)item;
  NotifyDomeChange();
}

// ---- TSkyDomeStar

std::string TSkyDomeStar::DisplayName() const { return Format("RA: %5.1f / Dec: %5.1f", double(RA), double(Dec)); }

void TSkyDomeStar::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TSkyDomeStar*>(source)) {
    RA = other->RA;
    Dec = other->Dec;
    Magnitude = other->Magnitude;
    Color = other->Color;
    CacheCoord = other->CacheCoord;
    return;
  }
  TCollectionItem::Assign(source);
}

// ---- TSkyDomeStars

TSkyDomeStars::TSkyDomeStars(TPersistent* owner) : TCollection(TSkyDomeStar::StaticClass(), owner) {}

TSkyDomeStar* TSkyDomeStars::AddStar(float ra, float dec, float magnitude, uint32_t color) {
  // The limit is tested before Add, so a refused star leaves the collection as it was.
  if (Count() >= kMaxStars)
    throw EInvalidOperation("A sky dome holds at most " + std::to_string(kMaxStars) + " stars");
  auto* star = static_cast<TSkyDomeStar*>(Add());
  star->RA = ra;
  star->Dec = dec;
  star->Magnitude = magnitude;
  star->Color = color;
  return star;
}

void TSkyDomeStars::PlaceStars() {
  for (int i = 0; i < Count(); ++i) {
    TSkyDomeStar* star = Star(i);
    const float ra = star->RA * cPIdiv180, dec = star->Dec * cPIdiv180;
    star->CacheCoord = {std::cos(ra) * std::cos(dec), std::sin(ra) * std::cos(dec), std::sin(dec)};
  }
}

void TSkyDomeStars::DrawStars(TGLStateCache& states, bool twinkle) {
  if (Count() == 0) return;
  PlaceStars();
  states.PushAttrib(GL_ENABLE_BIT);
  // Point smoothing puts edge coverage into alpha. The alpha test drops fragments with none, and
  // the blend function adds the rest to the bands already drawn, weighted by that alpha.
  states.ForceState(stPointSmooth, true);
  states.ForceState(stAlphaTest, true);
  GL->glAlphaFunc(GL_NOTEQUAL, 0);
  states.ForceState(stBlend, true);
  GL->glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  GL->glBegin(GL_POINTS);
  int currentSize = 0;
  bool haveColor = false;
  uint32_t lastColor = 0;
  TVector4f color;
  // The point size can't change between glBegin and glEnd, so a new size closes the batch and
  // opens another. Stars ordered by brightness therefore need fewer batches.
  const auto restart = [&currentSize](int size, float pointSize) {
    GL->glEnd();
    GL->glPointSize(pointSize);
    GL->glBegin(GL_POINTS);
    currentSize = size;
  };
  for (int i = 0; i < Count(); ++i) {
    const TSkyDomeStar* star = Star(i);
    // Sizes are counted in tenths of a pixel: magnitude 1 gives 35, drawn 3.5 wide. Magnitude 4
    // gives 5, below the floor, so it joins the 1.5 batch, which currentSize remembers as 15.
    const int size = int(std::nearbyint((4.5f - star->Magnitude) * 10));
    if (size != currentSize) {
      if (size > 15) restart(size, float(size) * 0.1f);
      else if (currentSize != 15) restart(15, 1.5f);
    }
    // A colour is converted again just when it differs from the previous star's; haveColor covers
    // a first star whose colour is 0, the starting value of lastColor. Twinkling still sends a
    // colour per star, because each gets its own random factor.
    if (!haveColor || star->Color != lastColor) {
      color = ColorVectorFromTColor(star->Color);
      lastColor = star->Color;
      haveColor = true;
      if (twinkle) {
        const TVector4f scaled = VectorScale(color, float(RandomFloat() * 0.6 + 0.4));
        GL->glColor3fv(&scaled.x);
      } else {
        GL->glColor3fv(&color.x);
      }
    } else if (twinkle) {
      const TVector4f scaled = VectorScale(color, float(RandomFloat() * 0.6 + 0.4));
      GL->glColor3fv(&scaled.x);
    }
    GL->glVertex3fv(&star->CacheCoord.x);
  }
  GL->glEnd();
  // GL_ENABLE_BIT saves the enable switches but neither the point size nor the alpha function, so
  // these two are set by hand.
  GL->glPointSize(1);
  states.PopAttrib();
  GL->glAlphaFunc(GL_GREATER, 0);
}

// ---- TGLSkyDome

TGLSkyDome::TGLSkyDome(TComponent* owner)
    : TGLCameraInvariantObject(owner),
      bands_(std::make_unique<TSkyDomeBands>(this)),
      stars_(std::make_unique<TSkyDomeStars>(this)) {
  SetCamInvarianceMode(cimPosition);
  SetObjectStyle(ObjectStyle() | osDirectDraw | osNoVisibilityCulling);
  bands_->BeginUpdate();
  TSkyDomeBand* low = bands_->AddBand();
  low->SetStartAngle(0);
  low->StartColor()->SetInitialColor({1, 1, 1, 1});
  low->SetStopAngle(15);
  TSkyDomeBand* high = bands_->AddBand();
  high->SetStartAngle(15);
  high->SetStopAngle(90);
  high->StopColor()->SetInitialColor({35 / 255.0f, 35 / 255.0f, 142 / 255.0f, 1});
  high->SetStacks(4);
  bands_->EndUpdate();
}

TGLSkyDome::~TGLSkyDome() = default;

void TGLSkyDome::SetBands(const TSkyDomeBands* bands) {
  bands_->Assign(bands);
  InvalidateGeometry();
}

void TGLSkyDome::SetStars(const TSkyDomeStars* stars) {
  stars_->Assign(stars);
  InvalidateGeometry();
}

void TGLSkyDome::SetOptions(TSkyDomeOptions options) {
  if (options == options_) return;
  options_ = options;
  // Twinkling takes new random factors at each emission, which a compiled list would freeze, so it
  // needs direct drawing.
  if (options & sdoTwinkle) {
    SetObjectStyle(ObjectStyle() | osDirectDraw);
  } else {
    SetObjectStyle(ObjectStyle() & TGLObjectStyle(~osDirectDraw));
    FreeDisplayList();
  }
  InvalidateGeometry();
}

void TGLSkyDome::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLSkyDome*>(source)) {
    bands_->Assign(other->bands_.get());
    stars_->Assign(other->stars_.get());
  }
  TGLCameraInvariantObject::Assign(source);
}

void TGLSkyDome::BeginDomeDrawing(TRenderContextInfo& rci, float scale) {
  GL->glPushMatrix();
  TGLStateCache& states = *rci.glStates;
  states.PushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT);
  states.ForceState(stLighting, false);
  states.ForceState(stDepthTest, false);
  states.ForceState(stFog, false);
  states.ForceState(stCullFace, false);
  // The depth mask isn't covered by the pushed attribute bits, so EndDomeDrawing turns it back on
  // itself.
  GL->glDepthMask(GL_FALSE);
  GL->glPolygonMode(GL_FRONT, GL_FILL);
  const float size = rci.clipping.farClippingDistance * scale;
  GL->glScalef(size, size, size);
}

void TGLSkyDome::EndDomeDrawing(TRenderContextInfo& rci) {
  GL->glDepthMask(GL_TRUE);
  rci.glStates->PopAttrib();
  GL->glPopMatrix();
}

void TGLSkyDome::EmitGeometry(TRenderContextInfo& rci) {
  BeginDomeDrawing(rci, 0.9f);
  // With the depth test off, drawing order decides what is on top, and the additive stars need the
  // bands' colour beneath them.
  bands_->DrawBands();
  stars_->DrawStars(*rci.glStates, options_ & sdoTwinkle);
  EndDomeDrawing(rci);
}

}  // namespace kv

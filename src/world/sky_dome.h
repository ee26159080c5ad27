// TGLSkyDome: the sky as a sphere of horizontal colour bands around the camera, with point stars,
// drawn behind everything (no depth test or writes). The dome's frame has z up: elevations from
// -90 (straight down) to 90 (straight up), azimuths around z from the x axis. It follows the
// camera's position and keeps its own orientation.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/material/gl_color.h"
#include "core/scene/scene_object_kinds.h"
#include "platform/collection.h"

namespace kv {

class TGLStateCache;

class TGLSkyDome;

// One band of elevations, its colour running from the start to the stop angle.
class TSkyDomeBand : public TCollectionItem {
  KV_CLASS(TSkyDomeBand)
public:
  // Highest slice and stack counts a band draws; larger writes store these.
  static constexpr int kMaxSlices = 1024, kMaxStacks = 1024;

  // 0 .. 0 degrees, blue to blue, 12 slices, 1 stack.
  TSkyDomeBand();
  ~TSkyDomeBand() override;

  // Every write tells the dome. Angles are clamped to -90 .. 90; the other angle follows so that
  // start stays at or below stop.
  float StartAngle() const { return startAngle_; }
  void SetStartAngle(float angle);
  float StopAngle() const { return stopAngle_; }
  void SetStopAngle(float angle);
  TGLColor* StartColor() const { return startColor_.get(); }
  void SetStartColor(const TGLColor* color) { startColor_->Assign(color); }
  TGLColor* StopColor() const { return stopColor_.get(); }
  void SetStopColor(const TGLColor* color) { stopColor_->Assign(color); }
  // Divisions around z: 3 .. kMaxSlices.
  int Slices() const { return slices_; }
  void SetSlices(int slices);
  // Divisions between the angles: 1 .. kMaxStacks.
  int Stacks() const { return stacks_; }
  void SetStacks(int stacks);

  // "<index>: <start>° - <stop>°".
  std::string DisplayName() const override;
  // All six values, then a collection change.
  void Assign(const TPersistent* source) override;
  // A colour changed: the dome redraws.
  void PartChanged(TObject* part, TPartChange change) override;
  // The band's stacks; nothing when the angles are equal.
  void DrawBand() const;

private:
  void NotifyDomeChange();
  // One ring of triangles between elevations a and b (degrees) in colours ca and cb.
  void DrawStack(float a, float b, const TVector4f& ca, const TVector4f& cb) const;

  float startAngle_ = 0, stopAngle_ = 0;
  std::unique_ptr<TGLColor> startColor_, stopColor_;
  int slices_ = 12, stacks_ = 1;
};

class TSkyDomeBands : public TCollection {
  KV_CLASS(TSkyDomeBands)
public:
  explicit TSkyDomeBands(TPersistent* owner);
  TSkyDomeBand* Band(int i) const { return ItemAs<TSkyDomeBand>(i); }
  TSkyDomeBand* AddBand() { return static_cast<TSkyDomeBand*>(Add()); }
  // Every band in order.
  void DrawBands() const;
  // The owning dome's geometry is stale.
  void NotifyDomeChange();

protected:
  void Update(TCollectionItem* item) override;
};

// A star: right ascension and declination in degrees, magnitude and a packed platform colour.
class TSkyDomeStar : public TCollectionItem {
  KV_CLASS(TSkyDomeStar)
public:
  float RA = 0, Dec = 0, Magnitude = 0;
  uint32_t Color = 0;
  // Unit direction in the dome's frame, set when the stars are placed.
  TAffineVector3f CacheCoord;

  // "RA: <ra> / Dec: <dec>".
  std::string DisplayName() const override;
  // The four values and the cached direction.
  void Assign(const TPersistent* source) override;
};

class TSkyDomeStars : public TCollection {
  KV_CLASS(TSkyDomeStars)
public:
  // Most stars a dome holds; AddStar refuses more.
  static constexpr int kMaxStars = 1 << 16;

  explicit TSkyDomeStars(TPersistent* owner);
  TSkyDomeStar* Star(int i) const { return ItemAs<TSkyDomeStar>(i); }
  // A new star; raises EInvalidOperation when the dome holds kMaxStars already.
  TSkyDomeStar* AddStar(float ra, float dec, float magnitude, uint32_t color);
  // Computes every star's direction from RA and Dec.
  void PlaceStars();
  // The stars as smooth additive points sized by magnitude; twinkling scales each colour by a
  // random factor in [0.4, 1).
  void DrawStars(TGLStateCache& states, bool twinkle);
};

enum TSkyDomeOption : unsigned char { sdoTwinkle = 1 };
using TSkyDomeOptions = unsigned char;  // a set of TSkyDomeOption bits

class TGLSkyDome : public TGLCameraInvariantObject {
  KV_CLASS(TGLSkyDome)
public:
  // Two bands (white to blue up to 15 degrees, blue to dark blue up to the zenith), no stars;
  // camera-invariant in position, drawn directly, never culled.
  explicit TGLSkyDome(TComponent* owner = nullptr);
  ~TGLSkyDome() override;

  TSkyDomeBands* Bands() const { return bands_.get(); }
  void SetBands(const TSkyDomeBands* bands);
  TSkyDomeStars* Stars() const { return stars_.get(); }
  void SetStars(const TSkyDomeStars* stars);
  // sdoTwinkle draws every frame; without it the dome is compiled into its display list.
  TSkyDomeOptions Options() const { return options_; }
  void SetOptions(TSkyDomeOptions options);

  // Bands and stars, then the base copy.
  void Assign(const TPersistent* source) override;
  // Bands, then stars, scaled to nine tenths of the far clipping distance.
  void EmitGeometry(TRenderContextInfo& rci) override;

protected:
  // Pushes the matrix and state and sets the dome's: no lighting, depth, fog or culling, filled
  // fronts, depth writes off, scaled by `scale` times the far clipping distance.
  void BeginDomeDrawing(TRenderContextInfo& rci, float scale);
  void EndDomeDrawing(TRenderContextInfo& rci);

private:
  std::unique_ptr<TSkyDomeBands> bands_;
  std::unique_ptr<TSkyDomeStars> stars_;
  TSkyDomeOptions options_ = 0;
};

}  // namespace kv

// TGLPoints: a cloud of GL points from a position list and a colour list, square, round or smooth,
// optionally blended additively and attenuated with distance (TGLPointParameters). The three
// attenuation sizes stream as the binary property "PointParams" (three little-endian singles).
#pragma once
#include <memory>

#include "core/persist/coordinates.h"
#include "core/persist/vector_lists.h"
#include "core/scene/scene_object_kinds.h"

namespace kv {

// Distance attenuation of point sizes (GL_ARB_point_parameters); inert where the driver lacks it.
class TGLPointParameters : public TGLUpdateAbleObject {
  KV_CLASS(TGLPointParameters)
public:
  // Disabled; sizes 0 .. 128, fade threshold 1, attenuation (1, 0, 0).
  explicit TGLPointParameters(TPersistent* owner);
  ~TGLPointParameters() override;

  // Each setter stores and signals only when the value differs; negative sizes store 0.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  float MinSize() const { return minSize_; }
  void SetMinSize(float size) { StoreSize(minSize_, size); }
  float MaxSize() const { return maxSize_; }
  void SetMaxSize(float size) { StoreSize(maxSize_, size); }
  float FadeTresholdSize() const { return fadeTresholdSize_; }
  void SetFadeTresholdSize(float size) { StoreSize(fadeTresholdSize_, size); }
  // Constant, linear and quadratic factors.
  TGLCoordinates* DistanceAttenuation() const { return distanceAttenuation_.get(); }
  void SetDistanceAttenuation(const TGLCoordinates* attenuation) { distanceAttenuation_->Assign(attenuation); }
  // True when a size differs from its default (0, 128, 1): only then is "PointParams" written.
  bool SizesStored() const { return minSize_ != 0 || maxSize_ != 128 || fadeTresholdSize_ != 1; }

  // The three sizes and the attenuation, not Enabled.
  void Assign(const TPersistent* source) override;
  // Sends the sizes and attenuation when enabled and supported.
  void Apply() const;
  // Puts back the GL defaults under the same condition.
  void Restore() const;

  // Reads or writes the 12 bytes of "PointParams".
  void ReadSizes(TStream& stream);
  void WriteSizes(TStream& stream) const;

private:
  void StoreSize(float& field, float size);

  bool enabled_ = false;
  float minSize_ = 0, maxSize_ = 128, fadeTresholdSize_ = 1;
  std::unique_ptr<TGLCoordinates> distanceAttenuation_;
};

enum TGLPointStyle : unsigned char { psSquare, psRound, psSmooth, psSmoothAdditive, psSquareAdditive };

class TGLPoints : public TGLImmaterialSceneObject {
  KV_CLASS(TGLPoints)
public:
  // No positions or colours, size 1, square, drawn directly and never culled.
  explicit TGLPoints(TComponent* owner = nullptr);
  ~TGLPoints() override;

  // The points; without any, one point is drawn at the origin.
  TAffineVectorList& Positions() { return positions_; }
  // No colour: white; one colour: all points; more: one per point, and no more points than colours.
  TVectorList& Colors() { return colors_; }
  // Each setter stores and invalidates the geometry when the value differs.
  float Size() const { return size_; }
  void SetSize(float size);
  TGLPointStyle Style() const { return style_; }
  void SetStyle(TGLPointStyle style);
  bool NoZWrite() const { return noZWrite_; }
  void SetNoZWrite(bool noZWrite);
  // Set: the points are compiled into the display list instead of sent every frame.
  bool Static() const { return static_; }
  void SetStatic(bool isStatic);
  TGLPointParameters* PointParameters() const { return pointParameters_.get(); }
  void SetPointParameters(const TGLPointParameters* parameters) { pointParameters_->Assign(parameters); }

  // "PointParams" after the scene object's own binary properties.
  void DefineProperties(TFiler& filer) override;
  // Size, style, positions and colours, then the scene object's copy.
  void Assign(const TPersistent* source) override;
  void EmitGeometry(TRenderContextInfo& rci) override;

private:
  TAffineVectorList positions_;
  TVectorList colors_;
  float size_ = 1;
  TGLPointStyle style_ = psSquare;
  bool noZWrite_ = false, static_ = false;
  std::unique_ptr<TGLPointParameters> pointParameters_;
};

}  // namespace kv

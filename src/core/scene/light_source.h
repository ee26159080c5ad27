// TGLLightSource: a light in the scene. It draws nothing; the scene gives it one of its eight
// OpenGL light slots when it enters the scene and sets it up at every render pass.
#pragma once
#include <memory>

#include "core/scene/base_scene_object.h"
#include "core/material/gl_color.h"

namespace kv {

// OpenGL's first light id; slot i of a scene lights with cLight0 + i.
inline constexpr unsigned cLight0 = 0x4000;

enum TLightStyle : unsigned char { lsSpot, lsOmni, lsParallel };

class TGLLightSource : public TGLBaseSceneObject {
  KV_CLASS(TGLLightSource)
public:
  explicit TGLLightSource(TComponent* owner = nullptr);
  ~TGLLightSource() override;

  // The OpenGL light id the scene gave (0 before the first slot).
  unsigned LightID() const { return lightID_; }
  void SetLightID(unsigned id) { lightID_ = id; }

  TGLCoordinates* SpotDirection() const { return spotDirection_.get(); }
  // Copies the vector with w = 0, signals.
  void SetSpotDirection(const TVector4f& v);
  float SpotExponent() const { return spotExponent_; }
  void SetSpotExponent(float v);
  float SpotCutOff() const { return spotCutOff_; }
  // Accepted only when it differs and lies in 0..90 or equals 180.
  void SetSpotCutOff(float v);
  float ConstAttenuation() const { return constAttenuation_; }
  void SetConstAttenuation(float v);
  float LinearAttenuation() const { return linearAttenuation_; }
  void SetLinearAttenuation(float v);
  float QuadraticAttenuation() const { return quadraticAttenuation_; }
  void SetQuadraticAttenuation(float v);
  bool Shining() const { return shining_; }
  void SetShining(bool v);
  TLightStyle LightStyle() const { return lightStyle_; }
  void SetLightStyle(TLightStyle v);
  // Colours, (0, 0, 0, 1), (1, 1, 1, 1) and (0, 0, 0, 1) by default; a change signals.
  TGLColor* Ambient() const { return ambient_.get(); }
  TGLColor* Diffuse() const { return diffuse_.get(); }
  TGLColor* Specular() const { return specular_.get(); }
  void SetAmbient(const TVector4f& c) { ambient_->SetColorVector(c); }
  void SetDiffuse(const TVector4f& c) { diffuse_->SetColorVector(c); }
  void SetSpecular(const TVector4f& c) { specular_->SetColorVector(c); }
  // True for a light that is not parallel whose attenuation is not (1, 0, 0).
  bool HasAttenuation() const;

  bool IntersectRay(const TVector4f&, const TVector4f&, TVector4f* = nullptr, TVector4f* = nullptr) override {
    return false;
  }
  std::unique_ptr<TGLSilhouette> BuildSilhouette(const TGLSilhouetteParameters&) override { return nullptr; }
  void CoordinateVectorChanged(TGLCoordinates* coordinates) override;

private:
  template <class T>
  void Store(T& field, T value) {
    if (field == value) return;
    field = value;
    SignalChange(this);
  }

  unsigned lightID_ = 0;
  std::unique_ptr<TGLCoordinates> spotDirection_;
  float spotExponent_ = 0, spotCutOff_ = 180;
  float constAttenuation_ = 1, linearAttenuation_ = 0, quadraticAttenuation_ = 0;
  bool shining_ = true;
  std::unique_ptr<TGLColor> ambient_, diffuse_, specular_;
  TLightStyle lightStyle_ = lsSpot;
};

}  // namespace kv

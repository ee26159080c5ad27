// Light sources: their settings and change rules.
#include "core/scene/light_source.h"

namespace kv {

// Keeps a light's settings and reports each real change of them. The float, flag and style setters
// go through Store, which signals only when the value differs. The spot direction lives in its own
// TGLCoordinates, whose changes come back through CoordinateVectorChanged.
KV_REGISTER_CLASS(TGLLightSource, TGLBaseSceneObject)

TGLLightSource::TGLLightSource(TComponent* owner)
    : TGLBaseSceneObject(owner),
      spotDirection_(std::make_unique<TGLCoordinates>(this, TVector4f{0, 0, -1, 0}, csVector)),
      ambient_(std::make_unique<TGLColor>(this, TVector4f{0, 0, 0, 1})),
      diffuse_(std::make_unique<TGLColor>(this, TVector4f{1, 1, 1, 1})),
      specular_(std::make_unique<TGLColor>(this, TVector4f{0, 0, 0, 1})) {}

TGLLightSource::~TGLLightSource() = default;

void TGLLightSource::SetSpotDirection(const TVector4f& v) {
  spotDirection_->Initialize({v.x, v.y, v.z, 0});
  SignalChange(this);
}

void TGLLightSource::SetSpotExponent(float v) { Store(spotExponent_, v); }

// Anything else, such as 120 or -5, is dropped and the old angle stays. 180 is OpenGL's value for
// a light without a cone, hence the exception.
void TGLLightSource::SetSpotCutOff(float v) {
  if (v != spotCutOff_ && ((v >= 0 && v <= 90) || v == 180)) {
    spotCutOff_ = v;
    SignalChange(this);
  }
}

void TGLLightSource::SetConstAttenuation(float v) { Store(constAttenuation_, v); }
void TGLLightSource::SetLinearAttenuation(float v) { Store(linearAttenuation_, v); }
void TGLLightSource::SetQuadraticAttenuation(float v) { Store(quadraticAttenuation_, v); }
void TGLLightSource::SetShining(bool v) { Store(shining_, v); }
void TGLLightSource::SetLightStyle(TLightStyle v) { Store(lightStyle_, v); }


// With (1, 0, 0) OpenGL's factor 1 / (c + l*d + q*d*d) is 1 at every distance d.
bool TGLLightSource::HasAttenuation() const {
  return lightStyle_ != lsParallel &&
         (constAttenuation_ != 1 || linearAttenuation_ != 0 || quadraticAttenuation_ != 0);
}

void TGLLightSource::CoordinateVectorChanged(TGLCoordinates* coordinates) {
  if (coordinates == spotDirection_.get()) {
    TransformationChanged();
    return;
  }
  TGLBaseSceneObject::CoordinateVectorChanged(coordinates);
}

}  // namespace kv

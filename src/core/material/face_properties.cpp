// TGLFaceProperties.
#include "core/material/face_properties.h"

#include <algorithm>

namespace kv {

// Holds the lighting colours, shininess and polygon mode of a face and reports changes to its
// owner. The four colours are constructed with the face as their owner, and the setters here end
// in SignalChange.
KV_CLASS_IMPL(TGLFaceProperties, TGLUpdateAbleObject)

int PolygonModeToGLEnum(TPolygonMode mode) {
  switch (mode) {
    case pmLines: return 0x1B01;
    case pmPoints: return 0x1B00;
    default: return 0x1B02;
  }
}

TGLFaceProperties::TGLFaceProperties(TPersistent* owner)
    : TGLUpdateAbleObject(owner),
      ambient_(this, TVector4f{0.2f, 0.2f, 0.2f, 1}),
      diffuse_(this, TVector4f{0.8f, 0.8f, 0.8f, 1}),
      specular_(this),
      emission_(this) {}

void TGLFaceProperties::SetPolygonMode(TPolygonMode mode) {
  if (mode == polygonMode_) return;
  polygonMode_ = mode;
  SignalChange(this);
}

void TGLFaceProperties::SetShininess(int shininess) {
  // The clamp comes before the comparison and the narrowing cast: 300 becomes 128 instead of
  // wrapping to 44, and on a face already at 128 it signals nothing.
  auto clamped = TShininess(std::clamp(shininess, 0, kMaxShininess));
  if (clamped == shininess_) return;
  shininess_ = clamped;
  SignalChange(this);
}

void TGLFaceProperties::Assign(const TPersistent* source) {
  auto* other = dynamic_cast<const TGLFaceProperties*>(source);
  if (!other) return;
  // SetInitialColor stores without signalling, which leaves the single signal at the end.
  ambient_.SetInitialColor(other->ambient_.Color());
  diffuse_.SetInitialColor(other->diffuse_.Color());
  specular_.SetInitialColor(other->specular_.Color());
  emission_.SetInitialColor(other->emission_.Color());
  shininess_ = other->shininess_;
  polygonMode_ = other->polygonMode_;
  SignalChange(this);
}

}  // namespace kv

// The inertia behaviour and its damping.
#include "collision/inertia.h"

#include "core/math/vector_geometry.h"
#include "core/scene/base_scene_object.h"

namespace kv {

// Speeds are reduced by a damping step, and the reduced values then move and turn the owner for
// the whole time slice. ApplyDamping works on a speed taken as a non-negative magnitude and can
// overshoot below zero, so the code calling it here handles the sign and stops at rest.
// Translation has its own damping, while turn, roll and pitch share a second one. The save and
// load methods form pairs over one field order, so a change to either side needs the same change
// in the other.
KV_CLASS_IMPL(TGLDamping, TGLUpdateAbleObject)
KV_REGISTER_XCOLLECTION_ITEM(TGLBInertia, TGLBehaviour)

namespace {

// A turn speed damped towards 0 from either side; it stops at 0 rather than turning back.
float DampedTurnSpeed(const TGLDamping& damping, double dt, float speed) {
  if (speed > 0) {
    const double p = damping.ApplyDamping(dt, speed);
    return p > 0 ? float(p) : 0.0f;
  }
  // The constant and quadratic losses are subtracted whatever the sign, so a negative speed is
  // damped as its magnitude and negated back: -5 with only a constant of 2 over 0.01 s gives
  // -4.98. A speed of 0 also comes through here.
  const double p = -damping.ApplyDamping(dt, -speed);
  return p < 0 ? float(p) : 0.0f;
}

}  // namespace

void TGLDamping::SetDamping(float constant, float linear, float quadratic) {
  constant_ = constant;
  linear_ = linear;
  quadratic_ = quadratic;
}

void TGLDamping::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLDamping*>(source)) {
    SetDamping(other->constant_, other->linear_, other->quadratic_);
    return;
  }
  TGLUpdateAbleObject::Assign(source);
}

double TGLDamping::ApplyDamping(double deltaTime, double speed) const {
  double dt = deltaTime;
  // A slice of 0.025 s runs as about 0.01, 0.01 and 0.005; zero or negative time leaves the speed
  // unchanged.
  while (dt > 0) {
    double step;
    if (dt > 0.01) {
      step = 0.01;
      dt -= 0.01;
    } else {
      step = dt;
      dt = 0;
    }
    // Each step's loss depends on the speed left by the one before: 10 with only a linear term of
    // 1 goes to 9.9, then 9.801.
    speed -= (quadratic_ * speed * speed + linear_ * speed + constant_) * step;
  }
  return speed;
}

void TGLDamping::WriteToFiler(TVirtualWriter& writer) const {
  writer.WriteInteger(0);
  const bool any = constant_ != 0 || linear_ != 0 || quadratic_ != 0;
  writer.WriteBoolean(any);
  if (!any) return;
  writer.WriteFloat(constant_);
  writer.WriteFloat(linear_);
  writer.WriteFloat(quadratic_);
}

void TGLDamping::ReadFromFiler(TVirtualReader& reader) {
  reader.ReadInteger();  // version, not checked
  // No floats follow a false flag, so reading them anyway would consume the data of whatever comes
  // next.
  if (!reader.ReadBoolean()) {
    SetDamping(0, 0, 0);
    return;
  }
  constant_ = float(reader.ReadFloat());
  linear_ = float(reader.ReadFloat());
  quadratic_ = float(reader.ReadFloat());
}

// Both dampings start with all terms 0, so speeds stay constant until a term is set, even with
// damping enabled.
TGLBInertia::TGLBInertia()
    : translationSpeed_(std::make_unique<TGLCoordinates>(this, TVector4f{0, 0, 0, 0}, csVector)),
      translationDamping_(std::make_unique<TGLDamping>(this)),
      rotationDamping_(std::make_unique<TGLDamping>(this)) {}

void TGLBInertia::AdvanceTime(double deltaTime, double newTime) {
  TGLBehaviour::AdvanceTime(deltaTime, newTime);
  TGLBaseSceneObject* object = OwnerObject();
  if (!object) return;
  if (dampingEnabled_) {
    const float s = translationSpeed_->Magnitude();
    if (s > 0) {
      // Scaling by n / s keeps the direction: (3, 4, 0) has magnitude 5, and damping it to 4 gives
      // (2.4, 3.2, 0). The s > 0 test prevents a division by zero.
      const double n = translationDamping_->ApplyDamping(deltaTime, s);
      if (n > 0)
        translationSpeed_->Scale(float(n / s));
      else
        translationSpeed_->SetToZero();
    }
    turnSpeed_ = DampedTurnSpeed(*rotationDamping_, deltaTime, turnSpeed_);
    rollSpeed_ = DampedTurnSpeed(*rotationDamping_, deltaTime, rollSpeed_);
    pitchSpeed_ = DampedTurnSpeed(*rotationDamping_, deltaTime, pitchSpeed_);
  }
  const float dt = float(deltaTime);
  object->Position()->Translate(VectorScaleAffine(translationSpeed_->AsAffineVector(), dt));
  object->SetTurnAngle(object->TurnAngle() + turnSpeed_ * dt);
  object->SetRollAngle(object->RollAngle() + rollSpeed_ * dt);
  object->SetPitchAngle(object->PitchAngle() + pitchSpeed_ * dt);
}

void TGLBInertia::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLBInertia*>(source)) {
    mass_ = other->mass_;
    // The contents are copied into the existing object, so pointers obtained from
    // TranslationSpeed() stay valid.
    translationSpeed_->Assign(other->translationSpeed_.get());
    turnSpeed_ = other->turnSpeed_;
    rollSpeed_ = other->rollSpeed_;
    pitchSpeed_ = other->pitchSpeed_;
    dampingEnabled_ = other->dampingEnabled_;
    translationDamping_->Assign(other->translationDamping_.get());
    rotationDamping_->Assign(other->rotationDamping_.get());
  }
  TGLBehaviour::Assign(source);
}

void TGLBInertia::SaveToWriter(TVirtualWriter& writer) const {
  TGLBehaviour::SaveToWriter(writer);
  writer.WriteInteger(0);
  writer.WriteFloat(mass_);
  translationSpeed_->SaveToWriter(writer);
  writer.WriteFloat(turnSpeed_);
  writer.WriteFloat(rollSpeed_);
  writer.WriteFloat(pitchSpeed_);
  writer.WriteBoolean(dampingEnabled_);
  translationDamping_->WriteToFiler(writer);
  rotationDamping_->WriteToFiler(writer);
}

void TGLBInertia::LoadFromReader(TVirtualReader& reader) {
  TGLBehaviour::LoadFromReader(reader);
  reader.ReadInteger();  // version, not checked
  mass_ = float(reader.ReadFloat());
  translationSpeed_->LoadFromReader(reader);
  turnSpeed_ = float(reader.ReadFloat());
  rollSpeed_ = float(reader.ReadFloat());
  pitchSpeed_ = float(reader.ReadFloat());
  dampingEnabled_ = reader.ReadBoolean();
  translationDamping_->ReadFromFiler(reader);
  rotationDamping_->ReadFromFiler(reader);
}

}  // namespace kv

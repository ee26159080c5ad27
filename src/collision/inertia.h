// TGLBInertia: keeps a scene object moving and turning at constant speeds, optionally slowed by
// a TGLDamping (constant, linear and quadratic terms) applied in steps of 0.01 s.
#pragma once
#include <memory>
#include <string>

#include "core/persist/coordinates.h"
#include "core/scene/behaviours.h"

namespace kv {

// Speed lost per second: Constant + Linear x speed + Quadratic x speed^2.
class TGLDamping : public TGLUpdateAbleObject {
  KV_CLASS(TGLDamping)
public:
  explicit TGLDamping(TPersistent* owner = nullptr) : TGLUpdateAbleObject(owner) {}
  float Constant() const { return constant_; }
  float Linear() const { return linear_; }
  float Quadratic() const { return quadratic_; }
  void SetConstant(float value) { constant_ = value; }
  void SetLinear(float value) { linear_ = value; }
  void SetQuadratic(float value) { quadratic_ = value; }
  void SetDamping(float constant, float linear, float quadratic);
  // From another damping copies the three terms; other sources go to the base.
  void Assign(const TPersistent* source) override;
  // The speed after deltaTime seconds, in steps of at most 0.01 s; may fall below 0.
  double ApplyDamping(double deltaTime, double speed) const;
  // Version 0, whether any term is not 0, and only then the three terms.
  void WriteToFiler(TVirtualWriter& writer) const;
  // Reads that form; a false flag sets every term to 0.
  void ReadFromFiler(TVirtualReader& reader);

private:
  float constant_ = 0, linear_ = 0, quadratic_ = 0;
};

class TGLBInertia : public TGLBehaviour {
  KV_XCOLLECTION_ITEM(TGLBInertia)
public:
  TGLBInertia();
  static std::string DisplayCaption() { return "Simple Inertia"; }
  static std::string DisplayDescription() { return "A simple translation and rotation inertia"; }
  static bool OnlyOneAllowed() { return true; }

  // Stored only.
  float Mass() const { return mass_; }
  void SetMass(float value) { mass_ = value; }
  // Units per second in the parent's frame.
  TGLCoordinates* TranslationSpeed() const { return translationSpeed_.get(); }
  void SetTranslationSpeed(const TVector4f& value) { translationSpeed_->SetAsVector(value); }
  // Degrees per second.
  float TurnSpeed() const { return turnSpeed_; }
  float RollSpeed() const { return rollSpeed_; }
  float PitchSpeed() const { return pitchSpeed_; }
  void SetTurnSpeed(float value) { turnSpeed_ = value; }
  void SetRollSpeed(float value) { rollSpeed_ = value; }
  void SetPitchSpeed(float value) { pitchSpeed_ = value; }
  bool DampingEnabled() const { return dampingEnabled_; }
  void SetDampingEnabled(bool value) { dampingEnabled_ = value; }
  TGLDamping* TranslationDamping() const { return translationDamping_.get(); }
  TGLDamping* RotationDamping() const { return rotationDamping_.get(); }
  void SetTranslationDamping(const TGLDamping& value) { translationDamping_->Assign(&value); }
  void SetRotationDamping(const TGLDamping& value) { rotationDamping_->Assign(&value); }

  // The damping's speed after deltaTime.
  static double ApplyDamping(const TGLDamping& damping, double deltaTime, double speed) {
    return damping.ApplyDamping(deltaTime, speed);
  }
  // Damps the speeds (when enabled), then moves and turns the owner by them.
  void AdvanceTime(double deltaTime, double newTime) override;

  void Assign(const TPersistent* source) override;
  // After the base item's data: version 0, Mass, TranslationSpeed, the three turn speeds,
  // DampingEnabled, then both dampings.
  void SaveToWriter(TVirtualWriter& writer) const override;
  void LoadFromReader(TVirtualReader& reader) override;

private:
  float mass_ = 1;
  std::unique_ptr<TGLCoordinates> translationSpeed_;
  float turnSpeed_ = 0, rollSpeed_ = 0, pitchSpeed_ = 0;
  bool dampingEnabled_ = true;
  std::unique_ptr<TGLDamping> translationDamping_, rotationDamping_;
};

}  // namespace kv

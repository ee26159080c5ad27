// Particle fire: TGLFireFXManager keeps a pool of particles that age, accelerate and move at every
// cadencer step while new ones are emitted around a reference object; TGLBFireFX draws the
// particles of its manager as additive billboards after its owner object.
#pragma once
#include <memory>
#include <span>

#include "core/material/gl_color.h"
#include "core/persist/coordinates.h"
#include "core/persist/value_lists.h"
#include "world/effect_manager.h"

namespace kv {

class TGLBaseSceneObject;
class TGLBFireFX;

// One particle: 11 singles.
struct TFireParticle {
  TVector4f Position;  // world coordinates when emitted around a reference
  TVector4f Speed;     // units per second
  float Alpha;         // FireDensity at emission
  float TimeToLive;    // seconds left
  float LifeLength;    // seconds of life given at emission
};

class TGLFireFXManager : public TGLEffectManager {
  KV_CLASS(TGLFireFXManager)
public:
  explicit TGLFireFXManager(TComponent* owner = nullptr);
  ~TGLFireFXManager() override;

  // Acceleration added to every particle's speed, per second; (0, 0.5, 0).
  TGLCoordinates* FireDir() const { return fireDir_.get(); }
  void SetFireDir(const TVector4f& value) { fireDir_->SetAsVector(value); }
  // Speed of every particle of the regular emission; (0, 1, 0).
  TGLCoordinates* InitialDir() const { return initialDir_.get(); }
  void SetInitialDir(const TVector4f& value) { initialDir_->SetAsVector(value); }
  // Pool capacity, 256; a value is kept within 0..kMaxParticles (a table's 50,000,000 took gigabytes
  // and a frame of seconds) and the live particles beyond it go.
  int MaxParticles() const { return maxParticles_; }
  void SetMaxParticles(int value);
  static constexpr int kMaxParticles = 10000;
  // Colour at a particle's centre (its alpha is the particle's) and at its rim (drawn with alpha 0).
  // Setting another colour object copies it and removes every live particle.
  TGLColor* InnerColor() const { return innerColor_.get(); }
  void SetInnerColor(const TGLColor* color);
  TGLColor* OuterColor() const { return outerColor_.get(); }
  void SetOuterColor(const TGLColor* color);
  // The emission centre, and drawing in world coordinates; nil: the origin, owner's frame.
  TGLBaseSceneObject* Reference() const { return reference_; }
  void SetReference(TGLBaseSceneObject* reference);

  // Half width of a particle's shape; 1.
  float ParticleSize() const { return particleSize_; }
  void SetParticleSize(float value) { particleSize_ = value; }
  // Starting opacity of a new particle; 1.
  float FireDensity() const { return fireDensity_; }
  void SetFireDensity(float value) { fireDensity_ = value; }
  // Half height of the shape, as a fraction of ParticleSize; 0.86.
  float FireEvaporation() const { return fireEvaporation_; }
  void SetFireEvaporation(float value) { fireEvaporation_ = value; }
  // Radius of the ring the regular emission places particles on; 0.
  float FireCrown() const { return fireCrown_; }
  void SetFireCrown(float value) { fireCrown_ = value; }
  // Life scale in seconds; 3.
  int ParticleLife() const { return particleLife_; }
  void SetParticleLife(int value) { particleLife_ = value; }
  // Steps run with (|FireBurst| + 1) x delta time; 0.
  float FireBurst() const { return fireBurst_; }
  void SetFireBurst(float value) { fireBurst_ = value; }
  // Half edge of the random cube around each emission point; 1.
  float FireRadius() const { return fireRadius_; }
  void SetFireRadius(float value) { fireRadius_ = value; }
  // No new particles; live ones keep ageing; false.
  bool Disabled() const { return disabled_; }
  void SetDisabled(bool value) { disabled_ = value; }
  // Nothing ages, moves or is emitted; false.
  bool Paused() const { return paused_; }
  void SetPaused(bool value) { paused_ = value; }
  // Seconds between two particles; 0 or less stops all updating; 0.1.
  float ParticleInterval() const { return particleInterval_; }
  void SetParticleInterval(float value) { particleInterval_ = value; }
  // One particle per interval rather than filling the pool each step; true.
  bool UseInterval() const { return useInterval_; }
  void SetUseInterval(bool value) { useInterval_ = value; }
  // Draw without writing depth; true.
  bool NoZWrite() const { return noZWrite_; }
  void SetNoZWrite(bool value) { noZWrite_ = value; }

  // The live particles (order carries no meaning).
  std::span<TFireParticle> Particles() { return {pool_.data(), size_t(liveCount_)}; }
  int ParticleCount() const { return liveCount_; }
  // Every live particle gone, the emission accumulator 0.
  void ResetParticles();

  // One step: ages, moves and emits particles (unless Paused or ParticleInterval <= 0), then
  // signals every client's owner.
  void AdvanceTime(double deltaTime, double newTime) override;
  // Adds up to nbParticles (below 0: until full) flying in random directions at speeds in
  // [minInitialSpeed, maxInitialSpeed], living lifeBoost times longer; ignores Disabled and Paused.
  void EmitIsotropicBurst(float minInitialSpeed, float maxInitialSpeed, float lifeBoost, int nbParticles);
  // As the isotropic burst, with directions in the plane of the two ring vectors.
  void EmitRingBurst(const TAffineVector3f& ringVectorX, const TAffineVector3f& ringVectorY,
                     float minInitialSpeed, float maxInitialSpeed, float lifeBoost, int nbParticles);

  void Notification(TComponent* component, TOperation operation) override;

private:
  void AgeAndEmitParticles(float dt, float interval, float life, float alpha);
  TVector4f EmissionCentre();
  void EmitParticle(float life, float alpha);
  // The burst loop: `direction` gives each particle's unit direction.
  template <class Direction>
  void EmitBurst(float minInitialSpeed, float maxInitialSpeed, float lifeBoost, int nbParticles,
                 Direction direction);
  // Uniform in the cube of half edge FireRadius about the origin.
  TAffineVector3f RandomCubeOffset();

  std::unique_ptr<TGLCoordinates> fireDir_, initialDir_;
  std::unique_ptr<TGLColor> innerColor_, outerColor_;
  TGLBaseSceneObject* reference_ = nullptr;
  int maxParticles_ = 256;
  std::vector<TFireParticle> pool_;
  int liveCount_ = 0;
  float accumulator_ = 0;
  float particleSize_ = 1;
  float fireDensity_ = 1;
  float fireEvaporation_ = 0.86f;
  float fireCrown_ = 0;
  int particleLife_ = 3;
  float fireBurst_ = 0;
  float fireRadius_ = 1;
  bool disabled_ = false;
  bool paused_ = false;
  float particleInterval_ = 0.1f;
  bool useInterval_ = true;
  bool noZWrite_ = true;
};

// Draws its manager's particles after the owner object; without manager it draws nothing.
class TGLBFireFX : public TGLManagedEffect {
  KV_XCOLLECTION_ITEM(TGLBFireFX)
public:
  static std::string DisplayCaption() { return "FireFX"; }
  static std::string DisplayDescription() { return "Fire FX"; }

  TGLFireFXManager* Manager() const { return static_cast<TGLFireFXManager*>(BaseManager()); }
  void SetManager(TGLFireFXManager* manager) { AttachTo(manager); }

  // Farthest particle first, each a fan billboard of InnerColor fading to OuterColor, additive,
  // in world coordinates when the manager has a reference; only with at least two live particles.
  void DrawEffect(TGLSceneBuffer* buffer, TRenderContextInfo& rci) override;

protected:
  const TClassInfo* ManagerClass() const override { return TGLFireFXManager::StaticClass(); }

private:
  void DrawParticles(TGLFireFXManager& manager, TRenderContextInfo& rci);
  // Reused by every draw: the sort keys and the particles in drawing order.
  TSingleList depths_;
  std::vector<TFireParticle*> order_;
};

}  // namespace kv

// Animation controllers: components attached to an actor that each add one weighted frame blend to
// the actor's skeletal pose when it is drawn.
#pragma once
#include <string>

#include "mesh/skeleton.h"
#include "platform/component.h"

namespace kv {

class TGLActor;

class TGLBaseAnimationControler : public TComponent {
  KV_CLASS(TGLBaseAnimationControler)
public:
  explicit TGLBaseAnimationControler(TComponent* owner = nullptr);
  // Leaves its actor.
  ~TGLBaseAnimationControler() override;
  bool Enabled() const { return enabled_; }
  // When changed and an actor is set, the actor is told.
  void SetEnabled(bool enabled);
  TGLActor* Actor() const { return actor_; }
  // Leaves the old actor, registers with the new one and tells it.
  void SetActor(TGLActor* actor);
  // Signals the actor a change (when one is set).
  virtual void NotifyActor();
  // Fills `entry` with this controller's blend and answers true; false (nothing to add) here.
  virtual bool Apply(TFrameBlendEntry& entry);
  void Notification(TComponent* component, TOperation operation) override;

private:
  bool enabled_ = true;
  TGLActor* actor_ = nullptr;
};

// Blends the actor's animation named AnimationName at the point Ratio (0..1) of its range.
class TGLAnimationControler : public TGLBaseAnimationControler {
  KV_CLASS(TGLAnimationControler)
public:
  using TGLBaseAnimationControler::TGLBaseAnimationControler;
  const std::string& AnimationName() const { return animationName_; }
  // Compared case-sensitively; when different, stored and the actor told.
  void SetAnimationName(const std::string& name);
  float Ratio() const { return ratio_; }
  // Kept within 0..1.
  void SetRatio(float ratio);
  // Only with a non-empty AnimationName.
  void NotifyActor() override;
  // False when disabled or when the actor has no such animation; otherwise the frames around
  // Ratio of the animation's range, weight 1.
  bool Apply(TFrameBlendEntry& entry) override;

private:
  std::string animationName_;
  float ratio_ = 0;
};

}  // namespace kv

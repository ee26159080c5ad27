// Animation controllers.
#include "mesh/animation_controller.h"

#include <algorithm>
#include <cmath>

#include "mesh/actor.h"

namespace kv {

// Lets a component contribute one frame blend to an actor's pose. SetActor keeps both ends of the
// link in step, setters that change a value report it through the virtual NotifyActor, and Apply
// answers with the blend when asked. The animation is looked up by name at each Apply, so a name
// the actor does not hold yet is harmless and takes effect once it is added.
KV_REGISTER_CLASS(TGLBaseAnimationControler, TComponent)
KV_REGISTER_CLASS(TGLAnimationControler, TGLBaseAnimationControler)

TGLBaseAnimationControler::TGLBaseAnimationControler(TComponent* owner) : TComponent(owner) {}

TGLBaseAnimationControler::~TGLBaseAnimationControler() { SetActor(nullptr); }

void TGLBaseAnimationControler::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (actor_) NotifyActor();
}

void TGLBaseAnimationControler::SetActor(TGLActor* actor) {
  if (actor == actor_) return;
  if (actor_) actor_->UnregisterControler(this);
  actor_ = actor;
  if (actor_) {
    actor_->RegisterControler(this);
    NotifyActor();
  }
}

void TGLBaseAnimationControler::NotifyActor() {
  if (actor_) actor_->StructureChanged();
}

bool TGLBaseAnimationControler::Apply(TFrameBlendEntry& entry) {
  (void)entry;
  return false;
}

void TGLBaseAnimationControler::Notification(TComponent* component, TOperation operation) {
  // The actor itself is going, so the pointer is dropped without calling UnregisterControler on
  // it.
  if (operation == opRemove && component == actor_) actor_ = nullptr;
  TComponent::Notification(component, operation);
}

void TGLAnimationControler::SetAnimationName(const std::string& name) {
  if (name == animationName_) return;
  animationName_ = name;
  NotifyActor();
}

void TGLAnimationControler::SetRatio(float ratio) {
  if (ratio == ratio_) return;
  ratio_ = std::clamp(ratio, 0.0f, 1.0f);
  NotifyActor();
}

void TGLAnimationControler::NotifyActor() {
  if (!animationName_.empty()) TGLBaseAnimationControler::NotifyActor();
}

bool TGLAnimationControler::Apply(TFrameBlendEntry& entry) {
  if (!Enabled() || !Actor()) return false;
  const TActorAnimation* animation = Actor()->Animations().FindByName(animationName_);
  if (!animation) return false;
  entry = TFrameBlendEntry{};
  // The ends are handled apart: at ratio 1 the general case would name the frame after EndFrame as
  // Frame2.
  if (ratio_ == 0 || ratio_ == 1) {
    entry.Frame1 = entry.Frame2 = ratio_ == 0 ? animation->StartFrame() : animation->EndFrame();
  } else {
    // A range of 10 to 20 at ratio 0.25 gives f = 12.5: frames 12 and 13, Factor 0.5.
    const float f = float(animation->StartFrame()) + float(animation->EndFrame() - animation->StartFrame()) * ratio_;
    entry.Frame1 = int(std::trunc(f));
    entry.Frame2 = entry.Frame1 + 1;
    entry.Factor = f - std::trunc(f);
  }
  entry.Weight = 1;
  return true;
}

}  // namespace kv

// TActorAnimation and TActorAnimations.
#include "mesh/actor_animation.h"

#include "mesh/actor.h"
#include "mesh/skeleton.h"
#include "platform/assertion.h"
#include "platform/text_utils.h"

namespace kv {

// Holds an actor's animations as collection items and keeps the ranges written through the setters
// within the frames the actor has. An item finds its actor through its collection at each call, so
// the limits are those of that moment; a stored range is not clamped again when the frames change
// later, only when a setter runs.
KV_REGISTER_CLASS(TActorAnimation, TCollectionItem)
KV_REGISTER_CLASS(TActorAnimations, TCollection)

std::string TActorAnimation::DisplayName() const {
  return Format("%d - %s [%d - %d]", Index(), name_.c_str(), startFrame_, endFrame_);
}

TGLActor* TActorAnimation::Actor() const {
  auto* animations = static_cast<TActorAnimations*>(Collection());
  return animations ? animations->Actor() : nullptr;
}

int TActorAnimation::FrameCount() const {
  const TGLActor* actor = Actor();
  // Tested before the actor, so aarNone fails here even for an animation outside any actor.
  KV_ASSERT_MSG(reference_ != aarNone, "An animation without frames has no frame count");
  if (!actor) return 0;
  if (reference_ == aarMorph) return actor->MeshObjects().MorphTargetCount();
  return actor->Skeleton().Frames().Count();
}

int TActorAnimation::ClampFrame(int frame) const {
  if (!Actor()) return frame;
  const int count = FrameCount();
  if (frame < 0) frame = 0;
  return frame >= count ? count - 1 : frame;
}

// With 10 frames and a range of 0 to 5, a start of 12 becomes 9 and pulls the end up to 9, which
// keeps start <= end.
void TActorAnimation::SetStartFrame(int frame) {
  startFrame_ = ClampFrame(frame);
  if (endFrame_ < startFrame_) endFrame_ = startFrame_;
}

void TActorAnimation::SetEndFrame(int frame) {
  endFrame_ = ClampFrame(frame);
  if (startFrame_ > endFrame_) startFrame_ = endFrame_;
}

void TActorAnimation::SetReference(TActorAnimationReference reference) {
  if (reference == reference_) return;
  reference_ = reference;
  // Both setters clamp against the new kind: a range of 5 to 30 on a kind with 10 frames keeps its
  // start, then ends at 9.
  SetStartFrame(startFrame_);
  SetEndFrame(endFrame_);
}

void TActorAnimation::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TActorAnimation*>(source)) {
    name_ = other->name_;
    startFrame_ = other->startFrame_;
    endFrame_ = other->endFrame_;
    reference_ = other->reference_;
    return;
  }
  TCollectionItem::Assign(source);
}

TActorAnimations::TActorAnimations(TGLActor* owner)
    : TCollection(TActorAnimation::StaticClass(), owner), actor_(owner) {}

TActorAnimation* TActorAnimations::FindByName(const std::string& name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(AnimationAt(i)->Name(), name)) return AnimationAt(i);
  return nullptr;
}

TActorAnimation* TActorAnimations::FindByFrame(int frame, TActorAnimationReference reference) const {
  for (int i = 0; i < Count(); ++i) {
    TActorAnimation* a = AnimationAt(i);
    if (a->Reference() == reference && a->StartFrame() <= frame && frame <= a->EndFrame()) return a;
  }
  return nullptr;
}

void TActorAnimations::Notify(TCollectionItem* item, TCollectionNotification action) {
  // Every action but cnAdded counts as leaving, so the actor cannot later start an animation that
  // is gone.
  if (actor_ && action != cnAdded) actor_->AnimationRemoved(static_cast<TActorAnimation*>(item));
}

}  // namespace kv

// Named animations of an actor: a frame range of one kind of frames (morph targets or skeleton
// frames), kept in the actor's Animations collection. Readers of animated formats and the MD3
// animation configuration fill it; the game plays animations by name.
#pragma once
#include <cstdint>
#include <string>

#include "platform/collection.h"

namespace kv {

class TGLActor;
class TActorAnimations;

// What the frames of an animation are.
enum TActorAnimationReference : uint8_t { aarMorph, aarSkeleton, aarNone };

class TActorAnimation : public TCollectionItem {
  KV_CLASS(TActorAnimation)
public:
  TActorAnimation() = default;

  // "<index> - <Name> [<StartFrame> - <EndFrame>]".
  std::string DisplayName() const override;
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  int StartFrame() const { return startFrame_; }
  // Clamped to 0 .. FrameCount - 1; EndFrame is raised to it when smaller.
  void SetStartFrame(int frame);
  int EndFrame() const { return endFrame_; }
  // Clamped to 0 .. FrameCount - 1; StartFrame is lowered to it when larger.
  void SetEndFrame(int frame);
  TActorAnimationReference Reference() const { return reference_; }
  // When changed, the range is written again, so it is clamped against the new kind's frames.
  void SetReference(TActorAnimationReference reference);
  // The actor's frames of this animation's kind: its morph targets or its skeleton's frames;
  // aarNone fails an assertion. An animation outside an actor has no frames to clamp against: its
  // range is then stored as given.
  int FrameCount() const;
  // The actor of the collection holding this animation, or nullptr.
  TGLActor* Actor() const;
  // From another animation: name, range and kind, without clamping.
  void Assign(const TPersistent* source) override;

private:
  int ClampFrame(int frame) const;

  std::string name_;
  int startFrame_ = 0;
  int endFrame_ = 0;
  TActorAnimationReference reference_ = aarMorph;
};

// The animations of one actor, in order.
class TActorAnimations : public TCollection {
  KV_CLASS(TActorAnimations)
public:
  explicit TActorAnimations(TGLActor* owner = nullptr);
  TGLActor* Actor() const { return actor_; }

  TActorAnimation* AddAnimation() { return static_cast<TActorAnimation*>(Add()); }
  // Item i (EListError outside the list).
  TActorAnimation* AnimationAt(int i) const { return ItemAs<TActorAnimation>(i); }
  // The first animation named `name`, ignoring ASCII case; nullptr when none.
  TActorAnimation* FindByName(const std::string& name) const;
  // The first animation of that kind whose range holds `frame`; nullptr when none.
  TActorAnimation* FindByFrame(int frame, TActorAnimationReference reference) const;

protected:
  // An animation leaving the collection stops being the actor's pending smooth target.
  void Notify(TCollectionItem* item, TCollectionNotification action) override;

private:
  TGLActor* actor_;
};

}  // namespace kv

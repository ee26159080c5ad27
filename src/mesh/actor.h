// TGLActor: the animated mesh scene object. It walks through the frames of its mesh (morph targets
// or skeleton frames) as the cadencer's time steps come, in one of several play modes, and draws
// the current frame blended towards the following one. Named animations switch the frame range,
// at once or smoothly at the next frame boundary; animation controllers blend further skeletal
// animations into the pose.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mesh/actor_animation.h"
#include "mesh/base_mesh.h"

namespace kv {

class TGLBaseAnimationControler;

enum TActorAnimationMode : uint8_t {
  aamNone,             // frames do not advance
  aamPlayOnce,         // advance to EndFrame, then aamNone
  aamLoop,             // after EndFrame comes StartFrame
  aamBounceForward,    // advance to EndFrame, then aamBounceBackward
  aamBounceBackward,   // go back to StartFrame, then aamBounceForward
  aamLoopBackward,     // go back; before StartFrame comes EndFrame
  aamExternal          // the caller sets CurrentFrame
};
enum TActorFrameInterpolation : uint8_t { afpNone, afpLinear };
enum TGLActorOption : uint8_t { aoSkeletonNormalizeNormals = 1 };
using TGLActorOptions = uint8_t;

using TNotifyEvent = std::function<void(TObject* sender)>;

class TGLActor : public TGLBaseMesh {
  KV_CLASS(TGLActor)
public:
  // Drawn directly (no display list); Interval 100, linear interpolation, mode aamNone, no
  // animations, Options aoSkeletonNormalizeNormals.
  explicit TGLActor(TComponent* owner = nullptr);
  ~TGLActor() override;

  // ---- Frames ----
  // Frames of the kind in force: morph targets, skeleton frames, or 0 for aarNone.
  int FrameCount() const;
  int StartFrame() const { return startFrame_; }
  // Ignored outside 0 .. FrameCount - 1; EndFrame is raised to it, CurrentFrame moved up to it.
  void SetStartFrame(int frame);
  int EndFrame() const { return endFrame_; }
  // Ignored outside 0 .. FrameCount - 1; CurrentFrame is moved down to it.
  void SetEndFrame(int frame);
  TActorAnimationReference Reference() const { return reference_; }
  void SetReference(TActorAnimationReference reference) { reference_ = reference; }
  int CurrentFrame() const { return currentFrame_; }
  // Clamped to 0 .. FrameCount - 1; resets the delta, turns aamPlayOnce into aamNone and flips the
  // bounce modes at the ends, invalidates the geometry and fires OnFrameChanged. Nothing when equal.
  void SetCurrentFrame(int frame);
  // Progress from CurrentFrame towards FollowingFrame, 0 to 1.
  float CurrentFrameDelta() const { return currentFrameDelta_; }
  void SetCurrentFrameDelta(float delta) { currentFrameDelta_ = delta; }
  TActorFrameInterpolation FrameInterpolation() const { return frameInterpolation_; }
  void SetFrameInterpolation(TActorFrameInterpolation interpolation) { frameInterpolation_ = interpolation; }
  // Milliseconds per frame.
  int Interval() const { return interval_; }
  void SetInterval(int interval) { interval_ = interval; }
  TActorAnimationMode AnimationMode() const { return animationMode_; }
  void SetAnimationMode(TActorAnimationMode mode) { animationMode_ = mode; }
  TGLActorOptions Options() const { return options_; }
  void SetOptions(TGLActorOptions options);
  // The frame after CurrentFrame in the play mode (a pending smooth target's StartFrame).
  int FollowingFrame() const;
  // n steps to FollowingFrame, firing OnEndFrameReached / OnStartFrameReached at the range's ends.
  void AdvanceFrames(int n);

  // ---- Animations ----
  TActorAnimations& Animations() { return animations_; }
  const TActorAnimations& Animations() const { return animations_; }
  // Copies of the given collection's items.
  void SetAnimations(const TActorAnimations& animations) { animations_.Assign(&animations); }
  // Nothing for nullptr. Smooth: the animation starts at the next frame boundary; otherwise its
  // kind and range are taken at once and CurrentFrame := its StartFrame.
  void PlayAnimation(TActorAnimation* animation, bool smooth);
  // PlayAnimation of FindByName (any case); an unknown name does nothing.
  void PlayAnimationNamed(const std::string& name, bool smooth);
  // The name of the first animation of the current kind holding CurrentFrame, or "".
  std::string ActiveAnimationName() const;
  // The animation that starts at the next frame boundary, or nullptr.
  TActorAnimation* TargetSmoothAnimation() const { return targetSmoothAnimation_; }
  // Told by the animations when one leaves the collection.
  void AnimationRemoved(TActorAnimation* animation);
  // Takes the other actor's range, frame, delta, kind, modes and pending target (by name), and its
  // skeleton's pose when both skeletons have frames. Nothing for nullptr.
  void SynchronizeWith(const TGLActor* other);

  // ---- Controllers (blend further skeletal animations into the pose) ----
  void RegisterControler(TGLBaseAnimationControler* controler);
  // The controller must be registered (assertion).
  void UnregisterControler(TGLBaseAnimationControler* controler);
  const std::vector<TGLBaseAnimationControler*>& Controlers() const { return controlers_; }

  // ---- Scene object ----
  // The base step, then the frames advance by the elapsed time over Interval.
  void AdvanceTime(double deltaTime, double newTime) override;
  // Poses the mesh for CurrentFrame blended towards FollowingFrame, then draws it.
  void EmitGeometry(TRenderContextInfo& rci) override;
  // Actors do not prepare material textures before drawing.
  void PrepareMaterials(TRenderContextInfo& rci) override { (void)rci; }
  bool VerticesAnimated() const override { return true; }
  // Empties the animations (for a non-empty name), then the base load.
  void LoadModelStream(const std::string& fileName, TStream& stream) override;
  // The base, then from an actor: animations, mode and SynchronizeWith.
  void Assign(const TPersistent* source) override;
  void Notification(TComponent* component, TOperation operation) override;

  TNotifyEvent OnFrameChanged;
  TNotifyEvent OnEndFrameReached;
  TNotifyEvent OnStartFrameReached;

protected:
  // Readers of animated formats fill the actor's animations.
  void ConfigureReader(TVectorFile& file) override;
  // The whole frame range, CurrentFrame 0, OnFrameChanged, then the base.
  void MeshLoaded() override;

private:
  void Fire(const TNotifyEvent& event) {
    if (event) event(this);
  }
  bool HasSkeletonFrames() const;
  // Poses the skeleton with CurrentFrame blended towards `next` (and the controllers' animations),
  // then moves the skeletal mesh objects.
  void PoseSkeleton(int next);

  int startFrame_ = 0;
  int endFrame_ = 0;
  TActorAnimationReference reference_ = aarMorph;
  int currentFrame_ = 0;
  float currentFrameDelta_ = 0;
  TActorFrameInterpolation frameInterpolation_ = afpLinear;
  int interval_ = 100;
  TActorAnimationMode animationMode_ = aamNone;
  TGLActorOptions options_ = aoSkeletonNormalizeNormals;
  TActorAnimation* targetSmoothAnimation_ = nullptr;
  std::vector<TGLBaseAnimationControler*> controlers_;
  TActorAnimations animations_{this};
};

}  // namespace kv

// TGLActor: frames, play modes, animations, time steps and drawing.
#include "mesh/actor.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <GL/gl.h>

#include "core/gl/gl_binding.h"
#include "mesh/animation_controller.h"
#include "mesh/skeleton.h"
#include "platform/assertion.h"

namespace kv {

KV_REGISTER_CLASS(TGLActor, TGLBaseMesh)

TGLActor::TGLActor(TComponent* owner) : TGLBaseMesh(owner) {
  SetObjectStyle(ObjectStyle() | osDirectDraw);
  SetPerFrameSource(pfClass, true);  // animates in AdvanceTime
}

TGLActor::~TGLActor() {
  // The pending target may point into animations_, so it is dropped before the list is cleared.
  // The loop after it ends only because SetActor(nullptr) takes the controller out of controlers_.
  targetSmoothAnimation_ = nullptr;
  while (!controlers_.empty()) controlers_.back()->SetActor(nullptr);
  animations_.Clear();
}

// ---- frames

bool TGLActor::HasSkeletonFrames() const { return Skeleton().Frames().Count() > 0; }

// Counts the frames of the current reference, so the same frame number can be valid for one
// reference and out of range for another.
int TGLActor::FrameCount() const {
  switch (reference_) {
    case aarMorph: return MeshObjects().MorphTargetCount();
    case aarSkeleton: return Skeleton().Frames().Count();
    case aarNone: return 0;
  }
  KV_ASSERT_MSG(false, "Invalid actor animation reference");
  return 0;
}

// A frame out of range is ignored, not clamped. Raising the start past the end pulls the end
// along, and the current frame is moved up into the range.
void TGLActor::SetStartFrame(int frame) {
  if (frame < 0 || frame >= FrameCount()) return;
  startFrame_ = frame;
  if (endFrame_ < startFrame_) endFrame_ = startFrame_;
  if (currentFrame_ < startFrame_) SetCurrentFrame(startFrame_);
}

void TGLActor::SetEndFrame(int frame) {
  if (frame < 0 || frame >= FrameCount()) return;
  endFrame_ = frame;
  if (currentFrame_ > endFrame_) SetCurrentFrame(endFrame_);
}

void TGLActor::SetCurrentFrame(int frame) {
  // Setting the same frame again keeps the fraction in currentFrameDelta_, switches no mode and
  // fires no event.
  if (frame == currentFrame_) return;
  const int count = FrameCount();
  if (frame > count - 1) frame = count - 1;
  else if (frame < 0) frame = 0;
  currentFrame_ = frame;
  currentFrameDelta_ = 0;
  switch (animationMode_) {
    case aamPlayOnce:
      // While a smooth change is pending the mode must stay on: AdvanceTime returns at once for
      // aamNone, and the target animation would never start.
      if (currentFrame_ == endFrame_ && !targetSmoothAnimation_) animationMode_ = aamNone;
      break;
    case aamBounceForward:
      // The turn happens on arrival at the end frame, so that frame is not shown twice: a range of
      // 0 to 2 runs 0, 1, 2, 1, 0, 1.
      if (currentFrame_ == endFrame_) animationMode_ = aamBounceBackward;
      break;
    case aamBounceBackward:
      if (currentFrame_ == startFrame_) animationMode_ = aamBounceForward;
      break;
    default: break;
  }
  InvalidateGeometry();
  Fire(OnFrameChanged);
}

void TGLActor::SetOptions(TGLActorOptions options) {
  if (options == options_) return;
  options_ = options;
  InvalidateGeometry();
}

int TGLActor::FollowingFrame() const {
  // A pending smooth animation makes its start frame the next one, so interpolation blends from
  // the current frame towards it. The comparison depends on the order in which the modes are
  // declared.
  if (targetSmoothAnimation_ && animationMode_ <= aamLoopBackward) return targetSmoothAnimation_->StartFrame();
  switch (animationMode_) {
    case aamNone:
    case aamPlayOnce: return std::min(currentFrame_ + 1, endFrame_);
    case aamLoop:
    case aamBounceForward:
      // Wraps to the start: in the range 2 to 5, frame 5 gives 5 + 2 - 5 = 2.
      return currentFrame_ + 1 <= endFrame_ ? currentFrame_ + 1
                                            : std::min(currentFrame_ + startFrame_ - endFrame_, endFrame_);
    case aamBounceBackward:
    case aamLoopBackward:
      // The mirror case: in the range 2 to 5, frame 2 gives 5 + 2 - 2 = 5.
      return currentFrame_ - 1 >= startFrame_ ? currentFrame_ - 1
                                              : std::max(endFrame_ + currentFrame_ - startFrame_, startFrame_);
    case aamExternal: return currentFrame_;
  }
  KV_ASSERT_MSG(false, "Invalid actor animation mode");
  return currentFrame_;
}

// Walks through every frame instead of jumping, so that bounces turn and events fire on the way.
// FollowingFrame is asked anew each time, so a change made by an event handler affects the next
// step.
void TGLActor::AdvanceFrames(int n) {
  for (int i = 0; i < n; ++i) {
    SetCurrentFrame(FollowingFrame());
    if (currentFrame_ == endFrame_) Fire(OnEndFrameReached);
    if (currentFrame_ == startFrame_) Fire(OnStartFrameReached);
  }
}

// ---- animations

void TGLActor::PlayAnimation(TActorAnimation* animation, bool smooth) {
  if (!animation) return;
  if (smooth) {
    // A smooth start only records the target. Range and reference change later in AdvanceTime,
    // once the fraction, restarted here, has passed 1.
    targetSmoothAnimation_ = animation;
    currentFrameDelta_ = 0;
    return;
  }
  // Must come first, because the range setters check their frames against FrameCount(), which
  // depends on the reference.
  reference_ = animation->Reference();
  SetStartFrame(animation->StartFrame());
  SetEndFrame(animation->EndFrame());
  SetCurrentFrame(startFrame_);
}

void TGLActor::PlayAnimationNamed(const std::string& name, bool smooth) {
  PlayAnimation(animations_.FindByName(name), smooth);
}

std::string TGLActor::ActiveAnimationName() const {
  const TActorAnimation* animation = animations_.FindByFrame(currentFrame_, reference_);
  return animation ? animation->Name() : std::string();
}

void TGLActor::AnimationRemoved(TActorAnimation* animation) {
  // Keeps the pending target from pointing at an animation that has left the list.
  if (animation == targetSmoothAnimation_) targetSmoothAnimation_ = nullptr;
}

// Copies the fields directly instead of through the setters, so no event fires and no mode
// switches. A frame number that does not fit is skipped and the old one stays.
void TGLActor::SynchronizeWith(const TGLActor* other) {
  if (!other) return;
  const int count = FrameCount();
  if (other->startFrame_ < count) startFrame_ = other->startFrame_;
  if (other->endFrame_ < count) endFrame_ = other->endFrame_;
  if (other->currentFrame_ < count) currentFrame_ = other->currentFrame_;
  reference_ = other->reference_;
  currentFrameDelta_ = other->currentFrameDelta_;
  animationMode_ = other->animationMode_;
  frameInterpolation_ = other->frameInterpolation_;
  // The target is looked up by name in this actor's own list, since the other actor's object may
  // go away independently of this one.
  targetSmoothAnimation_ =
      other->targetSmoothAnimation_ ? animations_.FindByName(other->targetSmoothAnimation_->Name()) : nullptr;
  if (HasSkeletonFrames() && other->HasSkeletonFrames()) Skeleton().SynchronizeWith(other->Skeleton());
}

// ---- controllers

void TGLActor::RegisterControler(TGLBaseAnimationControler* controler) {
  if (!controler || std::find(controlers_.begin(), controlers_.end(), controler) != controlers_.end()) return;
  controlers_.push_back(controler);
  // Asks to be told when the controller is destroyed; Notification then removes it, so the list
  // holds no dangling pointer.
  FreeNotification(controler);
}

void TGLActor::UnregisterControler(TGLBaseAnimationControler* controler) {
  auto it = std::find(controlers_.begin(), controlers_.end(), controler);
  KV_ASSERT_MSG(it != controlers_.end(), "Controller is not registered with this actor");
  controlers_.erase(it);
  RemoveFreeNotification(controler);
}

void TGLActor::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove) std::erase(controlers_, component);
  TGLBaseMesh::Notification(component, operation);
}

// ---- scene object

namespace {

// A controller's frames kept within the skeleton's frames: a one-frame animation at the last frame
// asks for the frame after it (with factor 0), and an animation may outlive a reload.
void ClampFrames(TFrameBlendEntry& entry, int count) {
  // Needs a count of at least 1, as std::clamp is undefined when the upper bound lies below the
  // lower. EmitGeometry ensures it by calling PoseSkeleton only when there are skeleton frames.
  entry.Frame1 = std::clamp(entry.Frame1, 0, count - 1);
  entry.Frame2 = std::clamp(entry.Frame2, 0, count - 1);
}

}  // namespace

void TGLActor::AdvanceTime(double deltaTime, double newTime) {
  TGLBaseMesh::AdvanceTime(deltaTime, newTime);
  if (animationMode_ == aamNone || interval_ <= 0 || startFrame_ == endFrame_ || FrameCount() < 2) return;
  // The delta is the progress towards the next frame. With an interval of 100, a deltaTime of 0.25
  // adds 2.5: starting from 0, two frames are walked and 0.5 remains.
  currentFrameDelta_ += float(deltaTime * 1000 / interval_);
  if (currentFrameDelta_ > 1) {
    if (TActorAnimation* target = targetSmoothAnimation_) {
      PlayAnimation(target, false);
      // Cleared only after PlayAnimation. Moving from range 0-9 to 20-29, SetStartFrame briefly
      // makes 20 both end and current frame, and without a pending target SetCurrentFrame would
      // then switch aamPlayOnce off.
      targetSmoothAnimation_ = nullptr;
    }
    const float whole = std::trunc(currentFrameDelta_);
    const float fraction = currentFrameDelta_ - whole;
    // A huge step (a long pause) cannot walk more frames than an int counts.
    AdvanceFrames(whole >= float(INT_MAX) ? INT_MAX : int(whole));
    // SetCurrentFrame zeroes the delta at each frame change, so the fraction saved before the walk
    // is put back.
    currentFrameDelta_ = fraction;
    InvalidateGeometry();
  } else if (frameInterpolation_ != afpNone) {
    // Between two frames the picture changes only when interpolation is on.
    InvalidateGeometry();
  }
}

void TGLActor::PoseSkeleton(int next) {
  TSkeleton& skeleton = Skeleton();
  const int count = skeleton.Frames().Count();
  // A range set before the frames changed may name frames the skeleton no longer has: show the
  // nearest one rather than fail in the middle of drawing.
  const int current = std::clamp(currentFrame_, 0, count - 1);
  const bool external = animationMode_ == aamExternal;
  const bool lerp = next >= 0 && next < count && !external && frameInterpolation_ == afpLinear;
  if (!controlers_.empty() && !external) {
    // Slot 0 holds the actor's own pose. A controller whose Apply returns false leaves its slot to
    // the next one, and the unused slots are cut off before blending.
    std::vector<TFrameBlendEntry> entries(1 + controlers_.size());
    TFrameBlendEntry& own = entries[0];
    own.Frame1 = current;
    own.Frame2 = lerp ? next : current;
    own.Factor = lerp ? currentFrameDelta_ : 0;
    size_t used = 1;
    for (TGLBaseAnimationControler* controler : controlers_)
      if (controler->Apply(entries[used])) ClampFrames(entries[used++], count);
    entries.resize(used);
    skeleton.BlendFrames(entries);
  } else if (lerp) {
    skeleton.LerpFrames(current, next, currentFrameDelta_);
  } else {
    skeleton.SetCurrentFrame(*skeleton.Frames().FrameAt(current));
  }
  // Runs after each of the three ways of posing, since the meshes follow the pose just set.
  skeleton.DeformMeshes((options_ & aoSkeletonNormalizeNormals) != 0);
}

void TGLActor::EmitGeometry(TRenderContextInfo& rci) {
  const int next = FollowingFrame();
  if (reference_ == aarSkeleton) {
    if (HasSkeletonFrames()) PoseSkeleton(next);
  } else if (reference_ == aarMorph && currentFrame_ >= 0 && currentFrame_ < FrameCount()) {
    if (next >= 0 && next < FrameCount() && frameInterpolation_ == afpLinear)
      MeshObjects().Lerp(currentFrame_, next, currentFrameDelta_);
    else
      MeshObjects().MorphTo(currentFrame_);
  }
  TGLBaseMesh::EmitGeometry(rci);
  if (OverlaySkeleton()) {
    // Saves the depth test setting that is switched off to draw the bones over the mesh.
    GL->glPushAttrib(GL_ENABLE_BIT);
    GL->glDisable(GL_DEPTH_TEST);
    Skeleton().RootBones().DrawBones(rci);
    GL->glPopAttrib();
  }
}

void TGLActor::LoadModelStream(const std::string& fileName, TStream& stream) {
  // Must precede the load, because ConfigureReader hands this same list to the reader. A stream
  // without a file name keeps the existing animations.
  if (!fileName.empty()) animations_.Clear();
  TGLBaseMesh::LoadModelStream(fileName, stream);
}

void TGLActor::ConfigureReader(TVectorFile& file) {
  TGLBaseMesh::ConfigureReader(file);
  file.SetAnimations(&animations_);
}

void TGLActor::MeshLoaded() {
  // The fields are set directly because the setters would judge them against the old range and
  // ignore an end of -1, the value for a model without frames.
  startFrame_ = 0;
  endFrame_ = FrameCount() - 1;
  currentFrame_ = 0;
  Fire(OnFrameChanged);
  TGLBaseMesh::MeshLoaded();
}

void TGLActor::Assign(const TPersistent* source) {
  TGLBaseMesh::Assign(source);
  if (auto* other = dynamic_cast<const TGLActor*>(source)) {
    // The animations are copied before SynchronizeWith, which looks up the pending one by name in
    // this list.
    animations_.Assign(&other->animations_);
    animationMode_ = other->animationMode_;
    SynchronizeWith(other);
  }
}

}  // namespace kv

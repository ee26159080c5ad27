// The object mover.
#include "game/game_mover.h"

#include <algorithm>
#include <cmath>

#include "collision/dce_colliders.h"
#include "core/scene/base_scene_object.h"
#include "core/scene/behaviours.h"

namespace kv {

KV_REGISTER_CLASS(TGameMoveToThread, TComponent)

TGameMoveToThread::TGameMoveToThread(TComponent* owner) : TComponent(owner) {}

TGameMoveToThread::~TGameMoveToThread() { Stop(); }

// Stopping first drops the registration on a previous object, so a restart never leaves two. With
// a positive Interval the first step falls due one full interval later, because the clock restarts
// at zero.
bool TGameMoveToThread::Start(TGLBaseSceneObject* scene) {
  Stop();
  object_ = scene ? scene->FindChildNamed(ObjectName) : nullptr;
  if (!object_) return false;
  // Has the object's removal reported to Notification, which clears object_ before a later step
  // could use it.
  object_->FreeNotification(this);
  running_ = true;
  sinceStep_ = 0;
  return true;
}

void TGameMoveToThread::Stop() {
  if (object_) object_->RemoveFreeNotification(this);
  object_ = nullptr;
  running_ = false;
}

// The object is already going, so the pointer is just dropped instead of calling Stop, which would
// call back into it.
void TGameMoveToThread::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component == object_) {
    object_ = nullptr;
    running_ = false;
  }
  TComponent::Notification(component, operation);
}

void TGameMoveToThread::Advance(double deltaTime) {
  if (!running_) return;
  if (Interval <= 0) {
    if (!Step()) Stop();
    return;
  }
  sinceStep_ += deltaTime;
  const double interval = Interval / 1000.0;
  // Several steps may fall due in one frame, and the rest carries over: with Interval 20, a frame
  // of 0.05 s takes two steps and keeps 0.01 s. running_ is tested again because a step can end
  // the move.
  while (running_ && sinceStep_ >= interval) {
    sinceStep_ -= interval;
    if (!Step()) Stop();
  }
}

bool TGameMoveToThread::Step() {
  const TAffineVector3f target{float(TargetX), float(TargetY), float(TargetZ)};
  const TVector4f position = object_->AbsolutePosition();
  const TAffineVector3f at{position.x, position.y, position.z};
  const TAffineVector3f left{target.x - at.x, target.y - at.y, target.z - at.z};
  const float remaining = std::sqrt(left.x * left.x + left.y * left.y + left.z * left.z);
  // The length depends on the target's distance from the origin, not from the object: target (3,
  // 4, 0) with Speed 0.1 gives steps of 0.5.
  const float stepLength = float(std::sqrt(TargetX * TargetX + TargetY * TargetY + TargetZ * TargetZ) * Speed);
  // Comes before the speed test, so an object already there finishes even without speed, and keeps
  // the division below away from zero.
  if (remaining < 1e-4f) return false;
  if (stepLength <= 0) return true;  // no speed: the mover waits
  // With 0.3 left and a step of 0.5 the scale is 1, so the offset ends exactly on the target.
  const float scale = std::min(stepLength, remaining) / remaining;
  const TAffineVector3f offset{left.x * scale, left.y * scale, left.z * scale};
  TGLDCEDynamic* body = nullptr;
  if (TGLBehaviours* behaviours = object_->BehavioursOrNull())
    for (int i = 0; i < behaviours->Count() && !body; ++i) body = dynamic_cast<TGLDCEDynamic*>(behaviours->ItemAt(i));
  if (body && body->Manager())
    body->MoveByOffset(offset, 1);
  else
    object_->SetAbsolutePosition({at.x + offset.x, at.y + offset.y, at.z + offset.z, 1});
  return stepLength < remaining;
}

void TGameMovers::Add(TGameMoveToThread* mover) {
  if (std::find(movers_.begin(), movers_.end(), mover) == movers_.end()) movers_.push_back(mover);
}

void TGameMovers::Remove(TGameMoveToThread* mover) { std::erase(movers_, mover); }

void TGameMovers::Advance(double deltaTime) {
  // A step may run a collision script that adds or removes movers: walk a copy.
  const std::vector<TGameMoveToThread*> movers = movers_;
  // The lookup skips a mover that an earlier step removed; one added meanwhile waits for the next
  // frame.
  for (TGameMoveToThread* mover : movers)
    if (std::find(movers_.begin(), movers_.end(), mover) != movers_.end()) mover->Advance(deltaTime);
}

void TGameMovers::StopAll() {
  for (TGameMoveToThread* mover : movers_) mover->Stop();
}

}  // namespace kv

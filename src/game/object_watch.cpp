// A reference that notices the destruction of what it refers to.
#include "game/object_watch.h"

namespace kv {

void TObjectWatch::Set(TComponent* watched) {
  if (watched == watched_) return;
  if (watched_) RemoveFreeNotification(watched_);
  watched_ = watched;
  if (watched_) FreeNotification(watched_);
}

void TObjectWatch::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component == watched_) watched_ = nullptr;
  TComponent::Notification(component, operation);
}

}  // namespace kv

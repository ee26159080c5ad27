// TObjectWatch: a reference to a component that becomes nullptr when the component is freed, for
// game state that outlives what it points at (the focused GUI object, an object whose script may
// free it).
#pragma once
#include "platform/component.h"

namespace kv {

class TObjectWatch : public TComponent {
public:
  explicit TObjectWatch(TComponent* watched = nullptr) { Set(watched); }
  ~TObjectWatch() override { Set(nullptr); }
  TObjectWatch(const TObjectWatch&) = delete;
  TObjectWatch& operator=(const TObjectWatch&) = delete;

  // The watched component, or nullptr once it was freed.
  TComponent* Get() const { return watched_; }
  template <class T>
  T* As() const { return dynamic_cast<T*>(watched_); }
  void Set(TComponent* watched);
  void Notification(TComponent* component, TOperation operation) override;

private:
  TComponent* watched_ = nullptr;
};

}  // namespace kv

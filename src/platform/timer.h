// TTimer: a repeating timer on the message loop (FLTK timeouts), as the window toolkit's timer
// component: while enabled it calls OnTimer every Interval milliseconds.
#pragma once
#include <functional>

#include "platform/component.h"

namespace kv {

class TTimer : public TComponent {
  KV_CLASS(TTimer)
public:
  explicit TTimer(TComponent* owner = nullptr) : TComponent(owner) {}
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  // Enabling starts a fresh interval; disabling drops a pending tick.
  void SetEnabled(bool enabled);
  int Interval() const { return interval_; }
  // Milliseconds between ticks (at least 1); restarts the interval of an enabled timer.
  void SetInterval(int milliseconds);

  std::function<void(TObject* sender)> OnTimer;

private:
  static void Tick(void* data);
  void Arm();
  bool enabled_ = false;
  int interval_ = 1000;
};

}  // namespace kv

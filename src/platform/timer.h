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
  // Enabling a disabled timer starts a fresh interval; disabling drops a pending tick. Enabling an
  // enabled timer changes nothing, so a caller that keeps enabling it does not put its tick off.
  void SetEnabled(bool enabled);
  int Interval() const { return interval_; }
  // Milliseconds between ticks; 0 ticks at the message loop's next pass, before the timeouts armed
  // after it. Another value restarts the interval of an enabled timer, the same value changes
  // nothing.
  void SetInterval(int milliseconds);

  std::function<void(TObject* sender)> OnTimer;

private:
  static void Tick(void* data);
  void Arm();
  bool enabled_ = false;
  int interval_ = 1000;
};

}  // namespace kv

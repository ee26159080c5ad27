// The timer's FLTK timeouts.
#include "platform/timer.h"

#include <FL/Fl.H>

#include <algorithm>

namespace kv {

KV_REGISTER_CLASS(TTimer, TComponent)

TTimer::~TTimer() { Fl::remove_timeout(&Tick, this); }

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Fl::remove_timeout(&Tick, this);
  if (enabled_) Arm();
}

void TTimer::SetInterval(int milliseconds) {
  milliseconds = std::max(0, milliseconds);
  if (milliseconds == interval_) return;
  interval_ = milliseconds;
  if (!enabled_) return;
  Fl::remove_timeout(&Tick, this);
  Arm();
}

void TTimer::Arm() { Fl::add_timeout(interval_ / 1000.0, &Tick, this); }

void TTimer::Tick(void* data) {
  auto* timer = static_cast<TTimer*>(data);
  // Re-armed before the handler, which may disable the timer or change its interval.
  timer->Arm();
  if (timer->OnTimer) timer->OnTimer(timer);
}

}  // namespace kv

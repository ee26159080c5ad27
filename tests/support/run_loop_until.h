// Runs FLTK's message loop until an event a test waits for has come, with WaitFor's generous
// deadline (stretched on a busy machine).
#pragma once

#include <FL/Fl.H>

#include <functional>

#include "support/wait_for.h"

namespace kv::test {

// Handles the loop's events and timeouts until `done` holds or Scaled(seconds) passed; whether
// `done` held.
inline bool RunLoopUntil(const std::function<bool()>& done, double seconds = kEventSeconds) {
  return WaitFor(done, seconds, [] { Fl::wait(0.01); });
}

}  // namespace kv::test

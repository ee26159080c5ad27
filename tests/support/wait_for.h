// Waits of the tests: for an event with a generous deadline, never for a fixed time. The deadline
// stretches on a busy machine by KV_TIME_SCALE, which scripts/test sets from the load per core, so
// that a test fails for what it checks, not because the machine was slow.
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace kv::test {

// How long a test waits for an event by default: long enough for any busy machine, short enough
// that a failing wait does not hold up the run for long.
inline constexpr double kEventSeconds = 30;

// KV_TIME_SCALE from the environment, read once; 1 when it is missing, not a number or below 1.
inline double TimeScale() {
  static const double scale = [] {
    const char* text = std::getenv("KV_TIME_SCALE");
    const double value = text ? std::atof(text) : 1;
    return value >= 1 ? value : 1.0;
  }();
  return scale;
}

// `seconds` stretched by TimeScale(): a deadline for an event or a time-out of a program's run.
inline double Scaled(double seconds) { return seconds * TimeScale(); }

// Polls `done` until it holds or Scaled(seconds) passed, calling `between` between polls (a sleep
// of 5 ms unless given; the message loop's wait, for one); returns whether `done` held.
inline bool WaitFor(const std::function<bool()>& done, double seconds = kEventSeconds,
                    const std::function<void()>& between = {}) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(Scaled(seconds));
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (between) between();
    else std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace kv::test

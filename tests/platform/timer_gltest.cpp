// TTimer on the message loop: a timer that its caller keeps enabling still ticks.
#include <gtest/gtest.h>

#include <FL/Fl.H>

#include <chrono>

#include "platform/timer.h"

namespace kv {
namespace {

TEST(Timer, EnablingAnEnabledTimerOrGivingItsIntervalAgainDoesNotPutItsTickOff) {
  TTimer timer;
  int ticks = 0;
  timer.OnTimer = [&](TObject*) { ++ticks; };
  timer.SetInterval(30);
  timer.SetEnabled(true);
  // Every few milliseconds, as a script that asks for a map switch on every tick does.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
  while (std::chrono::steady_clock::now() < end) {
    timer.SetEnabled(true);
    timer.SetInterval(30);
    Fl::wait(0.005);
  }
  EXPECT_GE(ticks, 3);
  timer.SetEnabled(false);
  const int stopped = ticks;
  Fl::wait(0.1);
  EXPECT_EQ(ticks, stopped);
}

}  // namespace
}  // namespace kv

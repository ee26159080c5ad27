// TTimer on the message loop: a timer that its caller keeps enabling still ticks.
#include <gtest/gtest.h>

#include <FL/Fl.H>

#include "platform/timer.h"
#include "support/wait_for.h"

namespace kv {
namespace {

TEST(Timer, EnablingAnEnabledTimerOrGivingItsIntervalAgainDoesNotPutItsTickOff) {
  TTimer timer;
  int ticks = 0;
  timer.OnTimer = [&](TObject*) { ++ticks; };
  timer.SetInterval(30);
  timer.SetEnabled(true);
  // Every few milliseconds, as a script that asks for a map switch on every tick does: a timer
  // whose tick each call put off would never tick.
  const bool ticked = test::WaitFor([&] { return ticks >= 3; }, test::kEventSeconds, [&] {
    timer.SetEnabled(true);
    timer.SetInterval(30);
    Fl::wait(0.005);
  });
  EXPECT_TRUE(ticked) << ticks << " ticks";
  timer.SetEnabled(false);
  const int stopped = ticks;
  Fl::wait(0.1);
  EXPECT_EQ(ticks, stopped);
}

}  // namespace
}  // namespace kv

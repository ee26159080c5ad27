// The sampling scale's clamps, grid base and loop bounds.
#include <gtest/gtest.h>

#include "world/sampling_scale.h"

namespace kv {
namespace {

// Writes that cross move the other end of the range along: a minimum of 5 lifts the maximum from
// 2, and a maximum of -1 pulls the minimum down. The later tests build on such a range to get the
// grid base and loop bounds.
TEST(SamplingScale, WritesKeepTheRangeOrderedAndTheStepPositive) {
  TGLSamplingScale scale(nullptr);
  scale.SetStep(0);
  EXPECT_EQ(scale.Step(), 1);
  scale.SetMax(2);
  scale.SetMin(5);
  EXPECT_EQ(scale.Max(), 5);
  scale.SetMax(-1);
  EXPECT_EQ(scale.Min(), -1);
  EXPECT_FALSE(scale.IsValid());
}

TEST(SamplingScale, StepBaseIsTheFirstGridValueFromTheOriginAtOrAboveMin) {
  const struct {
    float min, origin, step, base;
  } cases[] = {{0, 0.75f, 0.5f, 0.25f}, {0, -0.75f, 0.5f, 0.25f}, {0, -1, 0.5f, 0.5f}, {-2, -2, 0.3f, -2}};
  for (const auto& c : cases) {
    TGLSamplingScale scale(nullptr);
    // Set before the minimum so that the range stays in order.
    scale.SetMax(10);
    scale.SetMin(c.min);
    scale.SetOrigin(c.origin);
    scale.SetStep(c.step);
    EXPECT_FLOAT_EQ(scale.StepBase(), c.base) << c.origin;
  }
}

TEST(SamplingScale, LoopBoundsReachJustPastMaxOrStayAtTheOrigin) {
  TGLSamplingScale scale(nullptr);
  scale.SetMin(-1);
  scale.SetMax(1);
  scale.SetOrigin(0.5f);
  scale.SetStep(0.5f);
  EXPECT_EQ(scale.MaxStepCount(), 4);  // round(4.5), ties to even
  const TGLSamplingScale::TLoop on = scale.LoopBounds(true);
  EXPECT_FLOAT_EQ(on.Base, -1);
  // The small excess lets a loop that adds up steps still reach 1 despite rounding.
  EXPECT_GT(on.Max, 1);
  EXPECT_LT(on.Max, 1.0001f);
  const TGLSamplingScale::TLoop off = scale.LoopBounds(false);
  EXPECT_EQ(off.Base, 0.5f);
  // Equal bounds give an inclusive loop one pass, at the origin.
  EXPECT_EQ(off.Max, 0.5f);
}

}  // namespace
}  // namespace kv

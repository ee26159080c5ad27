// Platform helpers that ask the X display: screen size, metrics, pointer and cursor.
#include <gtest/gtest.h>

#include "core/image/platform_helpers.h"

namespace kv {
namespace {

TEST(PlatformHelpersOnDisplay, ScreenPointerAndCursor) {
  EXPECT_GT(ScreenWidth(), 0);
  EXPECT_GT(ScreenHeight(), 0);
  TGLDisplayMetrics m;
  GetDisplayMetrics(m);
  EXPECT_GT(m.PixelsPerInchX, 0);
  EXPECT_GT(m.PixelsPerInchY, 0);
  EXPECT_GE(m.BitsPerPixel, 16);
  EXPECT_EQ(m.NumColors, -1);
  EXPECT_EQ(ScreenColorDepth(), m.BitsPerPixel);

  SetMouseCursorPos(37, 41);
  TPoint p;
  ASSERT_TRUE(GetMouseCursorPos(p));
  EXPECT_EQ(p.x, 37);
  EXPECT_EQ(p.y, 41);

  // Shows and hides are counted: two hides need two shows.
  EXPECT_EQ(ShowMouseCursor(false), -1);
  EXPECT_EQ(ShowMouseCursor(false), -2);
  EXPECT_EQ(ShowMouseCursor(true), -1);
  EXPECT_EQ(ShowMouseCursor(true), 0);
}

}  // namespace
}  // namespace kv

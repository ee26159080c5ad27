// Keyboard state: the wheel pseudo keys.
#include <gtest/gtest.h>

#include "core/view/keyboard.h"
#include "platform/virtual_keys.h"

namespace kv {
namespace {

// Takes the wheel counter through both signs: a positive count answers to VK_F23, a negative one
// to VK_F24, and a match uses up the whole count, so 3 drops to 0 and a repeated query is false.
TEST(Keyboard, WheelPseudoKeysReadAndResetTheCounter) {
  SetMouseWheelCounter(0);
  EXPECT_FALSE(IsVirtualKeyHeld(VK_F23));
  EXPECT_FALSE(IsVirtualKeyHeld(VK_F24));
  SetMouseWheelCounter(3);
  EXPECT_FALSE(IsVirtualKeyHeld(VK_F24));  // wrong direction: counter untouched
  EXPECT_EQ(MouseWheelCounter(), 3);
  EXPECT_TRUE(IsVirtualKeyHeld(VK_F23));
  EXPECT_EQ(MouseWheelCounter(), 0);
  EXPECT_FALSE(IsVirtualKeyHeld(VK_F23));
  SetMouseWheelCounter(-2);
  EXPECT_FALSE(IsVirtualKeyHeld(VK_F23));
  EXPECT_TRUE(IsVirtualKeyHeld(VK_F24));
  EXPECT_FALSE(IsVirtualKeyHeld(VK_F24));
}

}  // namespace
}  // namespace kv

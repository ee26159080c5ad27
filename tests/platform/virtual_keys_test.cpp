// The table between Windows virtual-key codes and X11 keysyms.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "platform/virtual_keys.h"

namespace kv {
namespace {

// Checks three lookups against fixed tables: virtual key to keysyms, keysym to virtual key, and
// virtual key to pointer button. A key without keysyms gives an empty list, and an unknown keysym
// or a key that is no button gives 0. The first comparison includes the order of the keysyms.
TEST(VirtualKeys, MapToKeysymsAndBack) {
  const std::pair<int, std::vector<unsigned long>> toKeysyms[] = {
      {'A', {XK_a}},          {'Z', {XK_z}},
      {'0', {XK_0}},          {'9', {XK_9}},
      {VK_F1, {XK_F1}},       {VK_F10, {XK_F10}},
      {VK_F11, {XK_F11}},     {VK_F24, {XK_F24}},
      {VK_SPACE, {XK_space}}, {VK_RETURN, {XK_Return, XK_KP_Enter}},
      {VK_SHIFT, {XK_Shift_L, XK_Shift_R}},
      {VK_LSHIFT, {XK_Shift_L}},
      {VK_CONTROL, {XK_Control_L, XK_Control_R}},
      {VK_ESCAPE, {XK_Escape}}, {VK_UP, {XK_Up}},
      {VK_PRIOR, {XK_Prior}}, {VK_NUMPAD5, {XK_KP_5}},
      {VK_OEM_COMMA, {XK_comma}},
      {VK_LBUTTON, {}},       {0xFF, {}},
  };
  for (const auto& [vk, keysyms] : toKeysyms) EXPECT_EQ(VirtualKeyToKeysyms(vk), keysyms) << vk;

  // This direction is no exact inverse: the right Shift gives the general VK_SHIFT, not a sided
  // code, and keypad Up gives VK_NUMPAD8.
  const std::pair<unsigned long, int> toVirtualKey[] = {
      {XK_a, 'A'},           {XK_Q, 'Q'},           {XK_5, '5'},
      {XK_F12, VK_F12},      {XK_Shift_R, VK_SHIFT}, {XK_Control_L, VK_CONTROL},
      {XK_Alt_R, VK_MENU},   {XK_KP_Enter, VK_RETURN}, {XK_KP_Up, VK_NUMPAD8},
      {XK_Left, VK_LEFT},    {XK_backslash, VK_OEM_5}, {XK_less, VK_OEM_102},
      {XK_eacute, 0},
  };
  for (auto [keysym, vk] : toVirtualKey) EXPECT_EQ(KeysymToVirtualKey(keysym), vk) << keysym;

  // X11 numbers the buttons left 1, middle 2, right 3.
  EXPECT_EQ(VirtualKeyToPointerButton(VK_LBUTTON), 1);
  EXPECT_EQ(VirtualKeyToPointerButton(VK_MBUTTON), 2);
  EXPECT_EQ(VirtualKeyToPointerButton(VK_RBUTTON), 3);
  EXPECT_EQ(VirtualKeyToPointerButton('A'), 0);
}

}  // namespace
}  // namespace kv

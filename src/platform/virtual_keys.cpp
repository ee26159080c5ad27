// The table between Windows virtual-key codes and X11 keysyms.
#include "platform/virtual_keys.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <array>

namespace kv {

namespace {

// One virtual key and up to three keysyms. Punctuation keys list their unshifted keysym only:
// key state is polled by key code, and a shifted keysym may sit on another key of the layout.
struct TKeyRow {
  int VirtualKey;
  // Slots a row leaves out are 0, which both lookups skip.
  std::array<unsigned long, 3> Keysyms;
};

// Letters, digits and F1-F24 follow a pattern and are handled in code.
constexpr TKeyRow kKeyRows[] = {
    {VK_CANCEL, {XK_Break}},
    {VK_BACK, {XK_BackSpace}},
    {VK_TAB, {XK_Tab, XK_ISO_Left_Tab}},
    {VK_CLEAR, {XK_Clear, XK_KP_Begin}},
    {VK_RETURN, {XK_Return, XK_KP_Enter}},
    {VK_SHIFT, {XK_Shift_L, XK_Shift_R}},
    {VK_CONTROL, {XK_Control_L, XK_Control_R}},
    {VK_MENU, {XK_Alt_L, XK_Alt_R, XK_ISO_Level3_Shift}},
    {VK_PAUSE, {XK_Pause}},
    {VK_CAPITAL, {XK_Caps_Lock}},
    {VK_ESCAPE, {XK_Escape}},
    {VK_SPACE, {XK_space}},
    {VK_PRIOR, {XK_Prior}},
    {VK_NEXT, {XK_Next}},
    {VK_END, {XK_End}},
    {VK_HOME, {XK_Home}},
    {VK_LEFT, {XK_Left}},
    {VK_UP, {XK_Up}},
    {VK_RIGHT, {XK_Right}},
    {VK_DOWN, {XK_Down}},
    {VK_SELECT, {XK_Select}},
    {VK_EXECUTE, {XK_Execute}},
    {VK_SNAPSHOT, {XK_Print}},
    {VK_INSERT, {XK_Insert}},
    {VK_DELETE, {XK_Delete}},
    {VK_HELP, {XK_Help}},
    {VK_LWIN, {XK_Super_L}},
    {VK_RWIN, {XK_Super_R}},
    {VK_APPS, {XK_Menu}},
    {VK_SLEEP, {XF86XK_Sleep}},
    {VK_NUMPAD0, {XK_KP_0, XK_KP_Insert}},
    {VK_NUMPAD1, {XK_KP_1, XK_KP_End}},
    {VK_NUMPAD2, {XK_KP_2, XK_KP_Down}},
    {VK_NUMPAD3, {XK_KP_3, XK_KP_Next}},
    {VK_NUMPAD4, {XK_KP_4, XK_KP_Left}},
    {VK_NUMPAD5, {XK_KP_5}},
    {VK_NUMPAD6, {XK_KP_6, XK_KP_Right}},
    {VK_NUMPAD7, {XK_KP_7, XK_KP_Home}},
    {VK_NUMPAD8, {XK_KP_8, XK_KP_Up}},
    {VK_NUMPAD9, {XK_KP_9, XK_KP_Prior}},
    {VK_MULTIPLY, {XK_KP_Multiply}},
    {VK_ADD, {XK_KP_Add}},
    {VK_SEPARATOR, {XK_KP_Separator}},
    {VK_SUBTRACT, {XK_KP_Subtract}},
    {VK_DECIMAL, {XK_KP_Decimal, XK_KP_Delete}},
    {VK_DIVIDE, {XK_KP_Divide}},
    {VK_NUMLOCK, {XK_Num_Lock}},
    {VK_SCROLL, {XK_Scroll_Lock}},
    {VK_LSHIFT, {XK_Shift_L}},
    {VK_RSHIFT, {XK_Shift_R}},
    {VK_LCONTROL, {XK_Control_L}},
    {VK_RCONTROL, {XK_Control_R}},
    {VK_LMENU, {XK_Alt_L}},
    {VK_RMENU, {XK_Alt_R, XK_ISO_Level3_Shift}},
    {VK_VOLUME_MUTE, {XF86XK_AudioMute}},
    {VK_VOLUME_DOWN, {XF86XK_AudioLowerVolume}},
    {VK_VOLUME_UP, {XF86XK_AudioRaiseVolume}},
    {VK_MEDIA_NEXT_TRACK, {XF86XK_AudioNext}},
    {VK_MEDIA_PREV_TRACK, {XF86XK_AudioPrev}},
    {VK_MEDIA_STOP, {XF86XK_AudioStop}},
    {VK_MEDIA_PLAY_PAUSE, {XF86XK_AudioPlay, XF86XK_AudioPause}},
    {VK_OEM_1, {XK_semicolon}},
    {VK_OEM_PLUS, {XK_equal}},
    {VK_OEM_COMMA, {XK_comma}},
    {VK_OEM_MINUS, {XK_minus}},
    {VK_OEM_PERIOD, {XK_period}},
    {VK_OEM_2, {XK_slash}},
    {VK_OEM_3, {XK_grave}},
    {VK_OEM_4, {XK_bracketleft}},
    {VK_OEM_5, {XK_backslash}},
    {VK_OEM_6, {XK_bracketright}},
    {VK_OEM_7, {XK_apostrophe}},
    {VK_OEM_102, {XK_less}},
};

}  // namespace

// Turns runs of consecutive codes into keysyms by arithmetic and looks the others up in kKeyRows.
// Each virtual key has one row there, so the first match is the whole answer, with the main keysym
// first.
std::vector<unsigned long> VirtualKeyToKeysyms(int vk) {
  if ((vk >= '0' && vk <= '9')) return {XK_0 + unsigned(vk - '0')};
  // Letters give the lower-case keysym, the one the key has without Shift: 'C' (0x43) gives XK_c.
  if (vk >= 'A' && vk <= 'Z') return {XK_a + unsigned(vk - 'A')};
  // Both sides number F1 to F24 without gaps: VK_F5 is VK_F1 + 4 and gives XK_F1 + 4, which is
  // XK_F5.
  if (vk >= VK_F1 && vk <= VK_F24) return {XK_F1 + unsigned(vk - VK_F1)};
  for (const TKeyRow& row : kKeyRows) {
    if (row.VirtualKey != vk) continue;
    std::vector<unsigned long> keysyms;
    for (unsigned long k : row.Keysyms)
      if (k) keysyms.push_back(k);
    return keysyms;
  }
  return {};
}

// The reverse lookup, which is not an exact inverse: XK_KP_Enter gives VK_RETURN, whose first
// keysym is XK_Return. The first row holding the keysym wins, so the order of kKeyRows matters:
// XK_Shift_R stands in the VK_SHIFT row and in the later VK_RSHIFT row, and the result is
// VK_SHIFT. The sided codes VK_LSHIFT to VK_RMENU therefore never come out of here.
int KeysymToVirtualKey(unsigned long keysym) {
  if (keysym >= XK_0 && keysym <= XK_9) return '0' + int(keysym - XK_0);
  if (keysym >= XK_a && keysym <= XK_z) return 'A' + int(keysym - XK_a);
  // Upper-case keysyms arrive when Shift or Caps Lock is on; they name the same key, so XK_a and
  // XK_A both give 'A'.
  if (keysym >= XK_A && keysym <= XK_Z) return 'A' + int(keysym - XK_A);
  if (keysym >= XK_F1 && keysym <= XK_F24) return VK_F1 + int(keysym - XK_F1);
  // The side-neutral rows come before the sided ones, so modifiers map to VK_SHIFT etc.
  for (const TKeyRow& row : kKeyRows)
    for (unsigned long k : row.Keysyms)
      if (k && k == keysym) return row.VirtualKey;
  // Shifted punctuation such as XK_colon ends here too, since the table holds the unshifted
  // keysyms only.
  return 0;
}

// The two numberings differ in order, so this cannot be arithmetic: VK_RBUTTON is 2 but the right
// pointer button is 3, and VK_MBUTTON is 4 but the middle one is 2. VK_XBUTTON1 and VK_XBUTTON2
// give 0.
int VirtualKeyToPointerButton(int vk) {
  switch (vk) {
    case VK_LBUTTON: return 1;
    case VK_MBUTTON: return 2;
    case VK_RBUTTON: return 3;
    default: return 0;
  }
}

}  // namespace kv

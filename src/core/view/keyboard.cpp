// Keyboard state over the platform's key polling, and the wheel pseudo keys.
#include "core/view/keyboard.h"

#include "platform/keyboard_state.h"
#include "platform/virtual_keys.h"

namespace kv {

namespace {
int wheelCounter = 0;  // main thread only, like every caller of IsVirtualKeyHeld
THeldKeySource extraHeldKeys;
}  // namespace

void SetExtraHeldKeys(THeldKeySource source) { extraHeldKeys = std::move(source); }

int MouseWheelCounter() { return wheelCounter; }

void SetMouseWheelCounter(int value) { wheelCounter = value; }

bool IsVirtualKeyHeld(int virtualKey) {
  if (virtualKey == VK_F23 || virtualKey == VK_F24) {
    bool held = virtualKey == VK_F23 ? wheelCounter > 0 : wheelCounter < 0;
    if (held) wheelCounter = 0;
    return held;
  }
  return (extraHeldKeys && extraHeldKeys(virtualKey)) || IsKeyDownNow(virtualKey);
}

}  // namespace kv

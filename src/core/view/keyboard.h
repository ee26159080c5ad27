// Keyboard state: whether a key or mouse button is held now, by Windows virtual-key code, with
// two pseudo keys for the mouse wheel.
#pragma once
#include <functional>

namespace kv {

// True when the key or mouse button is held at this moment (while a window of this program has
// the focus). VK_F23 and VK_F24 stand for the wheel turned up and down: true when the wheel
// counter is above (below) 0, which then resets the counter to 0.
bool IsVirtualKeyHeld(int virtualKey);

// Keys that automated runs hold (the KV_KEYS hook): IsVirtualKeyHeld also reports a key held when
// this answers true for it. Empty (the default) for none.
using THeldKeySource = std::function<bool(int virtualKey)>;
void SetExtraHeldKeys(THeldKeySource source);

// The wheel counter: positive after the wheel turned up, negative after it turned down. The host
// may set it from its mouse-wheel handler; it starts at 0.
int MouseWheelCounter();
void SetMouseWheelCounter(int value);

}  // namespace kv

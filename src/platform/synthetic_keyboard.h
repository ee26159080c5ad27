// Key strokes made as if typed on the keyboard: the key codes that type a character or stand for
// a Windows virtual key on the current layout, the Caps Lock state, and key events sent through
// the display's XTest extension. The interface lets the typing language run on a recorded
// keyboard in tests.
#pragma once
#include <cstdint>
#include <optional>

namespace kv {

class TSyntheticKeyboard {
public:
  virtual ~TSyntheticKeyboard() = default;

  // How a character is typed: a key, with Shift, and with AltGr (the third level, what Windows
  // types with Ctrl+Alt).
  struct TCharacterKey {
    uint8_t Keycode = 0;
    bool Shift = false;
    bool AltGr = false;
  };
  // The key of a Windows-1252 character; nothing when no key of the layout types it.
  virtual std::optional<TCharacterKey> CharacterKey(char c) = 0;
  // The key of a virtual key (VK_*); 0 when the layout has none.
  virtual uint8_t VirtualKeyCode(int virtualKey) = 0;
  // The key that selects the third level (AltGr); 0 when the layout has none.
  virtual uint8_t AltGrKeyCode() = 0;
  virtual bool CapsLockOn() = 0;
  // One key event; the target is whatever window has the keyboard.
  virtual void SendKey(uint8_t keycode, bool down) = 0;
};

// The display's keyboard; nullptr without a display or without XTest.
TSyntheticKeyboard* XTestKeyboard();

}  // namespace kv

// The XTest keyboard: the layout read once from the server's keyboard mapping.
#include "platform/synthetic_keyboard.h"

#include <xcb/xtest.h>

#include <string>
#include <vector>

#include "platform/text_encoding.h"
#include "platform/virtual_keys.h"
#include "platform/xcb_connection.h"

namespace kv {

namespace {

// Control characters that name keys of their own, as Windows' VkKeyScan maps them.
uint32_t ControlKeysym(unsigned char c) {
  switch (c) {
    case '\b': return 0xFF08;  // BackSpace
    case '\t': return 0xFF09;  // Tab
    case '\n':
    case '\r': return 0xFF0D;  // Return
    case 0x1B: return 0xFF1B;  // Escape
    default: return 0;
  }
}

// The Unicode code point of a Windows-1252 character.
uint32_t CodePoint(char c) {
  std::string utf8 = Cp1252ToUtf8(std::string_view(&c, 1));
  auto b = [&](size_t i) { return static_cast<unsigned char>(utf8[i]); };
  if (utf8.size() == 1) return b(0);
  if (utf8.size() == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  if (utf8.size() == 3) return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  return 0;
}

class TXTestKeyboard final : public TSyntheticKeyboard {
public:
  explicit TXTestKeyboard(xcb_connection_t* c) : c_(c) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    min_ = setup->min_keycode;
    int count = setup->max_keycode - setup->min_keycode + 1;
    auto map = XcbReply(xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, min_, count), nullptr));
    if (!map) return;
    perKey_ = map->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    keysyms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(map.get()));
  }

  std::optional<TCharacterKey> CharacterKey(char c) override {
    uint32_t control = ControlKeysym(static_cast<unsigned char>(c));
    uint32_t code = CodePoint(c);
    if (!control && code < 0x20) return std::nullopt;
    // Latin-1 keysyms are their code points; the rest are 0x01000000 + the code point, with
    // the older named keysym of the euro sign.
    std::vector<uint32_t> wanted = control ? std::vector<uint32_t>{control}
                                           : std::vector<uint32_t>{code <= 0xFF ? code : 0x01000000 | code};
    if (code == 0x20AC) wanted.push_back(0x20AC);
    // Plain, shifted, then the third level and its shifted form.
    constexpr std::pair<int, TCharacterKey> kLevels[] = {
        {0, {0, false, false}}, {1, {0, true, false}}, {4, {0, false, true}}, {5, {0, true, true}}};
    for (auto [level, how] : kLevels)
      for (uint32_t keysym : wanted)
        if (uint8_t keycode = Find(keysym, level)) {
          how.Keycode = keycode;
          return how;
        }
    return std::nullopt;
  }

  uint8_t VirtualKeyCode(int virtualKey) override {
    for (unsigned long keysym : VirtualKeyToKeysyms(virtualKey))
      if (uint8_t keycode = Find(static_cast<uint32_t>(keysym), 0)) return keycode;
    return 0;
  }

  uint8_t AltGrKeyCode() override {
    constexpr uint32_t kIsoLevel3Shift = 0xFE03, kModeSwitch = 0xFF7E;
    uint8_t keycode = Find(kIsoLevel3Shift, 0);
    return keycode ? keycode : Find(kModeSwitch, 0);
  }

  bool CapsLockOn() override {
    auto pointer = XcbReply(xcb_query_pointer_reply(c_, xcb_query_pointer(c_, XcbRoot()), nullptr));
    return pointer && (pointer->mask & XCB_MOD_MASK_LOCK);
  }

  void SendKey(uint8_t keycode, bool down) override {
    xcb_test_fake_input(c_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c_);
  }

private:
  // The first key whose `level` types `keysym`; 0 for none.
  uint8_t Find(uint32_t keysym, int level) const {
    if (level >= perKey_) return 0;
    for (size_t i = level; i < keysyms_.size(); i += perKey_)
      if (keysyms_[i] == keysym) return static_cast<uint8_t>(min_ + i / perKey_);
    return 0;
  }

  xcb_connection_t* c_;
  uint8_t min_ = 8;
  int perKey_ = 0;
  std::vector<uint32_t> keysyms_;
};

}  // namespace

TSyntheticKeyboard* XTestKeyboard() {
  static TXTestKeyboard* keyboard = [] {
    xcb_connection_t* c = XcbConnection();
    if (!c) return static_cast<TXTestKeyboard*>(nullptr);
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c, &xcb_test_id);
    return xtest && xtest->present ? new TXTestKeyboard(c) : nullptr;  // lives as long as the process
  }();
  return XcbConnection() ? keyboard : nullptr;
}

}  // namespace kv

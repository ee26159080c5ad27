// The typing of SendKeys: one walk over the text with three held-modifier flags.
#include "hostlib/send_keys.h"

#include <string>

#include "platform/text_utils.h"
#include "platform/virtual_keys.h"
#include "scriptlib/date_ops.h"

namespace kv {

namespace {

struct TNamedKey {
  const char* Name;
  int VirtualKey;
};

// Names must be in upper case, because the text between the braces is upper-cased before it is
// compared.
constexpr TNamedKey kNamedKeys[] = {
    {"INS", VK_INSERT}, {"DEL", VK_DELETE}, {"ENTER", VK_RETURN}, {"TAB", VK_TAB},     {"ESC", VK_ESCAPE},
    {"BACK", VK_BACK},  {"UP", VK_UP},      {"DOWN", VK_DOWN},    {"LEFT", VK_LEFT},   {"RIGHT", VK_RIGHT},
    {"PGDN", VK_NEXT},  {"PGUP", VK_PRIOR}, {"END", VK_END},      {"HOME", VK_HOME},   {"PRTSC", VK_SNAPSHOT},
    {"F1", VK_F1},      {"F2", VK_F2},      {"F3", VK_F3},        {"F4", VK_F4},       {"F5", VK_F5},
    {"F6", VK_F6},      {"F7", VK_F7},      {"F8", VK_F8},        {"F9", VK_F9},       {"F10", VK_F10},
    {"F11", VK_F11},    {"F12", VK_F12}};

// Weekday names of {DAY}, Sunday first.
constexpr const char* kDayNames[] = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};

// Types one text. Each flag records a modifier that was pressed for the characters to come and is
// still owed a release; the next typed character, or the end of the run, pays it.
class TTyping {
public:
  TTyping(TSyntheticKeyboard& keyboard, double now) : k_(keyboard), now_(now) {}

  void Run(std::string text) {
    bool capsWasOn = k_.CapsLockOn();
    if (capsWasOn) Tap(VK_CAPITAL);
    for (size_t p = 0; p < text.size();) {
      char c = text[p];
      char next = p + 1 < text.size() ? text[p + 1] : '\0';
      // Tested before the special characters, so on a layout without a key for '@', '^' or '{'
      // that character is skipped and loses its special meaning too.
      if (!k_.CharacterKey(c)) {
        ++p;
      } else if (c == '@' || c == '^') {
        if (next == c) {
          Type(c);
          p += 2;
        } else {
          Hold(c == '@' ? alt_ : ctrl_, c == '@' ? VK_MENU : VK_CONTROL);
          ++p;
        }
      } else if (c == '{') {
        size_t close = text.find('}', p + 1);
        // A doubled brace wins even if a closing one follows later. Without any closing brace the
        // '{' is typed as itself.
        if (next == '{') {
          Type('{');
          p += 2;
        } else if (close == std::string::npos) {
          Type('{');
          ++p;
        } else {
          std::string inserted = Name(UpperCase(std::string_view(text).substr(p + 1, close - p - 1)));
          // The inserted text lands right where the walk continues, so the same loop types it: on
          // a Monday "{DAY}!" becomes "{DAY}Montag!" and goes on at the "M".
          text.insert(close + 1, inserted);
          p = close + 1;
        }
      } else {
        Type(c);
        ++p;
      }
    }
    if (capsWasOn) Tap(VK_CAPITAL);
    ReleaseHeld();
  }

private:
  // Acts on a key name; the text it inserts after the closing brace ("" for keys).
  std::string Name(const std::string& name) {
    if (name == "SHIFT") {
      Hold(shift_, VK_SHIFT);
      return "";
    }
    if (name == "DATE") return dateops::DateToStr(now_);
    if (name == "TIME") return dateops::TimeToStr(now_);
    if (name == "DAY") return kDayNames[dateops::DayOfWeek(now_) - 1];
    // Tapping a named key does not release held modifiers, so "@{TAB}{TAB}" keeps Alt down for
    // both taps.
    for (const TNamedKey& key : kNamedKeys)
      if (name == key.Name) Tap(key.VirtualKey);
    return "";
  }

  // The character's own Shift and AltGr go around its key press. Held modifiers are released only
  // after the key is up, so they apply to this character and not to the next.
  void Type(char c) {
    std::optional<TSyntheticKeyboard::TCharacterKey> key = k_.CharacterKey(c);
    if (!key) return;
    if (key->Shift) Send(VK_SHIFT, true);
    uint8_t altGr = key->AltGr ? k_.AltGrKeyCode() : 0;
    if (altGr) k_.SendKey(altGr, true);
    k_.SendKey(key->Keycode, true);
    k_.SendKey(key->Keycode, false);
    if (altGr) k_.SendKey(altGr, false);
    ReleaseHeld();
    if (key->Shift) Send(VK_SHIFT, false);
  }

  void Hold(bool& flag, int virtualKey) {
    Send(virtualKey, true);
    flag = true;
  }

  void ReleaseHeld() {
    const std::pair<bool*, int> held[] = {{&alt_, VK_MENU}, {&ctrl_, VK_CONTROL}, {&shift_, VK_SHIFT}};
    for (auto [flag, virtualKey] : held)
      if (*flag) {
        Send(virtualKey, false);
        *flag = false;
      }
  }

  void Tap(int virtualKey) {
    Send(virtualKey, true);
    Send(virtualKey, false);
  }

  void Send(int virtualKey, bool down) {
    // Key code 0 means the keyboard has no such key; nothing is sent then.
    if (uint8_t keycode = k_.VirtualKeyCode(virtualKey)) k_.SendKey(keycode, down);
  }

  TSyntheticKeyboard& k_;
  double now_;
  bool alt_ = false, ctrl_ = false, shift_ = false;
};

}  // namespace

void TypeKeys(TSyntheticKeyboard& keyboard, std::string_view keys, double now) {
  // Run works on its own copy, because it inserts text while walking.
  TTyping(keyboard, now).Run(std::string(keys));
}

}  // namespace kv

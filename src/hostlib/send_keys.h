// The key-stroke language of the SendKeys routines: ordinary characters are typed with the keys
// that make them on the current layout; "@" and "^" hold Alt and Ctrl for what follows ("@@" and
// "^^" type the characters); names in braces are special keys ({ENTER}, {F4}, {SHIFT} holds
// Shift for the next character) or insert text ({DATE}, {TIME}, {DAY}); "{{" types a brace.
// Characters no key types and unknown names are skipped. Caps Lock is switched off while typing.
#pragma once
#include <string_view>

#include "platform/synthetic_keyboard.h"

namespace kv {

// Types `keys` on `keyboard`; `now` (a date-time) feeds {DATE}, {TIME} and {DAY}.
void TypeKeys(TSyntheticKeyboard& keyboard, std::string_view keys, double now);

}  // namespace kv

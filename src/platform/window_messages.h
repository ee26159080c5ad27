// Window messages: numbers registered by name, shared by every part of the process that registers
// the same name, and the record a message handler receives.
#pragma once
#include <cstdint>
#include <string_view>

namespace kv {

// One message as a handler receives it.
struct TMessage {
  unsigned Msg = 0;
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
  intptr_t Result = 0;
};

// The first and last numbers handed out for registered names.
constexpr unsigned kFirstRegisteredMessage = 0xC000, kLastRegisteredMessage = 0xFFFF;

// The message number of `name` (compared without regard to ASCII letter case): the same number for
// every registration of the name, a new one from the registered range for a new name; 0 for an
// empty name or when the range is used up.
unsigned RegisterWindowMessage(std::string_view name);

}  // namespace kv

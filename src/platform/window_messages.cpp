// Registered window messages.
#include "platform/window_messages.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/text_utils.h"

namespace kv {

unsigned RegisterWindowMessage(std::string_view name) {
  static std::mutex mutex;
  static std::map<std::string, unsigned> numbers;  // by lower-case name
  if (name.empty()) return 0;
  const std::lock_guard lock(mutex);
  const auto [at, added] = numbers.try_emplace(LowerCase(name), 0);
  if (added) {
    // The size already counts the new entry, so the first name gets 0xC000 + 1 - 1 = 0xC000.
    const size_t next = kFirstRegisteredMessage + numbers.size() - 1;
    if (next > kLastRegisteredMessage) {
      // Takes the new entry back, so the map holds only names that have a number.
      numbers.erase(at);
      return 0;
    }
    at->second = unsigned(next);
  }
  return at->second;
}

}  // namespace kv

#include "platform/assertion.h"

#include <string>

namespace kv {

void AssertionFailed(const char* message, const char* file, int line) {
  throw EAssertionFailed(std::string(message) + " (" + file + ", line " + std::to_string(line) + ")");
}

}  // namespace kv

// Assertions that stay on in every build: a failed check throws EAssertionFailed.
#pragma once
#include "platform/exceptions.h"

namespace kv {

// Throws EAssertionFailed with "message (file, line N)".
[[noreturn]] void AssertionFailed(const char* message, const char* file, int line);

}  // namespace kv

#define KV_ASSERT(cond) \
  ((cond) ? (void)0 : ::kv::AssertionFailed("Assertion failed", __FILE__, __LINE__))
#define KV_ASSERT_MSG(cond, message) \
  ((cond) ? (void)0 : ::kv::AssertionFailed(message, __FILE__, __LINE__))

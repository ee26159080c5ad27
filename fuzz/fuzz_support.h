// What every fuzz target shares: the check that a refused input was refused with our own error
// naming the input.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/exceptions.h"

namespace kv {

// Aborts (a finding for the fuzzer) when a reader's error does not start with the input's name.
inline void ExpectNamedError(const Exception& e, const std::string& name) {
  if (e.Message().rfind(name, 0) != 0) {
    std::fprintf(stderr, "error does not name the input '%s': %s\n", name.c_str(), e.Message().c_str());
    std::abort();
  }
}

}  // namespace kv

// The most memory the program has held so far, weighed in the way that means something for the
// build: a sanitized build's resident set is mostly the sanitizer's own (shadow memory, red zones,
// the quarantine of freed blocks), so there the allocator's count of the bytes the program asked
// for and had not yet freed is watched on every allocation; other builds report the peak resident
// set the kernel keeps.
#pragma once
#include <cstdint>

namespace kv {

struct TMemoryPeak {
  int64_t Bytes = 0;
  const char* Kind = "";  // "heap" (live heap bytes, sanitized builds) or "rss" (peak resident set)
};

// The peak so far.
TMemoryPeak MemoryPeak();
// Starts the peak again from the heap held now, so that the peak of one piece of work can be
// weighed (sanitized builds; the kernel's peak resident set cannot be lowered, so elsewhere it
// does nothing).
void ResetMemoryPeak();

}  // namespace kv

// Peak memory of the process (see memory_peak.h).
#include "platform/memory_peak.h"

#include <sys/resource.h>

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KV_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KV_SANITIZER_ALLOCATOR 1
#endif
#endif

#ifdef KV_SANITIZER_ALLOCATOR
// The sanitizer runtime's allocator calls (its allocator interface; GCC ships no header for them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

namespace kv {

#ifdef KV_SANITIZER_ALLOCATOR
namespace {

// Live bytes and their peak. The hooks go in before the program's own static constructors run;
// the few blocks the runtime made before that are freed uncounted, which can only lower the
// figure by those few bytes, never raise it.
std::atomic<int64_t> liveBytes{0};
std::atomic<int64_t> peakBytes{0};

void CountAllocation(const volatile void*, size_t size) {
  const int64_t live = liveBytes.fetch_add(int64_t(size), std::memory_order_relaxed) + int64_t(size);
  int64_t peak = peakBytes.load(std::memory_order_relaxed);
  while (live > peak && !peakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
}

// Runs before the block is released, while the allocator still knows its size.
void CountRelease(const volatile void* block) {
  liveBytes.fetch_sub(int64_t(__sanitizer_get_allocated_size(block)), std::memory_order_relaxed);
}

__attribute__((constructor(101))) void InstallCountingHooks() {
  __sanitizer_install_malloc_and_free_hooks(&CountAllocation, &CountRelease);
}

}  // namespace

TMemoryPeak MemoryPeak() { return {peakBytes.load(), "heap"}; }

void ResetMemoryPeak() { peakBytes.store(liveBytes.load()); }
#else
TMemoryPeak MemoryPeak() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return {int64_t(usage.ru_maxrss) * 1024, "rss"};  // ru_maxrss is in KiB on Linux
}

void ResetMemoryPeak() {}
#endif

}  // namespace kv

// The process-wide pseudo-random generator: one 32-bit seed shared by scripts and engine code, so
// that a script's SetRandSeed makes every later draw reproducible.
#pragma once
#include <cstdint>

namespace kv {

// The whole state of the generator; starts at 0. Not locked: draws happen on the main thread.
extern uint32_t RandSeed;

// One step: seed := seed * 134775813 + 1 (mod 2^32); yields the new seed.
inline uint32_t NextRandom() {
  RandSeed = RandSeed * 134775813u + 1u;
  return RandSeed;
}
// A float in [0, 1): the next value divided by 2^32.
inline double RandomFloat() { return NextRandom() * (1.0 / 4294967296.0); }
// 0 to range - 1 (range read as unsigned), from the high half of the 64-bit product.
inline int32_t RandomInt(int32_t range) {
  uint64_t product = uint64_t(uint32_t(range)) * NextRandom();
  return int32_t(uint32_t(product >> 32));
}
// Seeds the generator from the monotonic clock.
void Randomize();

}  // namespace kv

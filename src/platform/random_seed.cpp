/*
 * Keeps the shared generator seed and sets it from the low 32 clock bits.
 */
#include "platform/random_seed.h"

#include <chrono>

namespace kv {

uint32_t RandSeed = 0;

void Randomize() {
  auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  RandSeed = uint32_t(ticks);
}

}  // namespace kv

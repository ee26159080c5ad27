// Four packed singles for the hot kernels (GCC/Clang vector extension, plain SSE on x86-64).
// Writing a kernel on whole rows keeps the compiler from re-vectorising the caller's loop across
// items, which costs a transpose per item and runs slower than the row form.
#pragma once

#include <bit>

#include "core/math/vector_types.h"

namespace kv {

// Four singles in one SSE register; loads and stores need only float alignment. A scalar
// operand is broadcast to all four lanes (row * x).
typedef float Float4 __attribute__((vector_size(16), aligned(4)));

// The four components of v.
inline Float4 LoadFloat4(const TVector4f& v) { return std::bit_cast<Float4>(v); }
// A vector from four packed singles.
inline TVector4f StoreFloat4(Float4 f) { return std::bit_cast<TVector4f>(f); }

}  // namespace kv

/*
 * Computes the number operations whose edge cases need care, working in long double and narrowing
 * only the final result, with the random draws taken from the generator in platform/random_seed.h.
 */
#include "scriptlib/math_ops.h"

#include <cmath>

#include "platform/random_seed.h"

namespace kv::mathops {

namespace {
constexpr double kTwo63 = 9223372036854775808.0;
// The test is written in the negative so that NaN fails it too. The casts then keep the low half:
// 4294967301, which is 2^32 + 5, gives 5.
int32_t Low32(long double whole) {
  if (!(whole >= -kTwo63 && whole < kTwo63)) return 0;
  return int32_t(uint32_t(uint64_t(int64_t(whole))));
}
}  // namespace

int32_t Trunc(double v) { return Low32(std::trunc(static_cast<long double>(v))); }
int32_t Round(double v) { return Low32(std::nearbyint(static_cast<long double>(v))); }

double Power(double base, double exponent) {
  long double b = float(base), e = float(exponent);
  if (std::fabs(e) <= 2147483647.0L && e == std::trunc(e)) {
    uint64_t n = uint64_t(std::fabs(e));
    long double result = 1, square = b;
    // Each set bit of n multiplies in its power: for n = 5, binary 101, the result takes b and
    // then b^4.
    for (; n; n >>= 1, square *= square)
      if (n & 1) result *= square;
    return double(e < 0 ? 1 / result : result);
  }
  if (b == 0) return 0;
  return double(std::exp2(e * std::log2(b)));
}

double Hypot(double x, double y) {
  long double a = std::fabs(static_cast<long double>(x)), b = std::fabs(static_cast<long double>(y));
  // With the larger side in `a` the ratio is at most 1, so its square cannot overflow: 3 and 4
  // give 4 * sqrt(1 + 0.5625) = 5.
  if (a < b) std::swap(a, b);
  if (b == 0) return double(a);
  long double r = b / a;
  return double(a * std::sqrt(1 + r * r));
}

double RandG(double mean, double stdDev) {
  long double u1, s;
  // Draws points in a square until one falls inside the unit circle; s above 1 would put a
  // negative number under the root below.
  do {
    u1 = 2 * RandomFloat() - 1.0L;
    long double u2 = 2 * RandomFloat() - 1.0L;
    s = u2 * u2 + u1 * u1;
  } while (s >= 1);
  return double(std::sqrt(-2 * std::log(s) / s) * u1 * stdDev + mean);
}

}  // namespace kv::mathops

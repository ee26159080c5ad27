// div and mod by a constant divisor multiply by its reciprocal: the results must be those of the
// checked division for every dividend, the extremes and both signs included.
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "script/expr_operands.h"

namespace kv {
namespace {

TEST(ConstantDivisor, MatchesTruncatingDivisionForEveryDividend) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
  std::vector<int32_t> divisors = {2, -2, 3, -3, 7, 10, 1000003, 65536, -65536, 1 << 30, kMax, -kMax, kMin};
  std::vector<int32_t> dividends = {0, 1, -1, 2, -2, 6, -6, 7, -7, kMax, kMax - 1, kMin, kMin + 1, 1 << 30, -(1 << 30)};
  std::mt19937 random(15);
  std::uniform_int_distribution<int32_t> any(kMin, kMax);
  for (int k = 0; k < 40; ++k) divisors.push_back(any(random));
  for (int k = 0; k < 2000; ++k) dividends.push_back(any(random));
  for (int32_t d : divisors) {
    if (d >= -1 && d <= 1) continue;
    TConstExpr constant(NullPos, nullptr, TVariant(d));
    ASSERT_TRUE(TDivisorOperand::Fits(&constant));
    TDivisorOperand divisor(&constant);
    for (int32_t a : dividends) {
      ASSERT_EQ(divisor.Div(a), IntDiv(a, d)) << a << " div " << d;
      ASSERT_EQ(divisor.Mod(a), IntMod(a, d)) << a << " mod " << d;
    }
    for (int32_t a = -20000; a <= 20000; ++a) {  // every remainder of the small divisors, near zero
      ASSERT_EQ(divisor.Div(a), IntDiv(a, d)) << a << " div " << d;
      ASSERT_EQ(divisor.Mod(a), IntMod(a, d)) << a << " mod " << d;
    }
  }
}

TEST(ConstantDivisor, LeavesZeroOneAndMinusOneToTheCheckedDivision) {
  for (int32_t d : {0, 1, -1}) {
    TConstExpr constant(NullPos, nullptr, TVariant(d));
    EXPECT_FALSE(TDivisorOperand::Fits(&constant)) << d;
  }
  TConstExpr real(NullPos, nullptr, TVariant(2.0));
  EXPECT_FALSE(TDivisorOperand::Fits(&real));
}

}  // namespace
}  // namespace kv

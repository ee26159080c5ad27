// Maths functions: rounding at ties and beyond 64 bits, powers in single precision, the
// generator's sequence after a known seed, and invalid arguments giving NaN instead of errors.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/random_seed.h"
#include "script_fixture.h"
#include "scriptlib/math_ops.h"

namespace kv {
namespace {
using namespace mathops;
using testing::RunWithLibraries;

// The value becomes a 64-bit integer whose low 32 bits are kept: 3e9 - 4294967296 = -1294967296.
// The largest double below 2^63 is 2^63 - 1024, whose low half reads as -1024. Beyond 64 bits, and
// for NaN or infinity, the result is 0.
TEST(MathOps, RoundTiesToEvenAndTruncKeepLow32Bits) {
  struct Case { double v; int32_t round, trunc; };
  for (auto [v, round, trunc] : {Case{2.5, 2, 2}, {3.5, 4, 3}, {-2.5, -2, -2}, {-2.7, -3, -2}, {3e9, -1294967296, -1294967296},
                                 {-3e9, 1294967296, 1294967296}, {1e19, 0, 0}, {-1e19, 0, 0}, {9.2233720368547748e18, -1024, -1024},
                                 {-9.2233720368547758e18, 0, 0}, {NAN, 0, 0}, {INFINITY, 0, 0}}) {
    EXPECT_EQ(Round(v), round) << v;
    EXPECT_EQ(Trunc(v), trunc) << v;
  }
}

TEST(MathOps, PowerInSinglePrecision) {
  EXPECT_EQ(Power(2, 10), 1024);
  EXPECT_EQ(Power(2, -2), 0.25);
  EXPECT_EQ(Power(0, 0), 1);
  EXPECT_EQ(Power(0, 0.5), 0);
  // A zero base gives 0 even for a negative fractional exponent, not infinity.
  EXPECT_EQ(Power(0, -0.5), 0);
  // A negative base works only with a whole exponent: a third gives NaN, while the exponent 3
  // below gives -8.
  EXPECT_TRUE(std::isnan(Power(-8, 1.0 / 3)));
  EXPECT_EQ(Power(-2, 3), -8);
  // 1.1 in single precision, squared exactly: 1.2100000524520879707779386080801486968994140625.
  EXPECT_EQ(Power(1.1, 2), 0x1.35c2903d70a40p+0);
  EXPECT_EQ(Power(3, 2147483648.0), INFINITY);  // beyond the whole-exponent range: through log2
  EXPECT_EQ(Hypot(3, -4), 5);
  EXPECT_EQ(Hypot(0, -2), 2);
}

TEST(MathOps, GeneratorSequenceAfterAKnownSeed) {
  // Each step computes seed * 134775813 + 1 modulo 2^32, so seed 0 becomes 1, and the float is
  // that new seed divided by 2^32.
  RandSeed = 0;
  EXPECT_EQ(RandomFloat(), 2.3283064365386963e-10);
  EXPECT_EQ(RandSeed, 1u);
  RandSeed = 0;
  EXPECT_EQ(RandomInt(10), 0);
  EXPECT_EQ(RandSeed, 1u);
  EXPECT_EQ(RandomInt(10), 0);  // 10 * 134775814 >> 32
  EXPECT_EQ(RandSeed, 134775814u);
  RandSeed = 12345;
  // The range -1 is taken as the unsigned 4294967295. The product needs 64 bits, and its upper
  // half is the result, read back as signed.
  uint32_t next = 12345u * 134775813u + 1u;
  EXPECT_EQ(RandomInt(-1), int32_t(uint32_t((uint64_t(0xFFFFFFFFu) * next) >> 32)));
}

TEST(MathFunctions, ScriptValues) {
  // Setting the same seed twice must repeat the number, so the difference prints 0. The run
  // "NAN-INFINFINF" is four results side by side: Sqrt(-1), Ln(0), Cotan(0) and ArcTanh(1).
  EXPECT_EQ(RunWithLibraries(R"(
    SetRandSeed(0); var r: Float = Random; Print(IntToStr(RandSeed) + ',');
    SetRandSeed(0); Print(FloatToStr(Random - r) + ',');
    Print(IntToStr(Round(2.5)) + IntToStr(Round(3.5)) + IntToStr(Trunc(-2.7)) + ',');
    Print(FloatToStr(Int(-2.7)) + ',' + FloatToStr(LogN(2, 8)) + ',' + FloatToStr(Log10(1000)) + ',');
    Print(FloatToStr(Max(1.5, 2.7)) + FloatToStr(Min(-1, -1.5)) + ',');
    Print(FloatToStr(Sqrt(-1)) + FloatToStr(Ln(0)) + FloatToStr(Cotan(0)) + FloatToStr(ArcTanh(1)) + ',');
    Print(FloatToStr(ArcSin(1) * 2 - Pi) + ',' + FloatToStr(Sinh(0)) + FloatToStr(Cosh(1e-17)) + ',');
    var i: Integer = 5; Inc(i, 3); Print(IntToStr(i));
  )"), "1,0,24-2,-2,3,3,2.7-1.5,NAN-INFINFINF,0,01,8");
}

}  // namespace
}  // namespace kv

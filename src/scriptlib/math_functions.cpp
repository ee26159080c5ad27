// The maths library: trigonometry, logarithms and powers, rounding, minimum and maximum, an
// in-place increment, Pi and the process-wide random generator.
#include <cmath>
#include <numbers>

#include "platform/random_seed.h"
#include "scriptlib/builtins.h"
#include "scriptlib/math_ops.h"

namespace kv::lib {

namespace {
using L = long double;
using TFloatOp = L (*)(L);

// A Float function of one Float argument, computed in extended precision.
[[gnu::cold]] void RegisterFloat(const char* name, const char* param, TFloatOp op) {
  // The operation runs in long double and its result is rounded to double once, at the end. Fold
  // is passed because the result depends on the argument alone.
  RegisterUnary(name, param, "Float", "Float", [op](const TVariant& v) { return TVariant(double(op(v.AsFloat()))); }, Fold);
}
// A Float function of two Float arguments.
[[gnu::cold]] void RegisterFloat2(const char* name, const char* a, const char* b, double (*op)(double, double)) {
  // The callback keeps the pointers `a` and `b` and looks the arguments up by them at each call,
  // so they must outlive the registration, as string literals do.
  RegisterInternalFunction(name, {{a, "Float"}, {b, "Float"}}, "Float",
                           [op, a, b](TProgramInfo& info) { info.WriteResult(op(Flt(info, a), Flt(info, b))); });
}
// Closer to zero than this, the hyperbolic functions return their value at zero instead of
// computing it; ArcTanh uses it as its distance from 1 and -1.
constexpr L kTiny = 1e-16L;
L Sinh(L a) { return std::fabs(a) <= kTiny ? 0 : (std::exp(a) - std::exp(-a)) / 2; }
L Cosh(L a) { return std::fabs(a) <= kTiny ? 1 : (std::exp(a) + std::exp(-a)) / 2; }
}  // namespace

void RegisterMathFunctions() {
  RegisterFloat("Sin", "a", [](L a) { return std::sin(a); });
  RegisterFloat("Sinh", "a", Sinh);
  RegisterFloat("Cos", "a", [](L a) { return std::cos(a); });
  RegisterFloat("Cosh", "a", Cosh);
  RegisterFloat("Tan", "a", [](L a) { return std::tan(a); });
  RegisterFloat("Tanh", "a", [](L a) { return std::fabs(a) <= kTiny ? 0 : Sinh(a) / Cosh(a); });
  // The argument is first rounded to single precision. atan2 copes with the end points: v = 1
  // gives atan2(1, 0), a quarter turn. Beyond 1 or -1 the root of a negative number makes the
  // result NaN.
  RegisterFloat("ArcSin", "v", [](L v) { v = float(v); return std::atan2(v, std::sqrt(1 - v * v)); });
  RegisterFloat("ArcSinh", "v", [](L v) { return std::log(v + std::sqrt(v * v + 1)); });
  // The same triangle as ArcSin with the two sides exchanged, so v = -1 gives atan2(0, -1), which
  // is pi.
  RegisterFloat("ArcCos", "v", [](L v) { v = float(v); return std::atan2(std::sqrt(1 - v * v), v); });
  // v = 1 gives log(1) = 0, and a value below 1 gives NaN.
  RegisterFloat("ArcCosh", "v", [](L v) { return std::log(v + (v + 1) * std::sqrt((v - 1) / (v + 1))); });
  RegisterFloat("ArcTan", "v", [](L v) { return std::atan(v); });
  RegisterFloat("ArcTanh", "v", [](L v) {
    // At 1 and -1 the function runs to infinity; both ends are answered here, before the formula
    // below would divide by zero or take the logarithm of zero.
    if (std::fabs(v - 1) <= kTiny) return L(INFINITY);
    if (std::fabs(v + 1) <= kTiny) return L(-INFINITY);
    return std::log((1 + v) / (1 - v)) / 2;
  });
  RegisterFloat("Cotan", "a", [](L a) { return 1 / std::tan(a); });
  RegisterFloat2("Hypot", "x", "y", mathops::Hypot);
  // Adds as unsigned numbers, where overflow is defined to wrap: 2147483647 plus 1 becomes
  // -2147483648. The sum is written back into the caller's variable `a`.
  RegisterInternalFunction(
      "Inc", {{"a", "Integer", TParamMode::Var}, {"b", "Integer"}}, "Integer",
      [](TProgramInfo& info) { info.WriteVarValue("a", int32_t(uint32_t(Int(info, "a")) + uint32_t(Int(info, "b")))); },
      TSimplifyForm::Increment);
  RegisterFloat("Abs", "v", [](L v) { return std::fabs(v); });
  RegisterFloat("Exp", "v", [](L v) { return std::exp(v); });
  RegisterFloat("Ln", "v", [](L v) { return std::log(v); });
  RegisterFloat("Log2", "v", [](L v) { return std::log2(v); });
  // Changes the base of a binary logarithm: for 8 that is 3 * 0.30103 = 0.90309.
  RegisterFloat("Log10", "v", [](L v) { return std::log2(v) * std::log10(L(2)); });
  // The base comes first: LogN(2, 8) is 3 / 1 = 3.
  RegisterFloat2("LogN", "n", "x", [](double n, double x) { return double(std::log2(L(x)) / std::log2(L(n))); });
  RegisterFloat("Sqrt", "v", [](L v) { return std::sqrt(v); });
  RegisterFloat("Sqr", "v", [](L v) { return v * v; });
  // Cuts towards zero and stays a Float, while Trunc gives an Integer. For -2.7, Int gives -2 and
  // Frac gives -0.7, so the two add up to the argument.
  RegisterFloat("Int", "v", [](L v) { return std::trunc(v); });
  RegisterFloat("Frac", "v", [](L v) { return v - std::trunc(v); });
  RegisterUnary("Trunc", "v", "Float", "Integer", [](const TVariant& v) { return TVariant(mathops::Trunc(v.AsFloat())); });
  RegisterUnary("Round", "v", "Float", "Integer", [](const TVariant& v) { return TVariant(mathops::Round(v.AsFloat())); });
  RegisterFloat2("Power", "base", "exponent", mathops::Power);
  RegisterFloat("DegToRad", "a", [](L a) { return a * std::numbers::pi_v<L> / 180; });
  RegisterFloat("RadToDeg", "a", [](L a) { return a * 180 / std::numbers::pi_v<L>; });
  // A comparison with NaN is false, so if either argument is NaN the second one is returned; Min
  // does the same.
  RegisterFloat2("Max", "v1", "v2", [](double a, double b) { return a > b ? a : b; });
  RegisterFloat2("Min", "v1", "v2", [](double a, double b) { return a < b ? a : b; });
  RegisterInternalDirect("Pi", {}, "Float", [](std::span<const TVariant>) { return TVariant(std::numbers::pi); }, FastPath);
  // Registered without Fold, as each call has to draw a new number.
  RegisterInternalFunction("Random", {}, "Float", [](TProgramInfo& info) { info.WriteResult(RandomFloat()); });
  RegisterInternalFunction("RandomInt", {{"range", "Integer"}}, "Integer",
                           [](TProgramInfo& info) { info.WriteResult(RandomInt(Int(info, "range"))); });
  RegisterInternalDirect("Randomize", {}, "", [](std::span<const TVariant>) { Randomize(); return TVariant(); }, FastPath);
  RegisterFloat2("RandG", "mean", "stdDev", mathops::RandG);
  // The unsigned seed is shown as a signed Integer, and SetRandSeed converts it back bit for bit:
  // 4294967295 reads as -1, and setting -1 restores it.
  RegisterInternalFunction("RandSeed", {}, "Integer", [](TProgramInfo& info) { info.WriteResult(int32_t(kv::RandSeed)); });
  RegisterInternalFunction("SetRandSeed", {{"seed", "Integer"}}, "", [](TProgramInfo& info) { kv::RandSeed = uint32_t(Int(info, "seed")); });
}

}  // namespace kv::lib

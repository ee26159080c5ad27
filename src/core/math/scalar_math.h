// Scalar helpers of the engine's maths: angle constants and conversions, angle wrapping and
// interpolation, trigonometry, powers, rounding, minimum/maximum and clamping.
// "Ext" routines work in double precision (the engine's extended precision); the others in single.
#pragma once

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

namespace kv {

// Angle and scalar constants (single precision, as every caller uses them).
inline constexpr float cPIdiv180 = 0.017453292519943295f;  // pi / 180
inline constexpr float c180divPI = 57.29577951308232f;     // 180 / pi
inline constexpr float c2PI = 6.283185307179586f;          // 2 pi
inline constexpr float cPIdiv2 = 1.5707963267948966f;      // pi / 2
inline constexpr float cInv2PI = 0.15915494309189535f;     // 1 / (2 pi)
inline constexpr float cInv360 = 1.0f / 360.0f;            // 1 / 360
inline constexpr float c180 = 180.0f;
inline constexpr float c360 = 360.0f;
inline constexpr float cOneHalf = 0.5f;
inline constexpr float cZero = 0.0f;
inline constexpr float cOne = 1.0f;
inline constexpr double cPIExt = 3.14159265358979323846;  // pi in extended (double) precision

// Below this magnitude a determinant counts as zero (1e-40 held as a single: a subnormal).
inline constexpr float cTinyDeterminant = 1e-40f;
// Small epsilon of the quaternion, ray and gimbal tests.
inline constexpr float cSmallEpsilon = 1e-30f;

// Degrees to radians through the single constant pi / 180.
inline float DegreesToRadians(float degrees) { return degrees * cPIdiv180; }
// Radians to degrees through the single constant 180 / pi.
inline float RadiansToDegrees(float radians) { return radians * c180divPI; }
// Degrees to radians in extended precision.
inline double DegreesToRadiansExt(double degrees) { return degrees * (cPIExt / 180.0); }
// Radians to degrees in extended precision.
inline double RadiansToDegreesExt(double radians) { return radians * (180.0 / cPIExt); }

// Brings an angle in radians into [-pi, pi] (comparisons against pi in extended precision).
inline float WrapAngleRadians(float angle) {
  float r = angle - std::trunc(angle * cInv2PI) * c2PI;
  if (r > cPIExt) return r - c2PI;
  if (r < -cPIExt) return r + c2PI;
  return r;
}

// Brings an angle in degrees into [-180, 180].
inline float WrapAngleDegrees(float angle) {
  float r = angle - std::trunc(angle * cInv360) * c360;
  if (r > 180.0) return r - c360;
  if (r < -180.0) return r + c360;
  return r;
}

// start + (stop - start) x t, rounded to single.
inline float LinearInterpolate(float start, float stop, float t) { return start + (stop - start) * t; }

// Interpolates two angles in radians the short way round.
inline float InterpolateAngle(float start, float stop, float t) {
  start = WrapAngleRadians(start);
  stop = WrapAngleRadians(stop);
  float d = stop - start;
  if (d > cPIExt)
    d -= c2PI;
  else if (d < -cPIExt)
    d += c2PI;
  return start + d * t;
}

// Sine and cosine of one angle.
inline void SineCosine(float angle, float& sine, float& cosine) {
  sine = std::sin(angle);
  cosine = std::cos(angle);
}
// Sine and cosine of one angle in extended precision.
inline void SineCosineExt(double angle, double& sine, double& cosine) {
  sine = std::sin(angle);
  cosine = std::cos(angle);
}
// Sine and cosine of one angle, both multiplied by a radius.
inline void SineCosineScaled(float angle, float radius, float& sine, float& cosine) {
  sine = radius * std::sin(angle);
  cosine = radius * std::cos(angle);
}

// Arc cosine as atan2(sqrt(1 - x^2), x).
inline float ArcCosine(float x) { return std::atan2(std::sqrt(1.0f - x * x), x); }
// Arc cosine in extended precision.
inline double ArcCosineExt(double x) { return std::atan2(std::sqrt(1.0 - x * x), x); }
// Arc sine as atan2(x, sqrt(1 - x^2)) in extended precision.
inline double ArcSineExt(double x) { return std::atan2(x, std::sqrt(1.0 - x * x)); }
// atan2(y, x).
inline float ArcTangent2(float y, float x) { return std::atan2(y, x); }
// atan2(y, x) in extended precision.
inline double ArcTangent2Ext(double y, double x) { return std::atan2(y, x); }
// Tangent in extended precision.
inline double TangentExt(double x) { return std::tan(x); }

// 1 / sqrt(x).
inline float ReciprocalSqrt(float x) { return 1.0f / std::sqrt(x); }
// Base-2 logarithm.
inline float LogBase2(float x) { return std::log2(x); }

// base^n by repeated squaring; n = 0 gives 1, a negative n the reciprocal.
inline float PowerInt(float base, int n) {
  std::uint64_t e = n < 0 ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(n)) : n;
  double result = 1.0, square = base;
  for (; e != 0; e >>= 1) {
    if (e & 1) result *= square;
    square *= square;
  }
  return static_cast<float>(n < 0 ? 1.0 / result : result);
}

// base^exponent: 1 for exponent 0, 0 for base 0, whole exponents through PowerInt.
inline float PowerFloat(float base, float exponent) {
  if (exponent == 0.0f) return 1.0f;
  if (base == 0.0f && exponent > 0.0f) return 0.0f;
  // 2147483647 has no float: the largest whole float below 2^31 is the last that fits an int.
  if (std::trunc(exponent) == exponent && exponent >= -2147483648.0f && exponent < 2147483648.0f)
    return PowerInt(base, static_cast<int>(exponent));
  return static_cast<float>(std::exp(exponent * std::log(static_cast<double>(base))));
}

// Nearest integer with the processor's current rounding (ties to even by default);
// a value out of range or not a number gives the processor's -2147483648.
inline int RoundToInt(double x) { return _mm_cvtsd_si32(_mm_set_sd(x)); }
// Nearest whole value (current rounding mode) as a float.
inline double RoundToIntegral(double x) { return std::nearbyint(x); }
// Truncation toward zero (out of range gives -2147483648).
inline int TruncToInt(double x) { return _mm_cvttsd_si32(_mm_set_sd(x)); }
// Truncation toward zero as a float.
inline double IntegralPartExt(double x) { return std::trunc(x); }
// x minus its truncation toward zero.
inline double FractionalPart(double x) { return x - std::trunc(x); }
// The largest integer not greater than x.
inline int FloorToInt(double x) { return _mm_cvttsd_si32(_mm_set_sd(std::floor(x))); }
// RoundToInt(n x factor).
inline int ScaleIntAndRound(int n, const float& factor) { return RoundToInt(static_cast<double>(n) * factor); }

// The smaller of two singles.
inline float MinOf2Floats(float a, float b) { return a < b ? a : b; }
// The larger of two singles.
inline float MaxOf2Floats(float a, float b) { return a > b ? a : b; }
// The larger of two extended values.
inline double MaxOf2FloatsExt(double a, double b) { return a > b ? a : b; }
// The largest of three singles.
inline float MaxOf3Floats(float a, float b, float c) { return MaxOf2Floats(MaxOf2Floats(a, b), c); }
// The larger of two integers.
inline int MaxOf2Ints(int a, int b) { return a > b ? a : b; }

// Smallest of n singles; 0 for none.
inline float MinOfFloats(const float* values, int n) {
  if (n <= 0) return 0.0f;
  float r = values[0];
  for (int i = 1; i < n; ++i) r = MinOf2Floats(r, values[i]);
  return r;
}
// Largest of n singles; 0 for none.
inline float MaxOfFloats(const float* values, int n) {
  if (n <= 0) return 0.0f;
  float r = values[0];
  for (int i = 1; i < n; ++i) r = MaxOf2Floats(r, values[i]);
  return r;
}

// min below min, max above max, else the value.
inline float ClampFloat(float value, float min, float max) {
  if (value < min) return min;
  if (value > max) return max;
  return value;
}
// The value when it is at least min, else min.
inline float ClampFloatMin(float value, float min) { return value >= min ? value : min; }

}  // namespace kv

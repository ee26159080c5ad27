// Numeric operations behind the script maths functions, computed in extended precision and
// rounded to double when returned.
#pragma once
#include <cstdint>

namespace kv::mathops {

// The low 32 bits of v cut towards zero / rounded half to even as a 64-bit integer; 0 for NaN
// and for values outside the 64-bit range (whose integer-indefinite value has low bits 0).
int32_t Trunc(double v);
int32_t Round(double v);
// Both arguments in single precision; whole exponents by repeated squaring; 0 for base 0 with
// a fractional exponent; NaN for a negative base with a fractional exponent.
double Power(double base, double exponent);
double Hypot(double x, double y);
// A normally distributed value drawn from the process-wide generator.
double RandG(double mean, double stdDev);

}  // namespace kv::mathops

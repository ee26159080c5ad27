// Natural cubic spline through up to four parallel coordinate arrays, evaluated at a global
// parameter t in 0 .. n - 1 (point i at t = i; outside, the end segments extrapolate).
#pragma once
#include <array>
#include <vector>

#include "core/math/vector_types.h"

namespace kv {

class TCubicSpline {
public:
  // One coefficient table per non-null array of `n` values. A single point gives a constant;
  // no points (or a null array) give 0 everywhere.
  TCubicSpline(const float* x, const float* y, const float* z, const float* w, int n);

  int PointCount() const { return n_; }
  // Coordinates at t.
  void EvaluateXYZ(float t, float& x, float& y, float& z) const;
  TAffineVector3f EvaluateAffine(float t) const;
  // The w coordinate at t.
  float EvaluateW(float t) const;

private:
  // Per segment: cubic, quadratic, linear and constant coefficient of a polynomial in t.
  using TCoefficientTable = std::vector<std::array<float, 4>>;
  static TCoefficientTable Build(const float* values, int n);
  float Evaluate(const TCoefficientTable& table, float t) const;

  int n_;
  TCoefficientTable x_, y_, z_, w_;
};

}  // namespace kv

#include "core/math/cubic_spline.h"

#include <cmath>

#include "core/math/scalar_math.h"

namespace kv {

TCubicSpline::TCubicSpline(const float* x, const float* y, const float* z, const float* w, int n)
    : n_(n), x_(Build(x, n)), y_(Build(y, n)), z_(Build(z, n)), w_(Build(w, n)) {}

TCubicSpline::TCoefficientTable TCubicSpline::Build(const float* values, int n) {
  if (!values || n <= 0) return {};
  // One point: a constant, where the general case would read outside the array.
  if (n == 1) return {{0, 0, 0, values[0]}};
  const std::vector<double> y(values, values + n);
  // Slopes D of the natural spline: the tridiagonal system (2, 4, ..., 4, 2 on the diagonal,
  // 1 beside it) solved by its Cholesky factor (diagonal l, off-diagonal s).
  std::vector<double> r(n), l(n), s(n), g(n), D(n);
  r[0] = 3.0 * (y[1] - y[0]);
  r[n - 1] = 3.0 * (y[n - 1] - y[n - 2]);
  for (int i = 1; i < n - 1; ++i) r[i] = 3.0 * (y[i + 1] - y[i - 1]);
  l[0] = std::sqrt(2.0);
  s[0] = 1 / l[0];
  for (int i = 1; i < n - 1; ++i) {
    l[i] = std::sqrt(4 - s[i - 1] * s[i - 1]);
    s[i] = 1 / l[i];
  }
  l[n - 1] = std::sqrt(2 - s[n - 2] * s[n - 2]);
  g[0] = r[0] / l[0];
  for (int k = 1; k < n; ++k) g[k] = (r[k] - g[k - 1] * s[k - 1]) / l[k];
  D[n - 1] = g[n - 1] / l[n - 1];
  for (int i = n - 2; i >= 0; --i) D[i] = (g[i] - D[i + 1] * s[i]) / l[i];

  // Segment j is a + b u + c u^2 + d u^3 with u = t - j, stored expanded in t.
  TCoefficientTable table(n - 1);
  for (int j = 0; j < n - 1; ++j) {
    double a = y[j], b = D[j];
    double c = 3.0 * (y[j + 1] - y[j]) - 2 * D[j] - D[j + 1];
    double d = -2.0 * (y[j + 1] - y[j]) + D[j] + D[j + 1];
    table[j] = {float(d), float(c - 3 * j * d), float((3 * j * d - 2 * c) * j + b),
                        float(((c - j * d) * j - b) * j + a)};
  }
  return table;
}

float TCubicSpline::Evaluate(const TCoefficientTable& table, float t) const {
  if (table.empty()) return 0;
  int last = int(table.size()) - 1;
  // Not a number falls to the first segment: truncating it would give a negative index.
  int k = !(t > 0) ? 0 : t > float(n_ - 1) ? last : std::min(TruncToInt(t), last);
  const std::array<float, 4>& c = table[size_t(k)];
  double tt = t;
  return float(((c[0] * tt + c[1]) * tt + c[2]) * tt + c[3]);
}

void TCubicSpline::EvaluateXYZ(float t, float& x, float& y, float& z) const {
  x = Evaluate(x_, t);
  y = Evaluate(y_, t);
  z = Evaluate(z_, t);
}

TAffineVector3f TCubicSpline::EvaluateAffine(float t) const {
  TAffineVector3f v;
  EvaluateXYZ(t, v.x, v.y, v.z);
  return v;
}

float TCubicSpline::EvaluateW(float t) const { return Evaluate(w_, t); }

}  // namespace kv

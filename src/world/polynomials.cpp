// The polynomial solvers: reduce to a depressed form, solve it in closed form, shift back.
#include "world/polynomials.h"

#include <cmath>

#include "core/math/scalar_math.h"
#include "platform/assertion.h"

namespace kv {

double SignedCubeRoot(double x) {
  if (x > 0) return PowerFloat(float(x), 1.0f / 3.0f);
  if (x < 0) return -PowerFloat(float(-x), 1.0f / 3.0f);
  return 0;
}

TDoubleArray QuadraticRoots(std::span<const double> c) {
  const double p = c[1] / (2 * c[2]), q = c[0] / c[2], d = p * p - q;
  if (IsNegligible(d)) return {-p};
  if (d > 0) {
    const double s = std::sqrt(d);
    return {s - p, -s - p};
  }
  return {};
}

TDoubleArray CubicRoots(std::span<const double> c) {
  if (IsNegligible(c[3])) return QuadraticRoots(c.first(3));
  const double a = c[2] / c[3], b = c[1] / c[3], cc = c[0] / c[3];
  // x = y - a/3 gives y^3 + 3p.y + 2q = 0.
  const double p = (b - a * a / 3) / 3;
  const double q = ((2.0 / 27) * a * a * a - a * b / 3 + cc) / 2;
  const double d = q * q + p * p * p;
  TDoubleArray roots;
  if (IsNegligible(d)) {
    if (IsNegligible(q)) {
      roots = {0};
    } else {
      const double u = SignedCubeRoot(-q);
      roots = {2 * u, -u};
    }
  } else if (d < 0) {  // three real roots
    const double phi = std::acos(-q * ReciprocalSqrt(float(-p * p * p))) / 3;
    const double t = 2 * std::sqrt(-p);
    roots = {t * std::cos(phi), -t * std::cos(phi + M_PI / 3), -t * std::cos(phi - M_PI / 3)};
  } else {  // one real root
    const double s = std::sqrt(d);
    roots = {SignedCubeRoot(s - q) - SignedCubeRoot(s + q)};
  }
  for (double& root : roots) root -= a / 3;
  return roots;
}

namespace {
// Whether a squared term of the quartic's factorisation, a difference of values of about `scale`,
// is not below zero beyond the rounding of the resolvent's root (which goes through single
// precision). Without that margin, quartics whose exact term is 0 (a ray along a torus's axis)
// lose their roots.
bool NotNegative(double x, double scale) { return IsNegligible(x) || x >= -1e-6 * scale; }

// Ferrari: y^4 + p.y^2 + q.y + r = (y^2 + s.v.y + z - u)(y^2 - s.v.y + z + u) with s the sign of
// q, for a root z of the resolvent cubic, u^2 = z^2 - r, v^2 = 2z - p and 2uv = |q|.
bool FactorQuartic(double p, double q, double r, double z, double& u, double& v) {
  const double u2 = z * z - r, v2 = 2 * z - p;
  if (!NotNegative(u2, z * z + std::fabs(r)) || !NotNegative(v2, std::fabs(2 * z) + std::fabs(p))) return false;
  // The larger term from its square root, the smaller from 2uv = |q|: a term that is exactly 0
  // (q = 0) stays 0 instead of the square root of a rounding error.
  if (u2 >= v2) {
    u = u2 > 0 ? std::sqrt(u2) : 0;
    v = u > 0 ? std::fabs(q) / (2 * u) : 0;
  } else {
    v = std::sqrt(v2);
    u = std::fabs(q) / (2 * v);
  }
  return true;
}
}  // namespace

TDoubleArray QuarticRoots(std::span<const double> c) {
  if (IsNegligible(c[4])) return CubicRoots(c.first(4));
  const double a = c[3] / c[4], b = c[2] / c[4], cc = c[1] / c[4], d = c[0] / c[4];
  // x = y - a/4 gives y^4 + p.y^2 + q.y + r = 0.
  const double a2 = a * a;
  const double p = -3.0 / 8 * a2 + b;
  const double q = 1.0 / 8 * a2 * a - 0.5 * a * b + cc;
  const double r = -3.0 / 256 * a2 * a2 + 1.0 / 16 * a2 * b - 0.25 * a * cc + d;
  TDoubleArray roots;
  if (IsNegligible(r)) {
    const double reduced[4] = {q, p, 0, 1};
    roots = CubicRoots(reduced);
    roots.push_back(0);
  } else {
    const double resolvent[4] = {r * p / 2 - q * q / 8, -r, -p / 2, 1};
    const TDoubleArray z = CubicRoots(resolvent);
    KV_ASSERT_MSG(!z.empty(), "Assertion failure");
    double u, v;
    if (!FactorQuartic(p, q, r, z[0], u, v)) return {};
    const double first[3] = {z[0] - u, q < 0 ? -v : v, 1};
    const double second[3] = {z[0] + u, q < 0 ? v : -v, 1};
    roots = QuadraticRoots(first);
    const TDoubleArray more = QuadraticRoots(second);
    roots.insert(roots.end(), more.begin(), more.end());
  }
  for (double& root : roots) root -= a / 4;
  return roots;
}

bool MinPositiveRoot(std::span<const double> roots, double& root) {
  bool found = false;
  for (double x : roots)
    if (x >= 0 && (!found || x < root)) {
      root = x;
      found = true;
    }
  return found;
}

}  // namespace kv

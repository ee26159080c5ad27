// Closed-form real roots of quadratic, cubic and quartic polynomials in double precision, and the
// choice of the nearest non-negative root (the ray tests of the round primitives use them).
// A polynomial of degree n is n + 1 coefficients c0 .. cn, constant term first. Roots come in the
// order the closed forms produce them, not sorted. Callers pass finite coefficients.
#pragma once
#include <span>
#include <vector>

namespace kv {

using TDoubleArray = std::vector<double>;

// |x| <= 1e-40: the solvers' test of exact zero.
inline bool IsNegligible(double x) { return x <= 1e-40 && x >= -1e-40; }
// The real cube root keeping the sign of x (single-precision power, as the solvers always used).
double SignedCubeRoot(double x);

// Roots of c2.x^2 + c1.x + c0: two (sqrt(D) - p first), one (a double root) or none.
TDoubleArray QuadraticRoots(std::span<const double> c);
// Roots of c3.x^3 + ... + c0 (the quadratic's when c3 is negligible).
TDoubleArray CubicRoots(std::span<const double> c);
// Roots of c4.x^4 + ... + c0 (the cubic's when c4 is negligible), by Ferrari's resolvent cubic.
// Throws EAssertionFailed "Assertion failure" when the resolvent cubic has no root.
TDoubleArray QuarticRoots(std::span<const double> c);
// The smallest root >= 0 (the first of equal ones); false when there is none.
bool MinPositiveRoot(std::span<const double> roots, double& root);

}  // namespace kv

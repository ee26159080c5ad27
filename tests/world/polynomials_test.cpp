// The closed-form polynomial solvers on polynomials with known roots, in the order they produce them.
#include <gtest/gtest.h>

#include <vector>

#include "platform/assertion.h"
#include "world/polynomials.h"

namespace kv {
namespace {

// Runs tables of polynomials with known roots through the closed-form solvers. Each row's result
// goes to ExpectRoots, which compares the number of roots first and then each root by position, so
// a table fixes the order as well as the values. Rows with a zero leading coefficient check the
// fall back to the next lower degree. The last test covers picking one root out of a plain list.
struct RootCase {
  const char* what;
  std::vector<double> coefficients;  // constant term first
  std::vector<double> roots;         // in the solver's order
  double tolerance;
};

void ExpectRoots(const RootCase& c, const TDoubleArray& roots) {
  SCOPED_TRACE(c.what);
  // A wrong count ends this call before the loop can index past the shorter list; the caller's
  // table still goes on to its next row.
  ASSERT_EQ(roots.size(), c.roots.size());
  for (size_t i = 0; i < roots.size(); ++i) EXPECT_NEAR(roots[i], c.roots[i], c.tolerance) << "root " << i;
}

TEST(Polynomials, QuadraticRootsLargerFirstDoubleRootOnce) {
  for (const RootCase& c : std::initializer_list<RootCase>{
           {"x^2 - 1", {-1, 0, 1}, {1, -1}, 1e-12},
           {"x^2 + 2x + 1", {1, 2, 1}, {-1}, 1e-12},
           {"x^2 + 1", {1, 0, 1}, {}, 0},
           {"2x^2 - 10x + 12", {12, -10, 2}, {3, 2}, 1e-12},
       })
    ExpectRoots(c, QuadraticRoots(c.coefficients));
}

TEST(Polynomials, CubicRootsInEachCase) {
  for (const RootCase& c : std::initializer_list<RootCase>{
           {"three roots", {-6, 11, -6, 1}, {3, 2, 1}, 1e-9},
           {"one root: x^3 - 8", {-8, 0, 0, 1}, {2}, 1e-5},
           {"x^3", {0, 0, 0, 1}, {0}, 0},
           {"double root: (x - 1)^2 (x + 2)", {2, -3, 0, 1}, {-2, 1}, 1e-5},
           {"leading zero falls back to the quadratic", {-1, 0, 1, 0}, {1, -1}, 1e-12},
       })
    ExpectRoots(c, CubicRoots(c.coefficients));
}

// Quartic roots need not come sorted, as 5, 1, 0, 2 and -1, -2, 2, 1 show, so a new row must list
// them as the solver yields them.
TEST(Polynomials, QuarticRootsInEachCase) {
  for (const RootCase& c : std::initializer_list<RootCase>{
           {"(x-1)(x-2)(x-3)(x-5)", {30, -61, 41, -11, 1}, {5, 3, 2, 1}, 1e-6},
           {"x(x-1)(x-2)(x-5): reduced form without constant", {0, -10, 17, -8, 1}, {5, 1, 0, 2}, 1e-6},
           {"x^4 - 1", {-1, 0, 0, 0, 1}, {1, -1}, 1e-9},
           {"x^4 + 1", {1, 0, 0, 0, 1}, {}, 0},
           {"no odd terms: (x^2 - 1)(x^2 - 4)", {4, 0, -5, 0, 1}, {-1, -2, 2, 1}, 1e-6},
           {"leading zero falls back to the cubic", {-6, 11, -6, 1, 0}, {3, 2, 1}, 1e-9},
       })
    ExpectRoots(c, QuarticRoots(c.coefficients));
}

TEST(Polynomials, MinPositiveRootTakesTheSmallestNonNegative) {
  double root = -7;
  EXPECT_TRUE(MinPositiveRoot(std::vector<double>{-1, 3, 0.5}, root));
  EXPECT_EQ(root, 0.5);
  // Zero counts as a match, so 0 wins over 2.
  EXPECT_TRUE(MinPositiveRoot(std::vector<double>{0, 2}, root));
  EXPECT_EQ(root, 0);
  EXPECT_FALSE(MinPositiveRoot(std::vector<double>{-1, -2}, root));
  EXPECT_FALSE(MinPositiveRoot(std::vector<double>{}, root));
}

}  // namespace
}  // namespace kv

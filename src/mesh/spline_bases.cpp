// Bernstein and Cox-de Boor bases, patch points, sampling and automatic knots.
#include "mesh/spline_bases.h"

#include <cmath>

#include "platform/exceptions.h"
#include "platform/text_utils.h"

namespace kv {

namespace {

// Point (c, r) of the net.
const TAffineVector3f& NetPoint(const TAffineVectorList& net, int width, int c, int r) { return net[c + width * r]; }

// The sample positions of `samples` steps over [0, 1]; a single sample sits at 0.
double SampleAt(int k, int samples) { return samples > 1 ? double(k) / double(samples - 1) : 0.0; }

}  // namespace

// The 0 to 32 limit reaches callers: BernsteinBasis passes n, i and n - i here, so an i outside 0
// .. n raises the exception too, through a negative i or n - i.
long double Factorial(int n) {
  if (n < 0 || n > 32) throw Exception("Invalid factorial parameter: n = " + std::to_string(n));
  long double f = 1;
  for (int k = 2; k <= n; ++k) f *= k;
  return f;
}

// For n = 2, i = 1, t = 0.5 the coefficient is 2 / (1 * 1) = 2, giving 2 * 0.5 * 0.5 = 0.5. The
// two conditionals pin 0^0 to 1, so at t = 0 only term 0 is non-zero and at t = 1 only term n.
double BernsteinBasis(int n, int i, double t) {
  const double ti = (t == 0 && i == 0) ? 1.0 : std::pow(t, i);
  const double rest = (t == 1 && n == i) ? 1.0 : std::pow(1 - t, n - i);
  return double(Factorial(n) / (Factorial(i) * Factorial(n - i))) * ti * rest;
}

void CoxDeBoorBases(int order, int n, const TSingleList& knots, double t, std::vector<double>& terms) {
  terms.assign(size_t(std::max(n, 0)), 0.0);
  // The terms are already zeroed, so callers get n zeros here rather than stale values.
  if (order < 1 || n < 1 || knots.Count() < n + order) return;
  // The terms of every order from 1 up, each from two of the order below: the recursion's
  // values without its repeated work. Level q holds N(j, q) for j = 0 .. n - 1 + order - q.
  auto k = [&](int i) { return double(knots[i]); };
  std::vector<double> level(size_t(n + order - 1));
  // Half-open spans put a t lying on a knot into one span only, and a span between equal knots is
  // empty. At the last knot no span contains t, so every order-1 term is 0.
  for (int j = 0; j < n + order - 1; ++j) level[size_t(j)] = (k(j) <= t && t < k(j + 1)) ? 1.0 : 0.0;
  for (int q = 2; q <= order; ++q) {
    for (int j = 0; j <= n - 1 + order - q; ++j) {
      double value = 0;
      // Outside its q + 1 knots a term is zero. Testing this first keeps the end case below
      // limited to t exactly on the closing knot.
      if (t < k(j) || t > k(j + q)) {
        value = 0;
      } else if (n == j + 1 && t == k(j + q)) {
        // With n = 4, order = 4 and knots 0,0,0,0,1,1,1,1, t = 1 starts from all-zero order-1
        // terms; this branch sets j = 3 to 1 at each order, and the result is 0,0,0,1.
        value = 1;  // the last term at the very end of the range
      } else {
        // Repeated knots make da or db zero; that half of the recursion is then dropped instead of
        // dividing by zero.
        const double da = k(j + q - 1) - k(j), db = k(j + q) - k(j + 1);
        if (da != 0) value += level[size_t(j)] * (t - k(j)) / da;
        if (db != 0) value += level[size_t(j + 1)] * (k(j + q) - t) / db;
      }
      // Working in place depends on j ascending: a descending loop would read level[j + 1] after
      // it had moved on to order q.
      level[size_t(j)] = value;  // level[j + 1] is still of order q - 1 for the next j
    }
  }
  for (int i = 0; i < n; ++i) terms[size_t(i)] = level[size_t(i)];
}

// Computes the whole set to return one entry, so a caller needing several terms at the same t
// should use CoxDeBoorBases. An i outside 0 .. n - 1 gives 0.
double CoxDeBoorBasis(int i, int order, int n, const TSingleList& knots, double t) {
  std::vector<double> terms;
  CoxDeBoorBases(order, n, knots, t, terms);
  return i >= 0 && i < n ? terms[size_t(i)] : 0.0;
}

// The net is read unchecked, so BezierNetFits should hold first. No normalising is needed, since
// Bernstein terms of one degree sum to 1.
TAffineVector3f BezierPatchPoint(double s, double t, int width, int height, const TAffineVectorList& net) {
  double x = 0, y = 0, z = 0;
  for (int r = 0; r < height; ++r) {
    const double bv = BernsteinBasis(height - 1, r, s);
    for (int c = 0; c < width; ++c) {
      const double b = BernsteinBasis(width - 1, c, t) * bv;
      const TAffineVector3f& p = NetPoint(net, width, c, r);
      x += b * p.x, y += b * p.y, z += b * p.z;
    }
  }
  return {float(x), float(y), float(z)};
}

namespace {

// The terms divided by their sum; all 0 when the sum is 0.
void Normalize(std::vector<double>& terms) {
  double sum = 0;
  for (double v : terms) sum += v;
  // A zero sum, as with too few knots or t outside their range, makes the resulting patch point
  // the origin instead of NaN.
  for (double& v : terms) v = sum != 0 ? v / sum : 0.0;
}

}  // namespace

TAffineVector3f BSplinePatchPoint(double s, double t, int width, int height, int orderU, int orderV,
                                  const TSingleList& knotsU, const TSingleList& knotsV, const TAffineVectorList& net) {
  std::vector<double> nu, nv;
  // The order values are degrees, one less than the order CoxDeBoorBases expects. Note the
  // crossing: t goes with knotsU and the width, s with knotsV and the height.
  CoxDeBoorBases(orderU + 1, width, knotsU, t, nu);
  CoxDeBoorBases(orderV + 1, height, knotsV, s, nv);
  Normalize(nu);
  Normalize(nv);
  double x = 0, y = 0, z = 0;
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      const double b = nu[size_t(c)] * nv[size_t(r)];
      const TAffineVector3f& p = NetPoint(net, width, c, r);
      x += b * p.x, y += b * p.y, z += b * p.z;
    }
  return {float(x), float(y), float(z)};
}

bool BezierNetFits(int width, int height, const TAffineVectorList& net) {
  // The side limit keeps the degree at 32 or less, which Factorial accepts; the 64-bit product
  // cannot overflow before the comparison.
  return width >= 1 && height >= 1 && width <= kMaxPatchSide && height <= kMaxPatchSide &&
         int64_t(width) * height <= net.Count();
}

bool BSplineNetFits(int width, int height, int orderU, int orderV, const TSingleList& knotsU,
                    const TSingleList& knotsV, const TAffineVectorList& net) {
  // The knot tests mirror the one in CoxDeBoorBases: width 4 with orderU 3 needs 8 knots. Here
  // kMaxPatchSide bounds the orders, not the sides.
  return width >= 1 && height >= 1 && int64_t(width) * height <= net.Count() && orderU >= 0 && orderV >= 0 &&
         orderU < kMaxPatchSide && orderV < kMaxPatchSide && int64_t(width) + orderU + 1 <= knotsU.Count() &&
         int64_t(height) + orderV + 1 <= knotsV.Count();
}

namespace {

// Fills `points` with the samples x samples grid of the patch whose point at sample (j, i) is the
// sum of uTerms[j][c] x vTerms[i][r] x point (c, r): the terms of each sample position are made once.
void SampleTerms(int samples, int width, int height, const TAffineVectorList& net,
                 const std::vector<std::vector<double>>& uTerms, const std::vector<std::vector<double>>& vTerms,
                 TAffineVectorList& points) {
  points.SetCount(samples * samples);
  for (int i = 0; i < samples; ++i)
    for (int j = 0; j < samples; ++j) {
      double x = 0, y = 0, z = 0;
      for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
          const double b = uTerms[size_t(j)][size_t(c)] * vTerms[size_t(i)][size_t(r)];
          const TAffineVector3f& p = NetPoint(net, width, c, r);
          x += b * p.x, y += b * p.y, z += b * p.z;
        }
      // With 3 samples, i = 1 and j = 2 fill index 5, the point at s = 0.5, t = 1.
      points[j + samples * i] = {float(x), float(y), float(z)};
    }
}

// Here n counts control points, so the degree is n - 1. The result is indexed by sample, then by
// control point.
std::vector<std::vector<double>> BernsteinTerms(int samples, int n) {
  auto terms = std::vector<std::vector<double>>(size_t(samples), std::vector<double>(size_t(n)));
  for (int k = 0; k < samples; ++k)
    for (int i = 0; i < n; ++i) terms[size_t(k)][size_t(i)] = BernsteinBasis(n - 1, i, SampleAt(k, samples));
  return terms;
}

std::vector<std::vector<double>> BSplineTerms(int samples, int order, int n, const TSingleList& knots) {
  auto terms = std::vector<std::vector<double>>(size_t(samples));
  for (int k = 0; k < samples; ++k) {
    CoxDeBoorBases(order, n, knots, SampleAt(k, samples), terms[size_t(k)]);
    Normalize(terms[size_t(k)]);
  }
  return terms;
}

}  // namespace

void SampleBezierPatch(int samples, int width, int height, const TAffineVectorList& net, TAffineVectorList& points) {
  // Clearing comes before the net is read, so `points` must not be the same list as `net`. A
  // sample count of zero or less leaves it empty.
  points.Clear();
  if (samples <= 0) return;
  SampleTerms(samples, width, height, net, BernsteinTerms(samples, width), BernsteinTerms(samples, height), points);
}

void SampleBSplinePatch(int samples, int width, int height, int orderU, int orderV, const TSingleList& knotsU,
                        const TSingleList& knotsV, const TAffineVectorList& net, TAffineVectorList& points) {
  points.Clear();
  if (samples <= 0) return;
  SampleTerms(samples, width, height, net, BSplineTerms(samples, orderU + 1, width, knotsU),
              BSplineTerms(samples, orderV + 1, height, knotsV), points);
}

void GenerateKnotVector(TSingleList& knots, int n, int p, uint8_t style) {
  knots.Clear();
  const int64_t count = int64_t(n) + p + 1;
  // The 64-bit count is bounded before the loop narrows it to int.
  if (count <= 0 || count > (1 << 24) || (style != ksClamped && style != ksUniform)) return;
  for (int i = 0; i < int(count); ++i) {
    if (style == ksUniform) knots.AppendValue(float(i));
    else knots.AppendValue(float(i < p + 1 ? 0 : i > n - 1 ? n - p : i - p));
  }
  if (style == ksUniform) {
    double sum = 0;
    for (int i = 0; i < knots.Count(); ++i) sum += knots[i];
    // For n = 2, p = 1 the knots 0,1,2,3 sum to 6 and become 0, 1/6, 1/3, 1/2. A lone knot 0 has
    // sum 0 and stays unscaled.
    if (sum > 0) knots.MultiplyAll(float(1.0 / sum));
  }
}

}  // namespace kv

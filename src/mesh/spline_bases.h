// Evaluation of parametric patches: Bernstein and Cox-de Boor basis terms, Bezier and B-spline patch
// points over a grid of control points (point (c, r) at index c + width * r), patch sampling and
// automatic knot vectors.
#pragma once
#include <vector>

#include "core/math/vector_types.h"
#include "core/persist/value_lists.h"
#include "core/persist/vector_lists.h"

namespace kv {

// n! in extended precision for 0 <= n <= 32; Exception "Invalid factorial parameter: n = <n>"
// for another n.
long double Factorial(int n);
// The Bernstein term n! / (i! (n - i)!) t^i (1 - t)^(n - i), with 0^0 taken as 1.
double BernsteinBasis(int n, int i, double t);
// The Cox-de Boor terms N(i, order, n, knots, t) for i = 0 .. n - 1 into `terms`, the last term
// being 1 at the very end of its range. Needs n + order knots; with fewer, or order < 1, every
// term is 0.
void CoxDeBoorBases(int order, int n, const TSingleList& knots, double t, std::vector<double>& terms);
// The one term N(i, order, n, knots, t) of CoxDeBoorBases.
double CoxDeBoorBasis(int i, int order, int n, const TSingleList& knots, double t);

// The Bezier patch point at (s, t) of a width x height net: t runs along a row, s across rows.
TAffineVector3f BezierPatchPoint(double s, double t, int width, int height, const TAffineVectorList& net);
// The B-spline patch point at (s, t): u terms of order orderU + 1 over knotsU at t, v terms of
// order orderV + 1 over knotsV at s, each set divided by its own sum.
TAffineVector3f BSplinePatchPoint(double s, double t, int width, int height, int orderU, int orderV,
                                  const TSingleList& knotsU, const TSingleList& knotsV, const TAffineVectorList& net);

// The most control points along a patch side, and one more than the highest order value: the
// Bernstein terms need factorials up to 32, and B-spline terms take time with the square of the order.
constexpr int kMaxPatchSide = 33;
// Whether a patch of width x height reads only points of `net` and, for B-splines, knots the lists
// hold, within kMaxPatchSide: the sampling routines below read nothing outside them when this holds.
bool BezierNetFits(int width, int height, const TAffineVectorList& net);
bool BSplineNetFits(int width, int height, int orderU, int orderV, const TSingleList& knotsU,
                    const TSingleList& knotsV, const TAffineVectorList& net);

// `samples` x `samples` points of the patch into `points` (replacing them): point (j, i) at
// s = i / (samples - 1), t = j / (samples - 1), stored at j + samples * i.
void SampleBezierPatch(int samples, int width, int height, const TAffineVectorList& net, TAffineVectorList& points);
void SampleBSplinePatch(int samples, int width, int height, int orderU, int orderV, const TSingleList& knotsU,
                        const TSingleList& knotsV, const TAffineVectorList& net, TAffineVectorList& points);

enum TKnotStyle : uint8_t { ksClamped, ksUniform };
// The knots for n control points and order value p: n + p + 1 of them. Clamped: 0 for the first
// p + 1, n - p for those past n - 1, i - p between; uniform: i / (the sum of 0 .. n + p). Another
// style, or no knots to make, leaves the list empty.
void GenerateKnotVector(TSingleList& knots, int n, int p, uint8_t style);

}  // namespace kv

// How a line or an outline runs through its nodes: straight, through a cubic spline, a Bezier or
// NURBS curve, or as separate segments. Lines and polygons share it.
#pragma once

namespace kv {

enum TLineSplineMode : unsigned char { lsmLines, lsmCubicSpline, lsmBezierSpline, lsmNURBSCurve, lsmSegments };

}  // namespace kv

// TGLLines: a polyline through its nodes, straight, as separate segments, or smoothed as a cubic
// spline, a Bezier curve or a NURBS curve, with the node markers of the noded lines.
#pragma once
#include "core/persist/value_lists.h"
#include "world/line_spline_mode.h"
#include "world/noded_lines.h"

namespace kv {

enum TLinesOption : unsigned char { loUseNodeColorForLines = 1 };
using TLinesOptions = unsigned char;  // a set of TLinesOption bits

class TGLLines : public TGLNodedLines {
  KV_CLASS(TGLLines)
public:
  // Straight lines, 10 divisions, no options; NURBS order 0, no knots, tolerance 50.
  explicit TGLLines(TComponent* owner = nullptr);

  // Points per node segment of a smoothed line; writes of 0 or less store 1.
  int Division() const { return division_; }
  void SetDivision(int division);
  TLineSplineMode SplineMode() const { return splineMode_; }
  void SetSplineMode(TLineSplineMode mode);
  // Stores and always invalidates.
  TLinesOptions Options() const { return options_; }
  void SetOptions(TLinesOptions options);
  // The NURBS curve's knots, order and sampling tolerance (lsmNURBSCurve); drawn only with an order
  // above 0 and at least one knot.
  TSingleList& NURBSKnots() { return nurbsKnots_; }
  int NURBSOrder() const { return nurbsOrder_; }
  void SetNURBSOrder(int order) { nurbsOrder_ = order; }
  float NURBSTolerance() const { return nurbsTolerance_; }
  void SetNURBSTolerance(float tolerance) { nurbsTolerance_ = tolerance; }

  // Division, mode and options, then the noded lines' copy.
  void Assign(const TPersistent* source) override;
  // The line and the node markers; nothing with fewer than 2 nodes.
  void EmitGeometry(TRenderContextInfo& rci) override;

private:
  // The line strip (or segments) through the nodes or the spline through them.
  void DrawPolyline();
  // The Bezier curve of the nodes as control points, through GL evaluators.
  void DrawBezier(TGLStateCache& states, const std::vector<float>& points, const std::vector<float>& colors);
  // The NURBS curve through GLU, when order and knots are set.
  void DrawNURBS(std::vector<float>& points);

  int division_ = 10;
  TLineSplineMode splineMode_ = lsmLines;
  TLinesOptions options_ = 0;
  TSingleList nurbsKnots_;
  int nurbsOrder_ = 0;
  float nurbsTolerance_ = 50;
};

}  // namespace kv

// The lines.
#include "world/lines.h"

#include <GL/glu.h>

#include <memory>
#include <vector>

#include "core/gl/gl_binding.h"
#include "core/gl/state_cache.h"
#include "world/geometry_property.h"

namespace kv {

// Draws a line through the nodes as straight pieces, a cubic spline, a Bezier curve or a NURBS
// curve. EmitGeometry sets the line style, picks the drawing method by mode, restores the style
// and then draws the node markers. For Bezier and NURBS it first gathers the nodes into flat
// arrays, while DrawPolyline reads the nodes directly. With a division of 1 the curved modes fall
// back to the straight polyline.
KV_REGISTER_CLASS(TGLLines, TGLNodedLines)

TGLLines::TGLLines(TComponent* owner) : TGLNodedLines(owner) {}

void TGLLines::SetDivision(int division) { StoreAndInvalidate(*this, division_, division < 1 ? 1 : division); }
void TGLLines::SetSplineMode(TLineSplineMode mode) { StoreAndInvalidate(*this, splineMode_, mode); }

void TGLLines::SetOptions(TLinesOptions options) {
  options_ = options;
  InvalidateGeometry();
}

void TGLLines::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLLines*>(source)) {
    division_ = other->division_;
    splineMode_ = other->splineMode_;
    options_ = other->options_;
  }
  TGLNodedLines::Assign(source);
}

void TGLLines::EmitGeometry(TRenderContextInfo& rci) {
  const int n = Nodes()->Count();
  if (n < 2) return;
  TGLStateCache& states = *rci.glStates;
  SetupLineStyle(states);
  if (splineMode_ == lsmBezierSpline || splineMode_ == lsmNURBSCurve) {
    std::vector<float> points, colors;
    // Three floats per position and four per colour match the strides given to GL and GLU later.
    points.reserve(size_t(n) * 3);
    colors.reserve(size_t(n) * 4);
    for (int i = 0; i < n; ++i) {
      const TGLLinesNode* node = NodeAt(i);
      points.insert(points.end(), {node->X(), node->Y(), node->Z()});
      const TVector4f& c = node->Color()->Color();
      colors.insert(colors.end(), {c.x, c.y, c.z, c.w});
    }
    if (splineMode_ == lsmBezierSpline) DrawBezier(states, points, colors);
    else if (division_ >= 2) DrawNURBS(points);
    else DrawPolyline();
  } else {
    DrawPolyline();
  }
  RestoreLineStyle(states);
  // The markers come after the pop, so they do not inherit the line's stipple, width or colour.
  DrawNodes(rci);
}

void TGLLines::DrawPolyline() {
  const int n = Nodes()->Count();
  const bool nodeColors = options_ & loUseNodeColorForLines;
  // GL_LINES pairs the nodes as 0-1, 2-3 and so on, so an odd last node draws nothing.
  GL->glBegin(splineMode_ == lsmSegments ? GL_LINES : GL_LINE_STRIP);
  if (division_ >= 2 && splineMode_ == lsmCubicSpline) {
    const std::unique_ptr<TCubicSpline> spline = Nodes()->MakeCubicSpline();
    const float step = 1.0f / float(division_);
    // The spline parameter counts nodes: 4 nodes at division 10 give 31 points, and i = 25
    // evaluates at 2.5, midway between nodes 2 and 3.
    for (int i = 0; i <= (n - 1) * division_; ++i) {
      if (nodeColors) {
        const int k = i / division_;
        // At i = 25 the colour is half that of node 2 and half that of node 3. The final point has
        // no next node and takes the last node's own colour.
        if (k + 1 < n) {
          const TVector4f c = VectorInterpolate(NodeAt(k)->Color()->Color(), NodeAt(k + 1)->Color()->Color(),
                                                float(i % division_) * step);
          GL->glColor4fv(&c.x);
        } else {
          GL->glColor4fv(NodeAt(n - 1)->Color()->ColorAddress());
        }
      }
      const TAffineVector3f p = spline->EvaluateAffine(float(i) * step);
      GL->glVertex3f(p.x, p.y, p.z);
    }
  } else {
    for (int i = 0; i < n; ++i) {
      const TGLLinesNode* node = NodeAt(i);
      if (nodeColors) GL->glColor4fv(node->Color()->ColorAddress());
      GL->glVertex3f(node->X(), node->Y(), node->Z());
    }
  }
  GL->glEnd();
}

void TGLLines::DrawBezier(TGLStateCache& states, const std::vector<float>& points,
                          const std::vector<float>& colors) {
  const int n = Nodes()->Count();
  // Saves the evaluator enables, so both maps are switched back by the pop at the end.
  states.PushAttrib(GL_EVAL_BIT);
  states.ForceState(stMap1Vertex3, true);
  // The colour map is on whatever the options say, so evaluated points always take their colour
  // from the nodes.
  states.ForceState(stMap1Color4, true);
  GL->glMap1f(GL_MAP1_VERTEX_3, 0, 1, 3, n, points.data());
  GL->glMap1f(GL_MAP1_COLOR_4, 0, 1, 4, n, colors.data());
  if (division_ >= 2) {
    GL->glBegin(GL_LINE_STRIP);
    // Here the division counts steps over the whole curve, not per node segment: 10 gives 11
    // points in all.
    for (int i = 0; i <= division_; ++i) GL->glEvalCoord1f(float(i) / float(division_));
    GL->glEnd();
  } else {
    DrawPolyline();
  }
  states.PopAttrib();
}

void TGLLines::DrawNURBS(std::vector<float>& points) {
  if (nurbsOrder_ <= 0 || nurbsKnots_.Count() == 0) return;
  // GLU reads knots - order control points: never more than the nodes hold.
  const int controlPoints = nurbsKnots_.Count() - nurbsOrder_;
  // With 8 knots and order 4 GLU reads 4 control points: a line of 3 nodes draws no curve, and one
  // of 6 uses its first 4.
  if (controlPoints <= 0 || controlPoints > Nodes()->Count()) return;
  GLUnurbs* renderer = gluNewNurbsRenderer();
  if (!renderer) return;
  gluNurbsProperty(renderer, GLU_SAMPLING_TOLERANCE, nurbsTolerance_);
  gluNurbsProperty(renderer, GLU_DISPLAY_MODE, GLU_FILL);
  gluBeginCurve(renderer);
  gluNurbsCurve(renderer, nurbsKnots_.Count(), const_cast<float*>(nurbsKnots_.List()), 3, points.data(),
                nurbsOrder_, GL_MAP1_VERTEX_3);
  gluEndCurve(renderer);
  gluDeleteNurbsRenderer(renderer);
}

}  // namespace kv

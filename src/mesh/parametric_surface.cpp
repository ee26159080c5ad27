// Parametric surfaces: regeneration from the control data, drawing and the archive record.
#include "mesh/parametric_surface.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdint>
#include <memory>

#include "core/gl/gl_binding.h"
#include "mesh/base_mesh.h"
#include "mesh/spline_bases.h"

namespace kv {

// Turns a net of control points into a surface, either as triangles sampled into the mesh object's
// lists or through OpenGL and GLU evaluators at draw time. Regenerate has to run after the control
// data changes: it refreshes the weighted net that the evaluators draw, makes the knots when
// asked, and calls BuildMesh for the tessellated method. ReadFromArchive only restores the fields
// and does not call it.
KV_REGISTER_CLASS(TMOParametricSurface, TMeshObject)

void TMOParametricSurface::OwnerGeometryChanged() {
  // A surface may be in no list, and its list may belong to no mesh; then there is nothing to
  // notify.
  if (Owner() && Owner()->Owner()) Owner()->Owner()->InvalidateGeometry();
}

void TMOParametricSurface::SetDrawMethod(uint8_t method) {
  if (method == drawMethod_) return;
  drawMethod_ = method;
  OwnerGeometryChanged();
}

void TMOParametricSurface::SetSurfaceBasis(uint8_t basis) {
  if (basis == surfaceBasis_) return;
  surfaceBasis_ = basis;
  OwnerGeometryChanged();
}

void TMOParametricSurface::Clear() {
  TMeshObject::Clear();
  controlNet_.Clear();
  knotVectorU_.Clear();
  knotVectorV_.Clear();
  netWeights_.Clear();
}

void TMOParametricSurface::Regenerate() {
  // The base version is named on purpose: this class's own Clear would also empty the control net,
  // knots and weights needed for the rebuild.
  TMeshObject::Clear();
  TMeshObject::InvalidatePreparedArrays();
  weightedNet_.Assign(&controlNet_);
  // Weights count only when there is one per control point; otherwise the net is used unweighted.
  if (netWeights_.Count() == controlNet_.Count())
    for (int i = 0; i < weightedNet_.Count(); ++i) {
      // Point (2, 4, 6) with weight 0.5 becomes (1, 2, 3); controlNet_ keeps the original values,
      // so repeated calls do not compound the weights.
      TAffineVector3f& p = weightedNet_[i];
      const float w = netWeights_[i];
      p = {p.x * w, p.y * w, p.z * w};
    }
  // BuildMesh makes its own knots, so the other branch makes them only for the evaluators, and
  // only for B-splines, as Bezier patches use none.
  if (drawMethod_ == psdmTessellate) {
    BuildMesh();
  } else if (drawMethod_ == psdmEvaluators && surfaceBasis_ == psbBSpline && generateKnots_) {
    GenerateKnotVector(knotVectorU_, netWidth_, splineOrderU_, knotStyle_);
    GenerateKnotVector(knotVectorV_, netHeight_, splineOrderV_, knotStyle_);
  }
}

void TMOParametricSurface::BuildMesh() {
  // Tessellations are a few dozen samples; one far beyond, from a damaged archive, makes no geometry
  // rather than a grid of billions of points.
  const int samples = tessellation_ >= 0 && tessellation_ <= kMaxTessellation ? tessellation_ : 0;
  if (surfaceBasis_ == psbBezier) {
    if (generateKnots_) {
      knotVectorU_.Clear();
      knotVectorV_.Clear();
    }
    if (BezierNetFits(netWidth_, netHeight_, controlNet_))
      SampleBezierPatch(samples, netWidth_, netHeight_, controlNet_, Vertices());
  } else if (surfaceBasis_ == psbBSpline) {
    if (generateKnots_) {
      GenerateKnotVector(knotVectorU_, netWidth_, splineOrderU_, knotStyle_);
      GenerateKnotVector(knotVectorV_, netHeight_, splineOrderV_, knotStyle_);
    }
    // Checked after the knots are made, because the check takes them as input.
    if (BSplineNetFits(netWidth_, netHeight_, splineOrderU_, splineOrderV_, knotVectorU_, knotVectorV_, controlNet_))
      SampleBSplinePatch(samples, netWidth_, netHeight_, splineOrderU_, splineOrderV_, knotVectorU_, knotVectorV_,
                         controlNet_, Vertices());
  }
  SetMode(moFaceGroups);
  auto* group = new TFGVertexIndexList(&FaceGroups());
  group->SetMode(fgTriangles);
  // Without sampled vertices the grid is empty too, so no index can point past the vertex list.
  const int t = Vertices().Count() > 0 ? samples : 0;
  TIntegerList& indices = group->VertexIndices();
  // A grid of 4 x 4 samples has 3 x 3 cells of 6 indices, 54 in all. The test keeps t = 0 from
  // asking for 6, since (-1) * (-1) is 1.
  if (t > 1) indices.SetCapacity(6 * (t - 1) * (t - 1));
  for (int b = 0; b + 1 < t; ++b)
    for (int c = 0; c + 1 < t; ++c) {
      const int q = c + t * b;
      // Two triangles per cell, sharing the diagonal q+1 to q+t: with t = 4, b = 1, c = 2 they are
      // 6, 7, 10 and 10, 7, 11.
      for (int i : {q, q + 1, q + t, q + t, q + 1, q + t + 1}) indices.AppendValue(i);
    }
  GenerateNormals(indices, moTriangles, nullptr);
}

// ---- drawing

void TMOParametricSurface::DrawMesh(TRenderContextInfo& rci) {
  if (drawMethod_ != psdmEvaluators) {
    TMeshObject::DrawMesh(rci);
    return;
  }
  // The helpers below may return early without drawing; the pop still follows, so the caller's
  // evaluator and enable state comes back.
  GL->glPushAttrib(GL_EVAL_BIT | GL_ENABLE_BIT);
  GL->glEnable(GL_MAP2_VERTEX_3);
  // No normals are supplied on this path, so OpenGL derives them from the surface map.
  GL->glEnable(GL_AUTO_NORMAL);
  GL->glEnable(GL_NORMALIZE);
  if (surfaceBasis_ == psbBezier) DrawBezierEvaluators();
  else if (surfaceBasis_ == psbBSpline) DrawNurbs();
  GL->glPopAttrib();
}

void TMOParametricSurface::DrawBezierEvaluators() {
  // The map reads NetWidth x NetHeight points: a shorter net is not handed over.
  if (!BezierNetFits(netWidth_, netHeight_, weightedNet_)) return;
  GL->glMapGrid2f(tessellation_, 0, 1, tessellation_, 0, 1);
  // The strides count floats: neighbours along u are 3 apart and rows 3 * netWidth_, so a net 4
  // wide starts a new row every 12.
  GL->glMap2f(GL_MAP2_VERTEX_3, 0, 1, 3, netWidth_, 0, 1, 3 * netWidth_, netHeight_, &weightedNet_.List()->x);
  GL->glEvalMesh2(GL_FILL, 0, tessellation_, 0, tessellation_);
}

namespace {

struct TNurbsRendererDeleter {
  void operator()(GLUnurbs* nurbs) const { gluDeleteNurbsRenderer(nurbs); }
};

}  // namespace

void TMOParametricSurface::DrawNurbs() {
  // GLU reads (knots - order) points along each direction with the strides of a NetWidth-wide
  // net: the knots must not ask for more points than the net holds.
  const int pointsU = knotVectorU_.Count() - splineOrderU_, pointsV = knotVectorV_.Count() - splineOrderV_;
  // 8 knots of order 4 ask for 4 points along that direction.
  if (splineOrderU_ < 1 || splineOrderV_ < 1 || pointsU < 1 || pointsV < 1 || pointsU > netWidth_ ||
      pointsV > netHeight_ || !BezierNetFits(netWidth_, netHeight_, weightedNet_))
    return;
  std::unique_ptr<GLUnurbs, TNurbsRendererDeleter> nurbs(gluNewNurbsRenderer());
  if (!nurbs) return;
  gluNurbsProperty(nurbs.get(), GLU_DISPLAY_MODE, GLU_FILL);
  // With this method the U and V steps are sample counts per unit of parameter, not sizes on
  // screen.
  gluNurbsProperty(nurbs.get(), GLU_SAMPLING_METHOD, GLU_DOMAIN_DISTANCE);
  gluNurbsProperty(nurbs.get(), GLU_U_STEP, float(tessellation_));
  gluNurbsProperty(nurbs.get(), GLU_V_STEP, float(tessellation_));
  // GLU takes non-const pointers but only reads them.
  float* knotsU = knotVectorU_.List();
  float* knotsV = knotVectorV_.List();
  float* net = &const_cast<TAffineVector3f*>(weightedNet_.List())->x;
  gluBeginSurface(nurbs.get());
  // The same net serves both maps, so the texture coordinates follow the weighted positions of the
  // surface.
  for (GLenum type : {GLenum(GL_MAP2_TEXTURE_COORD_3), GLenum(GL_MAP2_VERTEX_3)})
    gluNurbsSurface(nurbs.get(), knotVectorU_.Count(), knotsU, knotVectorV_.Count(), knotsV, 3, 3 * netWidth_, net,
                    splineOrderU_, splineOrderV_, type);
  gluEndSurface(nurbs.get());
}

// ---- archive

void TMOParametricSurface::WriteToArchive(TVirtualWriter& writer) const {
  TMeshObject::WriteToArchive(writer);
  writer.WriteInteger(0);
  controlNet_.WriteToArchive(writer);
  knotVectorU_.WriteToArchive(writer);
  knotVectorV_.WriteToArchive(writer);
  netWeights_.WriteToArchive(writer);
  // ReadFromArchive takes the fields back in exactly this order; a change here needs the same
  // change there and a new version number.
  for (int v : {splineOrderU_, splineOrderV_, netWidth_, netHeight_, tessellation_}) writer.WriteInteger(v);
  writer.WriteBoolean(generateKnots_);
  for (uint8_t v : {knotStyle_, drawMethod_, surfaceBasis_}) writer.WriteInteger(v);
}

void TMOParametricSurface::ReadFromArchive(TVirtualReader& reader) {
  TMeshObject::ReadFromArchive(reader);
  const int version = reader.ReadInteger();
  if (version != 0) RaiseUnknownArchiveVersion(version);
  controlNet_.ReadFromArchive(reader);
  knotVectorU_.ReadFromArchive(reader);
  knotVectorV_.ReadFromArchive(reader);
  netWeights_.ReadFromArchive(reader);
  for (int* v : {&splineOrderU_, &splineOrderV_, &netWidth_, &netHeight_, &tessellation_}) *v = reader.ReadInteger();
  generateKnots_ = reader.ReadBoolean();
  // Read as integers because they were written as integers, then narrowed to their byte fields.
  for (uint8_t* v : {&knotStyle_, &drawMethod_, &surfaceBasis_}) *v = uint8_t(reader.ReadInteger());
}

}  // namespace kv

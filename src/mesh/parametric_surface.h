// TMOParametricSurface: a mesh object defined by a grid of control points, a Bezier or B-spline
// patch, either tessellated into a triangle face group or drawn through the OpenGL evaluators and
// the GLU NURBS tessellator.
#pragma once
#include <cstdint>

#include "core/persist/value_lists.h"
#include "core/persist/vector_lists.h"
#include "mesh/mesh_object.h"

namespace kv {

enum TParametricSurfaceDrawMethod : uint8_t { psdmTessellate, psdmEvaluators };
enum TParametricSurfaceBasis : uint8_t { psbBezier, psbBSpline };

class TMOParametricSurface : public TMeshObject {
  KV_CLASS(TMOParametricSurface)
public:
  TMOParametricSurface() = default;
  explicit TMOParametricSurface(TMeshObjectList* owner) : TMeshObject(owner) {}

  // Control points row after row: point (u, v) at u + v * NetWidth.
  TAffineVectorList& ControlNet() { return controlNet_; }
  const TAffineVectorList& ControlNet() const { return controlNet_; }
  TSingleList& KnotVectorU() { return knotVectorU_; }
  TSingleList& KnotVectorV() { return knotVectorV_; }
  const TSingleList& KnotVectorU() const { return knotVectorU_; }
  const TSingleList& KnotVectorV() const { return knotVectorV_; }
  // One weight per control point, or none.
  TSingleList& NetWeights() { return netWeights_; }
  const TSingleList& NetWeights() const { return netWeights_; }
  // The control points scaled by their weights (a plain copy unless there is one weight per
  // point), as of the last Regenerate.
  const TAffineVectorList& WeightedNet() const { return weightedNet_; }
  int SplineOrderU() const { return splineOrderU_; }
  void SetSplineOrderU(int order) { splineOrderU_ = order; }
  int SplineOrderV() const { return splineOrderV_; }
  void SetSplineOrderV(int order) { splineOrderV_ = order; }
  int NetWidth() const { return netWidth_; }
  void SetNetWidth(int width) { netWidth_ = width; }
  int NetHeight() const { return netHeight_; }
  void SetNetHeight(int height) { netHeight_ = height; }
  // Samples per direction; above kMaxTessellation the tessellated surface has no geometry.
  static constexpr int kMaxTessellation = 256;
  int Tessellation() const { return tessellation_; }
  void SetTessellation(int samples) { tessellation_ = samples; }
  bool GenerateKnots() const { return generateKnots_; }
  void SetGenerateKnots(bool generate) { generateKnots_ = generate; }
  // TKnotStyle of the automatic knots.
  uint8_t KnotStyle() const { return knotStyle_; }
  void SetKnotStyle(uint8_t style) { knotStyle_ = style; }
  uint8_t DrawMethod() const { return drawMethod_; }
  // A change is stored and invalidates the owner mesh's geometry, which regenerates the surface.
  void SetDrawMethod(uint8_t method);
  uint8_t SurfaceBasis() const { return surfaceBasis_; }
  void SetSurfaceBasis(uint8_t basis);

  // Rebuilds the weighted net and, for tessellation, the vertices, normals and the triangle face
  // group (Tessellation x Tessellation samples); automatic knots when GenerateKnots is set. A net
  // or knot vectors too short for NetWidth x NetHeight, or sides or orders beyond kMaxPatchSide,
  // give no geometry.
  void Regenerate();
  // Regenerate: the surface follows every invalidation of the owner mesh's geometry.
  void InvalidatePreparedArrays() override { Regenerate(); }
  // The mesh object's clear, then the control points, knots and weights emptied.
  void Clear() override;
  // Tessellated: as a plain mesh object; evaluators: the patch handed to GL (Bezier) or GLU
  // (B-spline) with Tessellation steps, nothing when the net or knots cannot hold the patch.
  void DrawMesh(TRenderContextInfo& rci) override;

  // The mesh-object record, then version 0: ControlNet, KnotVectorU, KnotVectorV, NetWeights,
  // SplineOrderU, SplineOrderV, NetWidth, NetHeight, Tessellation, GenerateKnots, KnotStyle,
  // DrawMethod, SurfaceBasis.
  void WriteToArchive(TVirtualWriter& writer) const override;
  void ReadFromArchive(TVirtualReader& reader) override;

private:
  void OwnerGeometryChanged();
  void BuildMesh();
  void DrawBezierEvaluators();
  void DrawNurbs();

  TAffineVectorList controlNet_;
  TSingleList knotVectorU_, knotVectorV_;
  TSingleList netWeights_;
  TAffineVectorList weightedNet_;
  int splineOrderU_ = 0, splineOrderV_ = 0;
  int netWidth_ = 0, netHeight_ = 0;
  int tessellation_ = 20;
  bool generateKnots_ = false;
  uint8_t knotStyle_ = 0;
  uint8_t drawMethod_ = psdmTessellate;
  uint8_t surfaceBasis_ = psbBezier;
};

}  // namespace kv

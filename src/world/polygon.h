// TGLPolygonBase: the base of shapes made of nodes, with a spline mode and a division count; any
// change of its nodes rebuilds the geometry. TGLPolygon: the filled (possibly concave) polygon
// through the nodes, tessellated by GLU, with a top face, a bottom face or both.
#pragma once
#include <memory>

#include "core/scene/nodes.h"
#include "core/scene/scene_object_kinds.h"
#include "world/geometry_property.h"
#include "world/line_spline_mode.h"

namespace kv {

class TGLPolygonBase : public TGLSceneObject {
  KV_CLASS(TGLPolygonBase)
public:
  explicit TGLPolygonBase(TComponent* owner = nullptr);
  ~TGLPolygonBase() override;

  TGLNodes& Nodes() const { return *nodes_; }
  // Copies the given nodes into the owned list and rebuilds the geometry.
  void SetNodes(const TGLNodes& nodes);
  // Points per node segment when smoothed; 0 or less is stored as 1.
  int Division() const { return division_; }
  void SetDivision(int v);
  TLineSplineMode SplineMode() const { return splineMode_; }
  void SetSplineMode(TLineSplineMode v) { StoreAndInvalidate(*this, splineMode_, v); }

  // The other's nodes, Division and SplineMode.
  void Assign(const TPersistent* source) override;
  // A change of the owned nodes invalidates the geometry first.
  void SignalChange(TObject* sender) override;

private:
  std::unique_ptr<TGLNodes> nodes_;
  int division_ = 10;
  TLineSplineMode splineMode_ = lsmLines;
};

enum TPolygonPart : unsigned char { ppTop = 1, ppBottom = 2 };
using TPolygonParts = unsigned char;  // a set of TPolygonPart bits

class TGLPolygon : public TGLPolygonBase {
  KV_CLASS(TGLPolygon)
public:
  using TGLPolygonBase::TGLPolygonBase;

  TPolygonParts Parts() const { return parts_; }
  void SetParts(TPolygonParts v) { StoreAndInvalidate(*this, parts_, v); }

  // Parts, then the polygon base.
  void Assign(const TPersistent* source) override;
  // The top face along the nodes' plane normal, the bottom face reversed against it; nothing
  // below 3 nodes. Any spline mode but lsmLines smooths the outline with a cubic spline.
  void EmitGeometry(TRenderContextInfo& rci) override;

private:
  TPolygonParts parts_ = ppTop | ppBottom;
};

}  // namespace kv

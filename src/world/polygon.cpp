// The polygon base and the polygon.
#include "world/polygon.h"

#include <cmath>

namespace kv {

// Holds the nodes of a shape and fills the outline they describe. The base owns the node list and
// turns its change signals into geometry invalidation; the polygon derives a plane normal from the
// nodes and has the list tessellate itself once per requested face.
KV_CLASS_IMPL(TGLPolygonBase, TGLSceneObject)
KV_REGISTER_CLASS(TGLPolygon, TGLPolygonBase)

TGLPolygonBase::TGLPolygonBase(TComponent* owner)
    : TGLSceneObject(owner), nodes_(std::make_unique<TGLNodes>(this)) {}

TGLPolygonBase::~TGLPolygonBase() = default;

void TGLPolygonBase::SetNodes(const TGLNodes& nodes) {
  // The own list must not be copied onto itself, since Clear would destroy the source first.
  if (&nodes != nodes_.get()) {
    nodes_->BeginUpdate();
    nodes_->Clear();
    for (int i = 0; i < nodes.Count(); ++i) nodes_->Add()->Assign(nodes.NodeAt(i));
    nodes_->EndUpdate();
  }
  InvalidateGeometry();
}

void TGLPolygonBase::SetDivision(int v) {
  if (v == division_) return;
  division_ = v <= 0 ? 1 : v;
  InvalidateGeometry();
}

void TGLPolygonBase::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLPolygonBase*>(source)) {
    SetNodes(other->Nodes());
    division_ = other->division_;
    splineMode_ = other->splineMode_;
  }
  TGLSceneObject::Assign(source);
}

void TGLPolygonBase::SignalChange(TObject* sender) {
  if (sender == nodes_.get()) InvalidateGeometry();
  TGLSceneObject::SignalChange(sender);
}

void TGLPolygon::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLPolygon*>(source)) parts_ = other->parts_;
  TGLPolygonBase::Assign(source);
}

void TGLPolygon::EmitGeometry(TRenderContextInfo& rci) {
  (void)rci;
  const TGLNodes& nodes = Nodes();
  if (nodes.Count() < 2) return;
  TAffineVector3f normal = nodes.PlaneNormal();
  // Fewer than 3 nodes (a null normal) or collinear first nodes (no plane): no normal is passed.
  const bool hasNormal = std::isfinite(normal.x) && VectorMagnitudeSquaredAffine(normal) > 0;
  // Straight outlines need no points in between, so Division is ignored for lsmLines, even at its
  // default of 10.
  const int divisions = SplineMode() == lsmLines ? 1 : Division();
  if (parts_ & ppTop) nodes.TessellateAndDraw(true, hasNormal ? &normal : nullptr, false, divisions);
  if (parts_ & ppBottom) {
    // Overwrites the normal used by the top face, so the top has to be drawn first.
    normal = {-normal.x, -normal.y, -normal.z};
    nodes.TessellateAndDraw(true, hasNormal ? &normal : nullptr, true, divisions);
  }
}

}  // namespace kv

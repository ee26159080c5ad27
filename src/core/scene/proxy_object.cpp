// Proxy objects: drawing, ray tests and bounds through the master.
#include "core/scene/proxy_object.h"

#include "core/scene/behaviours.h"
#include "core/gl/gl_binding.h"
#include "core/gl/render_context_info.h"
#include "core/scene/scene_graph.h"
#include "platform/scope_exit.h"

namespace kv {

// Stands in for a master object: drawing, ray tests, silhouettes and half extents are passed on to
// it. SetMasterObject asks the master for a free notification, and Notification drops the pointer
// when the master goes.
KV_REGISTER_CLASS(TGLProxyObject, TGLBaseSceneObject)

TGLProxyObject::TGLProxyObject(TComponent* owner) : TGLBaseSceneObject(owner) {
  SetObjectStyle(ObjectStyle() | osResetsStateCache);
}

// Withdraws the free notification, so that a master freed later does not call a dead proxy.
TGLProxyObject::~TGLProxyObject() { SetMasterObject(nullptr); }

void TGLProxyObject::SetMasterObject(TGLBaseSceneObject* master) {
  if (master == masterObject_) return;
  if (masterObject_) masterObject_->RemoveFreeNotification(this);
  masterObject_ = master;
  if (masterObject_) masterObject_->FreeNotification(this);
  if (!InState(csDestroying)) StructureChanged();
}

void TGLProxyObject::SetProxyOptions(TGLProxyObjectOptions options) {
  if (options == proxyOptions_) return;
  proxyOptions_ = options;
  StructureChanged();
}

void TGLProxyObject::Assign(const TPersistent* source) {
  // Going through the setter moves the free notification along with the pointer.
  if (auto* proxy = dynamic_cast<const TGLProxyObject*>(source)) SetMasterObject(proxy->masterObject_);
  TGLBaseSceneObject::Assign(source);
}

void TGLProxyObject::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component == masterObject_) {
    // Cleared directly rather than through the setter, as the master is already going away.
    masterObject_ = nullptr;
    if (!InState(csDestroying)) StructureChanged();
  }
  TGLBaseSceneObject::Notification(component, operation);
}

TVector4f TGLProxyObject::HalfExtentsUnscaled() {
  return masterObject_ ? masterObject_->HalfExtentsUnscaled() : TGLBaseSceneObject::HalfExtentsUnscaled();
}

// The master tests the ray in world space at its own place, so the ray is moved there and the hit
// moved back. With the master at x = 10 and the proxy at x = 50, both unrotated, a start at x = 45
// becomes 5, and a hit at 9 returns as 49.
bool TGLProxyObject::IntersectRay(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint,
                                  TVector4f* intersectNormal) {
  if (!masterObject_) return false;
  // Into the proxy's frame, then out of the master's frame into the world.
  const TVector4f start = masterObject_->LocalToWorld(WorldToLocal(rayStart));
  // The two frames may scale differently, so the vector's length is set back to 1.
  const TVector4f vector = VectorNormalize(masterObject_->LocalToWorld(WorldToLocal(rayVector)));
  TVector4f point, normal;
  if (!masterObject_->IntersectRay(start, vector, &point, &normal)) return false;
  if (intersectNormal) *intersectNormal = LocalToWorld(masterObject_->WorldToLocal(normal));
  if (intersectPoint) *intersectPoint = LocalToWorld(masterObject_->WorldToLocal(point));
  return true;
}

std::unique_ptr<TGLSilhouette> TGLProxyObject::BuildSilhouette(const TGLSilhouetteParameters& parameters) {
  return masterObject_ ? masterObject_->BuildSilhouette(parameters) : nullptr;
}

void TGLProxyObject::DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) {
  if (rendering_) return;
  // Restored on every way out, an exception included; otherwise the proxy would stay undrawn from
  // then on.
  TRestoreOnExit rendering(rendering_, true);
  (void)drawSelf;
  if (masterObject_ && (proxyOptions_ & pooObjects)) {
    TRestoreOnExit pushed(rci.pickNamesPushed, true);
    if (proxyOptions_ & pooTransformation) GL->glMultMatrixf(masterObject_->Matrix().Data());
    masterObject_->DrawContent(rci, true, masterObject_->ChildCount() > 0);
  }
  if (drawChildren && ChildCount() > 0) DrawChildren(0, ChildCount() - 1, rci);
  // Post-effects run after the master and the children are drawn. Without a scene the buffer comes
  // from rci itself.
  if (masterObject_ && (proxyOptions_ & pooEffects) && masterObject_->HasEffects())
    masterObject_->Effects().RunPostEffects(rci.scene ? rci.scene->CurrentBuffer() : rci.buffer, rci);
  MarkGeometryBuilt();
}

}  // namespace kv

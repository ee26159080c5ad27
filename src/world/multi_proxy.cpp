// The multi proxy and its masters.
#include "world/multi_proxy.h"

#include "core/gl/gl_binding.h"
#include "core/gl/render_context_info.h"
#include "platform/scope_exit.h"
#include "platform/text_utils.h"

namespace kv {

// Draws other scene objects in the proxy's place, chosen by camera distance, and answers ray
// casts, extents and silhouettes through the first item's object. Changes climb from item to
// collection to proxy, and are dropped while the collection is updating or the proxy is being
// destroyed. The masters are referenced, not owned: items register the proxy for free
// notification, and the proxy's Notification clears the pointers to an object that goes away.
KV_REGISTER_CLASS(TGLMultiProxyMaster, TCollectionItem)
KV_CLASS_IMPL(TGLMultiProxyMasters, TCollection)
KV_REGISTER_CLASS(TGLMultiProxy, TGLSceneObject)

// ---- TGLMultiProxyMaster

TGLMultiProxyMaster::~TGLMultiProxyMaster() { SetMasterObject(nullptr); }

TGLMultiProxy* TGLMultiProxyMaster::OwnerProxy() const {
  return Collection() ? dynamic_cast<TGLMultiProxy*>(Collection()->Owner()) : nullptr;
}

void TGLMultiProxyMaster::SetMasterObject(TGLBaseSceneObject* master) {
  if (master == masterObject_) return;
  TGLMultiProxy* proxy = OwnerProxy();
  TGLBaseSceneObject* old = masterObject_;
  // Stored before References is asked, so this item no longer counts as a user of the old object.
  masterObject_ = master;
  // Another item showing the same object still needs to hear of its destruction.
  if (old && proxy && !proxy->MasterObjects()->References(old)) old->RemoveFreeNotification(proxy);
  if (masterObject_ && proxy) masterObject_->FreeNotification(proxy);
  NotifyChange();
}

void TGLMultiProxyMaster::SetDistanceMin(float distance) {
  if (distance == distanceMin_) return;
  distanceMin_ = distance;
  // The square is kept beside the distance so that DrawnAt needs no square root: a range of 10 to
  // 50 is held as 100 and 2500, so a camera at 30 (900) is inside and one at 50 is not.
  distanceMin2_ = distance * distance;
  NotifyChange();
}

void TGLMultiProxyMaster::SetDistanceMax(float distance) {
  if (distance == distanceMax_) return;
  distanceMax_ = distance;
  distanceMax2_ = distance * distance;
  NotifyChange();
}

void TGLMultiProxyMaster::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  NotifyChange();
}

std::string TGLMultiProxyMaster::DisplayName() const {
  std::string name = masterObject_ ? masterObject_->Name() : "???";
  // Bounds of 0 and 50 read " [0.00; 50.00[", the outward bracket marking the upper bound as
  // excluded.
  name += Format(" [%.2f; %.2f[", double(distanceMin_), double(distanceMax_));
  if (!visible_) name += " (hidden)";
  return name;
}

void TGLMultiProxyMaster::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLMultiProxyMaster*>(source)) {
    // The master goes through its setter, which moves the free notification. The other fields are
    // copied directly, squares along with their distances, and announced by one notice.
    SetMasterObject(other->masterObject_);
    distanceMin_ = other->distanceMin_;
    distanceMin2_ = other->distanceMin2_;
    distanceMax_ = other->distanceMax_;
    distanceMax2_ = other->distanceMax2_;
    visible_ = other->visible_;
    NotifyChange();
    return;
  }
  TCollectionItem::Assign(source);
}

void TGLMultiProxyMaster::NotifyChange() {
  if (auto* masters = dynamic_cast<TGLMultiProxyMasters*>(Collection())) masters->NotifyChange();
}

// ---- TGLMultiProxyMasters

TGLMultiProxyMasters::TGLMultiProxyMasters(TGLMultiProxy* owner)
    : TCollection(TGLMultiProxyMaster::StaticClass(), owner) {}

bool TGLMultiProxyMasters::References(const TGLBaseSceneObject* object) const {
  for (int i = 0; i < Count(); ++i)
    if (MasterAt(i)->MasterObject() == object) return true;
  return false;
}

void TGLMultiProxyMasters::NotifyComponentRemoval(TComponent* component) {
  // The loop goes on after a match, because several items may show the same object.
  for (int i = 0; i < Count(); ++i) {
    TGLMultiProxyMaster* master = MasterAt(i);
    // The component is going: no free notification to take back from it.
    if (master->masterObject_ == component) master->masterObject_ = nullptr;
  }
}

void TGLMultiProxyMasters::NotifyChange() {
  if (UpdateCount() != 0) return;
  if (auto* proxy = dynamic_cast<TGLMultiProxy*>(Owner()); proxy && !proxy->InState(csDestroying))
    proxy->SignalChange(this);
}

void TGLMultiProxyMasters::Update(TCollectionItem* item) {
  (void)item;
  NotifyChange();
}

// ---- TGLMultiProxy

TGLMultiProxy::TGLMultiProxy(TComponent* owner)
    : TGLSceneObject(owner), masters_(std::make_unique<TGLMultiProxyMasters>(this)) {
  SetObjectStyle(ObjectStyle() | osDirectDraw | osResetsStateCache);
}

// Clears while masters_ is still set, because an item letting go of its master looks the proxy up
// and asks MasterObjects() whether another item still uses that object.
TGLMultiProxy::~TGLMultiProxy() { masters_->Clear(); }

void TGLMultiProxy::SetMasterObjects(const TGLMultiProxyMasters* masters) {
  masters_->Assign(masters);
  InvalidateGeometry();
}

TGLBaseSceneObject* TGLMultiProxy::PrimaryMaster() const {
  // Also null when the first item has no object; later items are not tried in its place.
  return masters_->Count() > 0 ? masters_->MasterAt(0)->MasterObject() : nullptr;
}

void TGLMultiProxy::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLMultiProxy*>(source)) masters_->Assign(other->masters_.get());
  TGLSceneObject::Assign(source);
}

void TGLMultiProxy::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove) masters_->NotifyComponentRemoval(component);
  TGLSceneObject::Notification(component, operation);
}

void TGLMultiProxy::DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) {
  if (rendering_) return;
  // The flag stays set while the masters and the proxy's own children draw, and is put back on
  // leaving.
  TRestoreOnExit rendering(rendering_, true);
  // Measured to the proxy's own position, not to the masters', so every item is tested against the
  // same distance.
  const float d2 = VectorDistanceSquaredXYZ(rci.cameraPosition, AbsolutePosition());
  for (int i = 0; i < masters_->Count(); ++i) {
    const TGLMultiProxyMaster* item = masters_->MasterAt(i);
    if (!item->DrawnAt(d2)) continue;
    TGLBaseSceneObject* master = item->MasterObject();
    TRestoreOnExit pushed(rci.pickNamesPushed, true);
    GL->glMultMatrixf(master->Matrix().Data());
    // Whether the master's children are drawn depends on its having some, not on drawChildren,
    // which governs the proxy's own children.
    master->DrawContent(rci, drawSelf, master->ChildCount() > 0);
  }
  if (drawChildren && ChildCount() > 0) DrawChildren(0, ChildCount() - 1, rci);
  MarkGeometryBuilt();
}

TVector4f TGLMultiProxy::HalfExtentsUnscaled() {
  TGLBaseSceneObject* master = PrimaryMaster();
  return master ? master->HalfExtentsUnscaled() : TGLSceneObject::HalfExtentsUnscaled();
}

// With the proxy at x 10 and the master at x 100, neither rotated nor scaled, a ray starting at x
// 12 is cast at the master from x 102, and a hit at 101 is reported at 11.
bool TGLMultiProxy::IntersectRay(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint,
                                 TVector4f* intersectNormal) {
  TGLBaseSceneObject* master = PrimaryMaster();
  if (!master) return false;
  // Into the proxy's frame, then out of the master's frame into the world.
  const TVector4f start = master->LocalToWorld(WorldToLocal(rayStart));
  // Normalised again because scaling in either object can change the vector's length.
  const TVector4f vector = VectorNormalize(master->LocalToWorld(WorldToLocal(rayVector)));
  // Local variables take the master's answer, since it must be converted before the caller sees it
  // and either output pointer may be null.
  TVector4f point, normal;
  if (!master->IntersectRay(start, vector, &point, &normal)) return false;
  if (intersectPoint) *intersectPoint = LocalToWorld(master->WorldToLocal(point));
  if (intersectNormal) *intersectNormal = LocalToWorld(master->WorldToLocal(normal));
  return true;
}

std::unique_ptr<TGLSilhouette> TGLMultiProxy::BuildSilhouette(const TGLSilhouetteParameters& parameters) {
  TGLBaseSceneObject* master = PrimaryMaster();
  return master ? master->BuildSilhouette(parameters) : nullptr;
}

}  // namespace kv

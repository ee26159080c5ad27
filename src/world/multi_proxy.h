// TGLMultiProxy: a level-of-detail proxy. Each of its masters is drawn in the proxy's place while
// the camera's distance to the proxy lies in that master's range [DistanceMin, DistanceMax[; ray
// casts, bounds and silhouettes use the first master.
#pragma once
#include <memory>
#include <string>

#include "core/scene/scene_object_kinds.h"
#include "platform/collection.h"

namespace kv {

class TGLMultiProxy;

// One master and the camera distances it is drawn at.
class TGLMultiProxyMaster : public TCollectionItem {
  KV_CLASS(TGLMultiProxyMaster)
public:
  TGLMultiProxyMaster() = default;
  // Drops the master object first.
  ~TGLMultiProxyMaster() override;

  // Each setter gives the change notice only when the value differs.
  TGLBaseSceneObject* MasterObject() const { return masterObject_; }
  // Moves the owning proxy's free notification to the new master.
  void SetMasterObject(TGLBaseSceneObject* master);
  // Inclusive lower bound of the camera distance.
  float DistanceMin() const { return distanceMin_; }
  void SetDistanceMin(float distance);
  // Exclusive upper bound; 0 (the default) leaves the range empty.
  float DistanceMax() const { return distanceMax_; }
  void SetDistanceMax(float distance);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  // True when the master is drawn at squared camera distance d2.
  bool DrawnAt(float d2) const {
    return visible_ && masterObject_ && distanceMin2_ <= d2 && d2 < distanceMax2_;
  }

  // The proxy owning the collection; nullptr when detached.
  TGLMultiProxy* OwnerProxy() const;
  // The master's name (or "???") and " [min; max[", with " (hidden)" when not visible.
  std::string DisplayName() const override;
  // Master, distances and visibility, then the change notice.
  void Assign(const TPersistent* source) override;

private:
  friend class TGLMultiProxyMasters;
  // Tells the owning proxy, outside an update of the collection.
  void NotifyChange();

  TGLBaseSceneObject* masterObject_ = nullptr;
  float distanceMin_ = 0, distanceMax_ = 0, distanceMin2_ = 0, distanceMax2_ = 0;
  bool visible_ = true;
};

class TGLMultiProxyMasters : public TCollection {
  KV_CLASS(TGLMultiProxyMasters)
public:
  explicit TGLMultiProxyMasters(TGLMultiProxy* owner);
  TGLMultiProxyMaster* MasterAt(int i) const { return ItemAs<TGLMultiProxyMaster>(i); }
  TGLMultiProxyMaster* AddMaster() { return static_cast<TGLMultiProxyMaster*>(Add()); }
  // True when an item shows `object`.
  bool References(const TGLBaseSceneObject* object) const;
  // Every master that references `component` loses it.
  void NotifyComponentRemoval(TComponent* component);
  // The owning proxy's change signal.
  void NotifyChange();

protected:
  void Update(TCollectionItem* item) override;
};

class TGLMultiProxy : public TGLSceneObject {
  KV_CLASS(TGLMultiProxy)
public:
  // No masters; drawn directly, resetting the state cache after.
  explicit TGLMultiProxy(TComponent* owner = nullptr);
  ~TGLMultiProxy() override;

  TGLMultiProxyMasters* MasterObjects() const { return masters_.get(); }
  // Copies the given masters, then invalidates.
  void SetMasterObjects(const TGLMultiProxyMasters* masters);
  // The first master's object; nullptr without masters.
  TGLBaseSceneObject* PrimaryMaster() const;

  // The masters, then the scene object's copy.
  void Assign(const TPersistent* source) override;
  // A freed master object leaves its item in place, without master.
  void Notification(TComponent* component, TOperation operation) override;
  // Every master whose range holds the camera distance, each under the masters' matrices drawn
  // before it, then the own children; skipped while already drawing (a master leading back).
  void DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) override;
  // The primary master's; the scene object's default without one.
  TVector4f HalfExtentsUnscaled() override;
  // Answered by the primary master as if it stood where the proxy stands; no hit without one.
  bool IntersectRay(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint = nullptr,
                    TVector4f* intersectNormal = nullptr) override;
  // The primary master's; nullptr without one.
  std::unique_ptr<TGLSilhouette> BuildSilhouette(const TGLSilhouetteParameters& parameters) override;

private:
  std::unique_ptr<TGLMultiProxyMasters> masters_;
  bool rendering_ = false;
};

}  // namespace kv

// TGLProxyObject: draws another object (its master) in its own place, with the master's material
// and, optionally, the master's own transform, effects and children. Every referenced game
// object is a proxy. A master may be drawn by any number of proxies and still appears itself.
#pragma once
#include "core/scene/base_scene_object.h"

namespace kv {

enum TGLProxyObjectOption : unsigned char { pooEffects = 1, pooObjects = 2, pooTransformation = 4 };
using TGLProxyObjectOptions = unsigned char;

class TGLProxyObject : public TGLBaseSceneObject {
  KV_CLASS(TGLProxyObject)
public:
  explicit TGLProxyObject(TComponent* owner = nullptr);
  ~TGLProxyObject() override;

  TGLBaseSceneObject* MasterObject() const { return masterObject_; }
  // Free notification moves to the new master; the geometry is invalidated.
  virtual void SetMasterObject(TGLBaseSceneObject* master);
  TGLProxyObjectOptions ProxyOptions() const { return proxyOptions_; }
  void SetProxyOptions(TGLProxyObjectOptions options);

  void Assign(const TPersistent* source) override;
  void Notification(TComponent* component, TOperation operation) override;
  // The master's, else the node's.
  TVector4f HalfExtentsUnscaled() override;
  // The ray taken into the master's frame; the hit brought back into the proxy's.
  bool IntersectRay(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint = nullptr,
                    TVector4f* intersectNormal = nullptr) override;
  // The master's silhouette; nullptr without master.
  std::unique_ptr<TGLSilhouette> BuildSilhouette(const TGLSilhouetteParameters& parameters) override;
  // The master (names pushed, so that picking names the proxy), the own children, the master's
  // post-effects; skipped while already drawing (a proxy reached through its own master).
  void DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) override;

private:
  TGLBaseSceneObject* masterObject_ = nullptr;
  TGLProxyObjectOptions proxyOptions_ = pooEffects | pooObjects | pooTransformation;
  bool rendering_ = false;
};

}  // namespace kv

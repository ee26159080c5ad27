// TGLFreeFormProxy: a proxy whose master must be a free form, so that the collision engine can
// reach the free form's mesh and octree through it.
#pragma once
#include "core/scene/proxy_object.h"

namespace kv {

class TGLFreeFormProxy : public TGLProxyObject {
  KV_CLASS(TGLFreeFormProxy)
public:
  using TGLProxyObject::TGLProxyObject;
  // nullptr or a TGLFreeForm; anything else raises Exception "<class> accepts only FreeForms as
  // master!" and keeps the master.
  void SetMasterObject(TGLBaseSceneObject* master) override;
};

}  // namespace kv

// TGLColorProxy: a proxy that paints its master's front material with its own colours before
// drawing it (the master keeps them afterwards), so that one mesh shows in several colours.
#pragma once
#include <memory>

#include "core/material/face_properties.h"
#include "core/scene/proxy_object.h"

namespace kv {

class TGLColorProxy : public TGLProxyObject {
  KV_CLASS(TGLColorProxy)
public:
  // Front colours of a default material.
  explicit TGLColorProxy(TComponent* owner = nullptr);
  ~TGLColorProxy() override;

  TGLFaceProperties* FrontColor() const { return frontColor_.get(); }

  // As the proxy base, with the front colours given to a master that has a material; a master
  // without one is drawn as it is.
  void DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) override;

private:
  std::unique_ptr<TGLFaceProperties> frontColor_;
  bool rendering_ = false;
};

}  // namespace kv

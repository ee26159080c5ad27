// TGLSceneBuffer: the rendering engine of one view of a scene. It owns the OpenGL context of the
// view, knows its camera, viewport, background and global switches, runs the render pass and
// answers picking queries. The change notification and settings need no context.
#pragma once
#include <functional>

#include "core/update_able.h"

namespace kv {

class TGLCamera;

class TGLSceneBuffer : public TGLUpdateAbleObject {
  KV_CLASS(TGLSceneBuffer)
public:
  explicit TGLSceneBuffer(TPersistent* owner = nullptr);
  ~TGLSceneBuffer() override;

  // Calls OnChange unless a pass is rendering.
  void NotifyChange(TObject* sender);
  bool Rendering() const { return rendering_; }
  TGLCamera* Camera() const { return camera_; }
  void SetCamera(TGLCamera* camera);

  TNotifyEvent OnChange;
  TNotifyEvent OnStructuralChange;

private:
  TGLCamera* camera_ = nullptr;
  bool rendering_ = false;
};

}  // namespace kv

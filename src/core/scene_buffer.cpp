// The scene buffer: settings, camera and change notification.
#include "core/scene_buffer.h"

#include "core/camera.h"
#include "core/scene_graph.h"

namespace kv {

// Ties one view to a camera and reports changes through OnChange, which is held back while a pass
// is rendering. SetCamera and the destructor both take the buffer off the old camera's scene.
KV_CLASS_IMPL(TGLSceneBuffer, TGLUpdateAbleObject)

TGLSceneBuffer::TGLSceneBuffer(TPersistent* owner) : TGLUpdateAbleObject(owner) {}

TGLSceneBuffer::~TGLSceneBuffer() {
  if (camera_ && camera_->Scene()) camera_->Scene()->RemoveBuffer(this);
}

void TGLSceneBuffer::NotifyChange(TObject*) {
  if (!rendering_ && OnChange) OnChange(this);
}

void TGLSceneBuffer::SetCamera(TGLCamera* camera) {
  if (camera == camera_) return;
  if (camera_ && camera_->Scene()) camera_->Scene()->RemoveBuffer(this);
  // A camera that belongs to no scene is refused, which leaves the buffer without one.
  camera_ = (camera && camera->Scene()) ? camera : nullptr;
  if (camera_) camera_->TransformationChanged();
  NotifyChange(this);
}

}  // namespace kv

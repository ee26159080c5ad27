// Viewers without a window, and the off-screen memory viewer.
#include "core/view/non_visual_viewer.h"

#include <algorithm>

#include "core/gl/gl_binding.h"
#include "core/gl/gl_context.h"
#include "core/gl/resolved_frame.h"

namespace kv {

// Ties a scene buffer to a size and a camera without needing a window, and renders it off screen.
// Buffer events arrive through virtual methods, so a derived viewer can react differently. A size
// change destroys the context, and the memory viewer's next Render builds one with the new size.
KV_CLASS_IMPL(TGLNonVisualViewer, TComponent)
KV_REGISTER_CLASS(TGLMemoryViewer, TGLNonVisualViewer)

TGLNonVisualViewer::TGLNonVisualViewer(TComponent* owner)
    : TComponent(owner), buffer_(std::make_unique<TGLSceneBuffer>(this)) {
  buffer_->OnChange = [this](TObject*) { DoBufferChange(); };
  buffer_->OnStructuralChange = [this](TObject*) { DoBufferStructuralChange(); };
  buffer_->ContextPreparation = [](TGLSceneBuffer*) {};
}

TGLNonVisualViewer::~TGLNonVisualViewer() {
  // The camera is reached through the buffer, so this comes before the reset.
  if (TGLCamera* camera = buffer_->Camera()) camera->RemoveFreeNotification(this);
  buffer_.reset();
}

void TGLNonVisualViewer::SetWidth(int width) {
  // Clamped before the comparison: -5 on a viewer of width 1 counts as no change and keeps the
  // context.
  width = std::max(width, 1);
  if (width == width_) return;
  width_ = width;
  DoBufferStructuralChange();
}

void TGLNonVisualViewer::SetHeight(int height) {
  height = std::max(height, 1);
  if (height == height_) return;
  height_ = height;
  DoBufferStructuralChange();
}

void TGLNonVisualViewer::SetCamera(TGLCamera* camera) {
  if (TGLCamera* old = buffer_->Camera()) old->RemoveFreeNotification(this);
  buffer_->SetCamera(camera);
  if (buffer_->Camera()) buffer_->Camera()->FreeNotification(this);
}

void TGLNonVisualViewer::Notification(TComponent* component, TOperation operation) {
  // Drops the pointer to a dying camera; buffer_ is null once the destructor has reset it.
  if (operation == opRemove && buffer_ && component == buffer_->Camera()) buffer_->SetCamera(nullptr);
  TComponent::Notification(component, operation);
}

void TGLNonVisualViewer::DoBufferStructuralChange() { buffer_->DestroyRenderingContext(); }

void TGLNonVisualViewer::CopyToTexture(TGLTexture& texture) {
  buffer_->CopyFrameToTexture(texture, 0, 0, width_, height_, 0, 0);
}

void TGLMemoryViewer::Render(TGLBaseSceneObject* baseObject) {
  TGLSceneBuffer& buffer = Buffer();
  if (!buffer.HasRenderingContext()) {
    // Needed only with a new context, since a size change destroys the old one.
    buffer.SetViewport(0, 0, Width(), Height());
    buffer.CreateRenderingContext(0, true);
  }
  buffer.Render(baseObject);
}

void TGLMemoryViewer::ReadPixel(int x, int y, unsigned char rgba[4]) { ReadPixels(x, y, 1, 1, rgba); }

void TGLMemoryViewer::ReadPixels(int x, int y, int width, int height, unsigned char* rgba) {
  TGLContext* context = Buffer().RenderingContext();
  // Without a context, or for an empty area, rgba is left untouched.
  if (!context || width <= 0 || height <= 0) return;
  context->Activate();
  {
    // The inner block ends the frame's lifetime while the context is still active.
    const TResolvedFrame frame(x, y, width, height);
    GL->glReadPixels(frame.X(), frame.Y(), width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  }
  context->Deactivate();
}

}  // namespace kv

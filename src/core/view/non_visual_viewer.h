// Viewers without a window: TGLNonVisualViewer owns a scene buffer and a size; TGLMemoryViewer
// renders that buffer off screen (tests render through it without a window).
#pragma once
#include <memory>

#include "core/scene/scene_buffer.h"
#include "platform/component.h"

namespace kv {

class TGLNonVisualViewer : public TComponent {
  KV_CLASS(TGLNonVisualViewer)
public:
  explicit TGLNonVisualViewer(TComponent* owner = nullptr);
  ~TGLNonVisualViewer() override;

  TGLSceneBuffer& Buffer() { return *buffer_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // 0 or less stores 1; a change is structural.
  void SetWidth(int width);
  void SetHeight(int height);
  TGLCamera* Camera() const { return buffer_->Camera(); }
  void SetCamera(TGLCamera* camera);

  // Renders the scene from `baseObject` (nullptr: the whole scene).
  virtual void Render(TGLBaseSceneObject* baseObject = nullptr) = 0;
  // Copies the last rendered frame, Width x Height from the bottom-left corner, into the texture:
  // a texture without a GL name takes it through a pixel read and a fresh upload, one with a name
  // through an in-place copy of the same size (see TGLSceneBuffer::CopyFrameToTexture). Nothing
  // before the first render.
  virtual void CopyToTexture(TGLTexture& texture);
  void Notification(TComponent* component, TOperation operation) override;

protected:
  // The buffer's change notification; nothing here.
  virtual void DoBufferChange() {}
  // The buffer's structural change: the context goes, the next render makes a new one.
  virtual void DoBufferStructuralChange();

private:
  std::unique_ptr<TGLSceneBuffer> buffer_;
  int width_ = 256, height_ = 256;
};

// Renders off screen into a context of Width x Height.
class TGLMemoryViewer : public TGLNonVisualViewer {
  KV_CLASS(TGLMemoryViewer)
public:
  explicit TGLMemoryViewer(TComponent* owner = nullptr) : TGLNonVisualViewer(owner) {}
  // Creates the off-screen context on first use, then renders.
  void Render(TGLBaseSceneObject* baseObject = nullptr) override;
  // RGBA bytes of the pixel (x, y), y up from the bottom row, from the last render.
  void ReadPixel(int x, int y, unsigned char rgba[4]);
  // RGBA bytes of the width x height pixels from (x, y), rows from the bottom, in one read; `rgba`
  // holds 4 x width x height bytes.
  void ReadPixels(int x, int y, int width, int height, unsigned char* rgba);
};

}  // namespace kv

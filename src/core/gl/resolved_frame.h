// Reading the colour of a multisampled frame. glReadPixels and glCopyTexSubImage2D read the current
// read buffer; for a multisampled window or pbuffer the driver should resolve the samples, but some
// (Mesa's llvmpipe) hand back one sample per pixel. TResolvedFrame resolves a rectangle of such a
// frame into a single-sample framebuffer and reads from that for its scope.
#pragma once
#include "core/gl/gl_binding.h"

namespace kv {

class TResolvedFrame {
public:
  // In the active context: when the frame is multisampled and the driver can blit framebuffers,
  // resolves the rectangle (x, y, width, height) and binds the copy as the read buffer; otherwise
  // leaves the frame as the read buffer.
  TResolvedFrame(int x, int y, int width, int height);
  // Reads from the frame again and frees the copy.
  ~TResolvedFrame();
  TResolvedFrame(const TResolvedFrame&) = delete;
  TResolvedFrame& operator=(const TResolvedFrame&) = delete;

  // The rectangle's lower-left corner in the current read buffer.
  int X() const { return x_; }
  int Y() const { return y_; }
  bool Resolved() const { return framebuffer_ != 0; }

private:
  void Release();

  int x_, y_;
  GLuint framebuffer_ = 0, renderbuffer_ = 0;
};

}  // namespace kv

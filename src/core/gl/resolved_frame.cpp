// Resolving a multisampled frame before it is read.
#include "core/gl/resolved_frame.h"

#include "core/gl/gl_context_handles.h"

namespace kv {

TResolvedFrame::TResolvedFrame(int x, int y, int width, int height) : x_(x), y_(y) {
  if (!GL->glBlitFramebufferEXT || !GL->glGenFramebuffersEXT || !GL->glGenRenderbuffersEXT) return;
  if (width <= 0 || height <= 0) return;
  GLint sampleBuffers = 0, bound = 0;
  GL->glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
  GL->glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
  if (sampleBuffers == 0 || bound != 0) return;  // a plain frame, or a framebuffer object of the caller's
  DrainGLErrors();
  GL->glGenRenderbuffersEXT(1, &renderbuffer_);
  GL->glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, renderbuffer_);
  GL->glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, width, height);
  GL->glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
  GL->glGenFramebuffersEXT(1, &framebuffer_);
  GL->glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer_);
  GL->glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, renderbuffer_);
  const bool complete = GL->glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
  GL->glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, 0);
  if (complete)
    GL->glBlitFramebufferEXT(x, y, x + width, y + height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // Drawing goes to the frame again; reading comes from the copy.
  GL->glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, 0);
  GL->glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, framebuffer_);
  if (!complete || GL->glGetError() != GL_NO_ERROR) {
    Release();  // the frame is read as it is
    return;
  }
  x_ = y_ = 0;
}

TResolvedFrame::~TResolvedFrame() { Release(); }

void TResolvedFrame::Release() {
  if (!framebuffer_ && !renderbuffer_) return;
  GL->glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  if (framebuffer_) GL->glDeleteFramebuffersEXT(1, &framebuffer_);
  if (renderbuffer_) GL->glDeleteRenderbuffersEXT(1, &renderbuffer_);
  framebuffer_ = renderbuffer_ = 0;
}

}  // namespace kv

// Screen texture routines.
#include "core/gl/state_cache.h"
#include "world/screen_texture.h"

namespace kv {

// Copies the lower left width x height pixels of the frame into a texture and draws a quad for a
// post shader to show them with. InitScreenTexture allocates the image that CopyScreenToTexture
// later overwrites in place, so it comes first, with a size at least as large. The refresh goes to
// whichever texture is bound to the target at that moment.
void InitScreenTexture(GLuint name, int width, int height, GLenum target) {
  GL->glBindTexture(target, name);
  GL->glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  GL->glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  GL->glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  GL->glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  GL->glCopyTexImage2D(target, 0, GL_RGBA8, 0, 0, width, height, 0);
}

void CopyScreenToTexture(int width, int height, GLenum target) {
  GL->glCopyTexSubImage2D(target, 0, 0, 0, 0, 0, width, height);
}

void DrawScreenQuad(TGLStateCache& states, int width, int height) {
  GL->glMatrixMode(GL_PROJECTION);
  GL->glPushMatrix();
  GL->glLoadIdentity();
  GL->glOrtho(0, width, height, 0, 0, 1);
  GL->glMatrixMode(GL_MODELVIEW);
  GL->glPushMatrix();
  GL->glLoadIdentity();
  states.ForceState(stDepthTest, false);
  GL->glDepthMask(GL_FALSE);
  GL->glBegin(GL_QUADS);
  GL->glTexCoord2f(0, 0);
  GL->glVertex2f(-1, -1);
  GL->glTexCoord2f(1, 0);
  GL->glVertex2f(1, -1);
  GL->glTexCoord2f(1, 1);
  GL->glVertex2f(1, 1);
  GL->glTexCoord2f(0, 1);
  GL->glVertex2f(-1, 1);
  GL->glEnd();
  GL->glDepthMask(GL_TRUE);
  // Depth test and depth writes end up on, whatever they were before the call.
  states.ForceState(stDepthTest, true);
  GL->glMatrixMode(GL_PROJECTION);
  GL->glPopMatrix();
  GL->glMatrixMode(GL_MODELVIEW);
  GL->glPopMatrix();
}

}  // namespace kv

// Screen-space matrices shared by HUD objects and GUI controls.
#include "gui/screen_space.h"

#include "core/gl/gl_binding.h"
#include "core/gl/render_context_info.h"
#include "core/scene/scene_buffer.h"

namespace kv {

// Lets HUD objects and controls draw in pixels by loading a pixel-to-clip transform into the
// model-view matrix. BeginScreenSpace and EndScreenSpace must be paired, and positions are
// multiplied by this DPI factor: 144 DPI gives 1.5.
float ScreenScale(const TRenderContextInfo& rci) {
  return rci.renderDPI == 0 || rci.renderDPI == 96 ? 1.0f : float(rci.renderDPI) / 96.0f;
}

void BeginScreenSpace(const TRenderContextInfo& rci, float x, float y, float z, float rotation, float scaleX,
                      float scaleY) {
  const float d = ScreenScale(rci);
  const float width = float(rci.viewPortWidth), height = float(rci.viewPortHeight);
  GL->glMatrixMode(GL_MODELVIEW);
  GL->glPushMatrix();
  if (rci.buffer) {
    GL->glLoadMatrixf(rci.buffer->BaseProjectionMatrix().Data());
  } else {
    GL->glLoadIdentity();
  }
  GL->glScalef(2.0f / width, 2.0f / height, 1);
  // In an 800 x 600 viewport at factor 1, the point (100, 50) moves to (-300, 250), which the
  // scaling above turns into (-0.75, 0.83) in clip space.
  GL->glTranslatef(d * x - width * 0.5f, height * 0.5f - d * y, z);
  if (rotation != 0) GL->glRotatef(rotation, 0, 0, 1);
  if (scaleX != 1 || scaleY != 1) GL->glScalef(scaleX, scaleY, 1);
  GL->glMatrixMode(GL_PROJECTION);
  GL->glPushMatrix();
  // The base projection already sits in the model-view matrix, so this one must be identity.
  // Projection stays the current matrix mode until EndScreenSpace.
  GL->glLoadIdentity();
}

void EndScreenSpace() {
  GL->glMatrixMode(GL_PROJECTION);
  GL->glPopMatrix();
  GL->glMatrixMode(GL_MODELVIEW);
  GL->glPopMatrix();
}

bool IsColorlessPass(const TRenderContextInfo& rci) { return rci.drawState == dsPicking || rci.ignoreMaterials; }

}  // namespace kv

// The axis lines.
#include "core/scene/axis_lines.h"

#include "core/gl/gl_binding.h"
#include "core/gl/render_context_info.h"

namespace kv {

void DrawAxisLines(TRenderContextInfo& rci, uint16_t pattern, float halfLength) {
  GL->glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
  GL->glDisable(GL_LIGHTING);
  GL->glEnable(GL_LINE_STIPPLE);
  if (!rci.ignoreBlending) {
    GL->glEnable(GL_BLEND);
    GL->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  GL->glLineWidth(1);
  GL->glLineStipple(1, pattern);
  GL->glBegin(GL_LINES);
  for (int axis = 0; axis < 3; ++axis) {
    // Components of the other axes stay 0. For axis 1 and halfLength 2 the loop draws from the
    // origin to (0, -2, 0) in (0, 0.5, 0), then to (0, 2, 0) in (0, 1, 0).
    float end[3] = {0, 0, 0}, shade[3] = {0, 0, 0};
    for (float half : {-1.0f, 1.0f}) {
      // Both halves start at the origin, so the stipple pattern mirrors around it.
      shade[axis] = half < 0 ? 0.5f : 1.0f;
      end[axis] = half * halfLength;
      GL->glColor3f(shade[0], shade[1], shade[2]);
      GL->glVertex3f(0, 0, 0);
      GL->glVertex3f(end[0], end[1], end[2]);
    }
  }
  GL->glEnd();
  GL->glPopAttrib();
}

}  // namespace kv

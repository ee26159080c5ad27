// TGLHUDText: screen-space drawing.
#include "gui/hud_text.h"

#include "core/gl/gl_binding.h"
#include "core/gl/render_context_info.h"
#include "core/gl/state_cache.h"
#include "gui/screen_space.h"
#include "platform/scope_exit.h"

namespace kv {

// Draws a bitmap-font text in screen space, then the children. HasText guards the font pointer,
// and the GL state is restored before the children are reached.
KV_REGISTER_CLASS(TGLHUDText, TGLBitmapTextObject)

void TGLHUDText::SetRotation(float degrees) {
  rotation_ = degrees;
  InvalidateGeometry();
}

void TGLHUDText::DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) {
  if (drawSelf && HasText()) {
    // Glyphs are textured quads; in a line or point polygon mode only their outlines or corners
    // would show.
    if (rci.glStates) rci.glStates->ApplyPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    const float d = ScreenScale(rci);
    const TVector4f position = Position()->AsVector();
    BeginScreenSpace(rci, position.x, position.y, position.z, rotation_, d * Scale()->X(), d * Scale()->Y());
    GL->glPushAttrib(GL_ENABLE_BIT);
    GL->glDisable(GL_DEPTH_TEST);
    // Runs at the end of this block, also when DrawText throws, so neither the attribute stack nor
    // the matrix stacks keep an extra entry.
    TScopeExit restore([] {
      GL->glPopAttrib();
      EndScreenSpace();
    });
    BitmapFont()->DrawText(rci, Text(), Alignment(), Layout(), ModulateColor()->Color());
  }
  if (drawChildren) DrawChildren(0, ChildCount() - 1, rci);
}

}  // namespace kv

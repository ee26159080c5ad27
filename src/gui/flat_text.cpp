// TGLFlatText: drawing in the object's own plane.
#include "gui/flat_text.h"

#include "core/gl/gl_binding.h"
#include "core/gl/render_context_info.h"
#include "core/gl/state_cache.h"
#include "platform/scope_exit.h"

namespace kv {

// Draws an object's string in its local plane through its bitmap font, then its children. The
// font's DrawText changes enable flags and leaves them changed, so they are pushed beforehand and
// popped before the children are drawn.
KV_REGISTER_CLASS(TGLFlatText, TGLBitmapTextObject)

void TGLFlatText::SetOptions(TGLFlatTextOptions options) {
  if (options == options_) return;
  options_ = options;
  InvalidateGeometry();
}

void TGLFlatText::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLFlatText*>(source)) options_ = other->options_;
  TGLBitmapTextObject::Assign(source);
}

void TGLFlatText::DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) {
  if (drawSelf && HasText()) {
    if (rci.glStates) rci.glStates->ApplyPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    GL->glPushAttrib(GL_ENABLE_BIT);
    const TVector4f& color = ModulateColor()->Color();
    if (color.w != 1) {
      GL->glEnable(GL_BLEND);
      GL->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    if (options_ & ftoTwoSided) GL->glDisable(GL_CULL_FACE);
    // Runs when this block ends, also if DrawText throws, keeping the attribute stack balanced.
    TScopeExit popAttrib([] { GL->glPopAttrib(); });
    BitmapFont()->DrawText(rci, Text(), Alignment(), Layout(), color);
  }
  if (drawChildren) DrawChildren(0, ChildCount() - 1, rci);
}

}  // namespace kv

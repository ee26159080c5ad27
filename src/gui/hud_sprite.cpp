// The HUD sprite.
#include "gui/hud_sprite.h"

#include "core/gl/gl_binding.h"
#include "core/gl/render_context_info.h"
#include "core/gl/state_cache.h"
#include "core/gl/tex_coord_routing.h"
#include "core/material/face_properties.h"
#include "gui/screen_space.h"

namespace kv {

// Draws a material-covered rectangle at a fixed place on the viewport. DrawContent runs the
// material's pass loop and calls DrawQuad once in each pass; DrawQuad sets up and takes down
// screen space itself, so the children are drawn with the matrices the sprite was given.
KV_REGISTER_CLASS(TGLHUDSprite, TGLSprite)

TGLHUDSprite::TGLHUDSprite(TComponent* owner) : TGLSprite(owner) {
  SetWidth(16);
  SetHeight(16);
}

void TGLHUDSprite::SetXTiles(int tiles) {
  if (tiles == xTiles_) return;
  xTiles_ = tiles;
  InvalidateGeometry();
}

void TGLHUDSprite::SetYTiles(int tiles) {
  if (tiles == yTiles_) return;
  yTiles_ = tiles;
  InvalidateGeometry();
}

void TGLHUDSprite::DrawQuad(TRenderContextInfo& rci) {
  // An alpha of 1 leaves the material's own alpha in force. Without lighting GL takes the colour
  // from glColor, so the diffuse colour is sent with the new alpha; with lighting the alpha must
  // go into the front material.
  if (AlphaChannel() != 1) {
    if (rci.lightingOffCount > 0) {
      const TVector4f& diffuse = Material()->FrontProperties()->Diffuse()->Color();
      GL->glColor4f(diffuse.x, diffuse.y, diffuse.z, AlphaChannel());
    } else if (rci.glStates) {
      rci.glStates->ApplyMaterialAlpha(GL_FRONT, AlphaChannel());
    }
  }
  const TVector4f position = Position()->AsVector();
  BeginScreenSpace(rci, position.x, position.y, position.z, Rotation(), 1, 1);
  GL->glPushAttrib(GL_ENABLE_BIT);
  GL->glDisable(GL_DEPTH_TEST);
  GL->glDepthMask(GL_FALSE);
  const float d = ScreenScale(rci);
  // The scale passed above is 1, so the DPI factor is applied here. A 16 x 16 sprite spans -8 to 8
  // each way at 96 DPI and -16 to 16 at 192.
  const float x0 = -Width() * d / 2, x1 = x0 + Width() * d, y0 = Height() * d / 2, y1 = y0 - Height() * d;
  const float xt = float(xTiles_), yt = float(yTiles_);
  GL->glBegin(GL_QUADS);
  GL->glNormal3f(0, 1, 0);
  XGL.glTexCoord2f(0, 0), GL->glVertex2f(x0, y1);
  XGL.glTexCoord2f(xt, 0), GL->glVertex2f(x1, y1);
  XGL.glTexCoord2f(xt, yt), GL->glVertex2f(x1, y0);
  XGL.glTexCoord2f(0, yt), GL->glVertex2f(x0, y0);
  GL->glEnd();
  // GL_ENABLE_BIT covers the depth test but not the depth mask, so glPopAttrib would leave depth
  // writes off.
  GL->glDepthMask(GL_TRUE);
  GL->glPopAttrib();
  EndScreenSpace();
}

void TGLHUDSprite::DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) {
  if (IsColorlessPass(rci)) return;
  if (drawSelf) {
    Material()->PrepareRender(rci);
    do {
      DrawQuad(rci);
    } while (Material()->FinishRender(rci));
  }
  if (drawChildren) DrawChildren(0, ChildCount() - 1, rci);
}

}  // namespace kv

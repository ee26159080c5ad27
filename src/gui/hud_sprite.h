// TGLHUDSprite: a textured rectangle drawn over the 3D view, its centre at Position in viewport
// pixels from the top-left corner; the texture repeats XTiles across and YTiles down.
#pragma once
#include "world/sprite.h"

namespace kv {

class TGLHUDSprite : public TGLSprite {
  KV_CLASS(TGLHUDSprite)
public:
  // 16 x 16 pixels, one tile each way. The sprite's NoZWrite, MirrorU and MirrorV play no part.
  explicit TGLHUDSprite(TComponent* owner = nullptr);
  int XTiles() const { return xTiles_; }
  void SetXTiles(int tiles);
  int YTiles() const { return yTiles_; }
  void SetYTiles(int tiles);
  // Nothing (children included) in passes that write no colour; else the material's passes over
  // one screen-space quad, then the children.
  void DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) override;

private:
  void DrawQuad(TRenderContextInfo& rci);
  int xTiles_ = 1, yTiles_ = 1;
};

}  // namespace kv

// TGLHUDSprite: a textured rectangle drawn over the 3D view, its centre at Position in viewport
// pixels from the top-left corner; the texture repeats XTiles across and YTiles down.
//
// TStandInSprite stands in for the world objects' camera-facing sprite (TGLSprite) until that is
// built: it holds the properties the HUD sprite reads and says so once on stderr.
#pragma once
#include "core/scene/scene_object_kinds.h"

namespace kv {

class TStandInSprite : public TGLCustomSceneObject {
  KV_CLASS(TStandInSprite)
public:
  // Direct drawing, no visibility culling, 1 x 1, AlphaChannel 1.
  explicit TStandInSprite(TComponent* owner = nullptr);
  float Width() const { return width_; }
  // A different value is stored and signalled (the same for Height).
  void SetWidth(float width);
  float Height() const { return height_; }
  void SetHeight(float height);
  // Degrees.
  float Rotation() const { return rotation_; }
  void SetRotation(float degrees);
  float AlphaChannel() const { return alphaChannel_; }
  void SetAlphaChannel(float alpha);

private:
  float width_ = 1, height_ = 1, rotation_ = 0, alphaChannel_ = 1;
};

class TGLHUDSprite : public TStandInSprite {
  KV_CLASS(TGLHUDSprite)
public:
  // 16 x 16 pixels, one tile each way.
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

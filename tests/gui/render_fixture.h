// The off-screen scene of the screen-space objects' pixel tests, with pixels counted from the top;
// a bitmap font of solid square glyphs and a skin of plain colours whose pixels are easy to predict.
#pragma once
#include <array>
#include <string>

#include "core/material/texture.h"
#include "gui/bitmap_font.h"
#include "gui/gui_layout.h"
#include "support/offscreen_scene.h"

namespace kv {

class ScreenRender : public OffscreenScene {
protected:
  static constexpr int kSize = 128;

  ScreenRender() : OffscreenScene(kSize) {}
  // RGB of the pixel (x, y), y down from the top row as the screen-space objects count.
  std::array<int, 3> ScreenPixel(int x, int y) { return Rgb(x, kSize - 1 - y); }
  bool IsBackground(int x, int y) { return ScreenPixel(x, y) == std::array<int, 3>{0, 0, 255}; }
  TGLBaseSceneObject* Root() { return scene->Objects(); }
};

// Codes 'A'..'D' as opaque white 8 x 8 squares, one pixel apart.
inline void MakeSquareGlyphFont(TGLBitmapFont& font) {
  TBitmap sheet(64, 16, TPixelFormat::pf24bit);
  std::fill(sheet.Pixels().begin(), sheet.Pixels().end(), uint8_t(255));
  font.Glyphs().SetGraphic(&sheet);
  font.SetCharWidth(8);
  font.SetCharHeight(8);
  font.SetGlyphsAlpha(tiaOpaque);
  font.SetMinFilter(miNearest);
  font.SetMagFilter(maNearest);
  font.Ranges().AddRange('A', 'D');
}

// A 64 x 64 skin picture: the top-left 32 x 32 square is white inside a green 8-pixel frame, the
// top-right one solid yellow. Blue, green, red bytes.
inline TBitmap FramedSkin() {
  TBitmap skin(64, 64, TPixelFormat::pf24bit);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) {
      uint8_t* p = skin.ScanLine(y) + x * 3;
      const bool frame = x < 8 || x >= 24 || y < 8 || y >= 24;
      if (x >= 32) {
        p[1] = p[2] = 255;
      } else {
        p[1] = 255;
        if (!frame) p[0] = p[2] = 255;
      }
    }
  }
  return skin;
}

// Gives the layout the picture as its skin, drawn unfiltered and unlit.
inline void UseSkinPicture(TGLGuiLayout& layout, const TBitmap& picture) {
  TGLTexture* texture = layout.Material()->Texture();
  texture->AssignObject(&picture);
  texture->SetDisabled(false);
  texture->SetMinFilter(miNearest);
  texture->SetMagFilter(maNearest);
  texture->SetTextureMode(tmReplace);
}

// Adds a skin component of one element: the framed square as a border of 8-pixel slices
// (`framed`), or else the yellow square stretched over the whole control.
inline void AddSkinComponent(TGLGuiLayout& layout, const std::string& name, bool framed) {
  TGLGuiComponent* component = layout.GuiComponents().Add();
  component->SetName(name);
  TGLGuiElement* element = component->Elements().Add();
  element->SetAlign(framed ? GLAlBorder : GLAlCenter);
  if (!framed) element->TopLeft()->SetX(32);
  element->BottomRight()->SetX(framed ? 32 : 64);
  element->BottomRight()->SetY(32);
  if (framed) element->Scale()->SetVector(8, 8, 1, 0);
}

}  // namespace kv

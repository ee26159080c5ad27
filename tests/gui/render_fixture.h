// The off-screen scene of the screen-space objects' pixel tests, with pixels counted from the top;
// and a bitmap font of solid square glyphs whose pixels are easy to predict.
#pragma once
#include <array>

#include "gui/bitmap_font.h"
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

}  // namespace kv

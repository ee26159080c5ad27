// A memory viewer over a scene with one camera, for pixel tests of screen-space objects; and a
// bitmap font of solid square glyphs whose pixels are easy to predict.
#pragma once
#include <gtest/gtest.h>

#include <array>

#include "core/scene/camera.h"
#include "core/scene/scene_graph.h"
#include "core/view/non_visual_viewer.h"
#include "gui/bitmap_font.h"
#include "platform/glx_display.h"

namespace kv {

class ScreenRender : public ::testing::Test {
protected:
  static constexpr int kSize = 128;
  static constexpr uint32_t kBackground = 0xFF0000;  // blue (red in the low byte)

  void SetUp() override {
    if (!GLXDisplayAvailable()) GTEST_SKIP() << "no X display with GLX";
    viewer->SetWidth(kSize);
    viewer->SetHeight(kSize);
    camera->SetPositionXYZ(0, 0, 5);
    viewer->SetCamera(camera);
    viewer->Buffer().SetBackgroundColor(kBackground);
    viewer->Buffer().SetLighting(false);
  }
  // RGB of the pixel (x, y), y down from the top row as the screen-space objects count.
  std::array<int, 3> Pixel(int x, int y) {
    unsigned char rgba[4] = {};
    viewer->ReadPixel(x, kSize - 1 - y, rgba);
    return {rgba[0], rgba[1], rgba[2]};
  }
  bool IsBackground(int x, int y) { return Pixel(x, y) == std::array<int, 3>{0, 0, 255}; }
  TGLBaseSceneObject* Root() { return scene->Objects(); }

  TComponent owner;
  TGLSceneGraph* scene = new TGLSceneGraph(&owner);
  TGLCamera* camera = TGLBaseSceneObject::CreateAsChild<TGLCamera>(scene->Cameras());
  TGLMemoryViewer* viewer = new TGLMemoryViewer(&owner);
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

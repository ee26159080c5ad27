// Multisampled scene buffers under a real off-screen context: a white square turned on a blue
// background shows pixels of mixed colour along its edges only when the buffer samples, both in the
// frame copied to a texture and in a pixel read back; a windowed viewer takes a visual to match.
#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <vector>

#include "core/gl/gl_binding.h"
#include "core/gl/gl_context.h"
#include "core/material/texture.h"
#include "core/scene/base_scene_object.h"
#include "core/view/scene_viewer.h"
#include "support/offscreen_scene.h"
#include "support/run_loop_until.h"

namespace kv {
namespace {

class WhiteSquare : public TGLBaseSceneObject {
public:
  explicit WhiteSquare(TComponent* owner) : TGLBaseSceneObject(owner) { SetObjectStyle(osDirectDraw); }
  void EmitGeometry(TRenderContextInfo&) override {
    GL->glColor4f(1, 1, 1, 1);
    EmitUnitQuad();
  }
};

constexpr int kAntiAliasingSize = 64;

struct MixedPixels {
  int first = -1;  // index (row by row from the bottom) of the first one; -1 for none
  int count = 0;
};

class AntiAliasing : public OffscreenScene {
protected:
  AntiAliasing() : OffscreenScene(kAntiAliasingSize) {}
  void SetUp() override {
    OffscreenScene::SetUp();
    if (IsSkipped()) return;
    // A small viewer's lens puts the near plane about 6 units out.
    camera->SetPositionXYZ(0, 0, 10);
    Add<WhiteSquare>()->SetRollAngle(27);
  }
  // Renders and takes the frame through a texture: the pixels whose red lies strictly between the
  // background's 0 and the square's 255.
  MixedPixels Render() {
    viewer->Render();
    TGLTexture texture{nullptr};
    texture.SetMinFilter(miNearest);
    viewer->CopyToTexture(texture);
    TGLContext* context = viewer->Buffer().RenderingContext();
    context->Activate();
    std::vector<unsigned char> rgba(size_t(kAntiAliasingSize) * kAntiAliasingSize * 4);
    GL->glBindTexture(GL_TEXTURE_2D, texture.Handle());
    GL->glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    context->Deactivate();
    MixedPixels mixed;
    for (int i = 0; i < kAntiAliasingSize * kAntiAliasingSize; ++i) {
      const int red = rgba[size_t(i) * 4];
      if (red <= 8 || red >= 247) continue;
      if (mixed.first < 0) mixed.first = i;
      ++mixed.count;
    }
    return mixed;
  }
  int Samples() {
    TGLContext* context = viewer->Buffer().RenderingContext();
    context->Activate();
    GLint samples = 0;
    GL->glGetIntegerv(GL_SAMPLES, &samples);
    context->Deactivate();
    return samples;
  }
};

TEST_F(AntiAliasing, AFourTimesSampledBufferBlendsTheEdgesAPlainOneDoesNot) {
  EXPECT_EQ(Render().count, 0);
  EXPECT_EQ(Samples(), 0);
  EXPECT_EQ(Pixel(kAntiAliasingSize / 2, kAntiAliasingSize / 2)[0], 255);
  // A structural change: the next render makes a new context with samples.
  viewer->Buffer().SetAntiAliasing(TGLAntiAliasing::aa4x);
  EXPECT_FALSE(viewer->Buffer().HasRenderingContext());
  const MixedPixels mixed = Render();
  if (Samples() == 0) GTEST_SKIP() << "the driver offers no multisampled pbuffer configuration";
  EXPECT_GE(Samples(), 4);
  // The square's four edges cross about 4 x 40 pixels; most of them come out mixed.
  EXPECT_GT(mixed.count, 60);
  ASSERT_GE(mixed.first, 0);
  const int red = Pixel(mixed.first % kAntiAliasingSize, mixed.first / kAntiAliasingSize)[0];
  EXPECT_GT(red, 8);
  EXPECT_LT(red, 247);
  EXPECT_EQ(Pixel(kAntiAliasingSize / 2, kAntiAliasingSize / 2)[0], 255);
  EXPECT_EQ(Pixel(1, 1)[0], 0);
}

TEST_F(AntiAliasing, NoSamplingAskedGivesAPlainConfigurationAgain) {
  viewer->Buffer().SetAntiAliasing(TGLAntiAliasing::aa2x);
  viewer->Render();
  viewer->Buffer().SetAntiAliasing(TGLAntiAliasing::aaNone);
  EXPECT_EQ(Render().count, 0);
  EXPECT_EQ(Samples(), 0);
}

TEST_F(AntiAliasing, AWindowedViewerTakesAMultisampledVisualAndChangesItWithTheSetting) {
  auto* window = new TGLSceneViewer(&owner, 0, 0, kAntiAliasingSize, kAntiAliasingSize);
  window->SetCamera(camera);
  window->Buffer().SetAntiAliasing(TGLAntiAliasing::aa4x);
  int samples = -1;
  window->Buffer().PostRender = [&](TObject*) { GL->glGetIntegerv(GL_SAMPLES, &samples); };
  auto paint = [&] {
    samples = -1;
    window->redraw();
    test::RunLoopUntil([&] { return samples >= 0; });
    return samples;
  };
  window->show();
  EXPECT_EQ(window->SampleCount(), 4);
  const int sampled = paint();
  if (sampled == 0) GTEST_SKIP() << "the display offers no multisampled visual";
  EXPECT_GE(sampled, 4);
  // A structural change: a new window with a plain visual, and a new context on it.
  window->Buffer().SetAntiAliasing(TGLAntiAliasing::aaNone);
  EXPECT_EQ(window->SampleCount(), 0);
  EXPECT_EQ(paint(), 0);
  window->hide();
}

}  // namespace
}  // namespace kv

// Copying the frame of a scene buffer into textures under a real off-screen context: the frame is
// painted in two colours, copied, and the texture's levels are read back.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/gl/gl_binding.h"
#include "core/gl/gl_context.h"
#include "core/view/non_visual_viewer.h"
#include "core/scene/scene_graph.h"
#include "core/material/texture.h"
#include "core/material/texture_image.h"
#include "platform/glx_display.h"

namespace kv {
namespace {

using Rgba = std::array<int, 4>;
constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255};
constexpr int kFrame = 64;

class FrameCopy : public ::testing::Test {
protected:
  void SetUp() override {
    if (!GLXDisplayAvailable()) GTEST_SKIP() << "no X display with GLX";
    viewer->SetWidth(kFrame);
    viewer->SetHeight(kFrame);
    viewer->Render();
    context = viewer->Buffer().RenderingContext();
    ASSERT_NE(context, nullptr);
    // The frame: red on the left half, green on the right.
    context->Activate();
    GL->glEnable(GL_SCISSOR_TEST);
    for (auto [x, color] : {std::pair{0, kRed}, {kFrame / 2, kGreen}}) {
      GL->glScissor(x, 0, kFrame / 2, kFrame);
      GL->glClearColor(color[0] / 255.f, color[1] / 255.f, color[2] / 255.f, 1);
      GL->glClear(GL_COLOR_BUFFER_BIT);
    }
    GL->glDisable(GL_SCISSOR_TEST);
    GL->glFinish();
    context->Deactivate();
  }

  // The texels of one level of the texture, row by row from the bottom.
  std::vector<Rgba> Texels(TGLTexture& texture, GLenum bindTarget, GLenum imageTarget, int level) {
    context->Activate();
    GL->glBindTexture(bindTarget, texture.Handle());
    GLint width = 0, height = 0;
    GL->glGetTexLevelParameteriv(imageTarget, level, GL_TEXTURE_WIDTH, &width);
    GL->glGetTexLevelParameteriv(imageTarget, level, GL_TEXTURE_HEIGHT, &height);
    std::vector<unsigned char> bytes(size_t(width) * size_t(height) * 4);
    if (!bytes.empty()) GL->glGetTexImage(imageTarget, level, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    context->Deactivate();
    std::vector<Rgba> texels;
    for (size_t i = 0; i < bytes.size(); i += 4) texels.push_back({bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
    return texels;
  }
  std::vector<Rgba> Filled(int size, Rgba color) { return std::vector<Rgba>(size_t(size) * size_t(size), color); }

  TComponent owner;
  TGLSceneGraph* scene = new TGLSceneGraph(&owner);
  TGLMemoryViewer* viewer = new TGLMemoryViewer(&owner);
  TGLContext* context = nullptr;
  TGLTexture texture{nullptr};
};

TEST_F(FrameCopy, ANewTextureTakesTheFrameAndLaterCopiesLandInPlace) {
  texture.SetMinFilter(miLinear);
  // No GL name yet: read and uploaded whole, the destination offset plays no part.
  viewer->Buffer().CopyFrameToTexture(texture, 0, 0, 16, 16, 5, 5);
  ASSERT_TRUE(texture.HasHandle());
  EXPECT_EQ(Texels(texture, GL_TEXTURE_2D, GL_TEXTURE_2D, 0), Filled(16, kRed));

  // A green 8 x 8 block from the right half copied to (4, 4); the rest stays red.
  viewer->Buffer().CopyFrameToTexture(texture, 40, 8, 8, 8, 4, 4);
  const std::vector<Rgba> texels = Texels(texture, GL_TEXTURE_2D, GL_TEXTURE_2D, 0);
  ASSERT_EQ(texels.size(), 256u);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool inBlock = x >= 4 && x < 12 && y >= 4 && y < 12;
      EXPECT_EQ(texels[size_t(y * 16 + x)], inBlock ? kGreen : kRed) << x << ", " << y;
    }
  // The copied frame survives the texture's next use.
  context->Activate();
  texture.EnsureUploaded();
  context->Deactivate();
  EXPECT_EQ(Texels(texture, GL_TEXTURE_2D, GL_TEXTURE_2D, 0)[size_t(5 * 16 + 5)], kGreen);
}

TEST_F(FrameCopy, AForcedReadReplacesTheTextureFromTheSourceRectangleWithMipmaps) {
  // Mipmapped filtering (the default): every level follows the frame.
  viewer->Buffer().CopyFrameToTexture(texture, 0, 0, 16, 16, 0, 0);
  EXPECT_EQ(Texels(texture, GL_TEXTURE_2D, GL_TEXTURE_2D, 1), Filled(8, kRed));
  viewer->Buffer().CopyFrameToTexture(texture, 40, 0, 32, 32, 0, 0, 0, true);
  EXPECT_EQ(Texels(texture, GL_TEXTURE_2D, GL_TEXTURE_2D, 0).size(), 32u * 32u);
  // Only the left 24 columns of the source are green: the rest of the rectangle lies outside the
  // frame and is undefined.
  const std::vector<Rgba> level0 = Texels(texture, GL_TEXTURE_2D, GL_TEXTURE_2D, 0);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 24; ++x) EXPECT_EQ(level0[size_t(y * 32 + x)], kGreen) << x << ", " << y;
  const std::vector<Rgba> level1 = Texels(texture, GL_TEXTURE_2D, GL_TEXTURE_2D, 1);
  ASSERT_EQ(level1.size(), 16u * 16u);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 12; ++x) EXPECT_EQ(level1[size_t(y * 16 + x)], kGreen) << x << ", " << y;
}

TEST_F(FrameCopy, ACubeFaceIsCopiedIntoItsFaceOfTheCubeMap) {
  if (!GLCaps.ARB_texture_cube_map) GTEST_SKIP() << "no cube maps";
  texture.SetImageClassName("TGLCubeMapImage");
  texture.SetMinFilter(miLinear);
  viewer->Buffer().CopyFrameToTexture(texture, 32, 0, 16, 16, 0, 0, GL_TEXTURE_CUBE_MAP_POSITIVE_Y);
  EXPECT_EQ(Texels(texture, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 0), Filled(16, kGreen));
  viewer->Buffer().CopyFrameToTexture(texture, 0, 0, 16, 16, 0, 0, GL_TEXTURE_CUBE_MAP_NEGATIVE_X, true);
  EXPECT_EQ(Texels(texture, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_NEGATIVE_X, 0), Filled(16, kRed));
  EXPECT_EQ(Texels(texture, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 0), Filled(16, kGreen));
}

TEST_F(FrameCopy, TheViewerCopiesItsWholeFrameAndLaterFramesInPlace) {
  texture.SetMinFilter(miLinear);
  viewer->CopyToTexture(texture);
  std::vector<Rgba> expected;
  for (int y = 0; y < kFrame; ++y)
    for (int x = 0; x < kFrame; ++x) expected.push_back(x < kFrame / 2 ? kRed : kGreen);
  EXPECT_EQ(Texels(texture, GL_TEXTURE_2D, GL_TEXTURE_2D, 0), expected);
  // The next frame (the scene's own: the background colour only) replaces the texture's image.
  viewer->Buffer().SetBackgroundColor(0x00FFFF);  // yellow: red in the low byte
  viewer->Render();
  viewer->CopyToTexture(texture);
  EXPECT_EQ(Texels(texture, GL_TEXTURE_2D, GL_TEXTURE_2D, 0), Filled(kFrame, (Rgba{255, 255, 0, 255})));
}

TEST_F(FrameCopy, NothingHappensWithoutAContextOrWithAnEmptyRectangle) {
  viewer->Buffer().CopyFrameToTexture(texture, 0, 0, -4, 16, 0, 0);
  EXPECT_FALSE(texture.HasHandle());
  TGLSceneBuffer loose;
  loose.CopyFrameToTexture(texture, 0, 0, 16, 16, 0, 0);
  EXPECT_FALSE(texture.HasHandle());
  TGLMemoryViewer unrendered;
  unrendered.CopyToTexture(texture);
  EXPECT_FALSE(texture.HasHandle());
}

}  // namespace
}  // namespace kv

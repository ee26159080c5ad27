// Materials and textures drawing into a real off-screen context: colours, blending, filtering,
// alpha testing and texture rebuilds, read back as pixels.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_binding.h"
#include "core/gl/gl_context_handles.h"
#include "core/gl/glx_context.h"
#include "core/scene/light_source.h"
#include "core/material/material_library.h"
#include "core/math/matrix_geometry.h"
#include "core/gl/render_context_info.h"
#include "core/scene/scene_graph.h"
#include "core/gl/state_cache.h"
#include "core/gl/tex_coord_routing.h"

namespace kv {
namespace {

constexpr int kMaterialSize = 32;
using Rgb = std::array<int, 3>;

class MaterialRendering : public ::testing::Test {
protected:
  void SetUp() override {
    if (!GLXDisplayAvailable()) GTEST_SKIP() << "no X display with GLX";
    context_.reset(GLContextManager().NewContext());
    context_->SetDepthBitCount(24);
    context_->CreateOffscreen(0, kMaterialSize, kMaterialSize, 1);
    context_->Activate();
    GL->glViewport(0, 0, kMaterialSize, kMaterialSize);
    GL->glMatrixMode(GL_PROJECTION);
    GL->glLoadIdentity();
    GL->glMatrixMode(GL_MODELVIEW);
    GL->glLoadIdentity();
    rci_.glStates = &states_;
    rci_.viewPortWidth = rci_.viewPortHeight = kMaterialSize;
  }
  void TearDown() override {
    if (context_) context_->Deactivate();
  }

  void Clear(float r, float g, float b) {
    GL->glClearColor(r, g, b, 1);
    GL->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // Draws the whole viewport with the material applied, as many passes as it asks for, texture
  // coordinates running from 0 to `end` each way.
  void DrawQuad(TGLMaterial& material, float end = 1) {
    do {
      material.PrepareRender(rci_);
      GL->glBegin(GL_QUADS);
      XGL.glTexCoord2f(0, 0), GL->glVertex2f(-1, -1);
      XGL.glTexCoord2f(end, 0), GL->glVertex2f(1, -1);
      XGL.glTexCoord2f(end, end), GL->glVertex2f(1, 1);
      XGL.glTexCoord2f(0, end), GL->glVertex2f(-1, 1);
      GL->glEnd();
    } while (material.FinishRender(rci_));
    RaiseOnGLError();
  }
  // The pixel at window x, y (y up).
  Rgb Pixel(int x, int y) {
    GL->glFinish();
    GLubyte p[4] = {};
    GL->glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
  }

  std::unique_ptr<TGLContext> context_;
  TGLStateCache states_;
  TRenderContextInfo rci_;
};

// A 4x4 bitmap whose quadrants (top-left, top-right, bottom-left, bottom-right) have one colour
// each, as blue-green-red-alpha.
TBitmap Quadrants(const std::array<std::array<uint8_t, 4>, 4>& colours) {
  TBitmap bitmap(4, 4, TPixelFormat::pf32bit);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const auto& c = colours[(y / 2) * 2 + x / 2];
      std::copy(c.begin(), c.end(), bitmap.ScanLine(y) + x * 4);
    }
  return bitmap;
}

TEST_F(MaterialRendering, UnlitRedIsRedEvenWithLightingOn) {
  Clear(0, 0, 0);
  states_.EnableCached(stLighting);
  TGLMaterial material(nullptr);
  material.FrontProperties()->Diffuse()->SetRGBA(1, 0, 0, 1);
  material.SetMaterialOptions(moNoLighting);
  DrawQuad(material);
  EXPECT_EQ(Pixel(16, 16), (Rgb{255, 0, 0}));
  EXPECT_TRUE(states_.States() & (1u << stLighting));  // switched back on after the draw
  EXPECT_EQ(rci_.lightingOffCount, 0);
}

TEST_F(MaterialRendering, AdditiveRedOverBlueIsMagenta) {
  Clear(0, 0, 1);
  TGLMaterial material(nullptr);
  material.FrontProperties()->Diffuse()->SetRGBA(1, 0, 0, 1);
  material.SetBlendingMode(bmAdditive);
  DrawQuad(material);
  EXPECT_EQ(Pixel(16, 16), (Rgb{255, 0, 255}));
}

TEST_F(MaterialRendering, NearestCheckerShowsItsFourColoursTheRightWayUp) {
  TGLMaterialLibrary library;
  TBitmap checker = Quadrants({{{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}, {255, 255, 255, 255}}});
  TGLLibMaterial* libMaterial = library.NewTextureMaterialFromGraphic("Checker", &checker);
  TGLTexture* texture = libMaterial->Material()->Texture();
  texture->SetMinFilter(miNearest);
  texture->SetMagFilter(maNearest);
  texture->SetTextureMode(tmReplace);
  TGLMaterial material(nullptr);
  material.SetMaterialLibrary(&library);
  material.SetLibMaterialName("Checker");
  Clear(0, 0, 0);
  DrawQuad(material);
  EXPECT_EQ(Pixel(4, 28), (Rgb{255, 0, 0}));     // top left: red
  EXPECT_EQ(Pixel(28, 28), (Rgb{0, 255, 0}));    // top right: green
  EXPECT_EQ(Pixel(4, 4), (Rgb{0, 0, 255}));      // bottom left: blue
  EXPECT_EQ(Pixel(28, 4), (Rgb{255, 255, 255}));  // bottom right: white

  // A texture offset moves the picture by half: the texture matrix goes through the library material.
  libMaterial->TextureOffset()->SetX(0.5f);
  Clear(0, 0, 0);
  DrawQuad(material);
  EXPECT_EQ(Pixel(4, 28), (Rgb{0, 255, 0}));

  // Changing a parameter rebuilds the texture at the next use, with the same name.
  GLuint name = texture->Handle();
  texture->SetTextureMode(tmModulate);
  material.Texture();  // the material's own texture stays unused while it is linked
  libMaterial->TextureOffset()->SetX(0);
  libMaterial->Material()->FrontProperties()->Diffuse()->SetRGBA(1, 1, 1, 1);
  Clear(0, 0, 0);
  DrawQuad(material);
  EXPECT_EQ(texture->Handle(), name);
  EXPECT_EQ(Pixel(4, 4), (Rgb{0, 0, 255}));
}

TEST_F(MaterialRendering, AlphaTestShowsTheBackgroundWhereTransparent) {
  // Left half opaque red, right half transparent.
  TBitmap picture = Quadrants({{{0, 0, 255, 255}, {0, 0, 255, 0}, {0, 0, 255, 255}, {0, 0, 255, 0}}});
  TGLMaterial material(nullptr);
  TGLTexture* texture = material.Texture();
  texture->AssignObject(&picture);
  texture->SetDisabled(false);
  texture->SetMinFilter(miNearest);
  texture->SetMagFilter(maNearest);
  texture->SetTextureMode(tmReplace);
  material.SetBlendingMode(bmAlphaTest50);
  Clear(0, 1, 0);
  DrawQuad(material);
  EXPECT_EQ(Pixel(4, 16), (Rgb{255, 0, 0}));
  EXPECT_EQ(Pixel(28, 16), (Rgb{0, 255, 0}));
  GLint alphaFunc = 0;
  GL->glGetIntegerv(GL_ALPHA_TEST_FUNC, &alphaFunc);
  EXPECT_EQ(alphaFunc, GL_GREATER);  // left behind by the alpha-test modes

  // The same picture with black made transparent instead of its own alpha.
  TBitmap blackRight = Quadrants({{{0, 0, 255, 255}, {0, 0, 0, 255}, {0, 0, 255, 255}, {0, 0, 0, 255}}});
  texture->AssignObject(&blackRight);
  texture->SetImageAlpha(tiaSuperBlackTransparent);
  Clear(0, 1, 0);
  DrawQuad(material);
  EXPECT_EQ(Pixel(4, 16), (Rgb{255, 0, 0}));
  EXPECT_EQ(Pixel(28, 16), (Rgb{0, 255, 0}));
}

TEST_F(MaterialRendering, MaterialsOfOnePictureDrawOneTextureEachWithItsOwnWrap) {
  // A picture red on its left half and green on its right, named by 32 materials that repeat it
  // or clamp it by turns, and by one that makes it darker.
  const std::filesystem::path file =
      std::filesystem::path(::testing::TempDir()) / ("halves_" + std::to_string(getpid()) + ".bmp");
  Quadrants({{{0, 0, 255, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}}}).SaveToFile(file.string());
  auto library = std::make_unique<TGLMaterialLibrary>();
  auto material = [&](const std::string& name, TGLTextureWrap wrap) {
    TGLLibMaterial* libMaterial = library->NewTextureMaterialFromFile(name, file.string());
    TGLTexture* texture = libMaterial->Material()->Texture();
    texture->SetMinFilter(miNearest);
    texture->SetMagFilter(maNearest);
    texture->SetTextureMode(tmReplace);
    texture->SetTextureWrap(wrap);
    return libMaterial->Material();
  };
  std::vector<TGLMaterial*> materials;
  for (int m = 0; m < 32; ++m) materials.push_back(material("m" + std::to_string(m), m % 2 ? twNone : twBoth));
  TGLMaterial* darker = material("darker", twBoth);
  darker->Texture()->SetImageBrightness(0.5f);
  std::filesystem::remove(file);

  // Drawn twice over with the picture twice across: at five eighths of the width a repeating
  // material shows the red of the second copy, a clamping one the green of the edge.
  for (int round = 0; round < 2; ++round)
    for (int m = 0; m < 32; ++m) {
      Clear(0, 0, 0);
      DrawQuad(*materials[m], 2);
      EXPECT_EQ(Pixel(20, 16), m % 2 ? (Rgb{0, 255, 0}) : (Rgb{255, 0, 0})) << "material " << m << ", round " << round;
    }
  Clear(0, 0, 0);
  DrawQuad(*darker, 2);
  EXPECT_NEAR(Pixel(20, 16)[0], 128, 2);

  const GLuint shared = materials[0]->Texture()->Handle();
  for (TGLMaterial* each : materials) EXPECT_EQ(each->Texture()->Handle(), shared);
  EXPECT_NE(darker->Texture()->Handle(), shared);
  EXPECT_EQ(library->Pictures().Textures().Count(), 2);
  EXPECT_EQ(materials[1]->Texture()->TexWidth(), 4);

  // The texture goes with the last material that draws it.
  for (int m = 1; m < 32; ++m) library->Materials()->Delete(library->Materials()->FindByName("m" + std::to_string(m))->Index());
  EXPECT_TRUE(GL->glIsTexture(shared));
  library.reset();
  EXPECT_FALSE(GL->glIsTexture(shared));
}

TEST_F(MaterialRendering, UploadSizesFollowTheForcedCapabilities) {
  const TGLCapabilities saved = GLCaps;
  TGLMaterial material(nullptr);
  TGLTexture* texture = material.Texture();
  TBitmap picture(100, 60, TPixelFormat::pf24bit);
  texture->AssignObject(&picture);
  texture->SetDisabled(false);
  GLCaps.ARB_texture_non_power_of_two = false;  // Mesa has it: force it off
  DrawQuad(material);
  EXPECT_EQ(texture->TexWidth(), 128);
  EXPECT_EQ(texture->TexHeight(), 64);
  GLCaps.ARB_texture_non_power_of_two = true;
  texture->SetMinFilter(miLinear);
  DrawQuad(material);
  EXPECT_EQ(texture->TexWidth(), 100);
  EXPECT_EQ(texture->TexHeight(), 60);
  GLCaps = saved;
  texture->FreeHandle();
  EXPECT_FALSE(texture->HasHandle());
}

TEST_F(MaterialRendering, CubeMapLight0LooksEyeVectorsUpInTheFirstLightsAxes) {
  if (!GLCaps.ARB_texture_cube_map) GTEST_SKIP() << "no cube maps";
  TComponent owner;
  TGLSceneGraph scene(&owner);
  auto* light = TGLBaseSceneObject::CreateAsChild<TGLLightSource>(scene.Objects());
  light->SetTurnAngle(90);
  light->SetRollAngle(30);
  light->SetPositionXYZ(5, 2, 0);
  light->SetScale({2, 2, 2, 0});  // neither scale nor position reaches the lookup
  ASSERT_EQ(scene.Light(0), light);
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  const TMatrix view{{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {1, 2, 3, 1}}};  // turned about X, moved
  rci_.scene = &scene;
  rci_.modelViewMatrix = &view;

  TGLTexture texture(nullptr);
  texture.SetImageClassName("TGLCubeMapImage");
  texture.SetDisabled(false);
  texture.SetMappingMode(tmmCubeMapLight0);
  texture.PrepareRender(rci_);
  TMatrix textureMatrix;
  GL->glGetFloatv(GL_TEXTURE_MATRIX, textureMatrix.Data());
  GLint generation = 0;
  GL->glGetTexGeniv(GL_R, GL_TEXTURE_GEN_MODE, &generation);
  EXPECT_EQ(generation, GL_NORMAL_MAP);
  // Each of the light's axes, seen from the eye, comes out as that axis of the light's frame.
  const TMatrix lightMatrix = light->AbsoluteMatrix();
  for (int axis = 0; axis < 3; ++axis) {
    TVector4f world = lightMatrix[axis];
    world.w = 0;
    const TVector4f looked = VectorTransform(VectorTransform(world, view), textureMatrix);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(looked[i], i == axis ? 2.f : 0.f, 1e-4f) << axis;  // the axes are 2 long
  }
  texture.FinishRender(rci_);

  // Without a light in the first slot the texture matrix is left alone.
  scene.Objects()->RemoveChild(light, false);
  delete light;
  ASSERT_EQ(scene.Light(0), nullptr);
  texture.PrepareRender(rci_);
  GL->glGetFloatv(GL_TEXTURE_MATRIX, textureMatrix.Data());
  EXPECT_EQ(textureMatrix, IdentityHmgMatrix);
  texture.FinishRender(rci_);
}

}  // namespace
}  // namespace kv

// The GLSL and cel shaders drawing a lit sphere in a real context, read back. The camera looks down
// -Z from z = 5 and the light sits beside it, so the sphere's highlight is at the centre of the view.
#include <gtest/gtest.h>

#include <set>

#include "core/gl/gl_context_handles.h"
#include "core/image/graphics.h"
#include "core/material/material_library.h"
#include "core/scene/light_source.h"
#include "core/scene/scene_object_kinds.h"
#include "world/cel_shader.h"
#include "world/glsl_diffuse_specular_shader.h"
#include "world/sphere.h"
#include "state_cache_checks.h"
#include "world_scene_fixture.h"
#include "support/rgb_colours.h"

namespace kv {
namespace {

class ShadedSphere : public WorldScene {
protected:
  void SetUp() override {
    WorldScene::SetUp();
    if (IsSkipped()) return;
    viewer->Buffer().SetLighting(true);
    auto* light = Add<TGLLightSource>();
    light->SetLightStyle(lsOmni);
    light->SetPositionXYZ(0, 0, 10);
    light->Specular()->SetRGBA(1, 1, 1, 1);
    sphere->SetRadius(0.8f);  // about 54 pixels
    sphere->SetSlices(48);
    sphere->SetStacks(48);
    sphere->SetTurnAngle(180);  // the seam of its strips to the back
    // A white texture: the GLSL shaders modulate their light by the texture of unit 0.
    TBitmap white(4, 4, TPixelFormat::pf32bit);
    std::fill(white.Pixels().begin(), white.Pixels().end(), uint8_t(255));
    material = library.NewTextureMaterialFromGraphic("Skin", &white);
    material->Material()->FrontProperties()->Diffuse()->SetRGBA(0.6f, 0.6f, 0.6f, 1);
    sphere->Material()->SetMaterialLibrary(&library);
    sphere->Material()->SetLibMaterialName("Skin");
  }
  // The pixel `dx` pixels right of the centre.
  Rgb3 Across(int dx) { return Rgb(kSize / 2 + dx, kSize / 2); }
  // The first pixel from the left edge of the centre row that is not background.
  int LeftRim() {
    int dx = -kSize / 2;
    while (dx < 0 && Across(dx) == kBlue) ++dx;
    return dx;
  }
  // Cel shading shows the material's diffuse colour through the shade steps: white shows them as
  // they are.
  void UseCelShader(TGLCelShader& shader) {
    material->Material()->FrontProperties()->Diffuse()->SetRGBA(1, 1, 1, 1);
    material->Material()->Texture()->SetDisabled(true);
    material->SetShader(&shader);
  }

  TGLMaterialLibrary library;
  TGLLibMaterial* material = nullptr;
  TGLSphere* sphere = Add<TGLSphere>();
};

TEST_F(ShadedSphere, TheDiffuseSpecularShaderAddsAHighlightThatFollowsSpecularPower) {
  viewer->Render();
  const Rgb3 plainCentre = Across(0);
  ASSERT_LT(plainCentre[0], 245) << "the plain material already saturates";

  TGLSLMLDiffuseSpecularShader shader;
  shader.SetFailedInitAction(fiaReRaiseException);
  shader.SetSpecularPower(8);
  shader.SetLightPower(0.5f);
  material->SetShader(&shader);
  viewer->Render();
  ASSERT_TRUE(shader.Enabled());
  ASSERT_NE(shader.ProgramHandle(), nullptr);
  const Rgb3 centre = Across(0), side = Across(35);
  EXPECT_GT(centre[0], plainCentre[0] + 20);
  EXPECT_GT(centre[0], side[0] + 20);  // brightest at the highlight

  // A higher power narrows the highlight at the next use, with the same program.
  const GLuint program = shader.ProgramHandle()->Handle();
  const int before = Across(10)[0];
  shader.SetSpecularPower(200);
  viewer->Render();
  EXPECT_LT(Across(10)[0], before - 30);
  EXPECT_EQ(shader.ProgramHandle()->Handle(), program);
}

TEST_F(ShadedSphere, TheAmbientColourShaderSendsItsColoursWithTheirAlpha) {
  TGLSLDiffuseSpecularShaderAM shader;
  shader.SetFailedInitAction(fiaReRaiseException);
  shader.SetMaterialLibrary(&library);
  shader.SetMainTextureName("Skin");
  shader.SetAlpha(0.5f);
  shader.DiffuseColor()->SetRGBA(0, 1, 0, 0.5f);
  shader.SpecularColor()->SetRGBA(0, 0, 0, 0.5f);
  TVector4f sent[3];
  material->SetShader(&shader);
  viewer->Render();
  const Rgb3 centre = Across(0);
  EXPECT_GT(centre[1], 150);  // the shader's green diffuse colour, not the light's white
  EXPECT_LT(centre[0], 80);

  // The uniforms as the program holds them.
  TGLContext* context = viewer->Buffer().RenderingContext();
  context->Activate();
  const char* names[] = {"AmbientColor", "DiffuseColor", "SpecularColor"};
  for (int i = 0; i < 3; ++i) sent[i] = shader.GetParam(names[i])->AsVector4f();
  context->Deactivate();
  for (const TVector4f& color : sent) EXPECT_EQ(color.w, 0.5f);
  EXPECT_EQ(sent[1], (TVector4f{0, 1, 0, 0.5f}));
}

TEST_F(ShadedSphere, ABrokenProgramReportsItsLogAndTheMaterialDrawsWithoutTheShader) {
  viewer->Render();
  const Rgb3 plainCentre = Across(0);

  TGLSLShader shader;
  shader.SetName("Broken");
  shader.SetFailedInitAction(fiaReRaiseException);
  shader.VertexProgram()->SetCodeText("void main() { gl_Position = ftransform(); }");
  shader.FragmentProgram()->SetCodeText("void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0) }");
  material->SetShader(&shader);
  try {
    viewer->Render();
    FAIL() << "the compile failure was not reported";
  } catch (const EGLShaderException& e) {
    // The program's name and shader kind, then the compiler's log.
    const std::string message = e.what();
    EXPECT_EQ(message.rfind("Broken (TGLFragmentShaderHandle): \r\n", 0), 0u) << message;
    EXPECT_NE(message.find("error"), std::string::npos) << message;
  }
  EXPECT_FALSE(shader.Enabled());
  EXPECT_EQ(shader.ProgramHandle(), nullptr);
  viewer->Render();
  EXPECT_EQ(Across(0), plainCentre);
}

TEST_F(ShadedSphere, ARawGLSLShaderRunsItsEventsAndCanAskForAnotherPass) {
  TGLSLShader shader;
  shader.VertexProgram()->SetCodeText("void main() { gl_Position = ftransform(); }");
  shader.FragmentProgram()->SetCodeText("uniform vec4 Tint; void main() { gl_FragColor = Tint; }");
  int initialized = 0, passes = 0;
  shader.OnInitialize = [&](TGLCustomGLSLShader*) { ++initialized; };
  shader.OnApply = [](TGLCustomGLSLShader* s) { s->GetParam("Tint")->SetAsVector4f({0, 1, 0, 1}); };
  shader.OnUnApply = [&](TGLCustomGLSLShader*, bool& thirdPass) { thirdPass = ++passes == 1; };
  material->SetShader(&shader);
  viewer->Render();
  EXPECT_EQ(Across(0), (Rgb3{0, 255, 0}));
  EXPECT_EQ(initialized, 1);
  EXPECT_EQ(passes, 2);  // the first end of use asked for one more drawing

  // Enabling a program again releases the shader: the next use compiles it anew.
  shader.FragmentProgram()->SetEnabled(false);
  shader.FragmentProgram()->SetEnabled(true);
  EXPECT_EQ(shader.ProgramHandle(), nullptr);
  viewer->Render();
  EXPECT_EQ(initialized, 2);

  // Both programs off: prepared without error, no program, disabled.
  shader.VertexProgram()->SetEnabled(false);
  shader.FragmentProgram()->SetEnabled(false);
  shader.ReleaseShader();
  viewer->Render();
  EXPECT_FALSE(shader.Enabled());
  EXPECT_EQ(shader.ProgramHandle(), nullptr);
}

// ---- Textures bound by a shader's parameter

// A sampler parameter binds a texture on unit 0 or 2 (the test's parameter) in the middle of a frame
// whose state cache holds another texture there; the cache must follow, or its next bind of the
// other texture is skipped and the shader's one is drawn.
class ShaderParameterTexture : public WorldScene, public testing::WithParamInterface<int> {};

TEST_P(ShaderParameterTexture, TheStateCacheFollowsTheBindAndTheNextDrawShowsItsOwnTexture) {
  const int unit = GetParam();
  TGLSLShader shader;
  shader.VertexProgram()->SetCodeText("void main() { gl_Position = ftransform(); }");
  shader.FragmentProgram()->SetCodeText(
      "uniform sampler2D Picture; void main() { gl_FragColor = texture2D(Picture, vec2(0.5)); }");
  std::string mismatches;
  GLint activeUnit = 0;
  auto* probe = Add<TGLDirectOpenGL>();
  probe->OnRender = [&](TObject*, TRenderContextInfo& rci) {
    TGLStateCache& states = *rci.glStates;
    const GLuint green = SolidTexture(kGreen), red = SolidTexture(kRed);
    // Green on unit 0 and on the parameter's unit, bound through the cache as materials bind.
    states.ForgetBoundTextures();
    states.BindTextureCached(0, GL_TEXTURE_2D, green);
    GL->glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    states.BindTextureCached(unit, GL_TEXTURE_2D, green);
    GL->glActiveTextureARB(GL_TEXTURE0_ARB);

    shader.BeginUse(rci, probe);
    shader.GetParam("Picture")->BindTexture(unit, GL_TEXTURE_2D, red);
    shader.EndUse(rci);
    GL->glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &activeUnit);
    mismatches = TextureSlotMismatch(states, 0) + (unit ? TextureSlotMismatch(states, unit) : "");

    DrawQuadThroughCacheAndDelete(states, green, red);
  };
  viewer->Render();
  ASSERT_NE(shader.ProgramHandle(), nullptr) << "the program did not link";
  EXPECT_EQ(activeUnit, GL_TEXTURE0_ARB);
  EXPECT_EQ(mismatches, "");
  EXPECT_EQ(Rgb(kSize / 2, kSize / 2), kGreen);
}

INSTANTIATE_TEST_SUITE_P(Units, ShaderParameterTexture, testing::Values(0, 2));

// ---- Cel shading

TEST_F(ShadedSphere, TheCelShaderDrawsAFewFlatShades) {
  TGLCelShader shader;
  shader.SetCelShaderOptions(0);  // no outlines
  UseCelShader(shader);
  viewer->Render();
  std::set<int> shades;  // the red values along the centre row, background left out
  for (int dx = -60; dx <= 60; ++dx)
    if (Across(dx) != kBlue) shades.insert(Across(dx)[0]);
  // The built-in steps: 150, the input + 50 for inputs 102 to 150, 230 and 255.
  std::set<int> allowed{150, 230, 255};
  for (int input = 102; input <= 150; input += 2) allowed.insert(input + 50);
  for (int shade : shades) EXPECT_TRUE(allowed.count(shade) || allowed.count(shade - 1) || allowed.count(shade + 1)) << shade;
  EXPECT_TRUE(shades.count(255));
  EXPECT_LE(shades.size(), 30u);
  for (int dx = -6; dx <= 6; ++dx) EXPECT_EQ(Across(dx), (Rgb3{255, 255, 255})) << dx;  // one flat top band
}

TEST_F(ShadedSphere, TheCelOutlineDrawsItsColourAtTheSilhouette) {
  TGLCelShader shader;
  TGLColor red(nullptr, {1, 0, 0, 1});
  shader.SetOutlineColor(&red);
  shader.SetOutlineWidth(4);
  UseCelShader(shader);
  viewer->Render();
  // From the left edge in: the first pixels that are not background show the outline colour.
  const int dx = LeftRim();
  ASSERT_LT(dx, 0);
  const Rgb3 rim = Across(dx + 2);
  EXPECT_GT(rim[0], 200) << rim[0] << "," << rim[1] << "," << rim[2];
  EXPECT_LT(rim[1], 60);
  EXPECT_EQ(Across(0), (Rgb3{255, 255, 255}));  // the inside stays shaded

  // Without outlines the rim is the sphere's own grey.
  shader.SetCelShaderOptions(0);
  viewer->Render();
  const Rgb3 plainRim = Across(LeftRim());
  EXPECT_NEAR(plainRim[0], plainRim[1], 2);
  EXPECT_GT(LeftRim(), dx);  // and the outline's extra width is gone
}

TEST_F(ShadedSphere, ChangingTheOptionsCompilesANewCelProgram) {
  TGLCelShader shader;
  UseCelShader(shader);
  material->Material()->Texture()->SetDisabled(false);
  viewer->Render();
  EXPECT_NE(shader.VertexProgramName(), 0u);
  shader.SetCelShaderOptions(csoOutlines | csoTextured);
  EXPECT_EQ(shader.VertexProgramName(), 0u);
  viewer->Render();
  EXPECT_NE(shader.VertexProgramName(), 0u);
  // Textured: the white material texture on unit 0, the shade on unit 1.
  EXPECT_EQ(Across(0), (Rgb3{255, 255, 255}));
}

}  // namespace
}  // namespace kv

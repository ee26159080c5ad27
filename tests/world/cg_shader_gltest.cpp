// Cg shaders drawing a bump-mapped plane in a real context, read back. The plane faces the camera;
// its normal map has three bands, whose normals face the light, lean 37 degrees from it, and stand
// across it; the light sits far in front of the plane.
#include <gtest/gtest.h>

#include "core/image/graphics.h"
#include "core/material/material_library.h"
#include "core/scene/scene_object_kinds.h"
#include "core/view/cadencer.h"
#include "support/cg_bump_programs.h"
#include "support/rgb_colours.h"
#include "world/cg_shader.h"
#include "world/plane.h"
#include "state_cache_checks.h"
#include "world_scene_fixture.h"

namespace kv {
namespace {

// A 6 x 6 picture of three vertical bands, each two columns wide, in RGB.
TBitmap Bands(const std::array<Rgb3, 3>& colors) {
  TBitmap bitmap(6, 6, TPixelFormat::pf32bit);
  for (int row = 0; row < 6; ++row)
    for (int column = 0; column < 6; ++column) {
      uint8_t* pixel = bitmap.ScanLine(row) + column * 4;
      const Rgb3& c = colors[size_t(column / 2)];
      pixel[0] = uint8_t(c[2]), pixel[1] = uint8_t(c[1]), pixel[2] = uint8_t(c[0]), pixel[3] = 255;
    }
  return bitmap;
}

void ExpectNear(const Rgb3& actual, const Rgb3& expected, const char* what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 4) << what << " channel " << i;
}

class BumpPlane : public WorldScene {
protected:
  void SetUp() override {
    WorldScene::SetUp();
    if (IsSkipped()) return;
    plane->SetWidth(2);
    plane->SetHeight(2);
    // Normals (0, 0, 1), (0.6, 0, 0.8) and (1, 0, 0), stored as 0.5 + n / 2.
    const TBitmap normals = Bands({Rgb3{128, 128, 255}, Rgb3{204, 128, 229}, Rgb3{255, 128, 128}});
    const TBitmap white = Bands({Rgb3{255, 255, 255}, Rgb3{255, 255, 255}, Rgb3{255, 255, 255}});
    for (TGLLibMaterial* m : {library.NewTextureMaterialFromGraphic("Normals", &normals),
                              library.NewTextureMaterialFromGraphic("Wall", &white)}) {
      m->Material()->Texture()->SetMinFilter(miNearest);
      m->Material()->Texture()->SetMagFilter(maNearest);
    }
    wall = library.Materials()->FindByName("Wall");
    wall->SetTexture2Name("Normals");
    plane->Material()->SetMaterialLibrary(&library);
    plane->Material()->SetLibMaterialName("Wall");

    shader.SetName("Bump");
    shader.SetFailedInitAction(fiaReRaiseException);
    shader.VertexProgram()->SetCodeText(test::kBumpVertexProgram);
    shader.FragmentProgram()->SetCodeText(test::kBumpFragmentProgram);
    shader.SetOnApplyVP([](TCgProgram* p, TObject*) {
      p->ParameterNamed("lightpos")->AssignVector3({0, 0, 100});
      p->ParameterNamed("ModelViewProj")->AssignStateMatrix(smModelViewProjection, mtIdentity);
    });
    shader.SetOnApplyFP([this](TCgProgram* p, TObject*) {
      p->ParameterNamed("tex1")->AssignSampler2D(0);
      p->ParameterNamed("tex2")->AssignSampler2D(1);
      p->ParameterNamed("lightcolor")->AssignVector4(tint);
    });
  }
  Rgb3 Across(int dx) { return Rgb(kSize / 2 + dx, kSize / 2); }
  // The centres of the three bands along the middle row, from the plane's drawn extent.
  std::array<Rgb3, 3> BandColors() {
    int left = -kSize / 2, right = kSize / 2 - 1;
    while (left < 0 && Across(left) == kBlue) ++left;
    while (right > 0 && Across(right) == kBlue) --right;
    const int width = right - left + 1;
    return {Across(left + width / 6), Across(left + width / 2), Across(left + 5 * width / 6)};
  }

  TGLPlane* plane = Add<TGLPlane>();
  TGLMaterialLibrary library;
  TGLLibMaterial* wall = nullptr;
  TCgShader shader;
  TVector4f tint{1, 0.5f, 0.25f, 1};
};

TEST_F(BumpPlane, TheNormalMapLightsEachBandByItsAngleToTheLightInTheLightsColour) {
  wall->SetShader(&shader);
  viewer->Render();
  ASSERT_TRUE(shader.Enabled());
  ASSERT_TRUE(shader.VertexProgram()->Compiled());
  const std::array<Rgb3, 3> bands = BandColors();
  // White texture x tint x max(0, n . l): 1, 0.8 and 0.
  ExpectNear(bands[0], {255, 128, 64}, "facing band");
  ExpectNear(bands[1], {204, 102, 51}, "leaning band");
  ExpectNear(bands[2], {0, 0, 0}, "standing band");

  // Another tint takes effect at the next drawing, with the same programs.
  tint = {0, 1, 0, 1};
  viewer->Render();
  ExpectNear(BandColors()[0], {0, 255, 0}, "green tint");
}

TEST_F(BumpPlane, ParametersAreFoundByExactNameAndCheckTheirType) {
  wall->SetShader(&shader);
  viewer->Render();
  TCgProgram& vp = *shader.VertexProgram();
  TCgProgram& fp = *shader.FragmentProgram();
  EXPECT_EQ(vp.ParameterNamed("LightPos"), nullptr);
  ASSERT_NE(vp.ParameterNamed("lightpos"), nullptr);
  EXPECT_EQ(vp.ParameterNamed("lightpos")->ValueType(), kCgFloat3);
  EXPECT_EQ(vp.ParameterNamed("lightpos")->Variability(), cvUniform);
  EXPECT_EQ(vp.ParameterNamed("ModelViewProj")->ValueType(), kCgFloat4x4);
  EXPECT_EQ(fp.ParameterNamed("tex1")->ValueType(), kCgSampler2D);
  EXPECT_EQ(fp.ParameterNamed("texcoord")->Variability(), cvVarying);

  struct TCase {
    TCgParameter* Parameter;
    std::function<void(TCgParameter&)> Assign;
    const char* LongName;
  } cases[] = {
      {vp.ParameterNamed("lightpos"), [](TCgParameter& p) { p.AssignVector4({1, 2, 3, 4}); }, "Bump.VP.main.lightpos"},
      {vp.ParameterNamed("ModelViewProj"), [](TCgParameter& p) { p.AssignVector3({1, 2, 3}); },
       "Bump.VP.main.ModelViewProj"},
      {fp.ParameterNamed("lightcolor"), [](TCgParameter& p) { p.AssignSampler2D(0); }, "Bump.FP.main.lightcolor"},
      {fp.ParameterNamed("tex1"), [](TCgParameter& p) { p.AssignStateMatrix(smModelView, mtIdentity); },
       "Bump.FP.main.tex1"},
  };
  for (const TCase& c : cases) {
    ASSERT_NE(c.Parameter, nullptr) << c.LongName;
    try {
      c.Assign(*c.Parameter);
      ADD_FAILURE() << c.LongName << " took a value of another type";
    } catch (const EAssertionFailed& e) {
      const std::string expected = "[" + std::string(c.LongName) + "]: Parameter type mismatch.";
      EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << e.what();
    }
  }
}

TEST_F(BumpPlane, AProgramThatDoesNotCompileReportsTheCompilersLineAndTheMaterialDrawsPlain) {
  viewer->Render();
  const Rgb3 plain = Across(0);
  shader.FragmentProgram()->SetCodeText("float4 main() : COLOR\n{\n  return float4(1, 0, 0, 1)\n}\n");
  wall->SetShader(&shader);
  try {
    viewer->Render();
    FAIL() << "the compile failure was not reported";
  } catch (const EGLShaderException& e) {  // reported through FailedInitAction
    const std::string message = e.what();
    EXPECT_EQ(message.rfind("[Bump.FP.main] The compile returned an error.\n", 0), 0u) << message;
    EXPECT_NE(message.find("0:4"), std::string::npos) << message;  // the line missing its ';' ends at 4
  }
  EXPECT_FALSE(shader.Enabled());
  EXPECT_FALSE(shader.VertexProgram()->Compiled());
  viewer->Render();
  EXPECT_EQ(Across(0), plain);
}

// A Cg shader that keeps the failures it reports.
class TReportingCgShader : public TCgShader {
public:
  using TCgShader::TCgShader;
  std::vector<std::string> Reports;
  void ReportInitFailure(const std::string& message) override { Reports.push_back(message); }
};

// Each program compiles, but the pair passes the uniform storage OpenGL links a program with: the
// link fails once, is reported once, and is not tried again at every draw.
TEST_F(BumpPlane, APairThatDoesNotLinkIsReportedOnceAndTheMaterialDrawsPlain) {
  viewer->Render();
  const Rgb3 plain = Across(0);
  TReportingCgShader unlinkable;
  unlinkable.SetName("Heavy");
  unlinkable.VertexProgram()->SetCodeText(
      "uniform float4 w[60000];\n"
      "float4 main(float4 p : POSITION, uniform float4x4 ModelViewProj) : POSITION {\n"
      "  return mul(ModelViewProj, p) + w[int(p.x * 1000) + 30000] * 0.001;\n}\n");
  unlinkable.FragmentProgram()->SetCodeText(test::kBumpFragmentProgram);
  wall->SetShader(&unlinkable);
  for (int frame = 0; frame < 3; ++frame) viewer->Render();
  ASSERT_EQ(unlinkable.Reports.size(), 1u);
  EXPECT_EQ(unlinkable.Reports[0].rfind("[Heavy.VP.main] The program could not be bound.\n", 0), 0u)
      << unlinkable.Reports[0];
  EXPECT_FALSE(unlinkable.Enabled());
  EXPECT_EQ(Across(0), plain);
  wall->SetShader(nullptr);
}

TEST_F(BumpPlane, ProgramsWithoutCodeBindNothingAndTheShaderStaysEnabled) {
  viewer->Render();
  const Rgb3 plain = Across(0);
  shader.VertexProgram()->SetCode({});
  shader.FragmentProgram()->SetCode({"   "});
  int applied = 0;
  shader.SetOnApplyVP([&](TCgProgram*, TObject*) { ++applied; });
  wall->SetShader(&shader);
  viewer->Render();
  EXPECT_TRUE(shader.Enabled());
  EXPECT_FALSE(shader.FragmentProgram()->Compiled());
  EXPECT_EQ(applied, 0);
  EXPECT_EQ(Across(0), plain);
}

TEST_F(BumpPlane, AnEntryNameIsUsedOnceAReleaseResetsItToMain) {
  std::string vertex = test::kBumpVertexProgram;
  vertex.replace(vertex.find("vertout main("), 12, "vertout bump");
  shader.VertexProgram()->SetCodeText(vertex);
  shader.VertexProgram()->SetProgramName("bump");
  wall->SetShader(&shader);
  viewer->Render();
  EXPECT_TRUE(shader.Enabled());
  EXPECT_EQ(shader.VertexProgram()->LongName(), "Bump.VP.bump");
  shader.ReleaseShader();
  EXPECT_EQ(shader.VertexProgram()->ProgramName(), "");
  try {
    viewer->Render();
    FAIL() << "compiled without the entry function";
  } catch (const EGLShaderException& e) {
    EXPECT_EQ(std::string(e.what()).rfind("[Bump.VP.main] ", 0), 0u) << e.what();
  }
}

TEST_F(BumpPlane, AChosenProfileIsUsedAndDetectLatestAsksTheRuntime) {
  shader.VertexProgram()->SetProfile(arbvp1);
  shader.FragmentProgram()->SetProfile(fp30);
  wall->SetShader(&shader);
  viewer->Render();
  EXPECT_EQ(shader.VertexProgram()->CgProfile(), kCgProfileARBVP1);
  EXPECT_EQ(shader.FragmentProgram()->CgProfile(), kCgProfileFP30);
  ExpectNear(BandColors()[0], {255, 128, 64}, "arbvp1 and fp30");
  shader.VertexProgram()->SetProfile(vpDetectLatest);
  shader.ReleaseShader();
  viewer->Render();
  EXPECT_EQ(shader.VertexProgram()->CgProfile(), kCgProfileVP40);
}

TEST_F(BumpPlane, ACadencableShaderNeedsItsCadencer) {
  TCadencableCustomCgShader cadenced;
  cadenced.VertexProgram()->SetCodeText(test::kBumpVertexProgram);
  wall->SetShader(&cadenced);
  try {
    viewer->Render();
    FAIL() << "prepared without a cadencer";
  } catch (const EGLCGShaderException& e) {
    EXPECT_STREQ(e.what(), "Error: Cadencer not defined for  the 'TCadencableCustomCgShader' component");
  }
  EXPECT_FALSE(cadenced.Enabled());

  auto cadencer = std::make_unique<TGLCadencer>(nullptr);
  cadenced.SetCadencer(cadencer.get());
  cadenced.SetEnabled(true);
  viewer->Render();
  EXPECT_TRUE(cadenced.VertexProgram()->Compiled());
  cadencer.reset();  // its removal disables the shader
  EXPECT_EQ(cadenced.Cadencer(), nullptr);
  EXPECT_FALSE(cadenced.Enabled());
  wall->SetShader(nullptr);
}

// A fragment program that manages its textures binds its sampler's texture on unit 0 as it binds,
// also when the vertex program is turned off before it at the end of a use, in the middle of a frame
// whose state cache holds another texture there: the cache must let go of it, or its next bind of
// the other texture is skipped and the program's one is drawn.
class ManagedCgTexture : public WorldScene {};

TEST_F(ManagedCgTexture, TheStateCacheLetsGoOfTheUnitAndTheNextDrawShowsItsOwnTexture) {
  TCgShader shader;
  shader.SetFailedInitAction(fiaReRaiseException);
  shader.VertexProgram()->SetCodeText(test::kBumpVertexProgram);
  shader.FragmentProgram()->SetCodeText(
      "float4 main(uniform sampler2D picture) : COLOR { return tex2D(picture, float2(0.5, 0.5)); }");
  shader.FragmentProgram()->SetManageTexture(true);
  std::string mismatch;
  auto* probe = Add<TGLDirectOpenGL>();
  probe->OnRender = [&](TObject*, TRenderContextInfo& rci) {
    TGLStateCache& states = *rci.glStates;
    const GLuint green = SolidTexture(kGreen), red = SolidTexture(kRed);
    shader.BeginUse(rci, probe);  // compiles the programs, whose sampler then takes red
    shader.EndUse(rci);
    shader.FragmentProgram()->ParameterNamed("picture")->AssignSampler2D(red);
    states.ForgetBoundTextures();
    states.BindTextureCached(0, GL_TEXTURE_2D, green);  // as a material binds

    shader.BeginUse(rci, probe);
    mismatch = TextureSlotMismatch(states, 0);
    states.BindTextureCached(0, GL_TEXTURE_2D, green);  // the material's texture, bound while in use
    shader.EndUse(rci);
    mismatch += TextureSlotMismatch(states, 0);

    DrawQuadThroughCacheAndDelete(states, green, red);
  };
  viewer->Render();
  ASSERT_TRUE(shader.VertexProgram()->Compiled());
  ASSERT_TRUE(shader.FragmentProgram()->Compiled());
  EXPECT_EQ(mismatch, "");
  EXPECT_EQ(Rgb(kSize / 2, kSize / 2), kGreen);
}

}  // namespace
}  // namespace kv

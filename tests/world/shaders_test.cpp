// The cel shader's shade steps and vertex program, the diffuse-specular program texts and the
// settings of the shaders, without a GL context.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/image/graphics.h"
#include "core/material/material_library.h"
#include "core/material/texture.h"
#include "platform/assertion.h"
#include "world/cel_shader.h"
#include "world/glsl_diffuse_specular_shader.h"

namespace kv {
namespace {

// Red, green, blue and alpha of texel i of the shade texture.
std::array<int, 4> ShadeTexel(TGLCelShader& shader, int i) {
  // Each texel takes four bytes, so texel i starts at byte 4 * i. Nothing checks the index, so i
  // must stay below the texture's 128 texels.
  const uint8_t* p = shader.ShadeTexture()->Image()->ProduceBitmap32(GL_TEXTURE_2D)->Data() + 4 * i;
  return {p[0], p[1], p[2], p[3]};
}

TEST(CelShader, TheBuiltInShadeStepsFlattenTheDiffuseTerm) {
  TGLCelShader shader;
  shader.BuildShadeTexture();
  EXPECT_EQ(shader.ShadeTexture()->Image()->ImageWidth(), 128);
  EXPECT_EQ(shader.ShadeTexture()->Image()->ImageHeight(), 1);
  // Texel i holds the steps' answer for the input 2 i.
  const struct {
    // The inputs come in neighbouring even pairs around each jump, such as 100 and 102 or 230 and
    // 232, so a threshold that moves by one texel fails the test. For example, input 102 is read
    // from texel 51 and must give 152.
    int input, shade;
  } steps[] = {{0, 150}, {100, 150}, {102, 152}, {150, 200}, {152, 230}, {230, 230}, {232, 255}, {254, 255}};
  for (const auto& step : steps) {
    // The three colour bytes are equal, which makes the shade grey. The alpha byte is 1 on the 0
    // to 255 scale, not full opacity.
    EXPECT_EQ(ShadeTexel(shader, step.input / 2), (std::array<int, 4>{step.shade, step.shade, step.shade, 1}))
        << "input " << step.input;
  }
}

TEST(CelShader, AnIntensityHandlerReplacesTheStepsAndOptionChangesRebuildTheTexture) {
  TGLCelShader shader;
  // The handler gets the intensity by reference and overwrites it with the shade. Texel 10 passes
  // in 20, which is below 128 and becomes 10, while texel 100 passes in 200 and becomes 240.
  shader.OnGetIntensity = [](TObject*, uint8_t& intensity) { intensity = intensity < 128 ? 10 : 240; };
  shader.SetCelShaderOptions(csoOutlines | csoTextured);  // a change builds the texture
  EXPECT_EQ(ShadeTexel(shader, 10)[0], 10);
  EXPECT_EQ(ShadeTexel(shader, 100)[0], 240);

  // With csoNoBuildShadeTexture the texture keeps whatever it holds.
  shader.OnGetIntensity = [](TObject*, uint8_t& intensity) { intensity = 77; };
  // Neither assigning the handler nor this option change rebuilds the texture, so texel 100 still
  // shows the first handler's 240.
  shader.SetCelShaderOptions(csoNoBuildShadeTexture);
  EXPECT_EQ(ShadeTexel(shader, 100)[0], 240);
  // Clearing the flag is itself a change of options, so the texture is rebuilt here and the second
  // handler takes effect at last.
  shader.SetCelShaderOptions(0);
  EXPECT_EQ(ShadeTexel(shader, 100)[0], 77);
}

TEST(CelShader, TheVertexProgramReadsTheShadeCoordinateFromTheUnitOfTheOptions) {
  TGLCelShader shader;
  const std::string plain = shader.GenerateVertexProgram();
  // The position-invariant option leaves the vertex transform to the fixed pipeline, so the
  // program writes no position of its own. The 45 characters are the two header lines with their
  // CR LF endings and the first letter of what follows.
  EXPECT_EQ(plain.substr(0, 45), "!!ARBvp1.0\r\nOPTION ARB_position_invariant;\r\nP");
  // Without csoTextured the shade coordinate goes to unit 0. The dot product of normal and light
  // fills x, which picks the texel along the one-row shade texture, and the masked MOV sets y and
  // z to 0 and w to 1. Ending the search text in END proves that nothing follows these lines.
  EXPECT_NE(plain.find("\r\n   MOV result.color, state.material.diffuse;\r\n"
                       "   MOV result.texcoord[0].yzw, {0, 0, 0, 1};\r\n"
                       "   DP3 result.texcoord[0].x, normal, light;\r\nEND"),
            std::string::npos);
  EXPECT_EQ(plain.find("result.texcoord[1]"), std::string::npos);
  shader.SetCelShaderOptions(csoTextured);
  const std::string textured = shader.GenerateVertexProgram();
  // With csoTextured the mesh's own coordinates occupy unit 0, so the shade coordinate moves to
  // unit 1. The units the textures are bound to have to match this order.
  EXPECT_NE(textured.find("   MOV result.texcoord[0], vertex.texcoord[0];\r\n"
                          "   MOV result.texcoord[1].yzw, {0, 0, 0, 1};\r\n"
                          "   DP3 result.texcoord[1].x, normal, light;\r\nEND"),
            std::string::npos);
}

TEST(CelShader, SettersKeepTheirValuesAndCopyTheOutlineColour) {
  TGLCelShader shader;
  EXPECT_EQ(shader.ShaderStyle(), ssLowLevel);
  EXPECT_EQ(shader.CelShaderOptions(), csoOutlines);
  EXPECT_EQ(shader.OutlineWidth(), 3);
  EXPECT_EQ(shader.OutlineColor()->Color(), (TVector4f{0, 0, 0, 1}));
  TGLColor red(nullptr, {1, 0, 0, 1});
  // The setter copies the colour's value instead of keeping the pointer, so turning the source
  // yellow afterwards leaves the outline red.
  shader.SetOutlineColor(&red);
  red.SetGreen(1);
  EXPECT_EQ(shader.OutlineColor()->Color(), (TVector4f{1, 0, 0, 1}));
}

// ---- Diffuse-specular program texts

int Count(const std::vector<std::string>& lines, const std::string& part) {
  // This counts lines that contain the text, not occurrences, so a line that mentions it twice
  // still counts once.
  return int(std::count_if(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; }));
}

TEST(DiffuseSpecularPrograms, EachLightGetsItsSixLines) {
  const auto lines = MLDiffuseSpecularFragmentProgram(3, 1, false);
  // The program has 18 lines before the first light, six for each light, then the colour line and
  // the closing brace, which makes 38 for three lights.
  EXPECT_EQ(lines.size(), 18u + 3 * 6 + 2);
  for (int i = 0; i < 3; ++i) {
    const std::string light = "gl_LightSource[" + std::to_string(i) + "]";
    EXPECT_EQ(Count(lines, light), 4) << light;
    // Each light's block opens with its light vector, so light 2 starts at index 18 + 6 * 2 = 30.
    // The trailing space is part of the compared text.
    EXPECT_EQ(lines[18 + 6 * i], "  LightVector = normalize(" + light + ".position.xyz - ViewDirection); ");
  }
  EXPECT_EQ(lines.back(), "} ");
}

TEST(DiffuseSpecularPrograms, SeveralLightsScaleTheColourByTheCompensation) {
  // A factor is appended only when there are several lights and the compensation is not 1: one
  // light at 0.3 and three lights at 1 both go without. The factor is not the compensation itself,
  // as two lights at 0.6 give 0.8.
  const struct {
    int lights;
    float compensation;
    bool outside;
    const char* colourLine;
  } cases[] = {
      {2, 0.6f, false,
       "  gl_FragColor =  LightIntensity * TextureContrib * (AmbientContrib + DiffuseContrib  + SpecularContrib) * 0.8; "},
      {4, 0.5f, true,
       "  gl_FragColor = (LightIntensity * TextureContrib * (AmbientContrib + DiffuseContrib) + SpecularContrib) * 0.6; "},
      {1, 0.3f, false,
       "  gl_FragColor = LightIntensity * TextureContrib  * (AmbientContrib + DiffuseContrib  + SpecularContrib); "},
      {3, 1, true,
       "  gl_FragColor = LightIntensity * (TextureContrib * (AmbientContrib + DiffuseContrib) + SpecularContrib); "},
  };
  for (const auto& c : cases) {
    const auto lines = MLDiffuseSpecularFragmentProgram(c.lights, c.compensation, c.outside);
    // The colour line is the last but one, just before the closing brace, however many lights
    // there are.
    EXPECT_EQ(lines[lines.size() - 2], c.colourLine) << c.lights << " lights, " << c.compensation;
  }
}

TEST(DiffuseSpecularPrograms, TheSwitchMovesTheSpecularTermOutOfTheTexture) {
  // With true the specular term is added after the texture product, so the texture does not tint
  // the highlights. With false the texture multiplies all three terms.
  EXPECT_EQ(DiffuseSpecularFragmentProgram(true)[17],
            "  gl_FragColor = LightIntensity * (TextureContrib * (gl_LightSource[0].ambient + DiffuseContrib) + SpecularContrib); ");
  EXPECT_EQ(DiffuseSpecularFragmentProgram(false)[17],
            "  gl_FragColor = TextureContrib * LightIntensity * (gl_LightSource[0].ambient + DiffuseContrib + SpecularContrib); ");
  const auto am = DiffuseSpecularFragmentProgramAM(false);
  // A fatal check, because the lines below index into the vector and would read past its end if
  // the program were shorter.
  ASSERT_EQ(am.size(), 23u);
  EXPECT_EQ(am[15], "  vec4 DiffuseContrib = clamp(DiffuseColor * dot(LightVector, Normal), 0.0, 1.0); ");
  // This variant takes the ambient term from AmbientColor, where the plain program reads it from
  // light 0.
  EXPECT_EQ(am[21], "  gl_FragColor = TextureContrib * LightIntensity * (AmbientColor + DiffuseContrib + SpecularContrib); ");
  EXPECT_EQ(DiffuseSpecularVertexProgram().size(), 14u);
  EXPECT_EQ(MLDiffuseSpecularVertexProgram().size(), 12u);
}

// ---- Settings

TEST(DiffuseSpecularShader, ALightCountBelowOneFailsAndKeepsTheCount) {
  TGLSLMLDiffuseSpecularShader shader;
  shader.SetLightCount(4);
  try {
    // The count is checked before it is stored, so the 4 set above survives the exception.
    shader.SetLightCount(0);
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find("Error: This shader needs at least one LightSource!"), std::string::npos);
  }
  EXPECT_EQ(shader.LightCount(), 4);
  EXPECT_EQ(shader.SpecularPower(), 8);
  EXPECT_EQ(shader.LightPower(), 1);
  EXPECT_EQ(shader.LightCompensation(), 1);
  EXPECT_FALSE(shader.SpecularOutsideTexture());
}

TEST(DiffuseSpecularShader, TheMainTextureNameNeedsALibraryAndFollowsIt) {
  TGLSLDiffuseSpecularShaderMT shader;
  try {
    // The write throws without a library, yet the name is remembered and resolved once a library
    // is set.
    shader.SetMainTextureName("Wood");
    FAIL() << "no exception";
  } catch (const EGLSLDiffuseSpecularShaderException& e) {
    EXPECT_STREQ(e.what(), "Error: Material Library not defined!");
  }
  auto library = std::make_unique<TGLMaterialLibrary>();
  TGLLibMaterial* wood = library->Materials()->NewMaterial();
  wood->SetName("Wood");
  shader.SetMaterialLibrary(library.get());  // the name waiting since the failed write applies now
  EXPECT_EQ(shader.MainTexture(), wood->Material()->Texture());
  EXPECT_EQ(shader.MainTextureName(), "Wood");
  // Destroying the library clears both the library and the texture pointer in the shader, so
  // neither is left dangling. The wood pointer must not be used from here on.
  library.reset();
  EXPECT_EQ(shader.MaterialLibrary(), nullptr);
  EXPECT_EQ(shader.MainTexture(), nullptr);
}

TEST(DiffuseSpecularShader, TheAmbientColourShaderSetsOneAlphaForItsThreeColours) {
  TGLSLDiffuseSpecularShaderAM shader;
  EXPECT_EQ(shader.AmbientColor()->Color(), (TVector4f{0.15f, 0.15f, 0.15f, 1}));
  shader.SpecularColor()->SetAlpha(0.4f);
  // The getter averages the three colours' alphas: (1 + 1 + 0.4) / 3 = 0.8. The setter below
  // overwrites all three with one value, so differing alphas are lost.
  EXPECT_FLOAT_EQ(shader.Alpha(), 0.8f);
  shader.SetAlpha(0.5f);
  for (TGLColor* color : {shader.AmbientColor(), shader.DiffuseColor(), shader.SpecularColor()})
    EXPECT_EQ(color->Alpha(), 0.5f);
}

}  // namespace
}  // namespace kv

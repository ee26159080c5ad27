// Materials from the tables as they draw: cubes of a map linked to table materials, rendered in a
// real context and read back.
#include <gtest/gtest.h>

#include <array>

#include "core/material/material_library.h"
#include "core/scene/light_source.h"
#include "core/scene/scene_graph.h"
#include "core/view/non_visual_viewer.h"
#include "game/data_module.h"
#include "game/game_object.h"
#include "game/material_assignment.h"
#include "game/material_loading.h"
#include "game/shader_step.h"
#include "game_folder_test.h"
#include "material_fixture.h"
#include "platform/glx_display.h"
#include "support/cg_bump_programs.h"
#include "world/cube.h"

namespace kv {
namespace {

using test::MaterialRow;
using test::TRow;
using Rgb = std::array<int, 3>;

// Width and height of the square view in pixels; Draw reads the middle pixel, 64, 64, unless told
// otherwise.
constexpr int kSize = 128;

// A cube that carries its own block, so that a material code can be stored on it and read back
// through kClasses.
class TMapCube : public TGLCube {
public:
  using TGLCube::TGLCube;
  TGameObjectBlock Block;
};

// Tells ApplyMapMaterials how to get from a scene object to its block. The entry is made for
// TGLCube, the base class of the test's cubes.
const TMaterialLinkTable kClasses = {
    {TGLCube::StaticClass(), TMaterialLink::Primitive, [](const TGLBaseSceneObject& object) -> const TGameObjectBlock* {
       // The static_cast is valid only because every cube these tests put in a scene is a
       // TMapCube; a plain TGLCube would make it undefined behaviour.
       return &static_cast<const TMapCube&>(object).Block;
     }}};

// A 4 x 4 picture whose inner 2 x 2 texels are `centre`, the others white.
std::string FramedPicture(const std::string& format, Rgb centre) {
  return test::PictureFile(format, 4, 4, [&](int x, int y) {
    // The condition groups as (x is 1 or 2) ? (y is 1 or 2) : false. So (1, 2) gets the centre
    // colour, while (0, 1) and (1, 3) stay white. The middle of the picture lies between the four
    // inner texels, and whichever of them is sampled gives the same colour.
    const bool inner = x == 1 || x == 2 ? y == 1 || y == 2 : false;
    return inner ? centre : Rgb{255, 255, 255};
  });
}

class MaterialDrawing : public test::TGameFolderTest {
protected:
  void SetUp() override {
    // The skip returns from SetUp before the folder and the viewer are prepared, and the test body
    // is then not run.
    if (!GLXDisplayAvailable()) GTEST_SKIP() << "no X display with GLX";
    TGameFolderTest::SetUp();
    viewer_->SetWidth(kSize);
    viewer_->SetHeight(kSize);
    viewer_->SetCamera(camera_);
    // Black, so that a pixel beside the cube can be compared exactly with zero.
    viewer_->Buffer().SetBackgroundColor(0);
    // The camera stands on the positive z axis, the side from which the bump, diffuse specular and
    // cel tests also light the cube, so the visible face is the lit one.
    camera_->SetPositionXYZ(0, 0, 5);
  }
  // Loads the materials and links one cube per row (named like its material) through the map.
  void LoadCubes(const std::vector<TRow>& materials, int lights) {
    // The material table, the map table and the cubes must all exist before the two load calls at
    // the end. Each row needs "Nome" and "Cod", because at() throws when a column is absent.
    test::WriteRows(root_ / "Data" / "Material.zrd", "CDSMaterial", materials);
    std::vector<TRow> map;
    for (const TRow& row : materials) {
      auto* cube = TGLBaseSceneObject::CreateAsChild<TMapCube>(scene_->Objects());
      cube->SetName(row.at("Nome"));
      cube->Block.CodMaterial = std::stoi(row.at("Cod"));
      // Cubes start hidden and all share one position; Draw shows one at a time.
      cube->SetVisible(false);
      map.push_back({{"Nome", row.at("Nome")}, {"CodMaterial", row.at("Cod")}});
    }
    // Written with path parts, but opened below as "Mapas\\Start.zrm", so the backslash form has
    // to lead to the same file.
    test::WriteRows(root_ / "Mapas" / "Start.zrm", "CDSMapa", map);
    // The library must be filled first, because the next call links the cubes to the materials in
    // it.
    LoadMaterials(tables_, library_, shaders_, lights);
    ApplyMapMaterials(tables_, library_, kClasses, "Mapas\\Start.zrm", *scene_->Objects());
  }
  // Renders with only the named cube shown; the pixel at x, y (y up).
  Rgb Draw(const std::string& name, int x = kSize / 2, int y = kSize / 2) {
    // Only map cubes are switched; a light that is also a child of the same root keeps its
    // visibility.
    for (int i = 0; i < scene_->Objects()->ChildCount(); ++i) {
      TGLBaseSceneObject* object = scene_->Objects()->ChildAt(i);
      if (dynamic_cast<TMapCube*>(object)) object->SetVisible(object->Name() == name);
    }
    // Rendering comes first, since ReadPixel returns what the last frame left in the buffer.
    viewer_->Render();
    unsigned char rgba[4] = {};
    viewer_->ReadPixel(x, y, rgba);
    return {rgba[0], rgba[1], rgba[2]};
  }

  TDataModule1 tables_;
  TComponent owner_;
  TGLMaterialLibrary library_;
  TGLLightSource* light_ = nullptr;
  // The second argument, the HUD callback, is left empty here. The last one reads light_ each time
  // it is called, so a test can set or clear the light after construction.
  TGameShaders shaders_{owner_, {}, [this] { return light_; }};
  // The scene and the viewer are created with owner_ as their owner, so the fixture holds plain
  // pointers and does not delete them. camera_ is made from scene_ and must stay declared after
  // it.
  TGLSceneGraph* scene_ = new TGLSceneGraph(&owner_);
  TGLCamera* camera_ = TGLBaseSceneObject::CreateAsChild<TGLCamera>(scene_->Cameras());
  TGLMemoryViewer* viewer_ = new TGLMemoryViewer(&owner_);
};

// Compares channel by channel, so one channel that is off cannot be hidden by the others.
void ExpectNear(Rgb actual, Rgb expected, int tolerance) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "channel " << i;
}

TEST_F(MaterialDrawing, AnUnlitRedMaterialDrawsPureRed) {
  // With lighting off and the texture disabled, the diffuse colour alone decides the pixel, and no
  // light is needed.
  LoadCubes({MaterialRow(1, "Red", {{"FPDifuseColor", "clRed"}, {"NoLignhting", "True"}})}, 0);
  ExpectNear(Draw("Red"), {255, 0, 0}, 2);
  ExpectNear(Draw("Red", 1, 1), {0, 0, 0}, 0);  // the background around the cube
}

TEST_F(MaterialDrawing, BumpMappingRowsLightTheirMaterialsThroughTheNormalMapInTheLightsColour) {
  viewer_->Render();  // a context: the driver's GLSL support is known from here on
  light_ = TGLBaseSceneObject::CreateAsChild<TGLLightSource>(scene_->Objects());
  light_->SetPositionXYZ(0, 0, 100);
  // Three different strengths show that each channel is scaled by its own factor: 255 x 0.5 is
  // 127.5 and 255 x 0.25 is 63.75, which the test expects as 128 and 64.
  light_->Diffuse()->SetRGBA(1, 0.5f, 0.25f, 1);
  auto shaderRow = [](const char* code, const char* name, const char* normals) {
    return TRow{{"Codigo", code}, {"Nome", name}, {"Enabled", "True"}, {"NormalMapTexture", normals},
                {"VertexProgram", test::kBumpVertexProgram}, {"FragmentProgram", test::kBumpFragmentProgram}};
  };
  test::WriteRows(root_ / "Data" / "BumpMappingShader.zrd", "CDSBumpMappingShader",
                  {shaderRow("1", "Bumps", "Facing"), shaderRow("2", "Across", "Sideways")});
  auto textured = [](int code, const char* name, Rgb color, TRow extra) {
    // insert keeps a key that is already there, so a column passed in `extra` wins over these two.
    extra.insert({{"TexDisabled", "False"}, {"TexImagem", FramedPicture("bmp", color)}});
    // Nearest keeps the white frame from blending into the centre texel, which for a normal map
    // would change the normal.
    for (const char* column : {"TexMinFilter", "TexMagFilter"}) extra[column] = "Nearest";
    return MaterialRow(code, name, extra);
  };
  // Normal maps: (0, 0, 1) faces the light, (1, 0, 0) stands across it.
  LoadCubes({textured(1, "Wall", {255, 255, 255}, {{"Shader", "Bumps"}, {"ShaderType", "BumpMapping Shader"}}),
             textured(2, "Edge", {255, 255, 255}, {{"Shader", "Across"}, {"ShaderType", "BumpMapping Shader"}}),
             textured(3, "Facing", {128, 128, 255}, {}), textured(4, "Sideways", {255, 128, 128}, {})},
            1);
  // Stops the test before the list is indexed below; a shorter list would be read out of range.
  ASSERT_EQ(shaders_.GameBumpShaders().size(), 2u);
  EXPECT_EQ(library_.FindMaterial("Wall")->Shader(), shaders_.GameBumpShaders()[0]);
  // The normal map is linked by name, so the "Wall" row can stand before the "Facing" row it
  // refers to.
  EXPECT_EQ(library_.FindMaterial("Wall")->Texture2Name(), "Facing");
  ExpectNear(Draw("Wall"), {255, 128, 64}, 4);  // white x the light's diffuse colour
  // The normal lies at a right angle to the light, so their dot product is about 0 and no light is
  // added.
  ExpectNear(Draw("Edge"), {0, 0, 0}, 4);
  // A program that fails to compile switches its shader off, so this shows that the black above
  // comes from the lighting and not from a failed shader.
  EXPECT_TRUE(shaders_.GameBumpShaders()[1]->Enabled());

  // Without the map's light (a later map has none) the handlers leave lightcolor and lightpos as
  // they were, rather than reading a light that is gone.
  light_ = nullptr;
  ExpectNear(Draw("Wall"), {255, 128, 64}, 4);
}

TEST_F(MaterialDrawing, ABumpMappingProgramThatDoesNotCompileIsReportedWithItsMaterialAndLineAndDrawsPlain) {
  // Rendering once creates the context, so GLSL support is known before the load decides about the
  // shader.
  viewer_->Render();
  test::WriteRows(root_ / "Data" / "BumpMappingShader.zrd", "CDSBumpMappingShader",
                  {{{"Codigo", "1"}, {"Nome", "Bumps"}, {"Enabled", "True"}, {"VertexProgram", test::kBumpVertexProgram},
                    {"FragmentProgram", "float4 main() : COLOR\n{\n  return undefinedColour;\n}\n"}}});
  LoadCubes({MaterialRow(1, "Wall", {{"FPDifuseColor", "clRed"}, {"NoLignhting", "True"}, {"Shader", "Bumps"},
                                     {"ShaderType", "BumpMapping Shader"}})},
            1);
  // The load attaches the shader without noticing the error; the program is compiled at the first
  // draw. That is why stderr is captured only around Draw.
  ASSERT_NE(library_.FindMaterial("Wall")->Shader(), nullptr);
  testing::internal::CaptureStderr();
  const Rgb drawn = Draw("Wall");
  const std::string err = testing::internal::GetCapturedStderr();
  // rfind with position 0 succeeds only at the start of the text, so the report must begin with
  // this line.
  EXPECT_EQ(err.rfind("Material \"Wall\": [.FP.main] The compile returned an error.\n", 0), 0u) << err;
  // The undefined name stands on the third line of the fragment program, and the message has to
  // keep that line number.
  EXPECT_NE(err.find("0:3"), std::string::npos) << err;
  EXPECT_NE(err.find("undefinedColour"), std::string::npos) << err;
  // The material's own unlit red shows through once the shader has dropped out.
  ExpectNear(drawn, {255, 0, 0}, 2);
  EXPECT_FALSE(shaders_.GameBumpShaders()[0]->Enabled());
}

TEST_F(MaterialDrawing, PicturesOfEachFormatShowTheirCentreTexel) {
  const Rgb centre{40, 200, 90};
  std::vector<TRow> rows;
  int code = 1;
  // Each format serves as material name, cube name and, with a dot in front, TexType. Replace mode
  // without lighting puts the texel on the screen unchanged.
  for (const char* format : {"bmp", "tga", "jpg"})
    rows.push_back(MaterialRow(code++, format, {{"TexDisabled", "False"}, {"TexType", std::string(".") + format},
                                                {"TexImagem", FramedPicture(format, centre)},
                                                {"TexTextureMode", "Replace"}, {"TexMagFilter", "Nearest"},
                                                {"TexMinFilter", "Nearest"}, {"NoLignhting", "True"}}));
  LoadCubes(rows, 0);
  ExpectNear(Draw("bmp"), centre, 2);
  ExpectNear(Draw("tga"), centre, 2);
  // JPEG is lossy, and the white frame lies in the same 8 x 8 block as the centre, so the colour
  // may drift further than in the other formats.
  ExpectNear(Draw("jpg"), centre, 16);
}

TEST_F(MaterialDrawing, ALitCubeIsBrighterOnTheFaceTowardsTheLight) {
  auto* light = TGLBaseSceneObject::CreateAsChild<TGLLightSource>(scene_->Objects());
  // To the right of the view, since the camera looks at the origin from positive z.
  light->SetPositionXYZ(20, 0, 0);
  LoadCubes({MaterialRow(1, "Lit", {{"FPDifuseColor", "clWhite"}})}, 1);
  // The cube exists only after LoadCubes. Turned by 45 degrees it shows an edge in the middle,
  // with the lit face to the right and the unlit one to the left.
  scene_->Objects()->FindChildNamed("Lit")->SetTurnAngle(45);  // one face to each side of the view
  // Six pixels to either side of the edge, at x 70 and 58, so each sample falls on one face only.
  const Rgb towards = Draw("Lit", kSize / 2 + 6), away = Draw("Lit", kSize / 2 - 6);
  EXPECT_GT(towards[0], away[0] + 60) << towards[0] << " against " << away[0];
  EXPECT_GT(away[0], 0);  // the ambient colour still shows on the far face
}

TEST_F(MaterialDrawing, ShaderRowsConfigureRealShadersThatDrawTheirMaterials) {
  viewer_->Render();  // a context: the driver's GLSL support is known from here on
  auto* light = TGLBaseSceneObject::CreateAsChild<TGLLightSource>(scene_->Objects());
  light->SetPositionXYZ(0, 0, 20);
  // The apostrophe in the name must survive the lookup from the material's Shader column, as it
  // would end a quoted text early.
  test::WriteRows(root_ / "Data" / "DiffuseSpecularShaders.zrd", "CDSDiffuseSpecularShader",
                  {{{"Codigo", "3"}, {"Nome", "O'Shine"}, {"Enabled", "True"}, {"RealisticSpecular", "True"},
                    {"SpecularPower", "16.5"}, {"LightPower", "2"}}});
  test::WriteRows(root_ / "Data" / "CelShaders.zrd", "CDSCelShader",
                  {{{"Codigo", "4"}, {"Nome", "Toon"}, {"Enabled", "True"}, {"OutLines", "True"}, {"OutLineWidth", "2"},
                    {"OutLineColorAlpha", "1"}}});
  const std::string white = FramedPicture("bmp", {255, 255, 255});
  LoadCubes({MaterialRow(1, "Metal", {{"TexDisabled", "False"}, {"TexImagem", white}, {"Shader", "O'Shine"},
                                      {"ShaderType", "Diffuse Specular Shader"}}),
             MaterialRow(2, "Toon", {{"FPDifuseColor", "clWhite"}, {"Shader", "Toon"}, {"ShaderType", "Cel Shader"}})},
            3);
  ASSERT_EQ(shaders_.GameDiffuseSpecularShaders().size(), 1u);
  TGameDiffuseSpecularShader& shine = *shaders_.GameDiffuseSpecularShaders()[0];
  EXPECT_EQ(library_.FindMaterial("Metal")->Shader(), &shine);
  // The tag holds the row's Codigo, set only when the shader is usable; without GLSL it stays 0.
  EXPECT_EQ(shine.Tag(), 3);
  EXPECT_TRUE(shine.SpecularOutsideTexture());
  // 16.5 has an exact binary form, so comparing for equality is sound here.
  EXPECT_EQ(shine.SpecularPower(), 16.5f);
  EXPECT_EQ(shine.LightPower(), 2);
  // The count is the number given to the load, 3, and not the single light in the scene.
  EXPECT_EQ(shine.LightCount(), 3);
  // Lit face-on at twice the light's power, the white cube saturates.
  ExpectNear(Draw("Metal"), {255, 255, 255}, 2);
  // Checked after drawing, because a program that could not be built would have switched the
  // shader off by now.
  EXPECT_TRUE(shine.Enabled());
  EXPECT_NE(shine.ProgramHandle(), nullptr);

  ASSERT_EQ(shaders_.GameCelShaders().size(), 1u);
  TGameCelShader& toon = *shaders_.GameCelShaders()[0];
  EXPECT_EQ(library_.FindMaterial("Toon")->Shader(), &toon);
  // The face turned straight to the light takes the top shade, white on a white material.
  ExpectNear(Draw("Toon"), {255, 255, 255}, 2);
  EXPECT_TRUE(toon.Enabled());
  // Zero is never a valid OpenGL program name, so this shows that the vertex program was really
  // created.
  EXPECT_NE(toon.VertexProgramName(), 0u);
}

}  // namespace
}  // namespace kv

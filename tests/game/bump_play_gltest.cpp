// A game whose material names a bump-mapping shader row, played by the korvanta program: the shot
// shows the material lit through its normal map in the colour of the map's light.
#include <gtest/gtest.h>

#include <array>

#include "game_fixture.h"
#include "material_fixture.h"
#include "play_shot.h"
#include "support/cg_bump_programs.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// The game: a cube of the material "Wall", bump mapped by the shader row "Bumps" with these
// programs, around the player, lit by one light.
fs::path BumpGame(const char* vertexProgram) {
  const fs::path game = FreshFolder("game");
  WriteMinimalGame(game, "Game", {{"ProjectType", "Third Person Dynamic"}});
  // The normal map's left half faces the light, its right half leans 37 degrees from it.
  const std::string normals = PictureFile("bmp", 4, 4, [](int x, int) {
    return x < 2 ? std::array{128, 128, 255} : std::array{204, 128, 229};
  });
  const std::string white = PictureFile("bmp", 4, 4, [](int, int) { return std::array{255, 255, 255}; });
  auto nearest = [](int code, const char* name, const std::string& picture, TRow extra) {
    extra.insert({{"TexDisabled", "False"}, {"TexImagem", picture}, {"TexMinFilter", "Nearest"},
                  {"TexMagFilter", "Nearest"}});
    return MaterialRow(code, name, extra);
  };
  WriteRows(game / "Data" / "Material.zrd", "CDSMaterial",
            {nearest(1, "Wall", white, {{"Shader", "Bumps"}, {"ShaderType", "BumpMapping Shader"}}),
             nearest(2, "Normals", normals, {})});
  WriteRows(game / "Data" / "BumpMappingShader.zrd", "CDSBumpMappingShader",
            {{{"Codigo", "7"}, {"Nome", "Bumps"}, {"Enabled", "True"}, {"NormalMapTexture", "Normals"},
              {"VertexProgram", vertexProgram}, {"FragmentProgram", kBumpFragmentProgram}}});
  WriteTable(game / "Data" / "Light.zrd", "CDSLight",
             {{{"Cod", "1"}, {"Shining", "True"}, {"LightStyle", "Omni"}, {"DiffuseRed", "1"}, {"DiffuseGreen", "0.5"},
               {"DiffuseBlue", "0.25"}, {"DiffuseAlpha", "1"}}});
  // A cube around the player, who stands at (1, 2, 3); the third-person camera looks at it from
  // 8 units behind.
  WriteTable(game / "Data" / "MainCamera.zrd", "CDSMainCamera",
             {{{"CameraStyle", "Perspective"}, {"DepthOfView", "200"}, {"FocalLenght", "50"}, {"NearPlane", "1"},
               {"SceneScale", "1"}, {"DistanceToActor", "8"}, {"Height", "2"}, {"IniPositionY", "3"},
               {"IniPositionZ", "8"}}});
  WriteTable(game / "Mapas" / "Start.zrm", "CDSMapa",
             {{{"Nome", "Sun"}, {"Tipo", "Light"}, {"CodObjeto", "1"}, {"PositionZ", "100"}},
              {{"Nome", "Block"}, {"Tipo", "Cube"}, {"CodMaterial", "1"}, {"PositionX", "1"}, {"PositionY", "2"},
               {"PositionZ", "3"}, {"ScaleX", "3"}, {"ScaleY", "3"}, {"ScaleZ", "3"}}});
  WriteTable(game / "Data" / "MapIndex.zri", "CDSMapList", {{{"Nome", "Start.zrm"}}});
  return game;
}

// The bump game played for four ticks, with the shot of the third.
struct TBumpPlay {
  TGameRun Run;
  TShotPicture Shot;
};

TBumpPlay PlayBumpGame(const char* vertexProgram) {
  const fs::path shot = FreshFolder("shot") / "shot.png";
  TBumpPlay play;
  play.Run = PlayCopy(BumpGame(vertexProgram), "Game",
                      {{"KV_FRAMES", "4"}, {"KV_DT", "0.02"}, {"KV_SHOT", shot.string() + "@3"}});
  play.Shot = ReadShot(shot);
  return play;
}

TEST(BumpPlay, AMaterialWithABumpMappingRowDrawsThroughItsNormalMapInTheLightsColour) {
  const TBumpPlay play = PlayBumpGame(kBumpVertexProgram);
  ASSERT_EQ(play.Run.Status, 0) << play.Run.Stderr;
  EXPECT_EQ(play.Run.BoxLog, "");
  EXPECT_EQ(play.Run.Stderr.find("Material \""), std::string::npos) << play.Run.Stderr;
  EXPECT_EQ(play.Run.Stderr.find("Cg shaders"), std::string::npos) << play.Run.Stderr;
  ASSERT_GT(play.Shot.Width, 0);
  // Along the middle row: the facing half in the light's colour, the leaning half at 0.8 of it
  // (white x (1, 0.5, 0.25) x n . l); a plainly lit face would be one colour.
  EXPECT_GT(CountAlongMiddleRow(play.Shot, [](const Rgb& c) { return Near(c, {255, 128, 64}); }), 20);
  EXPECT_GT(CountAlongMiddleRow(play.Shot, [](const Rgb& c) { return Near(c, {204, 102, 51}); }), 20);
}

// A program the shader compiler crashes on (a bracket where a parameter's name belongs) is a
// compile error like any other: the game says so, draws the material without the shader and plays on.
TEST(BumpPlay, AProgramTheCompilerCrashesOnLeavesTheMaterialPlainAndTheGamePlaying) {
  const TBumpPlay play = PlayBumpGame("float4 main(float [t) : POSITION { return 0; }");
  ASSERT_EQ(play.Run.Status, 0) << play.Run.Stderr;
  EXPECT_NE(play.Run.Stderr.find("Material \"Wall\""), std::string::npos) << play.Run.Stderr;
  ASSERT_GT(play.Shot.Width, 0);
  // The cube is drawn, but not in the colours the shader lights it with.
  EXPECT_GT(CountAlongMiddleRow(play.Shot, [](const Rgb& c) { return c != Rgb{0, 0, 0}; }), 40);
  EXPECT_EQ(CountAlongMiddleRow(play.Shot,
                                [](const Rgb& c) { return Near(c, {255, 128, 64}) || Near(c, {204, 102, 51}); }),
            0);
}

// Each program compiles, but together they pass the uniform storage OpenGL links a program with:
// the game says so once, naming the material, and draws it plain at every tick.
TEST(BumpPlay, AProgramPairThatDoesNotLinkIsReportedOnceAndTheMaterialDrawsPlain) {
  const TBumpPlay play = PlayBumpGame(
      "uniform float4 w[60000];\n"
      "float4 main(float4 p : POSITION, uniform float4x4 ModelViewProj) : POSITION {\n"
      "  return mul(ModelViewProj, p) + w[int(p.x * 1000) + 30000] * 0.001;\n}\n");
  ASSERT_EQ(play.Run.Status, 0) << play.Run.Stderr;
  const std::string message = "Material \"Wall\": [.VP.main] The program could not be bound.";
  const size_t first = play.Run.Stderr.find(message);
  ASSERT_NE(first, std::string::npos) << play.Run.Stderr;
  EXPECT_EQ(play.Run.Stderr.find(message, first + 1), std::string::npos) << "reported once: " << play.Run.Stderr;
  ASSERT_GT(play.Shot.Width, 0);
  EXPECT_GT(CountAlongMiddleRow(play.Shot, [](const Rgb& c) { return c != Rgb{0, 0, 0}; }), 40);
  EXPECT_EQ(CountAlongMiddleRow(play.Shot,
                                [](const Rgb& c) { return Near(c, {255, 128, 64}) || Near(c, {204, 102, 51}); }),
            0);
}

}  // namespace
}  // namespace kv::test

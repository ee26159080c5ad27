// FreeForm rows played by the korvanta program: a NURBS surface drawn as the surface drawing test
// draws the same file, and 32 rows of a model whose material names one picture holding what one
// row holds, the picture decoded and uploaded once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/image/graphics.h"
#include "game_fixture.h"
#include "map_fixture.h"
#include "material_fixture.h"
#include "play_shot.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// A third-person game whose camera stands 8 units behind the player at (1, 2, 3), looking along
// -Z at it, and whose start map holds `rows`; Data\Objeto.zrd holds `models`.
fs::path FacingGame(const std::string& name, const std::vector<TRow>& models, const std::vector<TRow>& rows) {
  const fs::path game = FreshFolder(name);
  WriteMinimalGame(game, "Game", {{"ProjectType", "Third Person Dynamic"}});
  WriteTable(game / "Data" / "Objeto.zrd", "CDSObjeto", models);
  WriteTable(game / "Data" / "MainCamera.zrd", "CDSMainCamera",
             {{{"CameraStyle", "Perspective"}, {"DepthOfView", "200"}, {"FocalLenght", "50"}, {"NearPlane", "1"},
               {"SceneScale", "1"}, {"DistanceToActor", "8"}, {"Height", "2"}, {"IniPositionY", "3"},
               {"IniPositionZ", "8"}}});
  WriteTable(game / "Mapas" / "Start.zrm", "CDSMapa", rows);
  WriteTable(game / "Data" / "MapIndex.zri", "CDSMapList", {{{"Nome", "Start.zrm"}}});
  return game;
}

// A FreeForm row of model `code` at the player's place.
TRow AtThePlayer(const std::string& name, const std::string& code) {
  return MapRow(name, "FreeForm", {{"CodObjeto", code}, {"PositionX", "1"}, {"PositionY", "2"}, {"PositionZ", "3"}});
}

// Plays the game four ticks, with a shot of the third.
TShotPicture PlayAndShoot(const fs::path& game, TGameRun& run) {
  const fs::path shot = game.parent_path() / (game.filename().string() + "_shot.png");
  run = PlayCopy(game, "Game", {{"KV_FRAMES", "4"}, {"KV_DT", "0.02"}, {"KV_SHOT", shot.string() + "@3"}});
  return ReadShot(shot);
}

// A flat 6 x 6 square of degree one through its four corners, in the plane the corners give.
std::string SquarePatch(const char* corners) {
  return std::string("uorder 2\nvorder 2\nudimension 2\nvdimension 2\nuknot [\n0 0 1 1\n]\nvknot [\n0 0 1 1\n]\n"
                     "controlpoint [\n") +
         corners + "]\n";
}

TEST(FreeFormPlay, ANurbsModelInAFreeFormRowIsDrawn) {
  // Two red squares crossing at the player, one facing along Z and one along X.
  TRow red;
  for (const char* side : {"FP", "BP"})
    for (const char* column : {"Ambiente", "Difuse", "Emission"}) red[std::string(side) + column + "Color"] = "clRed";
  red["NoLignhting"] = "True";
  const fs::path game = FacingGame(
      "nurbs",
      {{{"Cod", "1"}, {"Modelo", SquarePatch("-3 -3 0\n3 -3 0\n-3 3 0\n3 3 0\n")}, {"FileName", "Across.NURBS"}, {"Material", "Red"}},
       {{"Cod", "2"}, {"Modelo", SquarePatch("0 -3 -3\n0 -3 3\n0 3 -3\n0 3 3\n")}, {"FileName", "Along.nurbs"}, {"Material", "Red"}}},
      {AtThePlayer("Across", "1"), AtThePlayer("Along", "2")});
  WriteRows(game / "Data" / "Material.zrd", "CDSMaterial", {MaterialRow(1, "Red", red)});
  TGameRun run;
  const TShotPicture picture = PlayAndShoot(game, run);
  ASSERT_EQ(run.Status, 0) << run.Stderr;
  EXPECT_EQ(run.BoxLog, "");
  ASSERT_GT(picture.Width, 0);
  EXPECT_GT(CountAlongMiddleRow(picture, [](const Rgb& c) { return Near(c, {255, 0, 0}, 40); }), 20);
}

TEST(FreeFormPlay, RowsOfAModelNamingOnePictureHoldWhatOneRowHolds) {
  // A 6 x 6 square facing the camera whose one material names a green 1024 x 1024 picture.
  const std::string square =
      "mtllib skin.mtl\nv -3 -3 0\nv 3 -3 0\nv 3 3 0\nv -3 3 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
      "usemtl Skin\nf 1/1 2/2 3/3 4/4\n";
  auto play = [&](int rows) {
    std::vector<TRow> map;
    for (int row = 0; row < rows; ++row) map.push_back(AtThePlayer("Square" + std::to_string(row), "1"));
    const fs::path game = FacingGame("rows" + std::to_string(rows),
                                     {{{"Cod", "1"}, {"Modelo", square}, {"FileName", "Models\\square.obj"}, {"Material", "NULL"}}},
                                     map);
    fs::create_directories(game / "Models");
    WriteBytes(game / "Models" / "skin.mtl", "newmtl Skin\nKd 1 1 1\nmap_Kd skin.bmp\n");
    TBitmap green(1024, 1024, TPixelFormat::pf24bit);
    for (int y = 0; y < 1024; ++y)
      for (int x = 0; x < 1024; ++x) green.ScanLine(y)[x * 3 + 1] = 255;
    green.SaveToFile((game / "Models" / "skin.bmp").string());
    TGameRun run;
    const TShotPicture picture = PlayAndShoot(game, run);
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_EQ(run.BoxLog, "");
    // The picture is drawn, so it was uploaded.
    EXPECT_GT(CountAlongMiddleRow(picture, [](const Rgb& c) { return c[1] > 100 && c[0] < 60 && c[2] < 60; }), 20) << rows;
    return PeakMemory(run.Dump);
  };
  const int64_t one = play(1), many = play(32);
  ASSERT_GT(one, 0);
  EXPECT_LE(many, one * 6 / 5) << "one row " << one / 1024 << " KB, 32 rows " << many / 1024 << " KB";
}

}  // namespace
}  // namespace kv::test

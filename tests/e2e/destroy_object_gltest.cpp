// DestroyObject only notes the name: the object stays drawn, solid and findable. Played on the
// tutorial's game with a green wall across the way to the gate, which the wall's script destroys
// at every tick; the reference says what the play shows.
#include <gtest/gtest.h>

#include <regex>

#include "doc_page.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// The wall between the player's start and the gate, in the second map's green.
const char* const kDestroyedWall = R"([row]
Cod = 8
Nome = Wall
Tipo = Cube
CodMaterial = 4
PositionY = 1
ScaleX = 6
ScaleY = 2
ScaleZ = 0.4
Visible = true
Solid = true
CollisionType = Static
SlideOrBounce = Slide
CollisionScaleX = 1
CollisionScaleY = 1
CollisionScaleZ = 1
ScriptOnLoop = <<END
DestroyObject('Wall');
if not ObjectExists('Wall') then PrintLn('gone');
END
)";

size_t GreenPixels(const TShot& shot) {
  size_t green = 0;
  for (int y = 0; y < shot.Height; ++y)
    for (int x = shot.Width / 3; x < shot.Width * 2 / 3; ++x)
      green += shot.At(x, y)[1] > 100 && shot.At(x, y)[0] < 60 && shot.At(x, y)[2] < 60;
  return green;
}

TEST(DestroyObject, LeavesTheObjectDrawnSolidAndFoundAsTheReferenceSays) {
  TDocPage tutorial = ReadDocPage(fs::path(KV_SOURCE_DIR) / "docs" / "making-a-game.md");
  tutorial.Appends.emplace_back("cubes/Mapas/first.zrm.txt", kDestroyedWall);
  const fs::path root = FreshFolder("destroy");
  std::string out;
  ASSERT_EQ(BuildPageGame(root, {&tutorial}, "cubes", out), 0) << out;
  // Up held from tick 5 to the end: without the wall the player reaches the gate by tick 150.
  const TPagePlay play = PlayPageCommand(root / "cubes" / "game", {{{"KV_DT", "0.02"},
                                                                    {"KV_FRAMES", "200"},
                                                                    {"KV_KEYS", "38@5-200"},
                                                                    {"KV_SHOT", "wall.png@200"},
                                                                    {"KV_DUMP", "scene.txt"},
                                                                    {"KV_PRINTLOG", "print.log"}},
                                                                   {}});
  ASSERT_EQ(play.Run.Status, 0) << play.Run.Stderr;
  EXPECT_EQ(play.Run.BoxLog, "");
  EXPECT_EQ(play.PrintLog.find("gone"), std::string::npos);
  const TDumpObject wall = FindDumpObject(play.Run.Dump, "Wall");
  EXPECT_EQ(wall.Visible, "1") << play.Run.Dump;
  EXPECT_TRUE(wall.Collider.starts_with("static,")) << wall.Collider;
  EXPECT_TRUE(DumpLines(play.Run.Dump, "game\tCurrentMapPath\t").at(0).ends_with("/Mapas/first.zrm"));
  const TDumpObject player = FindDumpObject(play.Run.Dump, "Player");
  ASSERT_FALSE(player.Class.empty()) << play.Run.Dump;
  EXPECT_GT(player.Z(), 0.2f) << "the player walked through the wall";
  EXPECT_GT(GreenPixels(play.Shots.at("wall.png")), 5000u);

  const std::string reference = ReadBytes(fs::path(KV_SOURCE_DIR) / "docs" / "reference" / "script-functions.md");
  std::smatch entry;
  ASSERT_TRUE(std::regex_search(reference, entry, std::regex("\\| `DestroyObject` \\|[^\\n]*")));
  EXPECT_NE(entry.str().find("stays in the scene, drawn, solid and found by scripts"), std::string::npos)
      << entry.str();
}

}  // namespace
}  // namespace kv::test

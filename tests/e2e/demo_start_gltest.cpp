// The demo game starts, builds its start map, plays its ticks and leaves its folder as it was.
#include <gtest/gtest.h>

#include "demo_play.h"

namespace kv::test {
namespace {

TEST(DemoGame, StartsPlaysTwentyTicksWithoutABoxAndWritesNothingInItsFolder) {
  const TDemoPlay play = PlayDemo("start", 20);
  EXPECT_EQ(play.Status, 0) << play.Stderr;
  EXPECT_EQ(play.BoxLog, "");
  EXPECT_NE(play.Dump.find("ticks\t20\n"), std::string::npos) << play.Dump;
  EXPECT_NE(play.Dump.find("game\tStarted\t1\n"), std::string::npos) << play.Dump;
  EXPECT_EQ(play.FolderAfter, play.FolderBefore);
  // The start map's objects with their classes and materials, and its OnCreate script's print.
  const struct {
    const char *Name, *Class, *Material;
  } objects[] = {{"Floor", "TGameCube", "Floor"},     {"RedWall", "TGameCube", "Wall"},
                 {"Ball", "TGameSphere", "Ball"},     {"Pillar", "TGameCylinder", "Stone"},
                 {"Spike", "TGameCone", "Grass"},     {"Ring", "TGameToro", "Metal"},
                 {"Crate", "TGameCube", "Wood"},      {"Gate", "TGameCubeArea", ""},
                 {"Sun", "TGameLight", ""},           {"MainActor", "TGLActor", "Hero"}};
  for (const auto& expected : objects) {
    const TDumpObject object = FindDumpObject(play.Dump, expected.Name);
    EXPECT_EQ(object.Class, expected.Class) << expected.Name;
    EXPECT_EQ(object.Material, expected.Material) << expected.Name;
  }
  EXPECT_EQ(FindDumpObject(play.Dump, "Ball").Tag, "1");
  EXPECT_EQ(play.PrintLog, "start: OnCreate\r\n");
}

}  // namespace
}  // namespace kv::test

// The korvanta program playing an "MD3" project: the player's three-part character from
// Data\Actor and a map's MD3 object, each part on its parent's tag after the first ticks.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>

#include "game_fixture.h"
#include "map_fixture.h"
#include "md3_set_fixture.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// The dump's line of the object named `name` ("object\t<depth>\t<name>\t<class>\t<x,y,z>\t...").
std::string ObjectLine(const std::string& dump, const std::string& name) {
  for (const std::string& line : DumpLines(dump, "object\t"))
    if (line.find("\t" + name + "\t") != std::string::npos) return line;
  return "";
}

// The position of the object named `name` in the dump.
std::array<float, 3> PositionOf(const std::string& dump, const std::string& name) {
  std::istringstream cells(ObjectLine(dump, name));
  std::string cell;
  for (int i = 0; i < 5; ++i) std::getline(cells, cell, '\t');
  std::array<float, 3> position{};
  std::sscanf(cell.c_str(), "%f,%f,%f", &position[0], &position[1], &position[2]);
  return position;
}

TEST(MD3Play, ThePlayersPartsAndAMapsMD3ObjectSitOnTheirTags) {
  const fs::path game = FreshFolder("game");
  WriteMinimalGame(game, "Game", {{"ActorFormat", "MD3"}});
  WriteMD3Set(game / "Data" / "Actor");
  WriteMD3Set(game / "Data" / "Data" / "Knight");
  WriteTable(game / "Data" / "MainCharMD3.zrd", "CDSMainCharMD3",
             {{{"Nome", "Hero"}, {"AniStand", "LEGS_IDLE"}, {"AniStand2", "TORSO_STAND"}, {"ScaleX", "1"},
               {"ScaleY", "1"}, {"ScaleZ", "1"}, {"ColisionScaleX", "1"}, {"ColisionScaleY", "1"},
               {"ColisionScaleZ", "1"}}});
  WriteTable(game / "Data" / "MD3Actors.zrd", "CDSMD3Objects",
             {{{"Codigo", "1"}, {"Nome", "Knight"}, {"AnimationMode", "Loop"}}});
  WriteTable(game / "Mapas" / "Start.zrm", "CDSMapa",
             {{{"Nome", "Guard"}, {"Tipo", "MD3Obj"}, {"CodObjeto", "1"}, {"PositionX", "5"}, {"ScaleX", "1"},
               {"ScaleY", "1"}, {"ScaleZ", "1"}}});
  WriteTable(game / "Data" / "MapIndex.zri", "CDSMapList", {{{"Nome", "Start.zrm"}}});

  const TGameRun run = PlayCopy(game, "Game", {{"KV_FRAMES", "3"}});
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  EXPECT_EQ(run.BoxLog, "");
  EXPECT_NE(ObjectLine(run.Dump, "Guard").find("TGameMD3Object"), std::string::npos) << run.Dump;
  // LEGS_IDLE is frame 3 of lower.md3, whose tag_torso lies at (12, 0, 0) there; TORSO_STAND plays
  // frames 3 and 4 of upper.md3, whose tag_head lies at (0, 6, 0) and (0, 8, 0): the head is
  // blended between them as the torso animates.
  EXPECT_EQ(PositionOf(run.Dump, "Torso"), (std::array<float, 3>{12, 0, 0})) << run.Dump;
  const std::array<float, 3> head = PositionOf(run.Dump, "Head");
  EXPECT_GE(head[1], 6) << run.Dump;
  EXPECT_LE(head[1], 8) << run.Dump;
}

}  // namespace
}  // namespace kv::test

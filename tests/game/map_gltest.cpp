// The korvanta program building its start map: every primitive and area kind under Scene in row
// order, with its class, position and Tag (dynamic colliders: the objects fall a little), and the
// effects of its effect lists.
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "map_fixture.h"
#include "md3_set_fixture.h"
#include "sound/sound_fixtures.h"
#include "support/md2_test_writer.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// The dump's objects below Scene: "name class x tag".
std::vector<std::string> SceneObjects(const std::string& dump) {
  // Relies on the dump listing an object before its children: a depth 1 line sets whether the
  // depth 2 lines after it count, until the next depth 1 line. Deeper objects are passed over.
  std::vector<std::string> objects;
  bool inScene = false;
  for (const std::string& line : DumpLines(dump, "object\t")) {
    std::vector<std::string> cells;
    // Splits at tabs and keeps empty cells, so the column numbers hold. For "object\t1\tScene"
    // `at` runs 0, 7, 9; the last cell has no tab after it, so `next` is npos, the rest of the
    // line is taken and the loop ends.
    for (size_t at = 0, next; at != std::string::npos; at = next == std::string::npos ? next : next + 1) {
      next = line.find('\t', at);
      cells.push_back(line.substr(at, next == std::string::npos ? next : next - at));
    }
    // Cell 1 is the depth, 2 the name, 3 the class, 4 the position and 8 the Tag. Only x is kept,
    // up to the first comma, because falling objects change their height.
    if (cells[1] == "1") inScene = cells[2] == "Scene";
    else if (inScene && cells[1] == "2") objects.push_back(cells[2] + " " + cells[3] + " " + cells[4].substr(0, cells[4].find(',')) + " " + cells[8]);
  }
  return objects;
}

TEST(MapGame, TheStartMapBuildsEveryPrimitiveAndAreaKindUnderScene) {
  const fs::path game = FreshFolder("game");
  WriteMinimalGame(game);
  const char* kinds[] = {"Cube", "Sphere", "Cylinder", "Cone", "Disk", "Anel", "Toro", "Trapezio", "Seta",
                         "Dodecaedro", "Icosaedro", "Plane", "Event Cube Area", "Event Sphere Area",
                         "Event Cylinder Area"};
  TRows rows;
  // `rows.size()` is read before the row is added, so the first kind gives O0 at x 0 and the last
  // O14 at x 14; number and position both show the row an object came from.
  for (const char* kind : kinds)
    rows.push_back({{"Nome", "O" + std::to_string(rows.size())}, {"Tipo", kind}, {"PositionX", std::to_string(rows.size())},
                    {"Solid", "True"}, {"CollisionType", "Dynamic"}});
  // Kinds match by exact case: this row builds nothing, and `expected` has no entry for it.
  rows.push_back({{"Nome", "Ignored"}, {"Tipo", "cube"}});
  WriteTable(game / "Mapas" / "Start.zrm", "CDSMapa", rows);
  WriteTable(game / "Data" / "MapIndex.zri", "CDSMapList", {{{"Nome", "Start.zrm"}, {"ShadowEnabled", "True"}}});

  const TGameRun run = PlayCopy(game, "Game", {{"KV_FRAMES", "3"}});
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  EXPECT_EQ(run.BoxLog, "");
  // All fifteen rows ask for a dynamic collider, but only the cube and the sphere end with Tag 1.
  const std::vector<std::string> expected = {
      "O0 TGameCube 0 1",          "O1 TGameSphere 1 1",        "O2 TGameCylinder 2 0",
      "O3 TGameCone 3 0",          "O4 TGameDisk 4 0",          "O5 TGameAnel 5 0",
      "O6 TGameToro 6 0",          "O7 TGameTrapezio 7 0",      "O8 TGameSeta 8 0",
      "O9 TGameDodecaedro 9 0",    "O10 TGameIcosaedro 10 0",   "O11 TGamePlane 11 0",
      "O12 TGameCubeArea 12 0",    "O13 TGameSphereArea 13 0",  "O14 TGameCylinderArea 14 0"};
  EXPECT_EQ(SceneObjects(run.Dump), expected) << run.Dump;
}

TEST(MapGame, TheStartMapBuildsModelTerrainWaterSpriteTreeAndPointerRowsThatPlayThroughFrames) {
  const fs::path game = FreshFolder("game");
  WriteMinimalGame(game);
  WriteTable(game / "Data" / "Objeto.zrd", "CDSObjeto",
             {{{"Cod", "1"}, {"Modelo", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"}, {"FileName", "tri.obj"}}});
  WriteTable(game / "Data" / "AnimObjects.zrd", "CDSAnimObject",
             {{{"Cod", "1"}, {"Modelo", WriteMD2({"run01", "run02"})}, {"FileName", "a.md2"}, {"AnimationMode", "Loop"},
               {"Animation", "run"}}});
  WriteTable(game / "Data" / "HeightMap.zrd", "CDSHeightMaps", {{{"Cod", "1"}, {"Imagem", SolidBmp(1, 2, 3)}}});
  WriteTable(game / "Data" / "WaterPlane.zrd", "CDSWaterPlane", {{{"Codigo", "1"}, {"Resolution", "16"}}});
  // Code 1 matches the one row of each table written here, and Reference names the crate; `grove`
  // replaces it with Oak.
  auto row = [](const char* name, const char* tipo, const char* x) {
    return std::map<std::string, std::string>{{"Nome", name}, {"Tipo", tipo}, {"CodObjeto", "1"}, {"PositionX", x},
                                              {"Reference", "Crate"}, {"ScaleX", "1"}, {"ScaleY", "1"}, {"ScaleZ", "1"}};
  };
  WriteTable(game / "Data" / "Tree.zrd", "CDSTrees",
             {{{"Codigo", "1"}, {"Depth", "4"}, {"BranchFacets", "5"}, {"BranchRadius", "0.1"}, {"BranchSize", "1"},
               {"BranchAngle", "0.4"}, {"BranchAngleBias", "0.6"}, {"LeafSize", "0.1"}, {"Seed", "3"}}});
  auto tree = row("Oak", "Tree", "8");
  tree["Visible"] = "True";
  auto grove = row("Grove", "PointerTree", "9");
  grove["Reference"] = "Oak";
  grove["Visible"] = "True";
  // Both pointers stand before the objects they refer to: Grove before Oak, P before Crate.
  WriteTable(game / "Mapas" / "Start.zrm", "CDSMapa",
             {row("Rock", "FreeForm", "1"), row("Walker", "AnimObj", "2"), row("Hills", "HeightMap", "3"),
              row("Sea", "WaterPlane", "4"), row("Flare", "Sprite", "5"), grove, row("P", "PointerCube", "6"),
              row("Crate", "Cube", "7"), tree});
  WriteTable(game / "Data" / "MapIndex.zri", "CDSMapList", {{{"Nome", "Start.zrm"}}});

  const TGameRun run = PlayCopy(game, "Game", {{"KV_FRAMES", "3"}});
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  EXPECT_EQ(run.BoxLog, "");
  // Targets come before their pointers whatever the file order: Crate before P and Oak before
  // Grove, though the rows stand the other way round.
  const std::vector<std::string> expected = {
      "Rock TGameObject 1 0",      "Walker TGameAnimObject 2 0", "Hills TGameHeightMap 3 0", "Sea TGameWaterPlane 4 0",
      "Flare TGameSprite 5 0",     "Crate TGameCube 7 0",        "P TGameCubePointer 6 0",
      "Oak TGameTree 8 0",         "Grove TGameTreePointer 9 0"};  // trees after the other rows
  EXPECT_EQ(SceneObjects(run.Dump), expected) << run.Dump;
}

TEST(MapGame, EffectListEntriesOfTheStartMapAreDrawnAndSteppedWhileTheGamePlays) {
  const fs::path game = FreshFolder("game");
  WriteMinimalGame(game);
  // The list holds name&kind entries, each closed by #; the names are those in the Nome column of
  // the three effect tables below.
  WriteTable(game / "Mapas" / "Start.zrm", "CDSMapa",
             {{{"Nome", "Torch"}, {"Tipo", "Cube"}, {"PositionZ", "-3"}, {"EfectList", "Flame&Fire#Bolt&Ray#Hum&Audio#"}}});
  WriteTable(game / "Data" / "MapIndex.zri", "CDSMapList", {{{"Nome", "Start.zrm"}}});
  WriteTable(game / "Data" / "FireEfects.zrd", "CDSFireEfect",
             {{{"Codigo", "1"}, {"Nome", "Flame"}, {"MaxParticles", "64"}, {"ParticleInterval", "0.01"},
               {"ParticleLife", "2"}, {"ParticleSize", "0.5"}, {"FireRadius", "0.5"}, {"FireDensity", "1"},
               {"InitialColorRed", "1"}, {"InitialColorAlpha", "1"}}});
  WriteTable(game / "Data" / "RayEffects.zrd", "CDSRayEfect",
             {{{"Codigo", "2"}, {"Nome", "Bolt"}, {"Core", "True"}, {"Glow", "True"}, {"GlowSize", "0.2"},
               {"MaxPoints", "16"}, {"TargetPointY", "2"}, {"Wildness", "1"}, {"CoreColorRed", "1"}}});
  WriteTable(game / "Data" / "Audio.zrd", "CDSAudio",
             {{{"Nome", "Hum"}, {"FileName", "hum.wav"}, {"MaxDistance", "30"}, {"MinDistance", "1"},
               {"NumLoops", "2"}, {"Volume", "1"}}});
  // The sound is stored under the row's Nome, with the extension zra, and not under its FileName
  // hum.wav.
  WriteBytes(game / "Audio" / "Hum.zra", PcmWav(1, 22050, 8, 256));
  // Ten frames, so that the effects are stepped repeatedly after their first appearance.
  const TGameRun run = PlayCopy(game, "Game", {{"KV_FRAMES", "10"}, {"KV_DT", "0.02"}});
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  EXPECT_EQ(run.BoxLog, "");  // the sound loaded and its emitter found the active manager
  EXPECT_EQ(run.Stderr.find("sound:"), std::string::npos) << run.Stderr;
}

TEST(MapGame, LoadMapFromAScriptSwitchesToTheOtherMapAfterTheRunAndPlacesThePlayer) {
  const fs::path game = FreshFolder("game");
  WriteMinimalGame(game);
  WriteTable(game / "Mapas" / "Start.zrm", "CDSMapa", {{{"Nome", "A"}, {"Tipo", "Cube"}}});
  WriteTable(game / "Mapas" / "two.zrm", "CDSMapa", {{{"Nome", "B"}, {"Tipo", "Sphere"}}});
  // Of two calls the second wins; the first names a map that does not exist.
  WriteTable(game / "Data" / "MapIndex.zri", "CDSMapList",
             {{{"Nome", "Start.zrm"},
               {"ScriptOnCreate", "PrintLn('create start'); LoadMap('one.zrm', 5, 5, 5, 0); LoadMap('two.zrm', 0, 2, 0, 0);"},
               {"ScriptOnDestroy", "PrintLn('destroy start');"}},
              {{"Nome", "two.zrm"}, {"ScriptOnCreate", "PrintLn('create two');"}}});
  const fs::path printLog = game.parent_path() / "print.log";
  // A log from an earlier run must not be taken for this one's.
  fs::remove(printLog);
  const TGameRun run = PlayCopy(game, "Game", {{"KV_FRAMES", "5"}, {"KV_PRINTLOG", printLog.string()}});
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  // Column 26 is where the first LoadMap starts: PrintLn('create start'); fills columns 1 to 24
  // and a blank follows. The failed call shows its box and the script goes on to the second.
  EXPECT_EQ(run.BoxLog,
            "Script Error|2|The OnCreate script of \"Mapas\\Start.zrm\" (Data\\MapIndex.zri, column ScriptOnCreate), "
            "line 1, column 26:\\nFile \"one.zrm\" not found.\n");
  // The old map's destroy script runs before the new map's create script, and both after the
  // script that asked for the switch.
  EXPECT_EQ(ReadBytes(printLog), "create start\r\ndestroy start\r\ncreate two\r\n");
  // Only the second map's object is left: the cube A went with the start map.
  EXPECT_EQ(SceneObjects(run.Dump), std::vector<std::string>{"B TGameSphere 0 0"});
  // The position comes from the winning call's 0, 2, 0; the failed call's 5, 5, 5 must leave no
  // trace.
  const std::vector<std::string> player = DumpLines(run.Dump, "object\t1\tPlayer\t");
  ASSERT_EQ(player.size(), 1u);
  EXPECT_NE(player[0].find("\t0,2,0\t"), std::string::npos) << player[0];
  EXPECT_EQ(DumpLines(run.Dump, "game\tCurrentMapPath\t"),
            std::vector<std::string>{"game\tCurrentMapPath\t" + (game / "Mapas" / "two.zrm").string()});
}

}  // namespace
}  // namespace kv::test

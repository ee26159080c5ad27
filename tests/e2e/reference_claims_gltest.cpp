// What the generated reference and concepts.md say of the functions and columns that surprise a
// maker, played: each claim is a line of a small game's print log or of its scene dump.
#include <gtest/gtest.h>

#include "demo_play.h"
#include "game_fixture.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// A cube row of the start map.
std::map<std::string, std::string> CubeRow(const std::string& name, const std::string& x, const std::string& y) {
  return {{"Nome", name}, {"Tipo", "Cube"}, {"CodMaterial", "-1"}, {"PositionX", x}, {"PositionY", y},
          {"ScaleX", "1"},  {"ScaleY", "1"},   {"ScaleZ", "1"}};
}

std::map<std::string, std::string> MaterialRow() {
  std::map<std::string, std::string> row = {
      {"Cod", "1"}, {"Nome", "Stone"}, {"TexDisabled", "True"}, {"TexImageBrigtness", "1"}, {"TexImageGamma", "1"}};
  for (const char* side : {"BP", "FP"})
    for (const char* part : {"Ambiente", "Difuse", "Emission", "Specular"}) row[std::string(side) + part + "Color"] = "clWhite";
  return row;
}

// The map's scripts: OnCreate reads a material; MainLoop, at its first tick, tries each function.
const char* kOnCreate = "PrintLn('OnCreate: gamma ' + FloatToStr(GetMaterialImageGamma('Stone')));";
const char* kMainLoop = R"(var T: Integer;
var D0, D1: Float;
begin
  T := ReadGlobalVarDef('T', 0) + 1;
  WriteGlobalVar('T', T);
  if T = 1 then
  begin
    PrintLn('MainLoop: gamma ' + FloatToStr(GetMaterialImageGamma('Stone')));
    D0 := GetObjectDistance('Seeker', 'Goal');
    PointObjectTo('Seeker', 'Goal');
    MoveObject('Seeker', 1);
    D1 := GetObjectDistance('Seeker', 'Goal');
    if Abs(D1 - D0) < 0.5 then PrintLn('MoveObject after PointObjectTo: across');
    D0 := GetObjectDistance('Child', 'Parent');
    SetObjectHierarchicalParent('Child', 'Parent');
    PrintLn('Child from Parent: ' + FloatToStr(D0) + ', then ' + FloatToStr(GetObjectDistance('Child', 'Parent')) +
            '; x reads ' + FloatToStr(GetObjectPositionX('Child')));
    PrintLn('GetAudioVolume: ' + FloatToStr(GetAudioVolume('Box', 'Bell')));
    CreateCube('Made', 0, 20, 0, 1, 1, 1);
  end;
end;)";

TEST(ReferenceClaims, EachSurprisingFunctionAndColumnDoesWhatTheReferenceSays) {
  const fs::path game = SpoiledGame("claims", [](const fs::path& g) {
    WriteTable(g / "Data" / "Material.zrd", "CDSMaterial", {MaterialRow()});
    WriteTable(g / "Data" / "MapIndex.zri", "CDSMapList",
               {{{"Nome", "Start.zrm"}, {"ScriptOnCreate", kOnCreate}, {"ScriptMainLoop", kMainLoop},
                 {"Gravidade", "-30"}}});
    auto box = CubeRow("Box", "-6", "3");
    box["Solid"] = "True";  // no CollisionType, no SlideOrBounce
    for (const char* axis : {"X", "Y", "Z"}) box[std::string("CollisionScale") + axis] = "0.5";
    auto turned = CubeRow("Turned", "-3", "0");
    turned["TurnAngle"] = "90";  // no RotationOrder columns
    WriteTable(g / "Mapas" / "Start.zrm", "CDSMapa",
               {box, turned, CubeRow("Seeker", "0", "0"), CubeRow("Goal", "5", "0"), CubeRow("Parent", "3", "-5"),
                CubeRow("Child", "1", "-5")});
  });
  const fs::path log = FreshFolder("claims-log") / "print.log";
  const TGameRun run = RunProgram(game / "Game", {(game / "Game").string()},
                                  {{"KV_FRAMES", "10"}, {"KV_DT", "0.02"}, {"KV_PRINTLOG", log.string()}}, 120.0);
  ASSERT_EQ(run.Status, 0) << run.Stderr << run.BoxLog;
  EXPECT_EQ(run.BoxLog, "");
  // The first map's OnCreate runs before the materials are loaded; MainLoop finds them.
  EXPECT_EQ(ReadBytes(log),
            "OnCreate: gamma 0\r\n"
            "MainLoop: gamma 1\r\n"
            "MoveObject after PointObjectTo: across\r\n"
            "Child from Parent: 2, then 5.0990195274353; x reads 1\r\n"
            "GetAudioVolume: 0\r\n");
  // A solid row without CollisionType and SlideOrBounce is a dynamic body that bounces.
  EXPECT_EQ(FindDumpObject(run.Dump, "Box").Collider, "dynamic,bounce") << run.Dump;
  // It falls under the map's Gravidade: 10 ticks of 0.02 s at -30 take it about 0.66 down.
  EXPECT_LT(FindDumpObject(run.Dump, "Box").Y(), 2.5f) << run.Dump;
  // Angles without the RotationOrder columns are not applied.
  EXPECT_EQ(FindDumpObject(run.Dump, "Turned").Angles, "0,0,0") << run.Dump;
  // CreateCube's default 'Scene' puts the cube beside the map objects' parent named Scene.
  EXPECT_EQ(FindDumpObject(run.Dump, "Made").Depth, FindDumpObject(run.Dump, "Scene").Depth) << run.Dump;
  EXPECT_EQ(FindDumpObject(run.Dump, "Seeker").Depth, FindDumpObject(run.Dump, "Scene").Depth + 1) << run.Dump;
}

}  // namespace
}  // namespace kv::test

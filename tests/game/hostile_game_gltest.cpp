// The korvanta program on game folders made to hurt it: a script that never returns, a table that
// is a link out of the game folder, a truncated model, a picture that is not one, a cell far past
// its bound, an include fan-out, an oversize fire and a map that reloads itself. The game shows a
// box naming the fault, plays its frames, ends with status 0 and writes nothing into the folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <thread>

#include "game_fixture.h"
#include "map_fixture.h"
#include "support/md2_test_writer.h"
#include "support/wait_for.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// A run that does not end within this (stretched on a busy machine) is a hang: it is killed and
// fails.
constexpr double kHangSeconds = 120;

// The environment of a play: boxes answered Ignore (Abort would end the game), the scripts' time
// limit at 1 second.
std::map<std::string, std::string> HostileEnv(const std::string& frames) {
  return {{"KV_FRAMES", frames}, {"KV_BOXANSWER", "ignore"}, {"KV_SCRIPT_SECONDS", "1"}};
}

TGameRun Play(const fs::path& game, const std::string& frames, const std::map<std::string, std::string>& more = {}) {
  PlaceProgram(game / "Game");
  std::map<std::string, std::string> env = HostileEnv(frames);
  env.insert(more.begin(), more.end());
  return RunProgram(game / "Game", {(game / "Game").string()}, env, kHangSeconds);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A runaway OnLoop is stopped once, at its time limit, and stays off for the rest of the map: the
// other frames run at their own pace and KV_FRAMES ends the game. Stopped on every frame, as it
// used to be, the run would take past 50 seconds, beyond its limit here on a quiet machine (the
// limit stretches on a busy one, as every game run's does).
TEST(HostileGame, ARunawayLoopScriptIsStoppedOnceAndTheGameEndsAtItsFrames) {
  const fs::path game = FreshFolder("game");
  WriteMinimalGame(game);
  WriteTable(game / "Mapas" / "Start.zrm", "CDSMapa", {MapRow("Spinner", "Cube", {{"ScriptOnLoop", "while true do ;"}})});
  PlaceProgram(game / "Game");
  const TGameRun run = RunProgram(game / "Game", {(game / "Game").string()}, HostileEnv("50"), 45);
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  // The box names the script's place and the line it was stopped at, then says why.
  const std::vector<std::string> boxes = Lines(run.BoxLog);
  ASSERT_EQ(boxes.size(), 1u) << run.BoxLog;
  EXPECT_TRUE(boxes[0].starts_with("Script Error|2|The OnLoop script of \"Spinner\" on map Mapas\\Start.zrm (column "
                                   "ScriptOnLoop), line 1, column "))
      << boxes[0];
  EXPECT_TRUE(boxes[0].ends_with(":\\nThe OnLoop script of \"Spinner\" ran for more than 1 second and was stopped. It "
                                 "stays off for the rest of the map."))
      << boxes[0];
  EXPECT_EQ(DumpLines(run.Dump, "ticks"), std::vector<std::string>{"ticks\t50"});
}

// A start map's OnCreate held inside one host call (an endless database query) is stopped there at
// its time limit, with the box naming the call's line and column, and the game plays its frames.
TEST(HostileGame, AnEndlessQueryInTheFirstOnCreateIsStoppedAtItsTimeLimit) {
  const fs::path game = FreshFolder("game");
  WriteMinimalGame(game);
  WriteTable(game / "Data" / "MapIndex.zri", "CDSMapList",
             {{{"Nome", "Start.zrm"},
               {"ScriptOnCreate",
                "var db: TADOConnection; db := TADOConnection.Create(':memory:');\n"
                "db.ExecuteSQL('with recursive r(n) as (select 1 union all select n + 1 from r) select count(*) from r');"}}});
  const TGameRun run = Play(game, "5");
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  const std::vector<std::string> boxes = Lines(run.BoxLog);
  ASSERT_EQ(boxes.size(), 1u) << run.BoxLog;
  const std::string script = "The OnCreate script of \"Mapas\\Start.zrm\"";
  EXPECT_EQ(boxes[0], "Script Error|2|" + script + " (Data\\MapIndex.zri, column ScriptOnCreate), line 2, column 4:\\n" +
                          script + " ran for more than 1 second and was stopped: the rest of it was skipped.")
      << boxes[0];
  EXPECT_EQ(DumpLines(run.Dump, "ticks"), std::vector<std::string>{"ticks\t5"});
}

// A script's faults name the map, the object, the script's column and the line and column, in the
// box and as plain lines on stderr; one repeated every frame is shown once and counted.
TEST(HostileGame, ScriptFaultsNameTheirPlaceAndARepeatedOneIsShownOnce) {
  const fs::path game = FreshFolder("game");
  WriteMinimalGame(game);
  WriteTable(game / "Mapas" / "Start.zrm", "CDSMapa",
             {MapRow("Door", "Cube", {{"ScriptOnLoop", "if GetObjectPositionX('Door') = 0\nbegin end;"}}),
              MapRow("Vault", "Cube", {{"ScriptOnLoop", "ShowObject('Door');\nShowObject('Gemm');"}})});
  const TGameRun run = Play(game, "5");
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  const std::string door = "The OnLoop script of \"Door\" on map Mapas\\Start.zrm (column ScriptOnLoop)";
  const std::string vault = "The OnLoop script of \"Vault\" on map Mapas\\Start.zrm (column ScriptOnLoop)";
  std::vector<std::string> boxes = Lines(run.BoxLog);
  std::sort(boxes.begin(), boxes.end());
  EXPECT_EQ(boxes, (std::vector<std::string>{
                       "ERROR|18|" + door +
                           ":\\nThen expected [line: 2, column: 1]\\nScript compiled with errors. Can't execute!\\n",
                       "Script Error|2|" + vault + ", line 2, column 1:\\nObject \"Gemm\" not found."}))
      << run.BoxLog;
  for (const std::string& line :
       {door + ", line 2, column 1: Then expected", door + ": Script compiled with errors. Can't execute!",
        vault + ", line 2, column 1: Object \"Gemm\" not found.",
        "Script Error: " + vault + ", line 2, column 1: Object \"Gemm\" not found. (came again 4 times)"})
    EXPECT_NE(run.Stderr.find(line + "\n"), std::string::npos) << line << "\n" << run.Stderr;
  EXPECT_EQ(run.Stderr.find("ERROR|"), std::string::npos) << run.Stderr;
}

// Without a time limit a script that never returns still lets the window close: the close stops
// the run without a box and the game ends.
TEST(HostileGame, ClosingTheWindowStopsAScriptThatNeverReturns) {
  const fs::path game = FreshFolder("game");
  WriteMinimalGame(game);
  // The marker's loop script runs first on each tick and ends, so its print tells that the first
  // tick has come and the spinner spins.
  WriteTable(game / "Mapas" / "Start.zrm", "CDSMapa",
             {MapRow("Marker", "Cube", {{"ScriptOnLoop", "PrintLn('tick');"}}),
              MapRow("Spinner", "Cube", {{"ScriptOnLoop", "while true do ;"}})});
  const std::string caption = "spinning-" + std::to_string(getpid());
  const fs::path printLog = game.parent_path() / "print.log";
  fs::remove(printLog);
  WriteTable(game / "Data" / "MapIndex.zri", "CDSMapList",
             {{{"Nome", "Start.zrm"}, {"ScriptOnCreate", "SetWindowCaption('" + caption + "');"}}});
  auto env = HostileEnv("0");
  env["KV_SCRIPT_SECONDS"] = "0";
  env["KV_PRINTLOG"] = printLog.string();
  PlaceProgram(game / "Game");
  TGameRun run;
  std::thread play([&] { run = RunProgram(game / "Game", {(game / "Game").string()}, env, kHangSeconds); });
  const unsigned long window = WaitForWindow(caption, 60);
  // The first tick comes right after the start; its OnLoop then spins until the close.
  if (window) WaitFor([&] { return ReadBytes(printLog).find("tick") != std::string::npos; });
  if (window) SendCloseRequest(window);
  play.join();
  ASSERT_NE(window, 0u) << "the game's window never showed\n" << run.Stderr;
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  EXPECT_EQ(run.BoxLog, "");
  // The close came while a tick ran the loop script.
  const std::vector<std::string> ticks = DumpLines(run.Dump, "ticks");
  ASSERT_EQ(ticks.size(), 1u) << run.Dump;
  EXPECT_NE(ticks[0], "ticks\t0");
}

// One hostile piece of a game folder: what it writes into a minimal game whose start map's
// OnCreate switches to Mapas\Bad.zrm (a map that fails to load shows its box and the game goes
// on), and a text the box log then holds ("" for no box at all).
struct THostileCase {
  const char* Name;
  std::function<void(const fs::path& game)> Spoil;
  std::string Shown;
};

void WriteBadMap(const fs::path& game, const std::vector<std::map<std::string, std::string>>& rows,
                 const std::string& onCreate = "") {
  WriteTable(game / "Mapas" / "Bad.zrm", "CDSMapa", rows);
  WriteTable(game / "Data" / "MapIndex.zri", "CDSMapList",
             {{{"Nome", "Start.zrm"}, {"ScriptOnCreate", "LoadMap('Bad.zrm', 0, 0, 0, 0);"}},
              {{"Nome", "Bad.zrm"}, {"ScriptOnCreate", onCreate}}});
}

// Data\RayEffects.zrd of one bolt "Bolt" asking for 2^31 - 1 points.
void WriteRayTable(const fs::path& game) {
  WriteTable(game / "Data" / "RayEffects.zrd", "CDSRayEfect",
             {{{"Codigo", "1"}, {"Nome", "Bolt"}, {"MaxPoints", "2147483647"}, {"TargetPointY", "5"}}});
}

TEST(HostileGame, HostileGameFoldersPlayTheirFramesWithABoxNamingTheFault) {
  const std::vector<THostileCase> cases = {
      {"table linked out of the game folder",
       [](const fs::path& g) {
         const fs::path outside = g.parent_path() / "outside.zrd";
         WriteTable(outside, "CDSObjeto",
                    {{{"Cod", "1"}, {"Modelo", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"}, {"FileName", "t.obj"}}});
         fs::create_symlink(outside, g / "Data" / "Objeto.zrd");
         WriteBadMap(g, {MapRow("Rock", "FreeForm", {{"CodObjeto", "1"}})});
       },
       "Objeto.zrd"},
      {"truncated model",
       [](const fs::path& g) {
         const std::string md2 = WriteMD2({"run01", "run02"});
         WriteTable(g / "Data" / "AnimObjects.zrd", "CDSAnimObject",
                    {{{"Cod", "1"}, {"Modelo", md2.substr(0, md2.size() / 2)}, {"FileName", "cut.md2"}}});
         WriteBadMap(g, {MapRow("Walker", "AnimObj", {{"CodObjeto", "1"}})});
       },
       "AnimObjects.zrd: table CDSAnimObject, row 1, column Modelo: "},
      {"picture that is not one",
       [](const fs::path& g) {
         WriteTable(g / "Data" / "HeightMap.zrd", "CDSHeightMaps", {{{"Cod", "1"}, {"Imagem", "BMnot a picture"}}});
         WriteBadMap(g, {MapRow("Hills", "HeightMap", {{"CodObjeto", "1"}})});
       },
       "HeightMap.zrd: table CDSHeightMaps, row 1, column Imagem: "},
      {"number cell far past its bound",
       [](const fs::path& g) {
         WriteTable(g / "Data" / "WaterPlane.zrd", "CDSWaterPlane", {{{"Codigo", "1"}, {"Resolution", "2000000000"}}});
         WriteBadMap(g, {MapRow("Sea", "WaterPlane", {{"CodObjeto", "1"}})});
       },
       ""},
      {"include fan-out",
       [](const fs::path& g) {
         // 64 x 64 x 64 reads of a small file.
         std::string wide, mid;
         for (int i = 0; i < 64; ++i) wide += "{$I 'mid.inc'}\n", mid += "{$I 'leaf.inc'}\n";
         WriteBytes(g / "wide.inc", wide);
         WriteBytes(g / "mid.inc", mid);
         WriteBytes(g / "leaf.inc", std::string(64, ' '));
         WriteBadMap(g, {MapRow("Crate", "Cube")}, "{$I 'wide.inc'}");
       },
       // Game scripts have no include folders: the fan-out ends at its first include.
       "Couldn't find file \"wide.inc\" on input paths"},
      {"oversize fire",
       [](const fs::path& g) {
         WriteTable(g / "Data" / "FireEfects.zrd", "CDSFireEfect",
                    {{{"Codigo", "1"}, {"Nome", "Blaze"}, {"MaxParticles", "2000000000"}, {"ParticleInterval", "0.0001"},
                      {"ParticleLife", "100"}}});
         WriteBadMap(g, {MapRow("Torch", "Cube", {{"EfectList", "Blaze&Fire#"}})});
       },
       ""},
      {"oversize ray",
       [](const fs::path& g) {
         WriteRayTable(g);
         WriteBadMap(g, {MapRow("Rod", "Cube", {{"EfectList", "Bolt&Ray#"}})});
       },
       ""},
      {"map that reloads itself",
       [](const fs::path& g) { WriteBadMap(g, {MapRow("Crate", "Cube")}, "LoadMap('Bad.zrm', 0, 0, 0, 0);"); }, ""},
  };
  for (const THostileCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path game = FreshFolder(c.Name);
    WriteMinimalGame(game);
    c.Spoil(game);
    const std::string before = FolderListing(game);
    const TGameRun run = Play(game, "20");
    EXPECT_EQ(run.Status, 0) << run.Stderr << run.BoxLog;
    EXPECT_EQ(DumpLines(run.Dump, "ticks"), std::vector<std::string>{"ticks\t20"});
    if (c.Shown.empty())
      EXPECT_EQ(run.BoxLog, "");
    else
      EXPECT_NE(run.BoxLog.find(c.Shown), std::string::npos) << run.BoxLog;
    fs::remove(game / "Game");
    EXPECT_EQ(FolderListing(game), before);
  }
}

// Maps that switch to one another as soon as they are entered: from their OnCreate, from their
// OnDestroy, or a map that reloads itself. A tick of the map entered runs before the next switch,
// so the game plays its frames and KV_FRAMES ends it; the print log shows a tick between any two
// loads.
TEST(HostileGame, MapsThatLoadEachOtherTickBetweenTheirSwitchesAndEndAtTheirFrames) {
  struct TCase {
    const char* Name;
    std::vector<std::map<std::string, std::string>> Index;
  };
  const auto map = [](const char* name, const char* onCreate, const char* onDestroy) {
    return std::map<std::string, std::string>{{"Nome", name},
                                              {"ScriptOnCreate", std::string("PrintLn('load');") + onCreate},
                                              {"ScriptOnDestroy", onDestroy},
                                              {"ScriptMainLoop", "PrintLn('tick');"}};
  };
  const std::vector<TCase> cases = {
      {"OnCreate to each other",
       {map("Start.zrm", "LoadMap('Two.zrm', 0, 0, 0, 0);", ""), map("Two.zrm", "LoadMap('Start.zrm', 0, 0, 0, 0);", "")}},
      {"OnDestroy to each other",
       {map("Start.zrm", "LoadMap('Two.zrm', 0, 0, 0, 0);", "LoadMap('Two.zrm', 0, 0, 0, 0);"),
        map("Two.zrm", "", "LoadMap('Start.zrm', 0, 0, 0, 0);")}},
      {"reloading itself", {map("Start.zrm", "LoadMap('Start.zrm', 0, 0, 0, 0);", ""), map("Two.zrm", "", "")}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path game = FreshFolder(c.Name);
    WriteMinimalGame(game);
    WriteTable(game / "Mapas" / "Two.zrm", "CDSMapa", {MapRow("Crate", "Cube")});
    WriteTable(game / "Data" / "MapIndex.zri", "CDSMapList", c.Index);
    const fs::path printLog = game.parent_path() / "print.log";
    fs::remove(printLog);
    const TGameRun run = Play(game, "100", {{"KV_PRINTLOG", printLog.string()}});
    EXPECT_EQ(run.Status, 0) << run.Stderr << run.BoxLog;
    EXPECT_EQ(DumpLines(run.Dump, "ticks"), std::vector<std::string>{"ticks\t100"});
    EXPECT_EQ(run.BoxLog, "");
    const std::vector<std::string> lines = Lines(ReadBytes(printLog));
    EXPECT_GE(std::count(lines.begin(), lines.end(), "load\r"), 10) << "the maps stopped switching";
    for (size_t i = 1; i < lines.size(); ++i)
      ASSERT_FALSE(lines[i - 1] == "load\r" && lines[i] == "load\r") << "two loads without a tick, at line " << i + 1;
  }
}

// Every hostile piece in one folder, played for 200 ticks: a start map whose "Spinner" runs away in
// its OnLoop for three ticks (each stopped at the 1-second limit; the fourth asks for the next map)
// and whose "Rock" reads a data table that is a link out of the game folder, a fire asking for two
// billion particles and a ray bolt asking for 2^31 - 1 points on both maps, and a map whose OnCreate loads it again, so the remaining ticks
// reload it over and over. The memory bound holds for the whole run: the capped fire and bolt, the stopped
// runs and every reload together. The run takes about 7 seconds in the sanitized build, 3 of them
// the stopped ticks.
TEST(HostileGame, EveryHostilePieceTogetherPlaysTwoHundredTicksWithinItsMemoryBound) {
  const fs::path game = FreshFolder("game");
  WriteMinimalGame(game);
  const fs::path outside = game.parent_path() / "outside.zrd";
  WriteTable(outside, "CDSObjeto", {{{"Cod", "1"}, {"Modelo", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"}, {"FileName", "t.obj"}}});
  fs::create_symlink(outside, game / "Data" / "Objeto.zrd");
  WriteTable(game / "Data" / "FireEfects.zrd", "CDSFireEfect",
             {{{"Codigo", "1"}, {"Nome", "Blaze"}, {"MaxParticles", "2000000000"}, {"ParticleInterval", "0.0001"},
               {"ParticleLife", "100"}}});
  WriteRayTable(game);
  // Three runaways, each stopped once, and a clock that moves on to the looping map.
  const std::string clock =
      "SetObjectPosition('Clock', GetObjectPositionX('Clock') + 1, 0, 0);"
      " if GetObjectPositionX('Clock') >= 3 then LoadMap('Loop.zrm', 0, 0, 0, 0);";
  WriteTable(game / "Mapas" / "Start.zrm", "CDSMapa",
             {MapRow("Spinner1", "Cube", {{"ScriptOnLoop", "while true do ;"}}),
              MapRow("Spinner2", "Cube", {{"ScriptOnLoop", "while true do ;"}}),
              MapRow("Spinner3", "Cube", {{"ScriptOnLoop", "while true do ;"}}), MapRow("Clock", "Cube", {{"ScriptOnLoop", clock}}),
              MapRow("Torch", "Cube", {{"EfectList", "Blaze&Fire#Bolt&Ray#"}}), MapRow("Rock", "FreeForm", {{"CodObjeto", "1"}})});
  WriteTable(game / "Mapas" / "Loop.zrm", "CDSMapa",
             {MapRow("Torch", "Cube", {{"EfectList", "Blaze&Fire#Bolt&Ray#"}})});
  WriteTable(game / "Data" / "MapIndex.zri", "CDSMapList",
             {{{"Nome", "Start.zrm"}}, {{"Nome", "Loop.zrm"}, {"ScriptOnCreate", "PrintLn('loaded'); LoadMap('Loop.zrm', 0, 0, 0, 0);"}}});
  const std::string before = FolderListing(game);
  const fs::path printLog = game.parent_path() / "print.log";
  fs::remove(printLog);

  const TGameRun run = Play(game, "200", {{"KV_PRINTLOG", printLog.string()}});

  EXPECT_EQ(run.Status, 0) << run.Stderr << run.BoxLog;
  EXPECT_EQ(DumpLines(run.Dump, "ticks"), std::vector<std::string>{"ticks\t200"});
  EXPECT_EQ(DumpLines(run.Dump, "game\tCurrentMapPath\t"),
            std::vector<std::string>{"game\tCurrentMapPath\t" + (game / "Mapas" / "Loop.zrm").string()});
  // Loop.zrm reloaded itself many times (about once every two or three ticks).
  const std::vector<std::string> loads = Lines(ReadBytes(printLog));
  EXPECT_GE(loads.size(), 20u);
  EXPECT_EQ(std::count(loads.begin(), loads.end(), "loaded\r"), std::ptrdiff_t(loads.size()));
  // The documented boxes only: the stopped runs, and the refused table at each map load.
  const std::string stopped =
      "\" ran for more than 1 second and was stopped. It stays off for the rest of the map.";
  int stops = 0, refusals = 0;
  for (const std::string& line : Lines(run.BoxLog)) {
    if (line.rfind("Script Error|2|The OnLoop script of \"Spinner", 0) == 0 && line.ends_with(stopped)) ++stops;
    else if (line.find("Objeto.zrd") != std::string::npos) ++refusals;
    else ADD_FAILURE() << "unexpected box: " << line;
  }
  EXPECT_EQ(stops, 3) << run.BoxLog;
  EXPECT_GT(refusals, 0) << run.BoxLog;
  const int64_t peak = PeakMemory(run.Dump);
  EXPECT_GT(peak, 0) << run.Dump;
  EXPECT_LT(peak, int64_t(300) << 20) << "peak memory " << peak << " bytes";
  fs::remove(game / "Game");
  EXPECT_EQ(FolderListing(game), before);
}

}  // namespace
}  // namespace kv::test

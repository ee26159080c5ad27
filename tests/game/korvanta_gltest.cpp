// The korvanta program on real game folders under an X display: the start, the boxes of games
// that cannot start, the ways to name a game, the project's settings and the test hooks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "game_fixture.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// Everything is read from the dump the run leaves behind: the tick count, the object tree, the
// player's place and the game's flags. The empty box log matters as much as the status, since a
// fault shown in a box can still end with status 0.
TEST(Korvanta, MinimalGameRunsItsTicksAndDumpsTheFixedTreeInOrder) {
  const fs::path game = FreshFolder("game");
  WriteMinimalGame(game);
  const TGameRun run = PlayCopy(game, "Game", {{"KV_FRAMES", "5"}});
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  EXPECT_EQ(run.BoxLog, "");
  EXPECT_EQ(DumpLines(run.Dump, "ticks"), std::vector<std::string>{"ticks\t5"});
  // Depth and name of every object, in child order; the unnamed ones are the post effect and
  // the three dialog objects of the game start.
  std::vector<std::string> tree;
  for (const std::string& line : DumpLines(run.Dump, "object\t")) {
    // An object line holds depth, name and more, parted by tabs. For "object\t1\tPlayer\t..."
    // depth is 7 and name is 9, the next tab is at 15, so the 8 characters from 7 give
    // "1\tPlayer". An unnamed object leaves just its depth and a tab.
    const size_t depth = line.find('\t') + 1, name = line.find('\t', depth) + 1;
    tree.push_back(line.substr(depth, line.find('\t', name) - depth));
  }
  // The parent of an entry is the nearest one above it whose depth is one less: MainCamera at
  // depth 2 belongs to Player, not to MainActor just before it. A reordered or reparented object
  // therefore fails the comparison even when the names are the same.
  const std::vector<std::string> expected = {
      "0\tShadowVolume", "1\tPlayer", "2\tLegs", "3\tTorso", "4\tHead", "4\tWeapon", "2\tMainActor", "3\tPActor",
      "2\tMainCamera", "1\tScene", "1\tFPSText", "1\tGLHUDText1", "1\t", "1\t", "1\t", "1\t"};
  EXPECT_EQ(tree, expected) << run.Dump;
  // The player starts where the project puts it; the camera is the engine's own.
  EXPECT_NE(DumpLines(run.Dump, "object\t1\tPlayer\t")[0].find("\t1,2,3\t"), std::string::npos);
  EXPECT_NE(DumpLines(run.Dump, "object\t2\tMainCamera\tTGLCamera\t").size(), 0u);
  EXPECT_EQ(DumpLines(run.Dump, "game\tStarted\t"), std::vector<std::string>{"game\tStarted\t1"});
  // The player has not turned: it faces +Z.
  EXPECT_EQ(DumpLines(run.Dump, "game\tPlayerHeading\t"), std::vector<std::string>{"game\tPlayerHeading\t0\t0,0,1"});
}

// A game folder that cannot start: its box, its stderr line and status 1, nothing written.
struct TBadGame {
  // Serves as the case's folder name as well as its trace text.
  const char* Name;
  std::function<void(const fs::path& game)> Spoil;
  // Compared with the start of the box log only, so "Game|16|" leaves the rest of the message
  // open.
  std::string BoxLine;  // the box log line; "{game}" stands for the game folder
  // Looked for in the box log too, so it also pins down the part of the message BoxLine leaves
  // open.
  std::string Stderr;   // a text the error output holds
};

// Replaces the first "{game}" only, 6 characters long, and hands back a text without one
// unchanged.
std::string WithFolder(std::string text, const fs::path& game) {
  const size_t at = text.find("{game}");
  if (at != std::string::npos) text.replace(at, 6, game.string());
  return text;
}

TEST(Korvanta, GamesThatCannotStartShowTheirBoxEndWithStatusOneAndWriteNothing) {
  const std::vector<TBadGame> cases = {
      {"no project table", [](const fs::path& g) { fs::rename(g / "Game.zrp", g / "Other.zrp"); },
       "ERROR|18|ERROR: Project file not found!", "ERROR: Project file not found!"},
      {"missing start map", [](const fs::path& g) { WriteProject(g / "Game.zrp", {{"MapaInicial", "Missing.zrm"}}); },
       "ERROR|18|ERROR: Start map \"{game}/Mapas/Missing.zrm\" no found!", "Missing.zrm"},
      {"start map outside Mapas",
       [](const fs::path& g) {
         // A real map is put at the place the name leads to, so the box comes from the map lying
         // outside Mapas and not from a file that is absent.
         fs::copy_file(g / "Mapas" / "Start.zrm", g / "x.zrm");
         WriteProject(g / "Game.zrp", {{"MapaInicial", "..\\x.zrm"}});
       },
       "ERROR|18|ERROR: Start map \"{game}/Mapas/../x.zrm\" no found!", "x.zrm"},
      {"project not a table", [](const fs::path& g) { WriteBytes(g / "Game.zrp", "not a table"); }, "Game|16|",
       "Game.zrp"},
      {"no KeyUp column", [](const fs::path& g) { WriteProject(g / "Game.zrp", {{"KeyUp", "<drop>"}}); }, "Game|16|",
       "KeyUp"},
      {"KeyUp not a number", [](const fs::path& g) { WriteProject(g / "Game.zrp", {{"KeyUp", "abc"}}); },
       "Game|16|'abc' is not a valid integer value", "'abc' is not a valid integer value"},
      {"FontColor not a colour", [](const fs::path& g) { WriteProject(g / "Game.zrp", {{"FontColor", "nope"}}); },
       "Game|16|'nope' is not a valid integer value", "'nope'"},
      {"no skin", [](const fs::path& g) { fs::remove(g / "Data" / "DefaultSkin.bmp"); }, "Game|16|",
       "DefaultSkin.bmp"},
  };
  for (const TBadGame& bad : cases) {
    SCOPED_TRACE(bad.Name);
    const fs::path game = SpoiledGame(bad.Name, bad.Spoil);
    // Listed after the spoiling, so only what the run itself does to the folder can make the two
    // listings differ.
    const std::string before = FolderListing(game);
    // Five frames are asked for, so the zero ticks expected below show that the game never began
    // to play.
    const TGameRun run = RunProgram(game / "Game", {(game / "Game").string()}, {{"KV_FRAMES", "5"}});
    EXPECT_EQ(run.Status, 1) << run.Stderr;
    const std::string box = WithFolder(bad.BoxLine, game);
    EXPECT_EQ(run.BoxLog.substr(0, box.size()), box) << run.BoxLog;
    // The log has one line per box, so one line break means one box: a failed start must not set
    // off a second.
    EXPECT_EQ(std::count(run.BoxLog.begin(), run.BoxLog.end(), '\n'), 1) << run.BoxLog;
    EXPECT_NE(run.BoxLog.find(bad.Stderr), std::string::npos) << run.BoxLog;
    EXPECT_NE(run.Stderr.find(bad.Stderr), std::string::npos) << run.Stderr;
    // The dump is written even when the start fails, with no ticks and Started at 0.
    EXPECT_EQ(DumpLines(run.Dump, "ticks"), std::vector<std::string>{"ticks\t0"});
    EXPECT_EQ(DumpLines(run.Dump, "game\tStarted\t"), std::vector<std::string>{"game\tStarted\t0"});
    EXPECT_EQ(FolderListing(game), before);
  }
}

TEST(Korvanta, ARelativePrintLogIsWrittenInTheStartFolderNotTheGameFolder) {
  const fs::path game = FreshFolder("game");
  WriteMinimalGame(game);
  WriteTable(game / "Data" / "MapIndex.zri", "CDSMapList", {{{"Nome", "Start.zrm"}, {"ScriptOnCreate", "PrintLn('hello');"}}});
  // The process id keeps test processes that share a working folder from writing to the same log.
  const std::string relative = "relative_print_" + std::to_string(getpid()) + ".log";
  const TGameRun run = PlayCopy(game, "Game", {{"KV_FRAMES", "2"}, {"KV_PRINTLOG", relative}});
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  EXPECT_FALSE(fs::exists(game / relative));
  // PrintLn ends its line with a carriage return and a line feed, and the script runs once, so
  // these 7 bytes are the whole file.
  EXPECT_EQ(ReadBytes(fs::current_path() / relative), "hello\r\n");
  // The log lies in the working folder, not in a folder made for the test, so it has to be removed
  // here.
  fs::remove(fs::current_path() / relative);
}

TEST(Korvanta, ProjectIsNamedAfterTheExecutableUpToItsFirstDot) {
  const fs::path game = FreshFolder("game");
  WriteMinimalGame(game, "My");
  // "My.Game" cut at its first dot gives "My", the only project in the folder. Any other cut would
  // find no project table, which ends with status 1.
  const TGameRun run = PlayCopy(game, "My.Game", {{"KV_FRAMES", "1"}});
  EXPECT_EQ(run.Status, 0) << run.Stderr << run.BoxLog;
}

TEST(Korvanta, SymlinkPlaysTheFolderItLiesIn) {
  // Both folders hold a project of the same name that differs only in ProjectType, so the dumped
  // value tells which folder was played. Following the link to its target would give "in real".
  const fs::path real = FreshFolder("real"), linked = FreshFolder("linked");
  WriteMinimalGame(real, "Game", {{"ProjectType", "in real"}});
  WriteMinimalGame(linked, "Game", {{"ProjectType", "in linked"}});
  PlaceProgram(real / "Game");
  fs::create_symlink(real / "Game", linked / "Game");
  const TGameRun run = RunProgram(linked / "Game", {(linked / "Game").string()}, {{"KV_FRAMES", "1"}});
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  EXPECT_EQ(DumpLines(run.Dump, "game\tProjectType\t"), std::vector<std::string>{"game\tProjectType\tin linked"});
}

TEST(Korvanta, UnderItsOwnNamePlaysTheGameFolderOrProjectFileGiven) {
  const fs::path game = FreshFolder("game");
  WriteMinimalGame(game, "Quest");
  // The folder holds a single project table, so naming the folder is as clear as naming the file.
  for (const fs::path& target : {game, game / "Quest.zrp"}) {
    SCOPED_TRACE(target);
    const TGameRun run = RunProgram(KorvantaProgram(), {"korvanta", target.string()}, {{"KV_FRAMES", "1"}});
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    // The name comes from the project table found, not from the name the program was started
    // under.
    EXPECT_EQ(DumpLines(run.Dump, "game\tExecutableName\t"), std::vector<std::string>{"game\tExecutableName\tQuest"});
  }
}

TEST(Korvanta, UnusableCommandLinesEndWithOneLineAndStatusTwo) {
  const fs::path two = FreshFolder("two");
  WriteMinimalGame(two, "A");
  // A second project table leaves no single project to pick when only the folder is named.
  WriteProject(two / "B.zrp");
  const std::vector<std::vector<std::string>> lines = {
      {"korvanta"}, {"korvanta", two.string()}, {"korvanta", (two / "missing").string()}, {"korvanta", "a", "b"}};
  for (const auto& args : lines) {
    // The first line has no argument after the program's name, so args[1] may be read only after
    // the size check.
    SCOPED_TRACE(args.size() > 1 ? args[1] : "no argument");
    const TGameRun run = RunProgram(KorvantaProgram(), args);
    // Status 2 sets a bad command line apart from a game that cannot start, which ends with 1 and
    // a box.
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(std::count(run.Stderr.begin(), run.Stderr.end(), '\n'), 1) << run.Stderr;
    EXPECT_EQ(run.BoxLog, "");
  }
}

// The dump lines a project's settings give.
TEST(Korvanta, ProjectSettingsReachTheGame) {
  struct TSetting {
    // Columns that differ from the minimal game's project; an empty map tests its defaults.
    std::map<std::string, std::string> Project;
    std::vector<std::string> Lines;  // dump lines that must be there
  };
  // Some rows show a rule. A size of 1280x1024 falls to 800x600, not to the default 1024x768. A
  // colour may be a name, a decimal or a $ hex number, and "$20" is likewise read as key 32.
  // Hiding the cursor and locking the mouse each take one off the cursor count: visible and
  // unlocked gives 1, visible and locked 0, hidden and locked -1.
  const std::vector<TSetting> cases = {
      {{{"Resolucao", "1280x1024"}}, {"game\tFullScreenSize\t800x600"}},
      {{{"Resolucao", "640x480"}}, {"game\tFullScreenSize\t640x480"}},
      {{{"ProjectType", "Third Person Dynamic"}}, {"object\t2\tMainCamera\t"}},
      {{{"ProjectType", "third person dynamic"}}, {"object\t2\tMainCamera\t"}},
      {{{"FontItalic", "true"}, {"FontName", "Times"}, {"FontSize", "12"}},
       {"game\tFont\tTimes\t12\t$00FFFFFF\titalic", "game\tFPSFont\tTimes\t12\t$00FFFFFF\titalic"}},
      {{{"FontBold", "true"}, {"FontUnderline", "true"}}, {"game\tFont\tArial\t10\t$00FFFFFF\tbold,underline"}},
      {{{"FontColor", "clRed"}}, {"game\tFont\tArial\t10\t$000000FF\tregular"}},
      {{{"FontColor", "255"}}, {"game\tFont\tArial\t10\t$000000FF\tregular"}},
      {{{"FontColor", "$000000FF"}}, {"game\tFont\tArial\t10\t$000000FF\tregular"}},
      {{{"MouseLock", "true"}, {"MouseVisible", "false"}}, {"game\tCursorCount\t-1", "game\tMouseLook\t1"}},
      {{{"MouseLock", "true"}, {"MouseVisible", "true"}}, {"game\tCursorCount\t0", "game\tMouseLook\t1"}},
      {{{"MouseVisible", "true"}}, {"game\tCursorCount\t1", "game\tMouseLook\t0"}},
      {{{"KeyUp", "87"}, {"KeyAction", "$20"}}, {"game\tKeyCodes\t87,40,37,39,32,32"}},
      {{}, {"game\tClipping\t1\t150", "game\tMouseSpeed\t7", "game\tActorFormat\t3DS", "game\tFullScreenSize\t1024x768"}},
  };
  for (const TSetting& setting : cases) {
    const fs::path game = FreshFolder("game");
    WriteMinimalGame(game, "Game", setting.Project);
    const TGameRun run = PlayCopy(game, "Game", {{"KV_FRAMES", "1"}});
    // Stops the whole test, as the checks below would only repeat the failure on a dump that means
    // little.
    ASSERT_EQ(run.Status, 0) << run.Stderr;
    for (const std::string& line : setting.Lines) {
      // Names the case by the value of its first column in key order; an empty map has no first
      // entry to read.
      SCOPED_TRACE(setting.Project.empty() ? "defaults" : setting.Project.begin()->second);
      EXPECT_FALSE(DumpLines(run.Dump, line).empty()) << line << "\n" << run.Dump;
    }
    // Only the exact project type moves the camera below Scene.
    const bool third = setting.Project.count("ProjectType") && setting.Project.at("ProjectType") == "Third Person Dynamic";
    // MainCamera has depth 2 under Player and under Scene alike, so its depth cannot tell the two
    // apart. Its place can: a first child comes right after its parent in the dump.
    const std::vector<std::string> scene = DumpLines(run.Dump, "object\t");
    const auto scenePos = std::find_if(scene.begin(), scene.end(), [](auto& l) { return l.find("\tScene\t") != std::string::npos; });
    ASSERT_NE(scenePos, scene.end());
    // Compares both ways: the exact type must put the camera right after Scene, and every other
    // case, the lower-case spelling included, must not. The end check covers Scene being the last
    // object.
    EXPECT_EQ(third, scenePos + 1 != scene.end() && (scenePos + 1)->find("\tMainCamera\t") != std::string::npos);
  }
}

// Ten ticks of 0.02 must add up to exactly 0.2, whatever the machine's speed. KV_SHOT lists
// path@number entries parted by commas, and the second file name holds both a comma and an @ to
// show that such a path still comes through whole.
TEST(Korvanta, FixedTicksGiveExactTimeAndEveryShotHasTheViewerSize) {
  const fs::path game = FreshFolder("game");
  WriteMinimalGame(game);
  const fs::path shots = FreshFolder("shot");
  const TGameRun run = PlayCopy(game, "Game",
                                {{"KV_FRAMES", "10"},
                                 {"KV_DT", "0.02"},
                                 {"KV_SHOT", (shots / "a.png").string() + "@3," + (shots / "b,@2.png").string() + "@7"}});
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  EXPECT_EQ(DumpLines(run.Dump, "time"), std::vector<std::string>{"time\t0.2"});
  for (const char* name : {"a.png", "b,@2.png"}) {
    SCOPED_TRACE(name);
    const std::string png = ReadBytes(shots / name);
    // A PNG has an 8-byte signature, then the header chunk's length and type, then width at byte
    // 16 and height at byte 20, so 24 bytes are needed for the reads below.
    ASSERT_GE(png.size(), 24u);
    // The signature's first byte is not a letter, so the text starts at index 1.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // PNG numbers have their high byte first: 0, 0, 3, 24 is 3 * 256 + 24 = 792. The cast to
    // uint8_t keeps a byte above 127 from turning negative where char is signed and spoiling the
    // higher bits.
    auto be32 = [&](size_t at) {
      return (unsigned(uint8_t(png[at])) << 24) | (unsigned(uint8_t(png[at + 1])) << 16) |
             (unsigned(uint8_t(png[at + 2])) << 8) | unsigned(uint8_t(png[at + 3]));
    };
    EXPECT_EQ(be32(16), 792u);
    EXPECT_EQ(be32(20), 568u);
  }
}

TEST(Korvanta, CursorFileSetsTheCursorAndAnUnreadableOneKeepsTheDefault) {
  // A 2 x 2 cursor, 32 bits per pixel, hot spot (1, 0).
  std::string cur = std::string("\0\0\x02\0\x01\0", 6) + std::string("\x02\x02\0\0\x01\0\0\0\x48\0\0\0\x16\0\0\0", 16) +
                    std::string("\x28\0\0\0\x02\0\0\0\x04\0\0\0\x01\0\x20\0", 16) + std::string(24, '\0') +
                    std::string(16, '\xff') + std::string(8, '\0');
  // Each pair is the cursor file's bytes and the CustomCursor flag the dump should then show.
  for (const auto& [bytes, loaded] : {std::pair{cur, "1"}, std::pair{std::string("garbage"), "0"}}) {
    const fs::path game = FreshFolder("game");
    WriteMinimalGame(game);
    WriteBytes(game / "Data" / "CURSOS.CUR", bytes);
    const TGameRun run = PlayCopy(game, "Game", {{"KV_FRAMES", "1"}});
    // Holds for both files: a cursor that cannot be read does not stop the game.
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_EQ(DumpLines(run.Dump, "game\tCustomCursor\t"), std::vector<std::string>{std::string("game\tCustomCursor\t") + loaded});
    // Wrapped in a string so that the text is compared, not the pointers.
    if (std::string(loaded) == "0") {
      EXPECT_NE(run.Stderr.find("CURSOS.CUR"), std::string::npos) << run.Stderr;
    }
  }
}

}  // namespace
}  // namespace kv::test

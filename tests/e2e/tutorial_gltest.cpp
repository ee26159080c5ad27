// docs/making-a-game.md followed to the letter: its files are taken from the page's fenced blocks
// marked `file=PATH`, its build script builds the game folder with this build's kvtables, and its
// hook command lines play it, so the page's game and commands cannot drift from the runtime.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../run_command.h"
#include "doc_page.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

const fs::path kPage = fs::path(KV_SOURCE_DIR) / "docs" / "making-a-game.md";

class Tutorial : public testing::Test {
protected:
  // Writes the page's files into a fresh folder and runs its build script there.
  void SetUp() override {
    page_ = ReadDocPage(kPage);
    root_ = FreshFolder("tutorial");
    std::string out;
    ASSERT_EQ(BuildPageGame(root_, {&page_}, "cubes", out), 0) << out;
    game_ = root_ / "cubes" / "game";
  }

  // The page's command that sets `variable`.
  TPageCommand CommandWith(const char* variable) {
    for (const TPageCommand& command : page_.Commands)
      if (command.Env.contains(variable)) return command;
    ADD_FAILURE() << "the page has no command with " << variable;
    return {};
  }

  // Builds the text table `source` (below cubes/) into the game folder again, after a test changed it.
  void RebuildTable(const std::string& source) {
    const std::string kvtables = "'" + (fs::path(KV_BINARY_DIR) / "tools" / "kvtables" / "kvtables").string() + "'";
    const std::string target = source.substr(0, source.size() - 4);  // without ".txt"
    const std::string command =
        kvtables + " build '" + (root_ / "cubes" / source).string() + "' '" + (game_ / target).string() + "' 2>&1";
    std::string out;
    ASSERT_EQ(RunCommand(command, out), 0) << out;
  }

  TDocPage page_;
  fs::path root_, game_;
};

// Orange as the crate's planks are drawn (255, 140, 0): textured and unlit.
size_t OrangePixels(const TShot& shot) {
  size_t orange = 0;
  for (size_t i = 0; i + 2 < shot.Rgb.size(); i += 3)
    orange += shot.Rgb[i] > 235 && shot.Rgb[i + 1] > 120 && shot.Rgb[i + 1] < 160 && shot.Rgb[i + 2] < 30;
  return orange;
}

TEST_F(Tutorial, TheGameStartsWithTheCrateInViewTurnedByItsScript) {
  const TPageCommand command = CommandWith("KV_SHOT");
  const TPagePlay play = PlayPageCommand(game_, command);
  ASSERT_EQ(play.Run.Status, 0) << play.Run.Stderr;
  EXPECT_EQ(play.Run.BoxLog, "");
  // PrintLn ends its lines as Windows does.
  EXPECT_EQ(play.PrintLog, "first.zrm: the crate is ready\r\n");
  ExpectPageOutputs(page_, command, play);
  ASSERT_EQ(play.Shots.size(), 1u);
  EXPECT_GT(OrangePixels(play.Shots.begin()->second), 1000u);
  // 30 ticks of 2 degrees: the crate has turned (the angle reads modulo 360).
  EXPECT_EQ(FindDumpObject(play.Run.Dump, "Crate").Angles, "0,60,0") << play.Run.Dump;
  WritePageShots(page_, play);
}

TEST_F(Tutorial, WalkingAheadThroughTheGateReachesTheSecondMap) {
  // The second map's first tick says how far the camera is from the player: the page's
  // ReloadMainActor has put it back at its start place, 10 units behind, not left it by the gate.
  const fs::path source = root_ / "cubes" / "Data" / "MapIndex.zri.txt";
  std::string index = ReadBytes(source);
  const std::string onCreate = "PrintLn('second.zrm: you made it');\nReloadMainActor;\nEND\n";
  ASSERT_NE(index.find(onCreate), std::string::npos) << index;
  index.insert(index.find(onCreate) + onCreate.size(),
               "ScriptMainLoop = <<END\nif ReadGlobalVarDef('Seen', 0) = 0 then\nbegin\n  WriteGlobalVar('Seen', 1);\n"
               "  if GetObjectDistance('Player', 'MainCamera') > 5 then PrintLn('camera behind')\n"
               "  else PrintLn('camera near');\n"
               "end;\nEND\n");
  WriteBytes(source, index);
  ASSERT_NO_FATAL_FAILURE(RebuildTable("Data/MapIndex.zri.txt"));
  const TPageCommand command = CommandWith("KV_KEYS");
  const TPagePlay play = PlayPageCommand(game_, command);
  ASSERT_EQ(play.Run.Status, 0) << play.Run.Stderr;
  EXPECT_EQ(play.Run.BoxLog, "");
  // Until the switch the player may touch the gate at another tick: its line may come twice.
  EXPECT_EQ(play.PrintLog.find("first.zrm: the crate is ready\r\nfirst.zrm: through the gate\r\n"), 0u)
      << play.PrintLog;
  EXPECT_TRUE(play.PrintLog.ends_with("second.zrm: you made it\r\ncamera behind\r\n")) << play.PrintLog;
  const std::vector<std::string> map = DumpLines(play.Run.Dump, "game\tCurrentMapPath\t");
  ASSERT_EQ(map.size(), 1u) << play.Run.Dump;
  EXPECT_TRUE(map[0].ends_with("/Mapas/second.zrm")) << map[0];
  // On the way the gate's blue frame fills the middle of the view; on the second map the floor is green.
  ASSERT_EQ(play.Shots.size(), 2u);
  const TShot& gate = play.Shots.at("gate.png");
  const TShot& second = play.Shots.at("second-map.png");
  ASSERT_GT(gate.Width, 0);
  ASSERT_GT(second.Width, 0);
  const uint8_t* floor = second.At(second.Width / 2, second.Height * 7 / 8);
  EXPECT_TRUE(floor[1] > 100 && floor[0] < 80 && floor[2] < 80)
      << int(floor[0]) << "," << int(floor[1]) << "," << int(floor[2]);
  WritePageShots(page_, play);
}

// The hidden-helper recipe's row alone, without its map script: the row says Visible = false, the
// runtime draws it as the docs say, and validate's warning is the one the recipe shows.
TEST_F(Tutorial, ARowsVisibleFalseIsDrawnAndValidateSaysWhy) {
  const TDocPage recipe = ReadDocPage(fs::path(KV_SOURCE_DIR) / "docs" / "recipes" / "hidden-helper.md");
  ASSERT_EQ(recipe.Appends.size(), 1u);
  const fs::path source = root_ / "cubes" / "Mapas" / "first.zrm.txt";
  WriteBytes(source, ReadBytes(source) + recipe.Appends[0].second);
  ASSERT_NO_FATAL_FAILURE(RebuildTable("Mapas/first.zrm.txt"));
  const std::string kvtables = "'" + (fs::path(KV_BINARY_DIR) / "tools" / "kvtables" / "kvtables").string() + "'";
  std::string out;
  RunCommand(kvtables + " validate '" + game_.string() + "' 2>&1", out);
  const size_t shown = recipe.Text.find("    warning: game/");
  ASSERT_NE(shown, std::string::npos) << "the recipe no longer shows validate's warning";
  const std::string warning = recipe.Text.substr(shown + 18, recipe.Text.find('\n', shown) - shown - 18);
  EXPECT_NE(out.find("warning: " + game_.string() + "/" + warning), std::string::npos) << out << "\n" << warning;
  const TPagePlay play =
      PlayPageCommand(game_, {{{"KV_DT", "0.02"}, {"KV_FRAMES", "30"}, {"KV_SHOT", "helper-shown.png@30"}}, {}});
  ASSERT_EQ(play.Run.Status, 0) << play.Run.Stderr;
  EXPECT_EQ(FindDumpObject(play.Run.Dump, "Helper").Visible, "1") << play.Run.Dump;
  // Its orange on the left of the way, as much as the crate's on the right.
  const TShot& shot = play.Shots.at("helper-shown.png");
  size_t left = 0;
  for (int y = 0; y < shot.Height; ++y)
    for (int x = 0; x < shot.Width * 45 / 100; ++x) {
      const uint8_t* p = shot.At(x, y);
      left += p[0] > 235 && p[1] > 120 && p[1] < 160 && p[2] < 30;
    }
  EXPECT_GT(left, 1000u);
}

TEST_F(Tutorial, AnEmptyKeyCellStopsTheStartWithThePagesMessage) {
  // The page's example: the project table with KeyUp = "" is refused naming table, row and column.
  std::string project = ReadBytes(root_ / "cubes" / "cubes.zrp.txt");
  const size_t key = project.find("KeyUp = 38\n");
  ASSERT_NE(key, std::string::npos);
  project.replace(key, 11, "KeyUp = \"\"\n");
  WriteBytes(root_ / "cubes" / "cubes.zrp.txt", project);
  ASSERT_NO_FATAL_FAILURE(RebuildTable("cubes.zrp.txt"));
  const std::string message = "cubes.zrp: table CDSProjeto, row 1, column KeyUp: '' is not a valid integer value";
  ASSERT_NE(page_.Text.find(message), std::string::npos) << "the page no longer shows the message";
  const TPagePlay play = PlayPageCommand(game_, {{{"KV_FRAMES", "5"}, {"KV_BOXANSWER", "ok"}}, {}});
  EXPECT_EQ(play.Run.Status, 1);
  EXPECT_NE(play.Run.Stderr.find((game_ / message).string()), std::string::npos) << play.Run.Stderr;
}

// scripting.md's ShowGameMessage example played in the tutorial's game, where it takes the page's
// picture: the text, white, from (TextX, TextY) in lines no wider than LineSize pixels.
TEST_F(Tutorial, TheScriptingPagesMessageIsWrittenWhereAndAsThePageSays) {
  const TDocPage scripting = ReadDocPage(fs::path(KV_SOURCE_DIR) / "docs" / "scripting.md");
  const size_t at = scripting.Text.find("\n    ShowGameMessage(");
  ASSERT_NE(at, std::string::npos) << "scripting.md no longer shows a ShowGameMessage call";
  const std::string call = scripting.Text.substr(at + 5, scripting.Text.find('\n', at + 1) - at - 5);
  ASSERT_EQ(call.find("30, 30, 260, True);"), call.size() - 19) << call;
  // The page makes the call in the first map's MainLoop.
  const fs::path source = root_ / "cubes" / "Data" / "MapIndex.zri.txt";
  std::string index = ReadBytes(source);
  const size_t first = index.find("Gravidade = -30\n");
  ASSERT_NE(first, std::string::npos);
  index.insert(first + 16, "ScriptMainLoop = <<END\n" + call + "\nEND\n");
  WriteBytes(source, index);
  ASSERT_NO_FATAL_FAILURE(RebuildTable("Data/MapIndex.zri.txt"));
  const TPagePlay play =
      PlayPageCommand(game_, {{{"KV_DT", "0.02"}, {"KV_FRAMES", "10"}, {"KV_SHOT", "game-message.png@10"}}, {}});
  ASSERT_EQ(play.Run.Status, 0) << play.Run.Stderr;
  EXPECT_EQ(play.Run.BoxLog, "");
  const TShot& shot = play.Shots.at("game-message.png");
  ASSERT_GT(shot.Width, 0);
  auto white = [&](int x, int y) {
    const uint8_t* p = shot.At(x, y);
    return p[0] > 220 && p[1] > 220 && p[2] > 220;
  };
  // The white rows, and the white pixels left of the text's corner or right of its line width.
  std::vector<int> rows;
  size_t outside = 0;
  for (int y = 0; y < shot.Height / 2; ++y) {
    bool any = false;
    for (int x = 0; x < shot.Width; ++x)
      if (white(x, y)) {
        any = any || (x >= 30 && x < 30 + 260 && y >= 30);
        outside += x < 30 || x >= 30 + 260 || y < 30;
      }
    if (any) rows.push_back(y);
  }
  EXPECT_EQ(outside, 0u);
  ASSERT_FALSE(rows.empty());
  // The 45 letters do not fit in 260 pixels: two lines, the blank between them a run of rows.
  int lines = 1;
  for (size_t i = 1; i < rows.size(); ++i) lines += rows[i] - rows[i - 1] > 3;
  EXPECT_EQ(lines, 2) << rows.front() << ".." << rows.back();
  WritePageShots(scripting, play, 480);  // wide enough to read the text
}

}  // namespace
}  // namespace kv::test

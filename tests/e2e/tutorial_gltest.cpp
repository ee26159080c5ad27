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
  const TPageCommand command = CommandWith("KV_KEYS");
  const TPagePlay play = PlayPageCommand(game_, command);
  ASSERT_EQ(play.Run.Status, 0) << play.Run.Stderr;
  EXPECT_EQ(play.Run.BoxLog, "");
  // Until the switch the player may touch the gate at another tick: its line may come twice.
  EXPECT_EQ(play.PrintLog.find("first.zrm: the crate is ready\r\nfirst.zrm: through the gate\r\n"), 0u)
      << play.PrintLog;
  EXPECT_TRUE(play.PrintLog.ends_with("second.zrm: you made it\r\n")) << play.PrintLog;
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
  const std::string kvtables = "'" + (fs::path(KV_BINARY_DIR) / "tools" / "kvtables" / "kvtables").string() + "'";
  std::string out;
  ASSERT_EQ(RunCommand(kvtables + " build '" + source.string() + "' '" + (game_ / "Mapas" / "first.zrm").string() + "' 2>&1", out), 0)
      << out;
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
  std::string out;
  ASSERT_EQ(RunCommand("'" + (fs::path(KV_BINARY_DIR) / "tools" / "kvtables" / "kvtables").string() + "' build '" +
                           (root_ / "cubes" / "cubes.zrp.txt").string() + "' '" + (game_ / "cubes.zrp").string() +
                           "' 2>&1",
                       out),
            0)
      << out;
  const std::string message = "cubes.zrp: table CDSProjeto, row 1, column KeyUp: '' is not a valid integer value";
  ASSERT_NE(page_.Text.find(message), std::string::npos) << "the page no longer shows the message";
  const TPagePlay play = PlayPageCommand(game_, {{{"KV_FRAMES", "5"}, {"KV_BOXANSWER", "ok"}}, {}});
  EXPECT_EQ(play.Run.Status, 1);
  EXPECT_NE(play.Run.Stderr.find((game_ / message).string()), std::string::npos) << play.Run.Stderr;
}

}  // namespace
}  // namespace kv::test

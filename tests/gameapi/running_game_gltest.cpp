// The player control and loading-screen functions in a played game: the map's scripts run by
// the korvanta program, keys held through KV_KEYS, the scene tree read from the dump.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/game_fixture.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Plays the minimal game for 8 ticks with the start map's scripts; true when "LoadImg" is in the
// scene at the end.
bool LoadingScreenLeft(const std::string& onCreate, const std::string& mainLoop, const std::string& keys) {
  const fs::path game = test::FreshFolder("game");
  test::WriteMinimalGame(game);
  test::WriteTable(game / "Data" / "MapIndex.zri", "CDSMapList",
                   {{{"Nome", "Start.zrm"}, {"ScriptOnCreate", onCreate}, {"ScriptMainLoop", mainLoop}}});
  std::map<std::string, std::string> env = {{"KV_FRAMES", "8"}, {"KV_DT", "0.02"}};
  if (!keys.empty()) env["KV_KEYS"] = keys;
  const test::TGameRun run = test::PlayCopy(game, "Game", env);
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  EXPECT_EQ(run.BoxLog, "");
  for (const std::string& line : test::DumpLines(run.Dump, "object\t"))
    if (line.find("\tLoadImg\t") != std::string::npos) return true;
  return false;
}

TEST(RunningGame, TheLoadingScreenStaysUntilAHeldKeyLetsTheLoopHideIt) {
  const std::string show = "ShowLoadingScreen('Splash', 'Loading', 10, 10);";
  const std::string hideOnUp = "if IsKeyPress(38) then HideLoadingScreen;";
  EXPECT_TRUE(LoadingScreenLeft(show, hideOnUp, ""));
  EXPECT_TRUE(LoadingScreenLeft(show, hideOnUp, "40@2-6"));
  EXPECT_FALSE(LoadingScreenLeft(show, hideOnUp, "38@3-4"));
}

}  // namespace
}  // namespace kv

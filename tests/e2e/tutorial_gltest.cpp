// docs/making-a-game.md followed to the letter: its files are taken from the page's fenced blocks
// marked `file=PATH`, its build script builds the game folder with this build's kvtables, and its
// hook command lines play it, so the page's game and commands cannot drift from the runtime.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "../run_command.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

const fs::path kPage = fs::path(KV_SOURCE_DIR) / "docs" / "making-a-game.md";

// The page's files: every fenced block whose opening line names `file=PATH`, PATH -> contents.
std::map<std::string, std::string> PageFiles(const std::string& page) {
  std::map<std::string, std::string> files;
  std::istringstream in(page);
  std::string line, name, body;
  bool inBlock = false;
  const std::regex opening(R"(^```\S*\s+file=(\S+)\s*$)");
  for (std::smatch match; std::getline(in, line);) {
    if (inBlock && line == "```") {
      files[name] = body;
      inBlock = false;
    } else if (inBlock) {
      body += line + "\n";
    } else if (std::regex_match(line, match, opening)) {
      name = match[1];
      body.clear();
      inBlock = true;
    }
  }
  EXPECT_FALSE(inBlock) << "the block of " << name << " is not closed";
  return files;
}

// The page's hook command lines that end by themselves (they set KV_FRAMES): the leading
// VAR=value words of each indented command, continuation lines joined.
std::vector<std::map<std::string, std::string>> PageHookCommands(const std::string& page) {
  std::vector<std::map<std::string, std::string>> commands;
  std::istringstream in(page);
  const std::regex assignment(R"(^(KV_[A-Z]+)=(\S+)$)");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("    KV_", 0) != 0) continue;
    std::map<std::string, std::string> env;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      std::smatch match;
      if (!std::regex_match(word, match, assignment)) break;
      env[match[1]] = match[2];
    }
    if (env.contains("KV_FRAMES")) commands.push_back(env);
  }
  return commands;
}

struct TTutorialPlay {
  TGameRun Run;
  std::string PrintLog;
  int ShotWidth = 0, ShotHeight = 0;
  std::vector<uint8_t> Shot;  // RGB, top row first
};

class Tutorial : public testing::Test {
protected:
  // Writes the page's files into a fresh folder and runs its build script there, with this
  // build's kvtables first on the PATH.
  void SetUp() override {
    page_ = ReadBytes(kPage);
    ASSERT_FALSE(page_.empty()) << kPage;
    root_ = FreshFolder("tutorial");
    for (const auto& [name, body] : PageFiles(page_)) {
      ASSERT_EQ(name.find(".."), std::string::npos) << name;
      fs::create_directories((root_ / name).parent_path());
      WriteBytes(root_ / name, body);
    }
    ASSERT_TRUE(fs::exists(root_ / "cubes" / "build.sh")) << "the page has no cubes/build.sh block";
    const fs::path tools = fs::path(KV_BINARY_DIR) / "tools" / "kvtables";
    std::string out;
    const int status = RunCommand("cd '" + (root_ / "cubes").string() + "' && PATH='" + tools.string() +
                                      "':\"$PATH\" sh build.sh 2>&1",
                                  out);
    ASSERT_EQ(status, 0) << out;
    game_ = root_ / "cubes" / "game";
  }

  // Plays the game folder with the hooks of one of the page's commands; the files they name go to
  // a folder of the test.
  TTutorialPlay Play(std::map<std::string, std::string> env) {
    const fs::path logs = FreshFolder("logs");
    for (const char* variable : {"KV_SHOT", "KV_DUMP", "KV_PRINTLOG"})
      if (env.contains(variable)) env[variable] = (logs / env[variable]).string();
    TTutorialPlay play;
    play.Run = RunProgram(KorvantaProgram(), {"korvanta", game_.string()}, env);
    play.PrintLog = ReadBytes(logs / "print.log");
    if (env.contains("KV_DUMP")) play.Run.Dump = ReadBytes(env["KV_DUMP"]);
    if (env.contains("KV_SHOT")) {
      const std::string shot = env["KV_SHOT"].substr(0, env["KV_SHOT"].rfind('@'));
      int channels = 0;
      if (stbi_uc* pixels = stbi_load(shot.c_str(), &play.ShotWidth, &play.ShotHeight, &channels, 3)) {
        play.Shot.assign(pixels, pixels + size_t(play.ShotWidth) * size_t(play.ShotHeight) * 3);
        stbi_image_free(pixels);
      }
    }
    return play;
  }

  // The page's command that sets `variable`.
  std::map<std::string, std::string> CommandWith(const char* variable) {
    for (const auto& env : PageHookCommands(page_))
      if (env.contains(variable)) return env;
    ADD_FAILURE() << "the page has no command with " << variable;
    return {};
  }

  std::string page_;
  fs::path root_, game_;
};

// The dump line of the object `name`, split at its tabs.
std::vector<std::string> DumpObject(const std::string& dump, const std::string& name) {
  for (const std::string& line : DumpLines(dump, "object\t")) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    if (fields.size() > 3 && fields[2] == name) return fields;
  }
  return {};
}

TEST_F(Tutorial, TheGameStartsWithTheCrateInViewTurnedByItsScript) {
  const TTutorialPlay play = Play(CommandWith("KV_SHOT"));
  ASSERT_EQ(play.Run.Status, 0) << play.Run.Stderr;
  EXPECT_EQ(play.Run.BoxLog, "");
  // PrintLn ends its lines as Windows does.
  EXPECT_EQ(play.PrintLog, "first.zrm: the crate is ready\r\n");
  // The crate's planks show as drawn (255, 140, 0): the texture is in place and unlit.
  ASSERT_GT(play.ShotWidth, 0) << play.Run.Stderr;
  size_t orange = 0;
  for (size_t i = 0; i + 2 < play.Shot.size(); i += 3)
    orange += play.Shot[i] > 235 && play.Shot[i + 1] > 120 && play.Shot[i + 1] < 160 && play.Shot[i + 2] < 30;
  EXPECT_GT(orange, 1000u) << "orange pixels in " << play.ShotWidth << "x" << play.ShotHeight;
  // 30 ticks of 2 degrees: the crate has turned (the angle reads modulo 360).
  const std::vector<std::string> crate = DumpObject(play.Run.Dump, "Crate");
  ASSERT_GT(crate.size(), 5u) << play.Run.Dump;
  EXPECT_EQ(crate[5], "0,60,0");
}

TEST_F(Tutorial, WalkingAheadThroughTheGateReachesTheSecondMap) {
  const TTutorialPlay play = Play(CommandWith("KV_KEYS"));
  ASSERT_EQ(play.Run.Status, 0) << play.Run.Stderr;
  EXPECT_EQ(play.Run.BoxLog, "");
  EXPECT_EQ(play.PrintLog.find("first.zrm: the crate is ready\r\nfirst.zrm: through the gate\r\n"), 0u)
      << play.PrintLog;
  EXPECT_TRUE(play.PrintLog.ends_with("second.zrm: you made it\r\n")) << play.PrintLog;
  const std::vector<std::string> map = DumpLines(play.Run.Dump, "game\tCurrentMapPath\t");
  ASSERT_EQ(map.size(), 1u) << play.Run.Dump;
  EXPECT_TRUE(map[0].ends_with("/Mapas/second.zrm")) << map[0];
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
  ASSERT_NE(page_.find(message), std::string::npos) << "the page no longer shows the message";
  const TTutorialPlay play = Play({{"KV_FRAMES", "5"}, {"KV_BOXANSWER", "ok"}});
  EXPECT_EQ(play.Run.Status, 1);
  EXPECT_NE(play.Run.Stderr.find((game_ / message).string()), std::string::npos) << play.Run.Stderr;
}

}  // namespace
}  // namespace kv::test

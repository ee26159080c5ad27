// kvscript --check and --game: checking a game's scripts without the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "run_command.h"

namespace kv {
namespace {

struct TToolRun {
  int Status;
  std::string Out;
};

// Runs kvscript with `flags` on `script` (written to a file); stderr joins stdout after it. The
// process id keeps the file apart from other checkouts running the same test at once.
TToolRun RunKvscript(const std::string& flags, const std::string& script) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("kvscript_" + std::to_string(getpid()) + "_" +
       std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".pas");
  std::ofstream(file, std::ios::binary) << script;
  TToolRun run;
  run.Status = RunCommand(std::string(KVSCRIPT_EXE) + " " + flags + " " + file.string() + " 2>&1", run.Out);
  std::filesystem::remove(file);
  return run;
}

TEST(KvscriptFlags, CheckCompilesWithoutRunningAndFailsOnlyOnErrors) {
  struct Case {
    const char *Flags, *Script;
    int Status;
    const char* Out;
  } cases[] = {
      {"--check", "PrintLn('ran'); while True do;", 0, ""},
      {"--check", "PrintLn(1 +);", 1, "Syntax Error"},
      {"--check", "SetObjectPosition('Box', 1, 2, 3);", 1, "Unknown name \"SetObjectPosition\""},
      {"--check --game", "uses DynamicUnit; SetObjectPosition('Box', 1, 2, 3); PrintLn(ProjectPath);", 0, ""},
      {"--game", "PrintLn('before'); SetObjectPosition('Box', 1, 2, 3);", 1,
       "SetObjectPosition needs a running game"},
      {"--game", "AutoMainActorRunBack; PrintLn('after');", 0, "after\r\n"},
  };
  for (const Case& c : cases) {
    const TToolRun run = RunKvscript(c.Flags, c.Script);
    EXPECT_EQ(run.Status, c.Status) << c.Flags << " " << c.Script << "\n" << run.Out;
    if (*c.Out) EXPECT_NE(run.Out.find(c.Out), std::string::npos) << c.Script << "\n" << run.Out;
    else EXPECT_EQ(run.Out, "") << c.Script;
  }
}

}  // namespace
}  // namespace kv

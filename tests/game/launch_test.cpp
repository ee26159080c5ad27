// Game folder and project name of a run: from argv[0] as invoked, from PATH for a bare name, and
// from the command line under the runtime's own name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/launch.h"
#include "game/runtime_info.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Removes whatever an earlier run left before creating the folder, because tests that count
// project files would fail on stale ones. Each test passes a name of its own; a shared name would
// wipe the other test's files.
fs::path Fresh(const char* name) {
  fs::path folder = fs::path(KV_BINARY_DIR) / "launch_test" / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// The stream is a temporary, so the file is written and closed before its permissions change. The
// default permissions carry no execute bit, which the PATH test relies on.
void Touch(const fs::path& file, fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
  std::ofstream(file) << "x";
  fs::permissions(file, perms);
}

TEST(Launch, FileBaseNameStopsAtTheFirstDot) {
  EXPECT_EQ(FileBaseName("Game.exe"), "Game");
  EXPECT_EQ(FileBaseName("My.Game.exe"), "My");
  EXPECT_EQ(FileBaseName("Game"), "Game");
  // The first dot is at index 0 here, so nothing is left in front of it.
  EXPECT_EQ(FileBaseName(".hidden"), "");
  EXPECT_EQ(ProjectFileName("My.Game"), "My.zrp");
}

TEST(Launch, InvokedFolderIsArgvZerosFolderAsWritten) {
  EXPECT_EQ(InvokedFolder("/games/quest/Quest", "/home", ""), "/games/quest/");
  EXPECT_EQ(InvokedFolder("./Quest", "/games/quest", ""), "/games/quest/");
  // Worked out on the text alone: ".." takes "other" off /games/other, "." adds nothing, and
  // /games/quest/ remains. The PATH argument stays empty because an argv[0] with a slash in it is
  // not searched for.
  EXPECT_EQ(InvokedFolder("../quest/./Quest", "/games/other", ""), "/games/quest/");
  EXPECT_EQ(InvokedFolder("sub//Quest", "/games", ""), "/games/sub/");
}

TEST(Launch, BareNameIsFoundOnThePathAsTheShellFindsIt) {
  const fs::path root = Fresh("path");
  fs::create_directories(root / "a");
  fs::create_directories(root / "b");
  Touch(root / "a" / "Quest");  // not executable: skipped
  Touch(root / "b" / "Quest", fs::perms::owner_all);
  // The order matters: the search has to pass over a folder that does not exist and a file it may
  // not execute before it reaches b.
  const std::string path = (root / "missing").string() + ":" + (root / "a").string() + ":" + (root / "b").string();
  EXPECT_EQ(InvokedFolder("Quest", "/", path), (root / "b").string() + "/");
  // An empty entry is the current folder.
  EXPECT_EQ(InvokedFolder("Quest", (root / "b").string(), ":/nowhere"), (root / "b").string() + "/");
}

TEST(Launch, CopyUnderAGamesNameIgnoresItsArguments) {
  // The extra arguments name no existing project, so reading them would show up as a usage error.
  // The executable name keeps its extension.
  TGameLaunch launch = ResolveGameLaunch({"/games/quest/Quest.bin", "whatever", "else"}, "/", "");
  EXPECT_EQ(launch.GameFolder, "/games/quest/");
  EXPECT_EQ(launch.ExecutableName, "Quest.bin");
}

TEST(Launch, OwnNamePlaysTheOneProjectOfAFolderOrTheProjectFileGiven) {
  const fs::path root = Fresh("own");
  fs::create_directories(root / "one");
  Touch(root / "one" / "Quest.ZRP");
  // If this folder counted as a project, "one" would hold two and be refused, as the folder "two"
  // is in the next test.
  fs::create_directories(root / "one" / "folder.zrp");  // a folder is no project
  TGameLaunch byFolder = ResolveGameLaunch({"korvanta", (root / "one").string()}, "/", "");
  EXPECT_EQ(byFolder.GameFolder, (root / "one").string() + "/");
  EXPECT_EQ(byFolder.ExecutableName, "Quest");
  // The relative path is resolved against the current folder passed in, root. The game's name
  // comes from the project file and not from argv[0].
  TGameLaunch byFile = ResolveGameLaunch({"/usr/bin/korvanta", "one/Quest.ZRP"}, root.string(), "");
  EXPECT_EQ(byFile.GameFolder, (root / "one").string() + "/");
  EXPECT_EQ(byFile.ExecutableName, "Quest");
}

TEST(Launch, OwnNameRefusesCommandLinesWithoutExactlyOneGame) {
  const fs::path root = Fresh("refused");
  fs::create_directories(root / "two");
  Touch(root / "two" / "A.zrp");
  Touch(root / "two" / "B.zrp");
  fs::create_directories(root / "none");
  Touch(root / "none" / "notes.txt");
  // In order: no argument, two arguments, a folder with two projects, a folder with none, a file
  // that is no project, and a project file that does not exist.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"korvanta"}, {"korvanta", "a", "b"}, {"korvanta", (root / "two").string()},
        {"korvanta", (root / "none").string()}, {"korvanta", (root / "none" / "notes.txt").string()},
        {"korvanta", (root / "missing.zrp").string()}}) {
    SCOPED_TRACE(args.back());
    EXPECT_THROW(ResolveGameLaunch(args, "/", ""), EUsageError);
  }
}

TEST(Launch, HelpAndVersionAnswerOnlyTheRuntimeUnderItsOwnName) {
  EXPECT_EQ(RuntimeInfoRequest({"/opt/korvanta", "--help"}), RuntimeHelpText());
  EXPECT_EQ(RuntimeInfoRequest({"korvanta", "-h"}), RuntimeHelpText());
  EXPECT_EQ(RuntimeInfoRequest({"./korvanta", "--version"}), RuntimeVersionText());
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix
  // and leaves the version itself open.
  EXPECT_EQ(RuntimeVersionText().rfind("korvanta ", 0), 0u);
  // A copy under a game's name reads no command line; a game folder named like an option is a game.
  EXPECT_EQ(RuntimeInfoRequest({"/games/quest/Quest", "--help"}), std::nullopt);
  // An option counts only as the sole argument; with another one beside it there is no info
  // request, and the command line goes on to the launch rules.
  EXPECT_EQ(RuntimeInfoRequest({"korvanta", "--help", "extra"}), std::nullopt);
  EXPECT_EQ(RuntimeInfoRequest({"korvanta", "games/demo"}), std::nullopt);
}

}  // namespace
}  // namespace kv

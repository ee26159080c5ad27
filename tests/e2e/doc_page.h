// Games written on a docs page, built and played as the page says. A page's files are its fenced
// blocks marked `file=PATH` (a whole file) or `append=PATH` (added to the end of a file an earlier
// page wrote); its commands are the indented hook command lines that set KV_FRAMES; what it says a
// command leaves are the blocks marked `output=NAME` between that command and the next.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "demo_play.h"
#include "game_fixture.h"

namespace kv::test {

struct TPageCommand {
  std::map<std::string, std::string> Env;      // the command's KV_ variables
  std::map<std::string, std::string> Outputs;  // file name -> the block the page shows of it
};

struct TDocPage {
  std::filesystem::path File;
  std::string Text;
  std::vector<std::pair<std::string, std::string>> Files, Appends;  // path -> text, in page order
  std::vector<TPageCommand> Commands;
};
TDocPage ReadDocPage(const std::filesystem::path& file);

// Writes the pages' files into `root`, page after page (a later page's file replaces an earlier
// one's, its appends go to the end of it), then runs `folder/build.sh` in `root/folder` with this
// build's kvtables and kvdemogen first on the PATH. Returns the script's status; `output` gets
// what it printed.
int BuildPageGame(const std::filesystem::path& root, const std::vector<const TDocPage*>& pages,
                  const std::string& folder, std::string& output);

struct TPagePlay {
  TGameRun Run;
  std::string PrintLog;
  std::map<std::string, TShot> Shots;  // by the file name the command gives
};
// Plays the game folder `game` with the command's variables; the files they name go to a fresh
// folder of the test.
TPagePlay PlayPageCommand(const std::filesystem::path& game, const TPageCommand& command);

// What the page shows of the command's files holds: a print log's block is the whole log (line
// ends aside), and each line of a dump's block is a line of the dump (blanks and tabs alike).
void ExpectPageOutputs(const TDocPage& page, const TPageCommand& command, const TPagePlay& play);

// The page's shots, made small (`width` pixels wide): `KV_SHOT=NAME.png@N` becomes NAME.png in
// DocImagesFolder, and the page must show it as `images/NAME.png`.
void WritePageShots(const TDocPage& page, const TPagePlay& play, int width = 320);

// Where the pages' pictures go: docs/images of the source tree when KV_WRITE_DOC_IMAGES is 1 (the
// docs are remade so), else doc-images in the build tree, so a test run leaves the sources alone.
std::filesystem::path DocImagesFolder();

}  // namespace kv::test

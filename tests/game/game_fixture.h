// Game folders for tests: a minimal game (project table, empty start map, map index, skin) that a
// test changes as it needs, and a runner that plays a folder with the korvanta program. A main
// window made in the test's own process is window_fixture.h's; a game without one,
// session_fixture.h's.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/data_module.h"
#include "platform/dialogs.h"

namespace kv::test {

// Holds exactly these virtual keys from now on, through the KV_KEYS path (none for an empty list).
void HoldKeys(std::vector<int> keys);

// A fresh, empty folder below the build tree, named after the running test.
std::filesystem::path FreshFolder(const std::string& name);

// Writes the project table `file` with one row: the default values below, changed by `values`
// (column -> text; a column mapped to "<null>" stays null, one mapped to "<drop>" is left out).
void WriteProject(const std::filesystem::path& file, const std::map<std::string, std::string>& values = {});
// A minimal game in `folder`: `<name>.zrp`, Mapas\Start.zrm (no rows), Data\MapIndex.zri and
// Data\Material.zrd (no rows), Data\MainChar.zrd (a row without model), Data\MainCamera.zrd
// (perspective, 200, 60) and Data\DefaultSkin.bmp (2 x 2 pixels).
void WriteMinimalGame(const std::filesystem::path& folder, const std::string& name = "Game",
                      const std::map<std::string, std::string>& project = {});
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);
// Writes one table of `component`'s preset with the given rows (column -> text, "<null>" for
// null); columns the first row maps to "<drop>" are left out of the table.
void WriteTable(const std::filesystem::path& file, const char* component,
                const std::vector<std::map<std::string, std::string>>& rows);
std::string ReadBytes(const std::filesystem::path& file);

// What a run of the program left.
struct TGameRun {
  int Status = -1;
  std::string Stderr;
  std::string BoxLog;
  std::string Dump;
};
// Runs `program` with `args` and the environment plus `env`, with KV_BOXLOG, KV_DUMP and
// KV_BOXANSWER=abort set to files of a run folder unless `env` sets them; waits for the end, or
// with `limitSeconds` above 0 at most that long (stretched on a busy machine by KV_TIME_SCALE): a
// run still going then is killed and its Status is kRunOverLimit.
inline constexpr int kRunOverLimit = -2;
TGameRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env = {}, double limitSeconds = 0);
// The same with the run's files in `runFolder`, so that plays can run side by side.
TGameRun RunProgramIn(const std::filesystem::path& runFolder, const std::filesystem::path& program,
                      const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                      double limitSeconds);
// The korvanta program of this build.
std::filesystem::path KorvantaProgram();
// Puts the game program at `path`: a hard link where the file system allows it (the sanitized program
// is large and every game test gets one), else a copy.
void PlaceProgram(const std::filesystem::path& path);
// A fresh minimal game folder (Game.zrp) named `name`, changed by `spoil`, with the program placed
// in it as Game.
std::filesystem::path SpoiledGame(const std::string& name,
                                  const std::function<void(const std::filesystem::path& game)>& spoil);
// Copies korvanta into `folder` as `name` and runs it there with `env`.
TGameRun PlayCopy(const std::filesystem::path& folder, const std::string& name,
                  const std::map<std::string, std::string>& env = {});

// The id of a viewable top-level X window named `title` (a game window's caption), or 0 after
// `seconds` (stretched on a busy machine) or without a display.
unsigned long WaitForWindow(const std::string& title, int seconds);
// Asks the X window `window` to close as a window manager does (WM_DELETE_WINDOW).
void SendCloseRequest(unsigned long window);

// The dump's lines that start with `prefix` (e.g. "game\tFont\t").
std::vector<std::string> DumpLines(const std::string& dump, const std::string& prefix);
// The dump's peak memory in bytes (see docs/test-hooks.md: live heap in the sanitized test build,
// where the resident set is mostly the sanitizer's own, and the peak resident set elsewhere); -1
// when the dump has no such line.
int64_t PeakMemory(const std::string& dump);
// The listing of a folder tree with sizes and modification times, to show that a run wrote nothing.
std::string FolderListing(const std::filesystem::path& folder);

}  // namespace kv::test

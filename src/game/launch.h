// How the runtime finds its game: the game folder is the folder of the executable as it was
// invoked (argv[0], symlinks not followed; a bare name is looked up on PATH as the shell does), and
// the project table is named like the executable up to its first dot. Under its own name the
// runtime plays the game folder or project file given on the command line, as a copy of itself
// named after that project would.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/exceptions.h"

namespace kv {

// A command line the runtime cannot use; the message is the one line shown on stderr.
KV_EXCEPTION(EUsageError, Exception);

// The executable's own name; a copy under any other name is a game.
inline constexpr std::string_view kRuntimeName = "korvanta";

// Where a run finds its game.
struct TGameLaunch {
  std::string GameFolder;      // absolute, ending in '/'
  std::string ExecutableName;  // the name the game sees as its executable's (no folder)
};

// The text before the first "." of a file name; the whole name when it has none.
std::string FileBaseName(std::string_view fileName);
// The project table's file name for an executable name: FileBaseName + ".zrp".
std::string ProjectFileName(std::string_view executableName);

// The folder (absolute, ending in '/') of the program invoked as `argv0`, from the current folder
// `cwd` and the search path `path` (PATH's value) for a bare name. Symlinks are not followed, and
// "." and ".." parts are folded as written.
std::string InvokedFolder(std::string_view argv0, std::string_view cwd, std::string_view path);

// The launch of a run with these arguments (args[0] is argv[0]). Raises EUsageError when the
// runtime runs under its own name without exactly one game folder holding one "*.zrp" file (any
// case) or one existing "*.zrp" file; a copy under a game's name ignores its arguments.
TGameLaunch ResolveGameLaunch(const std::vector<std::string>& args, std::string_view cwd,
                              std::string_view path);

}  // namespace kv

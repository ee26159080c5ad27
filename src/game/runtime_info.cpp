// The runtime's help and version texts.
#include "game/runtime_info.h"

#include "game/launch.h"

#ifndef KV_RUNTIME_VERSION
#error "the build defines KV_RUNTIME_VERSION (the project's version)"
#endif

namespace kv {

// Builds the texts the runtime prints about itself and decides from the argument list whether one
// is wanted. RuntimeInfoRequest checks the program's own name before it looks at the option, then
// returns a finished text or nothing.
std::string RuntimeVersionText() { return std::string(kRuntimeName) + " " + KV_RUNTIME_VERSION + "\n"; }

std::string RuntimeHelpText() {
  return "usage: korvanta GAMEFOLDER\n"
         "       korvanta GAMEFOLDER/NAME.zrp\n"
         "       korvanta --help | --version\n"
         "\n"
         "Plays the game whose files lie in GAMEFOLDER: its project table NAME.zrp (the folder must hold\n"
         "exactly one), its maps under Mapas and its tables and pictures under Data. A copy of this\n"
         "program placed in a game folder and named NAME plays that game and reads no command line.\n"
         "\n"
         "Exit status: 0 when the game was closed, 1 when it could not start or an error ended it,\n"
         "2 for a command line it cannot use. Why a game cannot start goes to stderr; `kvtables\n"
         "validate GAMEFOLDER` finds the same faults without playing.\n"
         "\n"
         "Automated runs: KV_FRAMES=N quits after N ticks, KV_SHOT=file.png@N writes a screenshot,\n"
         "KV_BOXANSWER=ok answers message boxes without showing them (docs/test-hooks.md has them all).\n";
}

std::optional<std::string> RuntimeInfoRequest(const std::vector<std::string>& args) {
  // Two entries are the program and one option. The test also guards args[0] and args[1] below, so
  // an empty list ends here.
  if (args.size() != 2) return std::nullopt;
  const std::string& program = args[0];
  // Keeps what follows the last slash: "/usr/bin/korvanta" gives "korvanta". Without a slash rfind
  // returns npos, and the name is args[0] from position 0.
  const std::string name = program.substr(program.rfind('/') == std::string::npos ? 0 : program.rfind('/') + 1);
  if (name != kRuntimeName) return std::nullopt;
  if (args[1] == "--help" || args[1] == "-h") return RuntimeHelpText();
  if (args[1] == "--version") return RuntimeVersionText();
  return std::nullopt;
}

}  // namespace kv

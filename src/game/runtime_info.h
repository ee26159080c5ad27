// What the runtime tells about itself under its own name: `korvanta --help` and `korvanta
// --version`. A copy under a game's name reads no command line, so it never answers these.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace kv {

// "korvanta <version>".
std::string RuntimeVersionText();
// The usage: the ways to name a game, the options, where the test hooks are described.
std::string RuntimeHelpText();
// The text a run with these arguments (args[0] is argv[0]) prints instead of playing: the help for
// "--help" or "-h", the version for "--version", each as the only argument under the runtime's own
// name; nothing otherwise.
std::optional<std::string> RuntimeInfoRequest(const std::vector<std::string>& args);

}  // namespace kv

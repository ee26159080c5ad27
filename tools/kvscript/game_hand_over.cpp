// kvscript runs plain scripts without the game's libraries (a start maps none of the forty-odd
// shared libraries they need) and gives a --game run to kvscript_game, the same driver with them.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "beside_this_program.h"
#include "game_units.h"

namespace kvscript {

bool HandOverGame(char** argv) {
  std::error_code error;
  std::filesystem::path driver = BesideThisProgram("kvscript_game", error);
  if (!error) {
    execv(driver.c_str(), argv);
    error.assign(errno, std::generic_category());
  }
  std::fprintf(stderr, "kvscript: --game needs the game's units, in %s, which cannot start: %s\n", driver.c_str(),
               error.message().c_str());
  return false;
}

std::optional<TGameUnits> LinkGameUnits(kv::TScriptEngine&) { return std::nullopt; }

}  // namespace kvscript

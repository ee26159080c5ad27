// kvscript_core has no game to link: it is the script engine alone, which builds in a fraction of
// the time the game's libraries take (the second compiler's test pass builds it).
#include "game_units.h"

namespace kvscript {

bool HandOverGame(char**) { return true; }

std::optional<TGameUnits> LinkGameUnits(kv::TScriptEngine&) { return std::nullopt; }

}  // namespace kvscript

// The game's units for kvscript_game (kvscript --game).
#include "game_units.h"

#include "gameapi/basic_classes.h"
#include "scriptbind/binding_units.h"

namespace kvscript {

// HandOverGame lets the run go on in this program; LinkGameUnits makes four engine units, which
// the caller then owns.
bool HandOverGame(char**) { return true; }

std::optional<TGameUnits> LinkGameUnits(kv::TScriptEngine& engine) {
  TGameUnits units;
  units.push_back(std::make_unique<kv::TScrOpenGL1xUnit>());
  units.push_back(std::make_unique<kv::TScrSceneGraphUnit>());
  units.push_back(std::make_unique<kv::TScrVectorGeometryUnit>());
  units.push_back(std::make_unique<kv::TScrClassesUnit>());
  // The vector holds pointers, so the units keep their addresses when it is moved to the caller.
  for (const auto& unit : units) unit->Script.Set(&engine);
  kv::LinkGameScriptUnits(engine);
  return units;
}

}  // namespace kvscript

// The units `kvscript --game` links: those the runtime gives every game script.
#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "script/script_engine.h"

namespace kvscript {

using TGameUnits = std::vector<std::unique_ptr<kv::TScrUnitComponent>>;

// Called once --game is known, before the script is read; true when this driver goes on with the
// run. kvscript leaves the game's libraries out, so that a plain run maps none of them: it hands
// its whole command line to kvscript_game beside it and returns (false, having said why) only
// when that program cannot start. kvscript_game and kvscript_core go on.
bool HandOverGame(char** argv);

// Links the game's units to `engine` in the runtime's order: the engine units OpenGL1x, SceneGraph,
// VectorGeometry and Classes (returned: they must outlive the engine's programs), then BasicClasses,
// DynamicUnit and the host units. None from the drivers without the game (kvscript_core).
std::optional<TGameUnits> LinkGameUnits(kv::TScriptEngine& engine);

}  // namespace kvscript

// The units `kvscript --game` links: those the runtime gives every game script.
#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "script/script_engine.h"

namespace kvscript {

using TGameUnits = std::vector<std::unique_ptr<kv::TScrUnitComponent>>;

// Links the game's units to `engine` in the runtime's order: the engine units OpenGL1x, SceneGraph,
// VectorGeometry and Classes (returned: they must outlive the engine's programs), then BasicClasses,
// DynamicUnit and the host units. None from kvscript_core, the script engine built without the game.
std::optional<TGameUnits> LinkGameUnits(kv::TScriptEngine& engine);

}  // namespace kvscript

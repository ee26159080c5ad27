// The script unit BasicClasses, through which game scripts act on the running game by object
// name, and the one call that links every unit of the game to an engine.
#pragma once
#include <utility>
#include <vector>

#include "script/script_unit.h"

namespace kv {

// The handlers of one family of functions, by function name.
using TBasicClassesHandlers = std::vector<std::pair<const char*, TFuncEvalEvent>>;

// The unit: the 343 functions of its declaration table (a function without a handler says once
// on stderr that it is not available yet and returns its type's default), the classes
// TPersistent and TComponent without handlers, the instance GameForm and the variable
// ProjectPath. Its symbols are built once and shared by every compilation.
TScrUnit& BasicClassesUnit();

// DynamicUnit: declares nothing and depends on BasicClasses; scripts may name it.
TScrUnit& DynamicUnit();

// Links to `engine` what the game's scripts see besides the built-in units, as the runtime does:
// BasicClasses, DynamicUnit and the host units.
void LinkGameScriptUnits(TScriptEngine& engine);

// The families' handlers.
void AddTransformHandlers(TBasicClassesHandlers& handlers);
void AddDialogHandlers(TBasicClassesHandlers& handlers);
void AddRuntimeHandlers(TBasicClassesHandlers& handlers);
void AddEffectHandlers(TBasicClassesHandlers& handlers);
void AddAudioHandlers(TBasicClassesHandlers& handlers);
void AddWaterHandlers(TBasicClassesHandlers& handlers);
void AddAnimationHandlers(TBasicClassesHandlers& handlers);
void AddModelHandlers(TBasicClassesHandlers& handlers);
void AddCreationHandlers(TBasicClassesHandlers& handlers);
void AddViewHandlers(TBasicClassesHandlers& handlers);
void AddMaterialHandlers(TBasicClassesHandlers& handlers);
void AddLightHandlers(TBasicClassesHandlers& handlers);
void AddGuiTextHandlers(TBasicClassesHandlers& handlers);
void AddPlayerControlHandlers(TBasicClassesHandlers& handlers);

}  // namespace kv

// The script unit BasicClasses, through which game scripts act on the running game by object
// name, and the one call that links every unit of the game to an engine.
#pragma once
#include <string_view>

#include "script/script_unit.h"

namespace kv {

// The unit: its 343 functions, each declared by its family with its handler, the classes
// TPersistent and TComponent without handlers, the instance GameForm and the variable
// ProjectPath. Its symbols are built once and shared by every compilation.
TScrUnit& BasicClassesUnit();

// Declares a function of the unit in one statement: its name, its parameters in the unit's
// declaration syntax (ParseParamDeclaration), its result type ("" for a procedure) and its
// handler.
void DeclareGameFunction(TScrUnit& unit, std::string_view name, std::string_view params, std::string_view result,
                         TFuncEvalEvent handler);
// Raises Exception naming the first function of `unit` that has no handler or is declared twice;
// the unit is checked so when it is built, so a family that forgets a handler stops the start.
void CheckGameFunctions(const TScrUnit& unit);

// A parameter list in the unit's declaration syntax: groups separated by ';', each "[const|var]
// names: Type [= default]" with comma-separated names; a default is a quoted string, a number or
// True/False. Raises Exception naming the text it cannot read.
TScrParams ParseParamDeclaration(std::string_view text);

// DynamicUnit: declares nothing and depends on BasicClasses; scripts may name it.
TScrUnit& DynamicUnit();

// Links to `engine` what the game's scripts see besides the built-in units, as the runtime does:
// BasicClasses, DynamicUnit and the host units.
void LinkGameScriptUnits(TScriptEngine& engine);

// The families: each declares its functions with their handlers.
void DeclareTransformFunctions(TScrUnit& unit);
void DeclareAnimationFunctions(TScrUnit& unit);
void DeclareModelFunctions(TScrUnit& unit);
void DeclareCreationFunctions(TScrUnit& unit);
void DeclareViewFunctions(TScrUnit& unit);
void DeclareGuiTextFunctions(TScrUnit& unit);
void DeclareDialogFunctions(TScrUnit& unit);
void DeclareAudioFunctions(TScrUnit& unit);
void DeclarePlayerControlFunctions(TScrUnit& unit);
void DeclareMaterialFunctions(TScrUnit& unit);
void DeclareEffectFunctions(TScrUnit& unit);
void DeclareWaterFunctions(TScrUnit& unit);
void DeclareLightFunctions(TScrUnit& unit);
void DeclareRuntimeFunctions(TScrUnit& unit);

}  // namespace kv

// The unit BasicClasses built from its declaration table and the families' handlers.
#include "gameapi/basic_classes.h"

#include <mutex>
#include <set>
#include <string>

#include "gameapi/game_access.h"
#include "hostlib/script_module.h"
#include "platform/exceptions.h"
#include "platform/text_utils.h"

namespace kv {

namespace {

// TPersistent and TComponent: declared for scripts that name them, with no handler at all, so
// every call does nothing and returns its type's default.
void DeclareComponentClasses(TScrUnit& unit) {
  unit.AddForward("TComponent");
  unit.AddForward("TPersistent");
  TScrClass& persistent = unit.AddClass("TPersistent", "TObject");
  persistent.AddMethod("Assign", {{"Source", "TPersistent", TParamMode::Const}}, "", nullptr, maVirtual);
  persistent.AddMethod("GetNamePath", {}, "String", nullptr, maVirtual);
  TScrClass& component = unit.AddClass("TComponent", "TPersistent");
  component.AddConstructor("Create", {{"AOwner", "TComponent", TParamMode::Const}}, nullptr).Attributes = maVirtual;
  component.AddMethod("FindComponent", {{"AName", "String", TParamMode::Var}}, "TComponent", nullptr);
  component.AddMethod("FreeNotification", {{"AComponent", "TComponent", TParamMode::Const}}, "", nullptr);
  component.AddMethod("GetComponent", {{"Index", "Integer", TParamMode::Const}}, "TComponent", nullptr);
  component.AddMethod("GetComponentCount", {}, "Integer", nullptr);
  component.AddMethod("GetComponentIndex", {}, "Integer", nullptr);
  component.AddMethod("GetName", {}, "String", nullptr);
  component.AddMethod("GetNamePath", {}, "String", nullptr, maOverride);
  component.AddMethod("GetOwner", {}, "TComponent", nullptr);
  component.AddMethod("GetParentComponent", {}, "TComponent", nullptr, maVirtual);
  component.AddMethod("GetTag", {}, "Integer", nullptr);
  component.AddMethod("HasParent", {}, "Boolean", nullptr, maVirtual);
  component.AddMethod("RemoveFreeNotification", {{"AComponent", "TComponent", TParamMode::Const}}, "", nullptr);
  component.AddMethod("SetComponentIndex", {{"Value", "Integer", TParamMode::Const}}, "", nullptr);
  component.AddMethod("SetName", {{"Value", "String", TParamMode::Const}}, "", nullptr);
  component.AddMethod("SetTag", {{"Value", "Integer", TParamMode::Const}}, "", nullptr);
  component.AddProperty("ComponentCount", "Integer", "GetComponentCount");
  component.AddProperty("ComponentIndex", "Integer", "GetComponentIndex", "SetComponentIndex");
  component.AddProperty("Components", "TComponent", "GetComponent").Parameters = {{"Index", "Integer"}};
  component.AddProperty("Name", "String", "GetName", "SetName");
  component.AddProperty("Owner", "TComponent", "GetOwner");
  component.AddProperty("Tag", "Integer", "GetTag", "SetTag");
}

void BuildBasicClasses(TScrUnit& unit) {
  // Built once and shared by every compilation: the handlers keep no state per program, and the
  // one object of the unit, GameForm, wraps nothing and has no handler, so no program can tell
  // its GameForm from another's. Rebuilding 343 functions made each object script's compilation
  // cost close to a millisecond.
  unit.StaticSymbols = true;
  DeclareTransformFunctions(unit);
  DeclareAnimationFunctions(unit);
  DeclareModelFunctions(unit);
  DeclareCreationFunctions(unit);
  DeclareViewFunctions(unit);
  DeclareGuiTextFunctions(unit);
  DeclareDialogFunctions(unit);
  DeclareAudioFunctions(unit);
  DeclarePlayerControlFunctions(unit);
  DeclareMaterialFunctions(unit);
  DeclareEffectFunctions(unit);
  DeclareWaterFunctions(unit);
  DeclareLightFunctions(unit);
  DeclareRuntimeFunctions(unit);
  CheckGameFunctions(unit);
  DeclareComponentClasses(unit);
  // One TComponent per compiled program, wrapping no host object.
  unit.AddInstance("GameForm", "TComponent");
  unit.AddVariable("ProjectPath", "String", [](TVariant& value, TProgram* program) {
    TFormEventos* host = GameHostOf(program);
    if (!host) throw Exception("ProjectPath needs a running game");
    value = host->ProjectPath();
  });
}
}  // namespace

void DeclareGameFunction(TScrUnit& unit, std::string_view name, std::string_view params, std::string_view result,
                         TFuncEvalEvent handler) {
  unit.AddFunction(std::string(name), ParseParamDeclaration(params), std::string(result), std::move(handler));
}

void CheckGameFunctions(const TScrUnit& unit) {
  std::set<std::string> names;
  for (const auto& function : unit.Functions) {
    if (!function->OnEval)
      throw Exception(
          Format("Function \"%s\" of unit \"%s\" has no handler", function->Name.c_str(), unit.UnitName().c_str()));
    if (!names.insert(UpperCase(function->Name)).second)
      throw Exception(
          Format("Function \"%s\" of unit \"%s\" is declared twice", function->Name.c_str(), unit.UnitName().c_str()));
  }
}

TScrUnit& BasicClassesUnit() {
  static TScrUnit unit("BasicClasses");
  static std::once_flag built;
  std::call_once(built, [] { BuildBasicClasses(unit); });
  return unit;
}

TScrUnit& DynamicUnit() {
  static TScrUnit unit("DynamicUnit");
  unit.DependencyNames = {"BasicClasses"};
  unit.StaticSymbols = true;
  return unit;
}

void LinkGameScriptUnits(TScriptEngine& engine) {
  BasicClassesUnit().Script.Set(&engine);
  DynamicUnit().Script.Set(&engine);
  RegisterHostUnits(engine);
}

}  // namespace kv

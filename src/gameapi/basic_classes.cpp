// The unit BasicClasses built from its declaration table and the families' handlers.
#include "gameapi/basic_classes.h"

#include <mutex>
#include <string>
#include <unordered_map>

#include "gameapi/basic_classes_table.h"
#include "gameapi/game_access.h"
#include "hostlib/pending_routines.h"
#include "hostlib/script_module.h"
#include "platform/exceptions.h"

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
  TBasicClassesHandlers families;
  AddTransformHandlers(families);
  AddDialogHandlers(families);
  AddRuntimeHandlers(families);
  AddEffectHandlers(families);
  AddAudioHandlers(families);
  AddWaterHandlers(families);
  AddAnimationHandlers(families);
  AddModelHandlers(families);
  AddCreationHandlers(families);
  AddViewHandlers(families);
  AddMaterialHandlers(families);
  AddLightHandlers(families);
  AddGuiTextHandlers(families);
  AddPlayerControlHandlers(families);
  std::unordered_map<std::string_view, TFuncEvalEvent> handlers(families.begin(), families.end());
  for (const TBasicClassesDeclaration& declaration : BasicClassesDeclarations()) {
    auto handler = handlers.find(declaration.Name);
    unit.AddFunction(declaration.Name, ParseParamDeclaration(declaration.Params), declaration.Result,
                     handler != handlers.end() ? handler->second : PendingFunction(declaration.Name));
  }
  DeclareComponentClasses(unit);
  // One TComponent per compiled program, wrapping no host object.
  unit.AddInstance("GameForm", "TComponent");
  unit.AddVariable("ProjectPath", "String", [](TVariant& value) {
    TFormEventos* host = GameScriptHost();
    if (!host) throw Exception("ProjectPath needs a running game");
    value = host->ProjectPath();
  });
}
}  // namespace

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

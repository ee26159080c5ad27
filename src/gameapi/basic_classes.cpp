// The unit BasicClasses built from its declaration table and the families' handlers.
#include "gameapi/basic_classes.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "gameapi/basic_classes_table.h"
#include "gameapi/game_access.h"
#include "platform/exceptions.h"

namespace kv {

namespace {
// A declared function without its handler yet: one stderr line the first time the process calls
// it; the result keeps its type's default.
TFuncEvalEvent NotAvailableYet(const char* name) {
  return [name](TProgramInfo&) {
    static std::unordered_set<std::string> told;
    static std::mutex lock;
    std::lock_guard guard(lock);
    if (told.insert(name).second) std::fprintf(stderr, "%s is not available yet\n", name);
  };
}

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
  TBasicClassesHandlers families;
  AddTransformHandlers(families);
  AddDialogHandlers(families);
  AddRuntimeHandlers(families);
  std::unordered_map<std::string_view, TFuncEvalEvent> handlers(families.begin(), families.end());
  for (const TBasicClassesDeclaration& declaration : BasicClassesDeclarations()) {
    auto handler = handlers.find(declaration.Name);
    unit.AddFunction(declaration.Name, ParseParamDeclaration(declaration.Params), declaration.Result,
                     handler != handlers.end() ? handler->second : NotAvailableYet(declaration.Name));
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

void LinkGameScriptUnits(TScriptEngine& engine) {
  BasicClassesUnit().Script.Set(&engine);
}

}  // namespace kv

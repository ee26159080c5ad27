// "Classes": TPersistent and TComponent over the platform's persistent and component classes.
// Objects handed back to scripts get the nearest script class of their engine class, so scene
// objects arrive as TGLBaseSceneObject when "SceneGraph" is compiled in.
#include "core/scene/base_scene_object.h"
#include "scriptbind/binding_helpers.h"
#include "scriptbind/binding_units.h"
#include "scriptbind/engine_object_link.h"

namespace kv {

namespace {

using Comp = TComponent;

// Scene objects have their parent object as parent component; other components have none.
void WriteComponent(TProgramInfo& info, TComponent* component) {
  // A null component travels on as a null link, because For returns none for none. A non-null one
  // gets the same link on every call while it lives, so asking twice for an owner wraps the same
  // host object.
  info.WriteResult(info.WrapExternalObject(TEngineObjectLink::For(component), false, false));
}

// Null stands both for a nil argument and for an object whose engine side is not a component.
// Nothing is raised here, so each caller decides what null means: Create makes an ownerless
// component, the notification methods do nothing.
TComponent* ComponentArg(TProgramInfo& info, const char* name) {
  return EngineObjectAs<TComponent>(info.ReadVarExternalObject(name));
}

void DeclarePersistent(TSymbolTable& table) {
  TClassSymbol& cls = *DeclareClassSymbol(table, "TPersistent", "TObject");
  DeclareClassMethod(table, cls, TMethodKind::mkProcedure, maVirtual, "Assign", {Param("Source", "TPersistent")}, "",
                     [](TProgramInfo& info, TExternalObject* obj) {
                       // Self is checked before Source is read, so a script object whose engine
                       // object is gone raises "Invalid external object." ahead of either Source
                       // message.
                       TPersistent& self = HostAs<TPersistent>(obj);
                       TExternalObject* source = info.ReadVarExternalObject("Source");
                       // Nil has to be caught here: EngineObjectAs returns null for nil and for a
                       // foreign object alike, and the two cases have different messages.
                       if (!source) throw Exception("Source parameter is unassigned.");
                       auto* persistent = EngineObjectAs<TPersistent>(source);
                       // Every link targets a TPersistent, so this message is reached only by a
                       // host object that is not an engine link at all.
                       if (!persistent) throw Exception("Source parameter is not inheriting from TPersistent.");
                       self.Assign(persistent);
                     });
  // Virtual here because TComponent declares an override of the same name.
  DeclareClassMethod(table, cls, TMethodKind::mkFunction, maVirtual, "GetNamePath", {}, "String",
                     [](TProgramInfo& info, TExternalObject* obj) {
                       info.WriteResult(HostAs<TPersistent>(obj).GetNamePath());
                     });
}

void DeclareComponentMethods(TSymbolTable& table, TClassSymbol& cls) {
  auto method = [&](TMethodKind kind, unsigned attributes, const char* name, TScrParams params, const char* result,
                    TMethodEvalEvent run) {
    // The handler is taken by value and moved on, so each call gives up its own copy to the
    // declared method.
    DeclareClassMethod(table, cls, kind, attributes, name, params, result, std::move(run));
  };
  const auto P = TMethodKind::mkProcedure, F = TMethodKind::mkFunction;
  // A plain component owned by AOwner's (none for nil); its owner frees it, the script object never.
  DeclareClassMethod(table, cls, TMethodKind::mkConstructor, maVirtual, "Create", {Param("AOwner", "TComponent")}, "",
                     nullptr, [](TProgramInfo& info, TExternalObject*& obj) {
                       // The constructor has no eval handler. This assign handler does the work
                       // and hands the script object its engine side through obj.
                       TComponent* owner = ComponentArg(info, "AOwner");
                       auto* made = new TComponent(owner);
                       // With an owner the component is freed by that owner. Without one the
                       // registry takes it over before the link is made, so it has a keeper from
                       // the start.
                       if (!owner) KeepOwnerlessComponent(made);
                       obj = TEngineObjectLink::For(made);
                     });
  method(P, 0, "SetTag", {Param("Value", "Integer")}, "",
         OnHost<Comp>([](TProgramInfo& i, Comp& c) { c.SetTag(IntArg(i, "Value")); }));
  // The cast picks the overload for the 32-bit integer that a script Integer holds.
  method(F, 0, "GetTag", {}, "Integer",
         OnHost<Comp>([](TProgramInfo& i, Comp& c) { i.WriteResult(static_cast<int32_t>(c.Tag())); }));
  method(P, 0, "SetName", {Param("Value", "String")}, "",
         OnHost<Comp>([](TProgramInfo& i, Comp& c) { c.SetName(i.ReadVarValue("Value").AsString()); }));
  method(F, 0, "GetName", {}, "String", OnHost<Comp>([](TProgramInfo& i, Comp& c) { i.WriteResult(c.Name()); }));
  method(F, 0, "GetOwner", {}, "TComponent", OnHost<Comp>([](TProgramInfo& i, Comp& c) { WriteComponent(i, c.Owner()); }));
  method(P, 0, "SetComponentIndex", {Param("Value", "Integer")}, "", OnHost<Comp>([](TProgramInfo& i, Comp& c) {
           c.SetComponentIndex(IntArg(i, "Value"));
         }));
  method(F, 0, "GetComponentIndex", {}, "Integer",
         OnHost<Comp>([](TProgramInfo& i, Comp& c) { i.WriteResult(c.ComponentIndex()); }));
  method(F, 0, "GetComponentCount", {}, "Integer",
         OnHost<Comp>([](TProgramInfo& i, Comp& c) { i.WriteResult(c.ComponentCount()); }));
  method(F, 0, "GetComponent", {Param("Index", "Integer")}, "TComponent",
         OnHost<Comp>([](TProgramInfo& i, Comp& c) { WriteComponent(i, c.Components(IntArg(i, "Index"))); }));
  method(F, 0, "FindComponent", {Param("AName", "String")}, "TComponent", OnHost<Comp>([](TProgramInfo& i, Comp& c) {
           WriteComponent(i, c.FindComponent(i.ReadVarValue("AName").AsString()));
         }));
  // A nil AComponent, or one that is no component, is skipped without an error. The same holds for
  // RemoveFreeNotification.
  method(P, 0, "FreeNotification", {Param("AComponent", "TComponent")}, "", OnHost<Comp>([](TProgramInfo& i, Comp& c) {
           if (TComponent* other = ComponentArg(i, "AComponent")) c.FreeNotification(other);
         }));
  method(P, 0, "RemoveFreeNotification", {Param("AComponent", "TComponent")}, "",
         OnHost<Comp>([](TProgramInfo& i, Comp& c) {
           if (TComponent* other = ComponentArg(i, "AComponent")) c.RemoveFreeNotification(other);
         }));
  method(F, maVirtual, "GetParentComponent", {}, "TComponent",
         OnHost<Comp>([](TProgramInfo& i, Comp& c) { WriteComponent(i, c.GetParentComponent()); }));
  // The inherited GetNamePath does not block this declaration, because DeclareClassMethod looks
  // for the name in the class itself only.
  method(F, maOverride, "GetNamePath", {}, "String",
         OnHost<Comp>([](TProgramInfo& i, Comp& c) { i.WriteResult(c.GetNamePath()); }));
  method(F, maVirtual, "HasParent", {}, "Boolean",
         OnHost<Comp>([](TProgramInfo& i, Comp& c) { i.WriteResult(c.HasParent()); }));
}

void DeclareComponent(TSymbolTable& table) {
  TClassSymbol& cls = *DeclareClassSymbol(table, "TComponent", "TPersistent");
  // Methods come before the properties. An accessor name that is not yet a member of the class
  // would be dropped without an error, and Tag, for example, would lose its read or write access.
  DeclareComponentMethods(table, cls);
  DeclareClassProperty("Tag", "Integer", "GetTag", "SetTag", "", false, cls, table);
  DeclareClassProperty("Name", "String", "GetName", "SetName", "", false, cls, table);
  DeclareClassProperty("Owner", "TComponent", "GetOwner", "", "", false, cls, table);
  DeclareClassProperty("ComponentIndex", "Integer", "GetComponentIndex", "SetComponentIndex", "", false, cls, table);
  // Read-only: its write access names no method.
  DeclareClassProperty("Components", "TComponent", "GetComponent", "SetComponent", "Integer", true, cls, table);
}

}  // namespace

// Both names are made visible first and completed afterwards. TPersistent is completed before
// TComponent, which derives from it and overrides one of its methods.
void TScrClassesUnit::DeclareSymbols(TSymbolTable& table) {
  DeclareForwardClass("TPersistent", table);
  DeclareForwardClass("TComponent", table);
  DeclarePersistent(table);
  DeclareComponent(table);
}

}  // namespace kv

// Script classes declared from the published properties of host classes, and their accessor.
#include <algorithm>

#include "platform/text_utils.h"
#include "script/program.h"
#include "script/published_properties.h"
#include "script/script_unit.h"

namespace kv {

namespace {

// The generic accessor of every Get<Name> and Set<Name> method made from a published property:
// the property is the method's name from its fourth character on.
void HandlePropertyAccess(TProgramInfo& info, TExternalObject* obj) {
  TFuncSymbol* method = info.FunctionSymbol;
  // Without an object there is nothing to read or write, and a name under four characters leaves
  // no property name after the prefix; such calls end without a result.
  if (!method || !Is<TMethodSymbol>(method) || !obj || method->Name.size() < 4) return;
  // "GetCaption" and "SetCaption" both give "Caption", so one handler serves both accessors.
  const std::string name = method->Name.substr(3);
  // Looked up at each call in the class of the object at hand, not in the class the declaration
  // was made from.
  const TPublishedProperty* property = FindPublishedProperty(obj->HostClass(), name);
  if (!property) throw Exception(Format("Property \"%s\" not found", name.c_str()));
  // A function reads and a procedure writes; the "Get" or "Set" prefix itself is not examined.
  if (method->Kind == TFuncKind::Function) {
    if (ClassOf(method->Typ)) {
      // Objects have their own reader and must be wrapped for the script. A property lacking the
      // matching reader leaves the result unwritten.
      if (property->GetObject) info.WriteResult(info.WrapExternalObject(property->GetObject(*obj), false, false));
    } else if (property->Get) {
      const TVariant value = property->Get(*obj);
      // A result declared Boolean is converted, so the script gets a Boolean whatever variant type
      // the host's reader returned.
      info.WriteResult(SameText(method->Typ->Name, "Boolean") ? TVariant(value.AsBoolean()) : value);
    }
    return;
  }
  if (method->Params.empty()) return;
  TParamSymbol* param = method->Params[0];
  if (ClassOf(param->Typ)) {
    // Setters are declared without checking whether the host property can be written, so a
    // read-only one is refused here, when the script assigns it.
    if (!property->SetObject) throw Exception(Format("Property \"%s\" is read-only", name.c_str()));
    property->SetObject(*obj, info.ReadVarExternalObject(param->Name));
    return;
  }
  if (!property->Set) throw Exception(Format("Property \"%s\" is read-only", name.c_str()));
  const TVariant value = info.ReadVarValue(param->Name);
  property->Set(*obj, SameText(param->Typ->Name, "Boolean") ? TVariant(value.AsBoolean()) : value);
}

template <typename T>
bool HasItemNamed(const std::vector<std::unique_ptr<T>>& items, const std::string& name) {
  return std::any_of(items.begin(), items.end(), [&](const auto& item) { return SameText(item->Name, name); });
}

// The script type of a property whose type name the script does not know; empty: left out.
std::string TypeByKind(const TPublishedProperty& property) {
  // Used only after the lookup by type name failed. An integer property of an unknown named type
  // becomes plain "Integer", while enumerations other than Boolean and unknown classes give an
  // empty text.
  switch (property.Kind) {
    case TPublishedKind::Integer: return "Integer";
    case TPublishedKind::Float: return "Float";
    case TPublishedKind::String: return "String";
    case TPublishedKind::Boolean: return "Boolean";
    case TPublishedKind::Variant: return "Variant";
    case TPublishedKind::Enumeration: return SameText(property.TypeName, "Boolean") ? "Boolean" : "";
    case TPublishedKind::Class: return "";
  }
  return "";
}

}  // namespace

void TScrUnit::AddClassFromTypeInfo(const THostClass* cls, const THostClass* ancestor, const TProgram* program,
                                    const std::string& ancestorName) {
  if (!cls) return;
  // Whether the script knows the type: declared by one of the program's units (which this unit
  // then depends on), or without a program by the engine's system table or an item of this unit.
  auto known = [&](const std::string& typeName) {
    if (typeName.empty()) return false;
    if (program) {
      bool found = false;
      const TSymbolTable& root = *program->RootTable;
      // The loop goes on after a match, so every unit that declares the type becomes a dependency,
      // each name once, compared by SameText.
      for (int i = 0; i < root.Count(); ++i) {
        auto* unit = TryAs<TUnitSymbol>(root.Symbol(i));
        if (!unit || !unit->Table || !TryAs<TTypeSymbol>(unit->Table->LookupOwn(typeName))) continue;
        found = true;
        if (std::none_of(DependencyNames.begin(), DependencyNames.end(),
                         [&](const std::string& d) { return SameText(d, unit->Name); }))
          DependencyNames.push_back(unit->Name);
      }
      return found;
    }
    // The system table is asked first; with no engine attached, only this unit's own items can
    // make a name known.
    if (TScriptEngine* engine = Script.Get(); engine && engine->Config.SystemTable)
      if (TryAs<TTypeSymbol>(engine->Config.SystemTable->LookupOwn(typeName))) return true;
    return HasItemNamed(Arrays, typeName) || HasItemNamed(Classes, typeName) || HasItemNamed(Records, typeName) ||
           HasItemNamed(Enumerations, typeName) || HasItemNamed(Synonyms, typeName);
  };

  // A class item already declared under this name is extended: its ancestor and constructors stay
  // as they are, and ancestorName is not used.
  auto existing = std::find_if(Classes.begin(), Classes.end(), [&](const auto& c) { return SameText(c->Name, cls->Name); });
  TScrClass* item = existing != Classes.end() ? existing->get() : nullptr;
  if (!item) {
    // Added before the properties are visited, so without a program a property of the class's own
    // type is already known. An explicit ancestorName wins over the name of `ancestor`; with
    // neither the ancestor stays empty, meaning TObject.
    item = &AddClass(cls->Name, !ancestorName.empty() ? ancestorName : ancestor ? ancestor->Name : "");
    // The handler below outlives this call, so it captures a copy of the name rather than a
    // reference to the item.
    const std::string scriptName = item->Name;
    item->AddConstructor("Create", {}, nullptr, [scriptName](TProgramInfo&, TExternalObject*&) {
      throw Exception(Format("Cannot create dynamic class \"%s\". Must be obtained from supported objects.",
                             scriptName.c_str()));
    });
    AddForward(cls->Name);
  }
  const bool ancestorPublishes = ancestor && HasPublishedProperties(*ancestor);
  for (const TPublishedProperty* property : PublishedPropertiesOf(*cls)) {
    // The declared type name has priority, with the kind as fallback; a property for which both
    // fail is skipped.
    const std::string type = known(property->TypeName) ? property->TypeName : TypeByKind(*property);
    if (type.empty()) continue;
    // The script class inherits what the ancestor publishes, so only the properties added below it
    // are declared here.
    if (ancestorPublishes && FindPublishedProperty(*ancestor, property->Name)) continue;
    const std::string getter = "Get" + property->Name, setter = "Set" + property->Name;
    // Only the getter's name is tested, and it decides for the pair: an item that already has the
    // getter keeps its own accessors and receives no generated setter.
    if (!HasItemNamed(item->Methods, getter)) {
      item->AddMethod(getter, {}, type, &HandlePropertyAccess);
      item->AddMethod(setter, {{"Value", type}}, "", &HandlePropertyAccess);
    }
    // The accessors are bound by name, so a getter declared beforehand serves the property just
    // like a generated one.
    item->AddProperty(property->Name, type, getter, setter);
  }
}

}  // namespace kv

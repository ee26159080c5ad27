/*
 * Declares host classes with their methods and properties in a script symbol table, and carries
 * vectors, matrices and numeric arguments between script values and native types. A class can
 * first be entered as a forward symbol, so that other declarations can name it, and is completed
 * later in that same symbol. Accessor methods have to be declared before the properties that use
 * them, because a property looks them up by name at once. Repeating a finished class or a member
 * name keeps the first declaration.
 */
#include "scriptbind/binding_helpers.h"

#include <cmath>

#include "platform/text_utils.h"

namespace kv {

void DeclareForwardClass(const std::string& name, TSymbolTable& table) {
  if (table.Lookup(name)) return;
  auto cls = std::make_unique<TClassSymbol>(name, nullptr);
  cls->IsForward = true;
  table.Add(std::move(cls));
}

TClassSymbol* DeclareClassSymbol(TSymbolTable& table, const std::string& name, const std::string& ancestorName) {
  TSymbol* found = table.Lookup(name);
  auto* cls = dynamic_cast<TClassSymbol*>(found);
  if (found && !cls) throw Exception(Format("Unable to add %s to the symbol table", name.c_str()));
  if (cls && !cls->IsForward) return cls;
  std::unique_ptr<TClassSymbol> made;
  // `made` owns a new class until its ancestor is found, so a failure below leaves no half-made
  // class in the table.
  if (!cls) {
    made = std::make_unique<TClassSymbol>(name, nullptr);
    cls = made.get();
  }
  TClassSymbol* ancestor = ClassOf(dynamic_cast<TTypeSymbol*>(table.Lookup(ancestorName)));
  // A forward class is already in the table and could find itself as its own ancestor.
  if (!ancestor || ancestor == cls) throw Exception(Format("Superclass \"%s\" not found", ancestorName.c_str()));
  cls->DeriveFrom(ancestor);
  cls->IsForward = false;
  if (made) table.Add(std::move(made));
  return cls;
}

void DeclareClassMethod(TSymbolTable& table, TClassSymbol& cls, TMethodKind kind, unsigned attributes,
                        const std::string& name, const TScrParams& params, const std::string& resultType,
                        TMethodEvalEvent onEval, TAssignExternalObjectEvent onAssign) {
  // The name alone decides: a second method with other parameters is not added as an overload.
  if (cls.Members->LookupOwn(name)) return;
  TMethodSymbol* method = DeclareHostMethod(table, &cls, resultType, params, name, attributes, kind);
  method->ParamTable->AddParent(&table);
  method->Executable = std::make_shared<TInternalMethod>(std::move(onEval), std::move(onAssign));
}

void DeclareClassProperty(const std::string& name, const std::string& typeName, const std::string& readAccess,
                          const std::string& writeAccess, const std::string& indexTypeName, bool isDefault,
                          TClassSymbol& cls, TSymbolTable& table) {
  if (cls.Members->LookupOwn(name)) return;
  auto* typ = dynamic_cast<TTypeSymbol*>(table.Lookup(typeName));
  if (!typ) throw Exception(Format("Type \"%s\" not found", typeName.c_str()));
  auto prop = std::make_unique<TPropertySymbol>(name, typ);
  auto access = [&](const std::string& member) -> TSymbol* {
    return member.empty() ? nullptr : cls.Members->LookupOwn(member);
  };
  prop->ReadSym = access(readAccess);
  prop->WriteSym = access(writeAccess);
  if (!indexTypeName.empty()) {
    TFuncSymbol scratch(name, TFuncKind::Procedure, 1);  // builds the index parameter
    AddHostParams(scratch, table, {{"Index", indexTypeName}});
    // The parameter is taken out of the scratch procedure, which is destroyed at the end of this
    // block, and then handed to the property.
    std::unique_ptr<TSymbol> owned = scratch.ParamTable->Remove(scratch.Params[0]);
    prop->ArrayIndices.emplace_back(static_cast<TParamSymbol*>(owned.release()));
  }
  TPropertySymbol* added = cls.AddProperty(std::move(prop));
  if (isDefault) cls.DefaultProperty = added;
}

TVector4f ReadScriptVector(const IInfo& info) {
  TVector4f v;
  // AsFloat lets integer elements through as well; the cast narrows the value to single precision.
  for (int i = 0; i < 4; ++i) v[i] = static_cast<float>(info->Element({i})->Value().AsFloat());
  return v;
}

void WriteScriptVector(const IInfo& info, const TVector4f& v) {
  for (int i = 0; i < 4; ++i) info->Element({i})->SetValue(TVariant(static_cast<double>(v[i])));
}

TMatrix ReadScriptMatrix(const IInfo& info) {
  TMatrix m;
  for (int i = 0; i < 4; ++i) m[i] = ReadScriptVector(info->Element({i}));
  return m;
}

void WriteScriptMatrix(const IInfo& info, const TMatrix& m) {
  for (int i = 0; i < 4; ++i) WriteScriptVector(info->Element({i}), m[i]);
}

float FloatArg(TProgramInfo& info, const char* name) {
  return static_cast<float>(info.ReadVarValue(name).AsFloat());
}

int32_t IntArg(TProgramInfo& info, const char* name) { return info.ReadVarValue(name).AsInteger(); }

uint32_t CardinalArg(TProgramInfo& info, const char* name) {
  TVariant v = info.ReadVarValue(name);
  if (v.Type() == TVarType::Float) {
    double d = std::nearbyint(v.AsFloat());
    // The bound lies just under 2^63, so the cast to int64_t is defined; NaN fails the test too.
    if (!(std::fabs(d) < 9.2e18)) throw Exception(Format("Value out of range for parameter \"%s\"", name));
    // Going through int64_t keeps 3000000000.0, which is past the Integer range, and wraps -1.0 to
    // 4294967295, the same result as Integer -1 below.
    return static_cast<uint32_t>(static_cast<int64_t>(d));
  }
  return static_cast<uint32_t>(v.AsInteger());
}

}  // namespace kv

// Compiler: property declarations (index parameters, INDEX constants, accessors and their checks)
// and property reads and writes, which become field accesses or accessor method calls.
#include "platform/text_utils.h"
#include "script/classes.h"
#include "script/compiler.h"
#include "script/expr_calls.h"
#include "script/expr_data.h"
#include "script/expr_objects.h"
#include "script/expr_statements.h"

namespace kv {

namespace {
bool StartsWithF(const std::string& name) { return !name.empty() && (name[0] == 'F' || name[0] == 'f'); }

// The declaration a tool would add for an accessor that does not exist: a field for an F name of
// a plain property, else the method the property calls.
std::string SuggestedAccessor(const TPropertySymbol& prop, const std::string& name, bool isWriter) {
  const std::string typeName = prop.Typ->Name;
  if (StartsWithF(name) && prop.ArrayIndices.empty()) return name + ": " + typeName + ";";
  std::string params;
  for (auto& p : prop.ArrayIndices) {
    if (!isWriter && !params.empty()) params += "; ";
    params += p->LongText();
    if (isWriter) params += "; ";
  }
  if (isWriter) return Format("procedure %s(%sValue: %s);", name.c_str(), params.c_str(), typeName.c_str());
  if (!params.empty()) params = "(" + params + ")";
  return Format("function %s%s: %s;", name.c_str(), params.c_str(), typeName.c_str());
}
}  // namespace

// property Name[index parameters]: Type [index N] [read X] [write Y]; [default;]
// False when an accessor was not found: that is recorded and ends the class's member list.
bool TScrCompiler::ReadProperty(TClassSymbol* cls) {
  if (!tok_->CheckName()) Error("Name expected");
  std::string name = tok_->Current().Text;
  TScriptPos namePos = tok_->TestPos();
  tok_->Drop();
  TSymbol* existing = cls->Members->Lookup(name);
  auto* inherited = TryAs<TPropertySymbol>(existing);
  if (existing && (!inherited || inherited->ClassSymbol == cls))
    Error(Format("Name \"%s\" already exists", name.c_str()));
  TNamedParams named;
  auto indices = ReadPropertyIndices(named);
  Expect(ttCOLON, "Colon \":\" expected");
  auto prop = std::make_unique<TPropertySymbol>(name, ReadType());
  prop->ArrayIndices = std::move(indices);
  if (tok_->Accept(ttINDEX)) {
    TExprPtr e = ReadExpr();
    SimplifyExpr(e, *prog_);
    if (!e->IsConstant()) ErrorAt(e->Pos, "Constant expression expected");
    prop->IndexSym = e->Typ;
    prop->IndexValue = static_cast<TConstExpr*>(e.get())->Data;
  }
  if (tok_->Accept(ttREAD) && !ReadAccessor(*prop, cls, false)) return false;
  if (tok_->Accept(ttWRITE) && !ReadAccessor(*prop, cls, true)) return false;
  if (!prop->ReadSym && !prop->WriteSym) Error("Neither READ nor WRITE directive found");
  Expect(ttSEMI, "\";\" expected.");
  TPropertySymbol* added = cls->AddProperty(std::move(prop));
  Record(added, namePos, UsageBit(suDeclaration));
  RecordParams(named);  // now that the property owns them
  if (!added->ArrayIndices.empty() && tok_->Check(ttDEFAULT)) {
    TScriptPos defaultPos = tok_->TestPos();
    tok_->Drop();
    Expect(ttSEMI, "\";\" expected.");
    if (cls->DefaultProperty)
      ErrorAt(defaultPos, Format("Class \"%s\" already has a default property", cls->Name.c_str()));
    cls->DefaultProperty = added;
  }
  return true;
}

// [a, b: Integer; const s: String]: the index parameters of an array property, or none.
std::vector<std::unique_ptr<TParamSymbol>> TScrCompiler::ReadPropertyIndices(TNamedParams& named) {
  std::vector<std::unique_ptr<TParamSymbol>> indices;
  if (!tok_->Accept(ttALEFT)) return indices;
  if (tok_->Check(ttARIGHT)) Error("Parameters expected");
  do {
    bool isVar;
    for (auto& [p, pos] : ReadParamGroup(isVar)) {
      for (auto& earlier : indices)
        if (SameText(earlier->Name, p->Name)) ErrorAt(pos, Format("Name \"%s\" already exists", p->Name.c_str()));
      named.emplace_back(p.get(), pos);
      indices.push_back(std::move(p));
    }
  } while (tok_->Accept(ttSEMI));
  Expect(ttARIGHT, "\"]\" expected");
  return indices;
}

// The field or method after READ or WRITE, checked against the property.
bool TScrCompiler::ReadAccessor(TPropertySymbol& prop, TClassSymbol* cls, bool isWriter) {
  if (!tok_->CheckName()) Error("Name expected");
  std::string name = tok_->Current().Text;
  TScriptPos pos = tok_->TestPos();
  tok_->Drop();
  TSymbol* sym = cls->Members->Lookup(name);
  auto* field = TryAs<TFieldSymbol>(sym);
  auto* method = TryAs<TMethodSymbol>(sym);
  if (!field && !method) {
    if (!sym) prog_->AddClassCompleteNeed({cls, false, SuggestedAccessor(prop, name, isWriter)});
    prog_->Msgs.AddCompilerError(pos, Format("Field/method \"%s\" not found!", name.c_str()));
    return false;
  }
  const std::string incompatible = Format("Field/method \"%s\" has an incompatible type", name.c_str());
  if (field) {
    if (!prop.ArrayIndices.empty()) ErrorAt(pos, isWriter ? "Procedure expected" : "Function expected");
    if (field->Typ != prop.Typ) ErrorAt(pos, incompatible);
  } else {
    if (isWriter && method->Kind != TFuncKind::Procedure) ErrorAt(pos, "Procedure expected");
    CheckAccessorMethod(prop, method, isWriter, pos);
    if (!isWriter && method->Typ != prop.Typ) ErrorAt(pos, incompatible);
  }
  (isWriter ? prop.WriteSym : prop.ReadSym) = sym;
  Record(sym, pos, UsageBit(suReference));
  return true;
}

// An accessor method takes the index parameters, then the INDEX value, then (a writer) the value:
// exactly those, the last two of the very types of the property.
void TScrCompiler::CheckAccessorMethod(TPropertySymbol& prop, TMethodSymbol* method, bool isWriter,
                                       const TScriptPos& pos) {
  const size_t indexCount = prop.ArrayIndices.size();
  std::vector<TTypeSymbol*> extraTypes;
  if (prop.IndexSym) extraTypes.push_back(prop.IndexSym);
  if (isWriter) extraTypes.push_back(prop.Typ);
  bool fits = method->Params.size() == indexCount + extraTypes.size();
  for (size_t i = 0; fits && i < extraTypes.size(); ++i) fits = method->Params[indexCount + i]->Typ == extraTypes[i];
  if (!fits) ErrorAt(pos, Format("Field/method \"%s\" has an incompatible type", method->Name.c_str()));
  CompareParams(prop.IndexParams(), method->Params, indexCount, false, pos);
}

// The property rule: index arguments, then a write (an instruction followed by ":=") or a read.
// `bracketRead` tells that the "[" of the index arguments was taken already (o[i]).
TExprPtr TScrCompiler::ReadPropertyAccess(TExprPtr object, TPropertySymbol* prop, const TScriptPos& pos,
                                          bool isInstruction, bool bracketRead) {
  TExprList args;
  const bool onClassRef = ClassRefOf(object->Typ) != nullptr;  // a class, not an object
  if (!prop->ArrayIndices.empty()) {
    const auto params = prop->IndexParams();
    if (bracketRead || tok_->Accept(ttALEFT)) ReadArgumentList(args, params, ttARIGHT);
    CheckArguments(params, args, pos);
  }
  if (prop->IndexSym) args.push_back(std::make_unique<TConstExpr>(pos, prop->IndexSym, prop->IndexValue));
  if (isInstruction && tok_->Check(ttASSIGN)) {
    if (!prop->WriteSym) Error("Can't set a value for a read-only property!");
    tok_->Drop();
    TScriptPos assignPos = tok_->TestPos();
    TExprPtr value = ReadExprFor(prop->Typ);
    auto* writer = TryAs<TMethodSymbol>(prop->WriteSym);
    if (onClassRef && !writer) ErrorAt(pos, "Object reference needed to read/write an object field");
    if (onClassRef && !writer->IsClassMethod()) ErrorAt(pos, "Write access of property should be a static method");
    if (auto* field = TryAs<TFieldSymbol>(prop->WriteSym))
      return MakeAssign(assignPos, std::make_unique<TFieldExpr>(pos, field->Typ, std::move(object), field->Offset),
                        std::move(value));
    args.push_back(AssignedValue(prop->Typ, std::move(value), assignPos));
    auto call = MakeMethodCall(static_cast<TMethodSymbol*>(prop->WriteSym), std::move(object), pos, true, false);
    call->Args = std::move(args);
    return CheckedCall(std::move(call));
  }
  if (!prop->ReadSym) Error("Can't read a write only property!");
  if (auto* field = TryAs<TFieldSymbol>(prop->ReadSym)) {
    if (onClassRef) ErrorAt(pos, "Object reference needed to read/write an object field");
    auto read = std::make_unique<TFieldExpr>(pos, field->Typ, std::move(object), field->Offset);
    // Only a property that also writes this field may be changed through it (a var argument).
    read->IsWritable = prop->WriteSym == field;
    return read;
  }
  auto* reader = static_cast<TMethodSymbol*>(prop->ReadSym);
  // A class has no object for an instance method to run on.
  if (onClassRef && !reader->IsClassMethod()) ErrorAt(pos, "Classmethod or constructor expected");
  auto call = MakeMethodCall(reader, std::move(object), pos, isInstruction, false);
  call->Args = std::move(args);
  return CheckedCall(std::move(call));
}

}  // namespace kv

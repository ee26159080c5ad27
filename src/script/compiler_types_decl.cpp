// Compiler: type declarations and type expressions (names, aliases, static arrays, records,
// enumerations).
#include "platform/text_utils.h"
#include "script/classes.h"
#include "script/compiler.h"
#include "script/expr_data.h"
#include "script/expr_ops.h"

namespace kv {

// An anonymous type belongs to the current scope; a declared one gets its name there later.
template <typename T>
T* TScrCompiler::OwnType(std::unique_ptr<T> typ, const std::string& name) {
  typ->Name = name;
  return scope_.Table->AddToDestructionList(std::move(typ));
}

TTypeSymbol* TScrCompiler::ReadType(const std::string& name) {
  TNestingGuard guard(*this);  // array of array of ..., records and routine types inside each other
  if (tok_->Accept(ttARRAY)) return ReadArrayType(name);
  if (tok_->Accept(ttRECORD)) return ReadRecordType(name);
  if (tok_->Accept(ttBLEFT)) return ReadEnumeration(name);
  if (tok_->Accept(ttCLASS)) return ReadClassType(name);
  if (tok_->Check(ttPROCEDURE) || tok_->Check(ttFUNCTION)) {
    // A routine type: a header without name; level -1, so it never needs a body.
    TFuncKind kind = tok_->Check(ttPROCEDURE) ? TFuncKind::Procedure : TFuncKind::Function;
    tok_->Drop();
    auto func = std::make_unique<TFuncSymbol>("", kind, -1);
    ReadParams(*func);
    if (kind == TFuncKind::Function) {
      Expect(ttCOLON, "Function type expected");
      func->SetResultType(ReadType());
    }
    return OwnType(std::move(func), name);
  }
  if (!tok_->CheckName()) Error("Type expected");
  std::string typeName = tok_->Current().Text;
  TScriptPos typePos = tok_->TestPos();
  tok_->Drop();
  TSymbol* sym = scope_.Table->Lookup(typeName);
  if (auto* unit = TryAs<TUnitSymbol>(sym)) {
    Record(unit, typePos, UsageBit(suReference));
    Expect(ttDOT, "Dot \".\" expected");
    if (!tok_->CheckName()) Error("Name expected");
    typeName = tok_->Current().Text;
    typePos = tok_->TestPos();
    tok_->Drop();
    sym = unit->Table->LookupOwn(typeName);
  }
  if (!sym) Error(Format("Type \"%s\" not found", typeName.c_str()));
  auto* typ = TryAs<TTypeSymbol>(sym);
  if (!typ || Is<TUnitSymbol>(sym)) Error(Format("%s is not a Type!", typeName.c_str()));
  Record(typ, typePos, UsageBit(suReference));
  if (!name.empty()) return OwnType(std::make_unique<TAliasSymbol>(name, typ), name);
  return typ;
}

// type Name = type; the new type is visible from here on.
void TScrCompiler::ReadTypeDecl() {
  if (!tok_->CheckName()) Error("Name expected");
  std::string name = tok_->Current().Text;
  TScriptPos namePos = tok_->TestPos();
  tok_->Drop();
  // Completing a forward class declares nothing new.
  TClassSymbol* forward = ClassOf(TryAs<TTypeSymbol>(scope_.Table->Lookup(name)));
  if (!forward || !forward->IsForward) forward = nullptr;
  if (!forward) CheckLocalName(name);
  Expect(ttEQ, "\"=\" expected");
  EnterContext(namePos);
  TTypeSymbol* typ = ReadType(name);
  // A class is in the scope already; other types were kept on the destruction list while they
  // were read: they join the scope by name now.
  TSymbol* declared = typ;
  if (!Is<TClassSymbol>(typ)) declared = scope_.Table->Add(std::make_unique<TAliasSymbol>(name, typ));
  if (forward == declared && (options_ & coSymbolDictionary))
    prog_->SymbolDictionary.MarkForward(forward);
  Record(declared, namePos, UsageBit(suDeclaration));
  LeaveContext(declared);
}

int TScrCompiler::ReadConstInteger(const char* notConstant, const char* notInteger) {
  TExprPtr e = ReadExpr();
  SimplifyExpr(e, *prog_);
  if (!e->IsConstant()) ErrorAt(e->Pos, notConstant);
  if (StaticBaseId(*e) != btInteger) ErrorAt(e->Pos, notInteger);
  return e->EvalInt(*prog_);
}

// array [lo..hi, ...] of T; several bound pairs nest, the last pair innermost. array of T is dynamic.
TTypeSymbol* TScrCompiler::ReadArrayType(const std::string& name) {
  if (!tok_->Accept(ttALEFT)) {
    Expect(ttOF, "OF expected");
    return OwnType(std::make_unique<TDynamicArraySymbol>("", ReadType()), name);
  }
  std::vector<std::pair<int, int>> bounds;
  do {
    if (!tok_->HasToken()) Error("Expression expected");  // the text ends where a bound belongs
    TScriptPos lowPos = tok_->Current().Pos;
    int low = ReadConstInteger("Bound isn't a constant expression", "Bound isn't of type integer");
    Expect(ttDOTDOT, "\"..\" expected");
    int high = ReadConstInteger("Bound isn't a constant expression", "Bound isn't of type integer");
    if (high < low) ErrorAt(lowPos, "Lower bound is bigger than upper bound!");
    bounds.emplace_back(low, high);
  } while (tok_->Accept(ttCOMMA));
  Expect(ttARIGHT, "\"]\" expected");
  Expect(ttOF, "OF expected");
  TTypeSymbol* typ = ReadType();
  for (size_t i = bounds.size(); i-- > 0;) {
    int64_t slots = (static_cast<int64_t>(bounds[i].second) - bounds[i].first + 1) * typ->Size;
    if (slots > INT32_MAX / 2) Error("Array type too large");
    typ = OwnType(std::make_unique<TStaticArraySymbol>("", typ, bounds[i].first, bounds[i].second), i == 0 ? name : "");
  }
  return typ;
}

TTypeSymbol* TScrCompiler::ReadRecordType(const std::string& name) {
  auto record = std::make_unique<TRecordSymbol>(name);
  std::vector<std::pair<TMemberSymbol*, TScriptPos>> members;
  while (!tok_->Accept(ttEND)) {
    if (!tok_->HasToken()) Error("END expected");
    auto names = ReadNameList();
    Expect(ttCOLON, "Colon \":\" expected");
    TTypeSymbol* typ = ReadType();
    CheckDataSize(record->Size, typ, names.size(), names[0].second);
    for (auto& [member, pos] : names) {
      if (record->FindMember(member)) ErrorContinue(pos, Format("Name \"%s\" already exists", member.c_str()));
      members.emplace_back(record->AddMember(member, typ), pos);
    }
    if (!tok_->Accept(ttSEMI) && !tok_->Check(ttEND)) Error("END expected");
  }
  TRecordSymbol* owned = OwnType(std::move(record), name);
  for (auto& [member, pos] : members) Record(member, pos, UsageBit(suDeclaration));
  return owned;
}

// (a, b = 5, c): values count up from 0, an explicit value restarts the count.
TTypeSymbol* TScrCompiler::ReadEnumeration(const std::string& name) {
  auto* enumeration = OwnType(std::make_unique<TEnumerationSymbol>(name, prog_->TypInteger), name);
  int value = 0;
  do {
    if (!tok_->CheckName()) Error("Name expected");
    std::string element = tok_->Current().Text;
    TScriptPos elementPos = tok_->TestPos();
    tok_->Drop();
    if (tok_->Accept(ttEQ)) {
      TExprPtr e = ReadExpr();
      SimplifyExpr(e, *prog_);
      if (!e->IsConstant()) ErrorContinue(e->Pos, "Constant expression expected");
      else if (StaticBaseId(*e) != btInteger) ErrorContinue(e->Pos, "Integer expression expected");
      else value = e->EvalInt(*prog_);
    }
    Record(scope_.Table->Add(std::make_unique<TConstSymbol>(element, enumeration, std::vector<TVariant>{TVariant(value)})),
           elementPos, UsageBit(suDeclaration));
    ++value;
  } while (tok_->Accept(ttCOMMA));
  Expect(ttBRIGHT, "\")\" expected.");
  return enumeration;
}

}  // namespace kv

// Compiler: class declarations, method headers and implementations, member access, inherited.
#include "platform/text_utils.h"
#include "script/classes.h"
#include "script/compiler.h"
#include "script/expr_calls.h"
#include "script/expr_data.h"
#include "script/expr_objects.h"
#include "script/routine.h"

namespace kv {

TClassSymbol* ClassOf(TTypeSymbol* t) { return t ? dynamic_cast<TClassSymbol*>(t->RootType()) : nullptr; }

// class(Parent) fields; method headers; end
TTypeSymbol* TScrCompiler::ReadClassType(const std::string& name) {
  TClassSymbol* parent = ClassOf(dynamic_cast<TTypeSymbol*>(prog_->SystemTable->LookupOwn("TObject")));
  if (tok_->Accept(ttBLEFT)) {
    if (!tok_->CheckName()) Error("Name expected");
    std::string parentName = tok_->Current().Text;
    parent = ClassOf(dynamic_cast<TTypeSymbol*>(table_->Lookup(parentName)));
    if (!parent) Error(Format("\"%s\" is not a class", parentName.c_str()));
    tok_->Drop();
    Expect(ttBRIGHT, "\")\" expected.");
  }
  // Visible at once: fields, parameters and results may be of the class being declared.
  TClassSymbol* cls = table_->Add(std::make_unique<TClassSymbol>(name, parent));
  for (;;) {
    if (tok_->Check(ttPROCEDURE) || tok_->Check(ttFUNCTION) || tok_->Check(ttCONSTRUCTOR) ||
        tok_->Check(ttDESTRUCTOR)) {
      TTokenType k = tok_->Current().Kind;
      tok_->Drop();
      TFuncKind kind = k == ttPROCEDURE ? TFuncKind::Procedure : k == ttFUNCTION ? TFuncKind::Function
                       : k == ttCONSTRUCTOR ? TFuncKind::Constructor : TFuncKind::Destructor;
      ReadMethodHeader(cls, kind);
    } else if (tok_->Accept(ttPROPERTY)) {
      if (!ReadProperty(cls)) return cls;  // an accessor not found ends the member list
    } else if (tok_->Accept(ttPRIVATE) || tok_->Accept(ttPROTECTED) || tok_->Accept(ttPUBLIC) ||
               tok_->Accept(ttPUBLISHED)) {
    } else if (tok_->Check(ttName)) {
      auto names = ReadNameList();
      Expect(ttCOLON, "Colon \":\" expected");
      TTypeSymbol* typ = ReadType();
      for (auto& [field, pos] : names) {
        if (cls->Members->LookupOwn(field)) ErrorAt(pos, Format("Name \"%s\" already exists", field.c_str()));
        cls->AddField(field, typ);
      }
      if (!tok_->Accept(ttSEMI) && !tok_->Check(ttEND)) break;
    } else {
      break;
    }
  }
  Expect(ttEND, "END expected");
  return cls;
}

void TScrCompiler::ReadMethodHeader(TClassSymbol* cls, TFuncKind kind) {
  if (!tok_->CheckName()) Error("Name expected");
  std::string name = tok_->Current().Text;
  TScriptPos namePos = tok_->TestPos();
  tok_->Drop();
  TSymbol* found = cls->Members->Lookup(name);
  if (dynamic_cast<TFieldSymbol*>(found)) Error(Format("There is already a field with name \"%s\"", name.c_str()));
  if (dynamic_cast<TPropertySymbol*>(found))
    Error(Format("There is already a property with name \"%s\"", name.c_str()));
  if (cls->Members->LookupOwn(name)) Error(Format("There is already a method with name \"%s\"", name.c_str()));
  auto* inherited = dynamic_cast<TMethodSymbol*>(found);
  auto method = std::make_unique<TMethodSymbol>(name, kind, cls);
  ReadParams(*method);
  if (kind == TFuncKind::Function) {
    if (!tok_->Accept(ttCOLON)) ErrorAt(namePos, "Function type expected");
    method->SetResultType(ReadType());
  }
  if (!tok_->Accept(ttSEMI)) ErrorAt(namePos, "\";\" expected.");
  method->ParentMeth = inherited;
  if (tok_->Accept(ttVIRTUAL)) {
    method->IsVirtual = true;
    Expect(ttSEMI, "\";\" expected.");
  } else if (tok_->Accept(ttOVERRIDE)) {
    if (!inherited)
      ErrorAt(namePos, Format("No method \"%s\" found in class: \"override\" not applicable", name.c_str()));
    if (!inherited->IsVirtual)
      ErrorAt(namePos, Format("Inherited method \"%s\" isn't virtual. \"override\" not applicable", name.c_str()));
    if (!inherited->AcceptsType(method.get())) ErrorAt(namePos, "Parameter list doesn't match the inherited method");
    method->IsVirtual = method->IsOverride = true;
    Expect(ttSEMI, "\";\" expected.");
  } else if (inherited && inherited->IsVirtual) {
    prog_->Msgs.AddCompilerWarning(namePos, Format("Method \"%s\" overlaps a virtual method", name.c_str()));
  }
  cls->AddMethod(std::move(method));
}

// function TFoo.Bar...; the declared method gets the body.
void TScrCompiler::ReadMethodImplementation(TClassSymbol* cls, TFuncKind kind) {
  Expect(ttDOT, "Name expected");
  if (!tok_->CheckName()) Error("Name expected");
  std::string name = tok_->Current().Text;
  tok_->Drop();
  TSymbol* found = cls->Members->Lookup(name);
  auto* method = dynamic_cast<TMethodSymbol*>(found);
  if (!method) Error("Member is not a method");
  if (method->ClassSymbol != cls)
    Error(Format("\"%s\" is not a method of class \"%s\"", name.c_str(), cls->Name.c_str()));
  if (method->Executable) Error(Format("Name \"%s\" already exists", name.c_str()));
  auto written = std::make_unique<TMethodSymbol>(name, kind, cls);
  if (tok_->Accept(ttSEMI)) {
    CompareHeaders(*method, *written, false);
  } else {
    ReadParams(*written);
    if (kind == TFuncKind::Function) {
      Expect(ttCOLON, "Function type expected");
      written->SetResultType(ReadType());
    }
    Expect(ttSEMI, "\";\" expected.");
    CompareHeaders(*method, *written, true);
  }
  ReadRoutineBody(method);
}

// A member of an object (or of Self): a field is storage, a method is called, a property goes
// through its accessors.
TExprPtr TScrCompiler::ReadMember(TExprPtr object, TSymbol* member, const TScriptPos& pos, bool isInstruction,
                                  bool forceStatic) {
  if (auto* field = dynamic_cast<TFieldSymbol*>(member))
    return std::make_unique<TFieldExpr>(pos, field->Typ, std::move(object), field->Offset);
  if (auto* prop = dynamic_cast<TPropertySymbol*>(member))
    return ReadPropertyAccess(std::move(object), prop, pos, isInstruction);
  auto* method = dynamic_cast<TMethodSymbol*>(member);
  if (!method) Error(Format("There's no member with name \"%s\"!", member->Name.c_str()));
  auto call = MakeMethodCall(method, std::move(object), pos, isInstruction, forceStatic);
  ReadArguments(call->Args, method);
  CheckArguments(method, call->Args, pos);
  return call;
}

// A call of `method` on `object`, without arguments yet; virtual methods dispatch on the
// object's run-time class unless the call is forced static.
std::unique_ptr<TScriptCallExpr> TScrCompiler::MakeMethodCall(TMethodSymbol* method, TExprPtr object,
                                                              const TScriptPos& pos, bool isInstruction,
                                                              bool forceStatic) {
  auto call = std::make_unique<TScriptCallExpr>(pos, method, level_, isInstruction);
  call->SelfExpr = std::move(object);
  call->Virtual = method->IsVirtual && !forceStatic;
  return call;
}

// TFoo.Create(...) makes an object of TFoo; TFoo(x) takes x as a TFoo.
TExprPtr TScrCompiler::ReadClassReference(TClassSymbol* cls, const TScriptPos& pos, bool isInstruction) {
  if (tok_->Accept(ttBLEFT)) {
    TExprPtr e = ReadExpr();
    Expect(ttBRIGHT, "\")\" expected.");
    if (!ClassOf(e->Typ) && !dynamic_cast<TNilSymbol*>(e->Typ)) ErrorAt(e->Pos, "Object expected");
    e->Typ = cls;
    return e;
  }
  Expect(ttDOT, "Dot \".\" expected");
  if (!tok_->CheckName()) Error("Name expected");
  std::string name = tok_->Current().Text;
  tok_->Drop();
  auto* ctor = dynamic_cast<TMethodSymbol*>(cls->Members->Lookup(name));
  if (!ctor || ctor->Kind != TFuncKind::Constructor) Error("Classmethod or constructor expected");
  auto call = std::make_unique<TScriptCallExpr>(pos, ctor, level_, isInstruction);
  call->NewClass = cls;
  call->Typ = cls;
  ReadArguments(call->Args, ctor);
  CheckArguments(ctor, call->Args, pos);
  return call;
}

// inherited [Name[(args)]]: the ancestor's method, called statically on Self.
TExprPtr TScrCompiler::ReadInherited(bool isInstruction) {
  TScriptPos pos = tok_->TestPos();
  auto* current = routine_ ? dynamic_cast<TMethodSymbol*>(routine_->Func) : nullptr;
  if (!current) Error("Inherited only in methods allowed");
  TClassSymbol* ancestor = current->ClassSymbol->Parent;
  TSymbol* member = current->ParentMeth;
  if (tok_->Check(ttName)) {
    std::string name = tok_->Current().Text;
    tok_->Drop();
    member = ancestor ? ancestor->Members->Lookup(name) : nullptr;
    if (!member) ErrorAt(pos, Format("Method \"%s\" not found in ancestor class", name.c_str()));
  } else if (!member) {
    Error("Name expected after INHERITED!");
  }
  if (!dynamic_cast<TMethodSymbol*>(member) && !dynamic_cast<TPropertySymbol*>(member))
    Error("Name expected after INHERITED!");
  return ReadMember(MakeVarExpr(pos, current->SelfSym, level_), member, pos, isInstruction, true);
}

TExprPtr TScrCompiler::MakeObjectCompare(TTokenType op, const TScriptPos& pos, TExprPtr left, TExprPtr right) {
  if (op != ttEQ && op != ttNOTEQ) ErrorAt(pos, "Invalid Operands");
  if (!ClassOf(right->Typ) && !dynamic_cast<TNilSymbol*>(right->Typ)) ErrorAt(right->Pos, "Object expected");
  return std::make_unique<TObjCmpExpr>(pos, prog_->TypBoolean, std::move(left), std::move(right), op == ttEQ);
}

}  // namespace kv

// Compiler: routine declarations, parameters, FORWARD and header comparison, bodies and calls.
#include "platform/text_utils.h"
#include "script/classes.h"
#include "script/compiler.h"
#include "script/expr_calls.h"
#include "script/expr_data.h"
#include "script/expr_operands.h"
#include "script/expr_statements.h"
#include "script/program_info.h"
#include "script/routine.h"

namespace kv {


// Reads what follows the PROCEDURE, FUNCTION, CONSTRUCTOR or DESTRUCTOR keyword: a method body
// (`TFoo.Bar`), a FORWARD header, the body of an earlier FORWARD, or a whole routine. The context
// is entered at the name, before the case is known, so each return path has to leave it with the
// symbol it ended up with.
void TScrCompiler::ReadRoutine(TFuncKind kind, bool isClassMethod) {
  if (!tok_->CheckName()) Error("Name expected");
  std::string name = tok_->Current().Text;
  TScriptPos namePos = tok_->TestPos();
  tok_->Drop();
  EnterContext(namePos);
  TSymbol* named = scope_.Table->Lookup(name);
  // The dot is only tested here and left for ReadMethodImplementation. A class name without a dot
  // falls through and is treated as an ordinary routine name.
  if (auto* cls = ClassOf(TryAs<TTypeSymbol>(named)); cls && tok_->Check(ttDOT)) {
    Record(cls, namePos, UsageBit(suReference));
    LeaveContext(ReadMethodImplementation(cls, kind, isClassMethod));
    return;
  }
  if (isClassMethod || kind == TFuncKind::Constructor || kind == TFuncKind::Destructor) Error("Class name expected");
  auto* previous = TryAs<TFuncSymbol>(named);
  // Only a routine still waiting for its body counts as declared earlier. Any other symbol found
  // goes through CheckLocalName like a new name.
  if (previous && !previous->IsForwarded) previous = nullptr;
  if (!previous) CheckLocalName(name);
  // A routine sits one level below the scope that declares it: inside a level 1 routine, the new
  // one gets level 2.
  int level = scope_.Level + 1;
  prog_->Stack.RaiseMaxLevel(level);
  // A fresh symbol is built even for the body of a FORWARD routine, because its header must be
  // read before it can be compared.
  auto func = std::make_unique<TFuncSymbol>(name, kind, level);
  TNamedParams params = ReadParams(*func);
  if (kind == TFuncKind::Function) {
    Expect(ttCOLON, "Function type expected");
    func->SetResultType(ReadType());
  }
  if (previous) {
    CompareHeaders(*previous, *func);
    Expect(ttSEMI, "\";\" expected.");
    // From here on the earlier symbol carries the body, so calls already compiled against it stay
    // valid. The fresh one dies on return, which is why its parameters are not recorded in this
    // branch. With the flag cleared, a second body for the name is no longer matched to this
    // declaration.
    previous->IsForwarded = false;
    if (options_ & coSymbolDictionary) prog_->SymbolDictionary.MarkForward(previous);
    Record(previous, namePos, UsageBit(suImplementation));
    ReadRoutineBody(previous);
    LeaveContext(previous);
    return;
  }
  // The table takes ownership before the body is read, so the body can find its own routine by
  // name and recurse.
  TFuncSymbol* added = scope_.Table->Add(std::move(func));
  if (tok_->Accept(ttSEMI) && tok_->Accept(ttFORWARD)) {
    added->IsForwarded = true;
    Record(added, namePos, UsageBit(suDeclaration));
    RecordParams(params);
    LeaveContext(added);
    return;
  }
  Record(added, namePos, UsageBit(suDeclaration) | UsageBit(suImplementation));
  RecordParams(params);
  ReadRoutineBody(added);
  LeaveContext(added);
}

// [var|const] a, b: T: one group of parameters, each with the position of its name.
TScrCompiler::TParamGroup TScrCompiler::ReadParamGroup(bool& isVar) {
  isVar = tok_->Accept(ttVAR);
  bool isConst = !isVar && tok_->Accept(ttCONST);
  auto names = ReadNameList();
  Expect(ttCOLON, "Colon \":\" expected");
  TTypeSymbol* typ = ReadType();
  TParamGroup group;
  for (auto& [name, pos] : names) {
    // VAR and CONST parameters share one symbol class; isVar tells them apart as its writable
    // flag. It also goes back to the caller, which refuses defaults for VAR groups.
    if (isVar || isConst) group.emplace_back(std::make_unique<TVarParamSymbol>(name, typ, isVar), pos);
    else group.emplace_back(std::make_unique<TParamSymbol>(name, typ), pos);
  }
  return group;
}

// ( [var|const] a, b: T [= default]; ... )
TScrCompiler::TNamedParams TScrCompiler::ReadParams(TFuncSymbol& func) {
  TNamedParams read;
  if (!tok_->Accept(ttBLEFT) || tok_->Accept(ttBRIGHT)) return read;
  do {
    bool isVar;
    TParamGroup group = ReadParamGroup(isVar);
    TTypeSymbol* typ = group.front().first->Typ;
    // Empty means no default. The value is read once for the group, so `a, b: Integer = 5` gives
    // both parameters 5.
    std::vector<TVariant> defaultValue;
    if (tok_->Accept(ttEQ)) {
      // Errors in a default are recorded without stopping, so the expression is still consumed and
      // the rest of the header is read.
      if (isVar) ErrorContinue(tok_->TestPos(), "Default Parameter must not be a var-parameter");
      TExprPtr e = ReadExpr();
      SimplifyExpr(e, *prog_);
      if (!e->IsConstant()) ErrorContinue(e->Pos, "Constant expression expected");
      else if (!typ->AcceptsType(e->Typ))
        ErrorContinue(e->Pos, Format("Incompatible types: \"%s\" and \"%s\"", TypeText(typ).c_str(), TypeText(e->Typ).c_str()));
      else defaultValue = static_cast<TConstExpr*>(e.get())->Data;
    }
    for (auto& [p, pos] : group) {
      // Each parameter is added before the next is tested, so this catches repeats within a group,
      // as in `a, a: Integer`, as well as across groups.
      if (func.ParamTable->LookupOwn(p->Name)) ErrorAt(pos, Format("Name \"%s\" already exists", p->Name.c_str()));
      p->DefaultValue = defaultValue;
      // The raw pointer is taken before func gets the parameter, so the returned list is valid
      // only while func lives.
      read.emplace_back(p.get(), pos);
      func.AddParam(std::move(p));
    }
  } while (tok_->Accept(ttSEMI));
  Expect(ttBRIGHT, "\")\" expected.");
  return read;
}

// Checks a later header against the declared one. A different kind of routine stops compilation;
// differences in result or parameters are recorded and reading goes on. With compareParams false
// only the kind is compared.
void TScrCompiler::CompareHeaders(TFuncSymbol& declared, TFuncSymbol& later, bool compareParams) {
  if (declared.Kind != later.Kind) Error(DeclarationKindText(declared.Kind));
  if (!compareParams) return;
  TScriptPos pos = tok_->TestPos();
  if (declared.Typ && !declared.Typ->AcceptsType(later.Typ))
    ErrorContinue(pos, Format("Result type should be \"%s\"", declared.Typ->ShortText().c_str()));
  // CompareParams indexes both lists with one count, so unequal lengths must end here.
  if (declared.ParamCount() != later.ParamCount()) {
    ErrorContinue(pos, Format("Expected %d parameters (instead of %d)", declared.ParamCount(), later.ParamCount()));
    return;
  }
  CompareParams(declared.Params, later.Params, declared.Params.size(), true, pos);
}

// Compares the first `count` parameters, which both lists must have; a property accessor may have
// more after them. At most one error is reported per parameter, in the order name, type, then way
// of passing. Messages count from 0, so the first one is "Parameter 0".
void TScrCompiler::CompareParams(const std::vector<TParamSymbol*>& declared, const std::vector<TParamSymbol*>& later,
                                 size_t count, bool compareNames, const TScriptPos& pos) {
  for (size_t n = 0; n < count; ++n) {
    const int i = static_cast<int>(n);
    TParamSymbol *d = declared[n], *l = later[n];
    auto* dRef = TryAs<TVarParamSymbol>(d);
    auto* lRef = TryAs<TVarParamSymbol>(l);
    if (compareNames && !SameText(d->Name, l->Name))
      ErrorContinue(pos, Format("Parameter %d - Name \"%s\" expected", i, d->Name.c_str()));
    else if (!d->Typ->AcceptsType(l->Typ))
      ErrorContinue(pos, Format("Parameter %d - Type \"%s\" expected (instead of \"%s\")", i,
                                d->Typ->ShortText().c_str(), l->Typ->ShortText().c_str()));
    else if (dRef && !lRef)
      ErrorContinue(pos, Format("Parameter %d - Var-parameter expected", i));
    else if (!dRef && lRef)
      ErrorContinue(pos, Format("Parameter %d - Value-parameter expected", i));
    else if (dRef && lRef && dRef->IsWritable != lRef->IsWritable) {
      // Both are reference parameters and differ only in VAR against CONST, so the type name alone
      // would not show the difference. The message spells out both, such as "var a: Integer"
      // against "const a: Integer".
      std::string expected = (dRef->IsWritable ? "var " : "const ") + d->Name + ": " + d->Typ->Name;
      std::string got = (lRef->IsWritable ? "var " : "const ") + l->Name + ": " + l->Typ->Name;
      ErrorContinue(pos, Format("Parameter %d - Type \"%s\" expected (instead of \"%s\")", i, expected.c_str(),
                                got.c_str()));
    }
  }
}

// [var a: T; ...] begin ... end, read in the routine's own scope and level.
void TScrCompiler::ReadRoutineBody(TFuncSymbol* func) {
  TNestingGuard guard(*this);  // routines declared inside routines inside ...
  auto routine = std::make_shared<TScriptRoutine>(func, scope_.Table);
  // The routine is attached before its body is read, so a recursive call already finds an
  // executable on the symbol.
  func->Executable = routine;
  // From here names resolve in the routine's table, and initialisers of locals go to its InitExpr
  // rather than into the body. The guard brings the enclosing scope back on return or when an
  // error is thrown.
  auto restore = Enter({routine->Table.get(), func->Level, routine.get(), TryAs<TMethodSymbol>(func),
                        routine->InitExpr.get()});
  EnterContext(ScanPos(), func);  // the local section and the body
  while (tok_->Accept(ttVAR)) {
    // A section ends at BEGIN or at another VAR, which the outer loop takes, so several VAR
    // sections may follow one another.
    while (tok_->HasToken() && !tok_->Check(ttBEGIN) && !tok_->Check(ttVAR)) {
      auto names = ReadNameList();
      Expect(ttCOLON, "Colon \":\" expected");
      TTypeSymbol* typ = ReadType();
      Expect(ttSEMI, "\";\" expected.");
      // The whole group is checked at once, before any of its variables is added to the table.
      CheckFrameSize(typ, names.size(), names[0].second);
      for (auto& [name, pos] : names) {
        CheckLocalName(name);
        auto* sym = scope_.Table->Add(std::make_unique<TDataSymbol>(name, typ));
        Record(sym, pos, UsageBit(suDeclaration));
        scope_.InitTarget->AddStatement(std::make_unique<TInitDataExpr>(NullPos, MakeVarExpr(NullPos, sym, scope_.Level)));
      }
    }
  }
  Expect(ttBEGIN, "BEGIN expected");
  auto body = std::make_unique<TBlockExpr>(tok_->TestPos());
  while (!tok_->Accept(ttEND)) {
    if (!tok_->HasToken()) Error("END expected");
    body->AddStatement(ReadRootStatement());
    // The semicolon separates statements, so the last one before END may go without it.
    if (!tok_->Check(ttEND)) Expect(ttSEMI, "\";\" expected.");
  }
  LeaveContext();
  routine->Body = std::move(body);
  if (Optimize()) {
    TKnownScope known(detail::typedLocalsKnown);  // the body is read: what its variables' symbols say is final
    SimplifyExpr(routine->Body, *prog_);
  }
}

// Reads and checks the arguments before the host hook is told, so the hook sees the call with its
// argument list filled in.
TExprPtr TScrCompiler::ReadScriptCall(TFuncSymbol* func, const TScriptPos& pos, bool isInstruction) {
  auto call = std::make_unique<TScriptCallExpr>(pos, func, scope_.Level, isInstruction);
  ReadArguments(call->Args, func);
  CheckArguments(func, call->Args, pos);
  TellCallMade(*call);
  return CheckedCall(std::move(call));
}

// Runs the host's OnInitExpr hook for a call that names a host routine directly. A call through a
// CodeExpr is passed over, as are script routines and host routines without the hook.
void TScrCompiler::TellCallMade(TScriptCallExpr& call) {
  auto* host = call.CodeExpr ? nullptr : TryAs<THostRoutine>(call.FuncSym->Executable.get());
  if (host && host->CallHooks && host->CallHooks->OnInitExpr) host->CallHooks->OnInitExpr(call);
}

}  // namespace kv

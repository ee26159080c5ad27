// Compiler: statements (blocks, assignments and calls, if, case, for, while, repeat, flow control).
#include <algorithm>

#include "platform/text_utils.h"
#include "script/compiler.h"
#include "script/expr_calls.h"
#include "script/expr_connector.h"
#include "script/expr_conv.h"
#include "script/expr_data.h"
#include "script/expr_exceptions.h"
#include "script/expr_statements.h"
#include "script/external_var.h"

namespace kv {

// Reads one statement, chosen by its first token. Null comes back only when the text has ended; an
// empty statement gives a TNullExpr instead, so callers that need a node must replace null
// themselves.
TExprPtr TScrCompiler::ReadInstr() {
  TNestingGuard guard(*this);
  if (!tok_->HasToken()) return nullptr;
  TScriptPos pos = tok_->Current().Pos;
  switch (tok_->Current().Kind) {
    case ttIF: tok_->Drop(); return ReadIf();
    case ttCASE: tok_->Drop(); return ReadCase();
    case ttFOR: tok_->Drop(); return ReadFor();
    case ttWHILE: tok_->Drop(); return ReadWhile();
    case ttREPEAT: tok_->Drop(); return ReadRepeat();
    case ttBREAK: tok_->Drop(); return std::make_unique<TFlowExpr>(pos, TCompletion::Break);
    case ttCONTINUE: tok_->Drop(); return std::make_unique<TFlowExpr>(pos, TCompletion::Continue);
    case ttEXIT: tok_->Drop(); return std::make_unique<TFlowExpr>(pos, TCompletion::Exit);
    // The token is not dropped here, unlike the keywords above: ReadInclude starts at it.
    case ttSWITCH: return ReadInclude();
    case ttTRY: tok_->Drop(); return ReadTry();
    case ttRAISE: tok_->Drop(); return ReadRaise(pos);
    // A statement may start with a parenthesis, as in `(a).Run`. The suffixes are read as part of
    // an instruction, and the result must still be an assignment or a call.
    case ttBLEFT: {
      tok_->Drop();
      TExprPtr e = ReadExpr();
      Expect(ttBRIGHT, "\")\" expected.");
      return ReadAssignOrCall(ReadSuffixes(std::move(e), true));
    }
    case ttINHERITED: tok_->Drop(); return ReadAssignOrCall(ReadSuffixes(ReadInherited(true), true));
    case ttBEGIN:
    // Declarations the enclosing rule did not take: not allowed here, never names.
    case ttVAR: case ttCONST: case ttUSES: case ttTYPE: case ttPROCEDURE: case ttFUNCTION:
    case ttCONSTRUCTOR: case ttDESTRUCTOR: case ttCLASS:
      break;
    // ELSE is a name to the tokenizer, and every rule that takes it tests for it first: one left
    // over (after the ";" that ended an IF) starts a statement as the unknown name "else".
    case ttELSE: return ReadAssignOrCall(ReadName(true));
    default:
      if (CheckNameStart()) return ReadAssignOrCall(ReadName(true));
      break;
  }
  if (tok_->Check(ttBEGIN)) {
    tok_->Drop();
    TTokenType ended;
    return ReadBlock({ttEND}, ended);
  }
  // Nothing is consumed, so in `;;` the caller finds its semicolon next. A keyword that cannot
  // start a statement also stays in place, for the enclosing rule to deal with.
  return std::make_unique<TNullExpr>(pos);
}

// Reads try ... finally ... end, or try ... except ... end with either a plain handler block or ON
// arms and an optional ELSE.
TExprPtr TScrCompiler::ReadTry() {
  TScriptPos pos = tok_->TestPos();
  // A TRY inside a handler starts with the flag off, so a bare `raise` in its protected part is
  // not taken as a re-raise. The outer value returns on leaving.
  TRestoreOnExit<bool> restore(inExcept_, false);
  TTokenType ended;
  TExprPtr tryBlock = ReadBlock({ttEXCEPT, ttFINALLY}, ended);
  if (ended == ttFINALLY) {
    TTokenType end;
    return std::make_unique<TFinallyExpr>(pos, std::move(tryBlock), ReadBlock({ttEND}, end));
  }
  // Set only once EXCEPT is known to follow; a FINALLY part is read with the flag still off.
  inExcept_ = true;
  auto node = std::make_unique<TExceptExpr>(pos, std::move(tryBlock));
  if (!tok_->Check(ttON)) {
    TTokenType end;
    node->HandlerExpr = ReadBlock({ttEND}, end);
    return node;
  }
  while (tok_->Accept(ttON)) {
    if (!tok_->CheckName()) Error("Name expected");
    std::string name = tok_->Current().Text;
    TScriptPos varPos = tok_->TestPos();
    tok_->Drop();
    Expect(ttCOLON, "Colon \":\" expected");
    TTypeSymbol* typ = ReadType();
    Expect(ttDO, "DO expected");
    // The exception variable lives in a scope of its own while the handler is read.
    TSymbolTable* handlerTable = NewBlockTable();
    auto* sym = handlerTable->Add(std::make_unique<TDataSymbol>(name, typ));
    Record(sym, varPos, UsageBit(suDeclaration));
    TExprPtr handler;
    {
      // Only the handler sees the exception variable. Its type was read in the outer scope, and
      // the next ON arm gets a table of its own.
      TRestoreOnExit<TSymbolTable*> inHandler(scope_.Table, handlerTable);
      handler = ReadStatementOrBlock();
    }
    if (!handler) handler = std::make_unique<TNullExpr>(varPos);
    node->DoExprs.push_back({typ, MakeVarExpr(varPos, sym, scope_.Level), std::move(handler)});
    if (!tok_->Check(ttEND) && !tok_->Check(ttELSE)) Expect(ttSEMI, "\";\" expected.");
  }
  // ReadBlock consumes the END after an ELSE part; without ELSE it has to be taken here.
  if (tok_->Accept(ttELSE)) {
    TTokenType end;
    node->ElseExpr = ReadBlock({ttEND}, end);
  } else {
    Expect(ttEND, "END expected");
  }
  return node;
}

// A bare `raise` re-raises, but only inside an except part. Elsewhere it goes on to ReadExpr,
// which needs an expression.
TExprPtr TScrCompiler::ReadRaise(const TScriptPos& pos) {
  if (inExcept_ && (tok_->Check(ttSEMI) || tok_->Check(ttEND) || !tok_->HasToken()))
    return std::make_unique<TReraiseExpr>(pos);
  TExprPtr value = ReadExpr();
  if (!value->Typ) ErrorContinue(value->Pos, "Type expected");
  return std::make_unique<TRaiseExpr>(pos, std::move(value));
}

// Makes a table nested in the current scope; the caller has to install it. The program owns it, so
// the symbols outlive the reading of the block. Sharing the address generator makes block
// variables draw their addresses from the same source as the enclosing scope's.
TSymbolTable* TScrCompiler::NewBlockTable() {
  prog_->BlockTables.push_back(std::make_unique<TSymbolTable>(scope_.Table, scope_.Table->AddrGenerator));
  return prog_->BlockTables.back().get();
}

// Takes the body of a THEN, DO, ELSE or case arm. Like ReadInstr, it gives null when the text has
// ended.
TExprPtr TScrCompiler::ReadStatementOrBlock() {
  if (tok_->Accept(ttBEGIN)) {
    TTokenType ended;
    return ReadBlock({ttEND}, ended);
  }
  return tok_->HasToken() ? ReadInstr() : nullptr;
}

// Statements and declarations up to one of `ends`; declarations live in the block's own scope.
std::unique_ptr<TBlockExpr> TScrCompiler::ReadBlock(std::initializer_list<TTokenType> ends, TTokenType& ended) {
  TNestingGuard guard(*this);
  auto block = std::make_unique<TBlockExpr>(tok_->TestPos());
  TRestoreOnExit<TSymbolTable*> inBlock(scope_.Table, NewBlockTable());
  EnterContext(block->Pos);
  auto isEnd = [&] {
    for (TTokenType t : ends)
      if (tok_->Check(t)) return true;
    return false;
  };
  for (;;) {
    if (!tok_->HasToken()) Error("End of block expected");
    if (isEnd()) break;
    // Declarations may stand between statements, and their names go into the block's table, which
    // is dropped from scope on return.
    block->AddStatement(ReadStatementOrDecl());
    // After a semicolon the loop tests for the end again, so both `a; b end` and `a; b; end` are
    // accepted.
    if (!tok_->Accept(ttSEMI)) {
      if (!tok_->HasToken()) Error("End of block expected");
      if (!isEnd()) Error("\";\" expected.");
    }
  }
  // Callers with several possible endings, such as EXCEPT or FINALLY, learn from this which one
  // came. It must be read before the token is dropped.
  ended = tok_->Current().Kind;
  LeaveContext();  // at the ending keyword
  tok_->Drop();
  return block;
}

// Finishes a statement whose left side has been read: either ":=" follows, or the target must
// already be a complete instruction. A property write arrives complete, since ReadPropertyAccess
// takes the ":=" itself.
TExprPtr TScrCompiler::ReadAssignOrCall(TExprPtr target) {
  if (tok_->Accept(ttASSIGN)) {
    TScriptPos pos = tok_->TestPos();
    if (auto* external = TryAs<TExternalVarExpr>(target.get())) {
      // The host's write function takes the value; a variable without one is read-only.
      if (!external->VarSym->WriteFunc) Error("Can't assign a value to the left-side argument!");
      TExprPtr value = ReadExprFor(target->Typ);
      return std::make_unique<TExternalVarWriteExpr>(pos, external->VarSym, AssignedValue(target->Typ, std::move(value), pos));
    }
    // Being data is not enough: a field read through a property that does not also write that
    // field is not writable, for instance.
    TDataExpr* data = target->AsData();
    if (!data || !data->IsWritable) Error("Can't assign a value to the left-side argument!");
    // The value is read before the target moves: argument order is up to the compiler.
    TExprPtr value = ReadExprFor(target->Typ);
    return MakeAssign(pos, std::move(target), std::move(value));
  }
  // These kinds do something on their own. A lone variable or a sum would have no effect as a
  // statement and is refused.
  switch (target->KindTag()) {
    case TExprKind::ScriptCall:
    case TExprKind::Assign:
    case TExprKind::StringArraySet:
    case TExprKind::ConnectorCall:
    case TExprKind::ConnectorWrite: return target;
    default: break;
  }
  Error("Invalid Instruction - function or assignment expected");
}

// Builds an assignment after converting the right side. A target type of Size 3 gets a
// TAssignDataExpr with that size; types of Size 1 or less, and a missing type, go to
// MakeAssignExpr.
TExprPtr TScrCompiler::MakeAssign(const TScriptPos& pos, TExprPtr left, TExprPtr right) {
  TTypeSymbol* target = left->Typ;
  right = AssignedValue(target, std::move(right), pos);
  if (target && target->Size > 1)
    return std::make_unique<TAssignDataExpr>(pos, std::move(left), std::move(right), target->Size);
  return MakeAssignExpr(pos, std::move(left), std::move(right));
}

// Converts a value to the target type. A value without a type, such as a procedure call, stops
// compilation; a mismatch is only recorded and the value is returned, so later errors are found
// too.
TExprPtr TScrCompiler::AssignedValue(TTypeSymbol* target, TExprPtr value, const TScriptPos& pos) {
  if (!value->Typ) ErrorAt(pos, "Assignment's right-side-argument has no returntype!");
  bool ok = true;
  value = ConvertForTarget(target, std::move(value), pos, ok);
  if (!ok)
    ErrorContinue(pos, Format("Incompatible types: Cannot assign \"%s\" to \"%s\"", TypeText(value->Typ).c_str(),
                              TypeText(target).c_str()));
  return value;
}

// An `else if` chain is read arm by arm in a loop, each hung on the else of the one before: a
// reader sees a flat list, so it costs no nesting, however long.
TExprPtr TScrCompiler::ReadIf() {
  TExprPtr first;
  TExprPtr* hole = &first;  // where the next arm goes
  for (;;) {
    TScriptPos pos = tok_->TestPos();
    TExprPtr cond = ReadExpr();
    Expect(ttTHEN, "Then expected");  // before the type: `if x in [..]` fails at IN, not at x
    if (!IsValueOf(cond->Typ, btBoolean)) ErrorAt(cond->Pos, "Boolean expected");
    TExprPtr thenPart;
    // `if a then else b` is allowed: the empty THEN part becomes a null statement.
    if (!tok_->Check(ttELSE)) thenPart = ReadStatementOrBlock();
    if (!thenPart) thenPart = std::make_unique<TNullExpr>(pos);
    auto arm = std::make_unique<TIfExpr>(pos, std::move(cond), std::move(thenPart), nullptr);
    // Taken before the arm is moved into the hole. Moving the owning pointer leaves the node where
    // it is, so the reference stays good.
    TExprPtr& otherwise = arm->ElseExpr;
    *hole = std::move(arm);
    hole = &otherwise;
    // In `if a then x else if b then y else z`, the second IF loops and its arm lands in the ELSE
    // of a; z then fills the ELSE of b and ends the loop.
    if (!tok_->Accept(ttELSE)) break;
    if (!tok_->Accept(ttIF)) {
      *hole = ReadStatementOrBlock();
      break;
    }
  }
  return first;
}

// Reads the arms in order. Each has one or more conditions, single values or ranges, and one
// statement.
TExprPtr TScrCompiler::ReadCase() {
  TScriptPos pos = tok_->TestPos();
  auto node = std::make_unique<TCaseExpr>(pos, ReadExpr());
  Expect(ttOF, "OF expected");
  TTypeSymbol* valueType = node->ValueExpr->Typ;
  bool floatValue = BaseTypeOf(valueType) && BaseTypeOf(valueType)->Id == btFloat;
  // With a Float case value, Integer labels are converted to Float. In `1..2.5` the start becomes
  // Float first, so it accepts the Float stop.
  auto widen = [&](TExprPtr e) -> TExprPtr {
    if (floatValue && StaticBaseId(*e) == btInteger)
      return std::make_unique<TConvFloatExpr>(e->Pos, prog_->TypFloat, std::move(e));
    return e;
  };
  while (!tok_->Accept(ttEND)) {
    if (tok_->Accept(ttELSE)) {
      TTokenType ended;
      node->ElseExpr = ReadBlock({ttEND}, ended);
      break;
    }
    TCaseArm arm;
    do {
      if (!tok_->HasToken()) Error("Expression expected");
      TCaseCondition cond;
      cond.CompareExpr = widen(ReadExpr());
      // A single value leaves ToExpr null. `1..3, 7:` gives one arm with two conditions, the range
      // 1 to 3 and the value 7.
      if (tok_->Accept(ttDOTDOT)) {
        cond.ToExpr = widen(ReadExpr());
        if (!cond.CompareExpr->Typ || !cond.CompareExpr->Typ->AcceptsType(cond.ToExpr->Typ))
          ErrorContinue(cond.CompareExpr->Pos,
                        Format("Range start and range stop are of incompatible types: %s and %s",
                               TypeText(cond.CompareExpr->Typ).c_str(), TypeText(cond.ToExpr->Typ).c_str()));
      }
      // Only the start is compared with the case value; the stop was compared with the start
      // above.
      if (!valueType || !valueType->AcceptsType(cond.CompareExpr->Typ))
        ErrorContinue(cond.CompareExpr->Pos, Format("Incompatible types: \"%s\" and \"%s\"", TypeText(valueType).c_str(),
                                                    TypeText(cond.CompareExpr->Typ).c_str()));
      arm.Conditions.push_back(std::move(cond));
    } while (tok_->Accept(ttCOMMA));
    Expect(ttCOLON, "Colon \":\" expected");
    arm.Statement = ReadStatementOrBlock();
    node->Arms.push_back(std::move(arm));
    if (!tok_->Check(ttELSE) && !tok_->Check(ttEND)) Expect(ttSEMI, "\";\" expected.");
  }
  return node;
}

// Reads the loop variable without the instruction flag, so a property there does not take the ":="
// as a write of its own. Types are checked only after DO, so a missing keyword is reported before
// a wrong type.
TExprPtr TScrCompiler::ReadFor() {
  TScriptPos pos = tok_->TestPos();
  TExprPtr var = ReadName(false);
  if (!var->AsData()) Error("Variable expected");
  Expect(ttASSIGN, "\"=\" expected");
  TExprPtr from = ReadExpr();
  bool upward = true;
  if (tok_->Accept(ttDOWNTO)) upward = false;
  else if (!tok_->Accept(ttTO)) Error("TO or DOWNTO expected");
  TExprPtr to = ReadExpr();
  Expect(ttDO, "DO expected");
  if (!IsValueOf(from->Typ, btInteger)) ErrorAt(from->Pos, "Integer expected");
  if (!IsValueOf(to->Typ, btInteger)) ErrorAt(to->Pos, "Integer expected");
  // The loop assigns to the variable, so it must be writable as well as an Integer.
  if (!var->AsData()->IsWritable || !IsValueOf(var->Typ, btInteger)) ErrorAt(var->Pos, "Variable expected");
  TExprPtr body = ReadStatementOrBlock();
  if (!body) body = std::make_unique<TNullExpr>(pos);
  return std::make_unique<TForExpr>(pos, std::move(var), std::move(from), std::move(to), std::move(body), upward);
}

// `while c do ;` gets its null statement from ReadInstr; the replacement below covers a text that
// ends right after DO.
TExprPtr TScrCompiler::ReadWhile() {
  TScriptPos pos = tok_->TestPos();
  TExprPtr cond = ReadExpr();
  Expect(ttDO, "DO expected");
  if (!IsValueOf(cond->Typ, btBoolean)) ErrorAt(cond->Pos, "Boolean expected");
  TExprPtr body = ReadStatementOrBlock();
  if (!body) body = std::make_unique<TNullExpr>(pos);
  return std::make_unique<TWhileExpr>(pos, std::move(cond), std::move(body));
}

// The body is a block up to UNTIL, so it takes several statements without BEGIN. Its scope is
// closed before the condition is read, so variables declared in the body are not visible there.
TExprPtr TScrCompiler::ReadRepeat() {
  TScriptPos pos = tok_->TestPos();
  TTokenType ended;
  TExprPtr body = ReadBlock({ttUNTIL}, ended);
  TExprPtr cond = ReadExpr();
  if (!IsValueOf(cond->Typ, btBoolean)) ErrorAt(cond->Pos, "Boolean expected");
  return std::make_unique<TRepeatExpr>(pos, std::move(cond), std::move(body));
}

}  // namespace kv

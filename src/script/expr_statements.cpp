// Statement nodes: execution, completion statuses and the simplifications of blocks and loops.
#include "script/expr_statements.h"

#include <new>

#include "script/expr_conv.h"
#include "script/expr_data.h"
#include "script/expr_operands.h"
#include "script/expr_ops.h"
#include "script/statement_run.h"

namespace kv {

void NoteStatementFailure(TExpr& e, TProgram& r, Exception& failure) { r.Msgs.SetLastScriptError(e.Pos, &failure); }

void FailOutOfMemory(TExpr& e, TProgram& r) {
  try {
    throw EOutOfMemory("Out of memory");
  } catch (Exception& failure) {
    NoteStatementFailure(e, r, failure);  // the object in flight, as for every other failure
    throw;
  }
}

TCompletion ExecStatement(TExpr& e, TProgram& r) { return RunStatement(e, r); }

static bool IsNull(const TExprPtr& e) { return dynamic_cast<TNullExpr*>(e.get()) != nullptr; }

TCompletion TBlockExpr::Exec(TProgram& r) {
  for (auto& s : Statements) {
    TCompletion c = RunStatement(*s, r);
    if (c != TCompletion::Normal) return c;
  }
  return TCompletion::Normal;
}

std::unique_ptr<TExpr> TBlockExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  TExprList kept;
  for (auto& s : Statements) {
    SimplifyExpr(s, r);
    if (!IsNull(s)) kept.push_back(std::move(s));
  }
  Statements = std::move(kept);
  if (Statements.empty()) return std::make_unique<TNullExpr>(Pos);
  if (Statements.size() == 1) return std::move(Statements[0]);
  return self;
}

// Assignment ----------------------------------------------------------------------------------

TCompletion TAssignExpr::Exec(TProgram& r) {
  r.StatementHook(*this);
  TVariant v = Right->Eval(r);  // first: evaluating it may grow the stack
  *Target()->Ref(r) = std::move(v);
  return TCompletion::Normal;
}

template <TBaseTypeId id, class T>
TCompletion TAssignBaseExpr<id, T>::Exec(TProgram& r) {
  r.StatementHook(*this);
  if constexpr (id == btInteger) {
    int32_t v = Right->EvalInt(r);
    Target_.Ref(r)->SetInt(v);
  } else if constexpr (id == btFloat) {
    double v = Right->EvalFloat(r);
    Target_.Ref(r)->SetFloat(v);
  } else {
    bool v = Right->EvalBool(r);
    Target_.Ref(r)->SetBool(v);
  }
  return TCompletion::Normal;
}

template <class T>
static TExprPtr MakeTypedAssign(TBaseTypeId id, const TScriptPos& pos, TExprPtr left, TExprPtr right) {
  switch (id) {
    case btInteger: return std::make_unique<TAssignBaseExpr<btInteger, T>>(pos, std::move(left), std::move(right));
    case btFloat: return std::make_unique<TAssignBaseExpr<btFloat, T>>(pos, std::move(left), std::move(right));
    default: return std::make_unique<TAssignBaseExpr<btBoolean, T>>(pos, std::move(left), std::move(right));
  }
}

TExprPtr MakeAssignExpr(const TScriptPos& pos, TExprPtr left, TExprPtr right) {
  TBaseTypeId l = StaticBaseId(*left), r = StaticBaseId(*right);
  if (l != r || (l != btInteger && l != btFloat && l != btBoolean))
    return std::make_unique<TAssignExpr>(pos, std::move(left), std::move(right));
  if (dynamic_cast<TGlobalVarExpr*>(left.get())) return MakeTypedAssign<TGlobalOperand>(l, pos, std::move(left), std::move(right));
  if (dynamic_cast<TVarExpr*>(left.get())) return MakeTypedAssign<TLocalOperand>(l, pos, std::move(left), std::move(right));
  return MakeTypedAssign<TDataOperand>(l, pos, std::move(left), std::move(right));
}

TCompletion TAssignDataExpr::Exec(TProgram& r) {
  r.StatementHook(*this);
  std::vector<TVariant> copy(Size);
  Right->AsData()->ReadData(r, copy, 0, Size);  // the source once: it may be a call
  TVariant* dest = Target()->Ref(r);
  for (int i = 0; i < Size; ++i) dest[i] = std::move(copy[i]);
  return TCompletion::Normal;
}

// x := x + y and x := y + x (the second only where the order cannot matter) add in place.
std::unique_ptr<TExpr> TAssignExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  SimplifyExpr(Left, r);  // storage nodes simplify their parts but never replace themselves
  SimplifyExpr(Right, r);
  TDataSymbol* target = VarSymbolOf(Left.get());
  auto* add = dynamic_cast<TBinaryOpExpr*>(Right.get());
  if (!target || !add || !add->IsAddition()) return self;
  TExprPtr increment;
  if (VarSymbolOf(add->Left.get()) == target) {
    increment = std::move(add->Right);
  } else if (VarSymbolOf(add->Right.get()) == target &&
             (StaticBaseId(*Left) == btInteger || StaticBaseId(*add) == btFloat)) {
    increment = std::move(add->Left);
  } else {
    return self;
  }
  bool integerSum = StaticBaseId(*add) == btInteger;
  return NewIncrement(Pos, std::move(Left), std::move(increment), integerSum);
}

TExprPtr NewIncrement(const TScriptPos& pos, TExprPtr target, TExprPtr increment, bool integerSum) {
  bool intIncr = integerSum && VarSymbolOf(target.get()) && StaticBaseId(*target) == btInteger &&
                 StaticBaseId(*increment) == btInteger;
  if (intIncr && dynamic_cast<TGlobalVarExpr*>(target.get()))
    return std::make_unique<TIntIncrExpr<TGlobalOperand>>(pos, std::move(target), std::move(increment));
  if (intIncr) return std::make_unique<TIntIncrExpr<TLocalOperand>>(pos, std::move(target), std::move(increment));
  return std::make_unique<TIncrExpr>(pos, std::move(target), std::move(increment));
}

TCompletion TIncrExpr::Exec(TProgram& r) {
  TVariant v = Right->Eval(r);
  TVariant* slot = Left->AsData()->Ref(r);
  if (slot->IsString() && v.IsString()) slot->AppendString(v.RawStr());
  else if (slot->IsFloat() && v.IsNumeric()) slot->SetFloat(slot->RawFloat() + v.AsFloat());
  else *slot = VarAdd(*slot, v);
  return TCompletion::Normal;
}

template <class T>
TCompletion TIntIncrExpr<T>::Exec(TProgram& r) {
  int32_t v = Right->EvalInt(r);
  TVariant* slot = Target_.Ref(r);
  slot->SetInt(IntAdd(slot->AsInteger(), v));
  return TCompletion::Normal;
}

TCompletion TInitDataExpr::Exec(TProgram& r) {
  r.StatementHook(*this);
  Target->Typ->WriteDefaults(Target->AsData()->Ref(r));
  return TCompletion::Normal;
}

// Conditionals --------------------------------------------------------------------------------

TCompletion TIfExpr::Exec(TProgram& r) {
  r.StatementHook(*this);
  if (CondExpr->EvalBool(r)) return RunStatement(*ThenExpr, r);
  return ElseExpr ? RunStatement(*ElseExpr, r) : TCompletion::Normal;
}

std::unique_ptr<TExpr> TIfExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  SimplifyExpr(CondExpr, r);
  SimplifyExpr(ThenExpr, r);
  SimplifyExpr(ElseExpr, r);
  if (!CondExpr->IsConstant()) return self;
  if (CondExpr->EvalBool(r)) return std::move(ThenExpr);
  return ElseExpr ? std::move(ElseExpr) : std::make_unique<TNullExpr>(Pos);
}

bool TCaseCondition::Matches(TProgram& r, const TVariant& value) const {
  if (!ToExpr) return VarSame(CompareExpr->Eval(r), value);
  int c = VarCompare(value, CompareExpr->Eval(r));
  if (c != 0 && c != 1) return false;  // below the start: the stop is not evaluated
  c = VarCompare(value, ToExpr->Eval(r));
  return c == 0 || c == -1;
}

TCompletion TCaseExpr::Exec(TProgram& r) {
  r.StatementHook(*this);
  TVariant value = ValueExpr->Eval(r);
  for (auto& arm : Arms)
    for (auto& cond : arm.Conditions)
      if (cond.Matches(r, value)) return arm.Statement ? RunStatement(*arm.Statement, r) : TCompletion::Normal;
  return ElseExpr ? RunStatement(*ElseExpr, r) : TCompletion::Normal;
}

std::unique_ptr<TExpr> TCaseExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  SimplifyExpr(ValueExpr, r);
  for (auto& arm : Arms) {
    for (auto& cond : arm.Conditions) {
      SimplifyExpr(cond.CompareExpr, r);
      SimplifyExpr(cond.ToExpr, r);
    }
    SimplifyExpr(arm.Statement, r);
  }
  SimplifyExpr(ElseExpr, r);
  return self;
}

// Loops ---------------------------------------------------------------------------------------

TCompletion TForExpr::Exec(TProgram& r) {
  int64_t counter = FromExpr->EvalInt(r);
  const int64_t stop = ToExpr->EvalInt(r);
  const int step = IsUpward ? 1 : -1;
  if (IsUpward ? counter > stop : counter < stop) return TCompletion::Normal;
  // A plain variable counter is written by index (the body may move the stack's storage).
  TDataExpr* var = VarExpr->AsData();
  TDataSymbol* plain = VarSymbolOf(var);
  const int addr = plain ? plain->StackAddr : 0;
  int TStack::*const base = plain && plain->Level == 0 ? &TStack::MainBasePointer : &TStack::BasePointer;
  auto store = [&](int32_t value) {
    TStack& s = r.Stack;
    (plain ? &s.Data[addr + s.*base] : var->Ref(r))->SetInt(value);
  };
  store(static_cast<int32_t>(counter));
  for (;;) {
    r.StatementHook(*this);
    TCompletion c = RunStatement(*DoExpr, r);
    if (c == TCompletion::Break) break;
    if (c == TCompletion::Exit) return c;
    counter += step;
    // A counter that would leave the Integer range is not stored: the loop ends at its bound.
    if (counter >= INT32_MIN && counter <= INT32_MAX) store(static_cast<int32_t>(counter));
    if (IsUpward ? counter > stop : counter < stop) break;
  }
  return TCompletion::Normal;
}

std::unique_ptr<TExpr> TForExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  SimplifyExpr(FromExpr, r);
  SimplifyExpr(ToExpr, r);
  SimplifyExpr(DoExpr, r);
  return self;
}

TCompletion TWhileExpr::Exec(TProgram& r) {
  while (CondExpr->EvalBool(r)) {
    r.StatementHook(*this);
    TCompletion c = RunStatement(*LoopExpr, r);
    if (c == TCompletion::Break) break;
    if (c == TCompletion::Exit) return c;
  }
  return TCompletion::Normal;
}

std::unique_ptr<TExpr> TWhileExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  SimplifyExpr(CondExpr, r);
  SimplifyExpr(LoopExpr, r);
  return self;
}

TCompletion TRepeatExpr::Exec(TProgram& r) {
  do {
    r.StatementHook(*this);
    TCompletion c = RunStatement(*LoopExpr, r);
    if (c == TCompletion::Break) break;
    if (c == TCompletion::Exit) return c;
  } while (!CondExpr->EvalBool(r));
  return TCompletion::Normal;
}

// Character assignment ------------------------------------------------------------------------

TCompletion TStringArraySetExpr::Exec(TProgram& r) {
  r.StatementHook(*this);
  std::string value = ValueExpr->Eval(r).AsString();
  if (value.empty()) r.Msgs.AddExecutionErrorStop(ValueExpr->Pos, "Character expected");
  int32_t index = IndexExpr->EvalInt(r);
  TVariant* slot = StringExpr->AsData()->Ref(r);
  if (!slot->IsString()) *slot = TVariant(slot->AsString());
  std::string& s = slot->MutableString();
  CheckStringIndex(r, *IndexExpr, index, s.size());
  s[index - 1] = value[0];
  return TCompletion::Normal;
}

}  // namespace kv

// Statement nodes: execution, completion statuses and the simplifications of blocks and loops.
#include "script/expr_statements.h"

#include <array>
#include <new>
#include <span>
#include <utility>

#include "script/expr_conv.h"
#include "script/expr_data.h"
#include "script/expr_operands.h"
#include "script/expr_objects.h"
#include "script/expr_ops.h"
#include "script/statement_run.h"

namespace kv {

void NoteStatementFailure(TExpr& e, TProgram& r, Exception& failure) { r.Msgs.SetLastScriptError(e.Pos, &failure); }

void FailOutOfMemory(TExpr& e, TProgram& r) {
  try {
    throw EOutOfMemory(kOutOfMemoryMessage);
  } catch (Exception& failure) {
    NoteStatementFailure(e, r, failure);  // the object in flight, as for every other failure
    throw;
  }
}

TCompletion ExecStatement(TExpr& e, TProgram& r) { return RunStatement(e, r); }

static bool IsNull(const TExprPtr& e) { return Is<TNullExpr>(e.get()); }

TCompletion TBlockExpr::Exec(TProgram& r) {
  for (auto& s : Statements) {
    TCompletion c = RunStatement(*s, r);
    if (c != TCompletion::Normal) return c;
  }
  return TCompletion::Normal;
}

std::unique_ptr<TExpr> TBlockExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  decltype(Statements) kept;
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

template <TBaseTypeId id, class T, class V>
static TExprPtr NewTypedAssign(const TScriptPos& pos, TExprPtr left, TExprPtr right) {
  return std::make_unique<TAssignBaseExpr<id, T, V>>(pos, std::move(left), std::move(right));
}

// A constant the value policy reads as the slot's type reads it (a Boolean only from a Boolean).
static bool ReadsAs(TBaseTypeId id, const TExpr& constant) {
  TVarType t = static_cast<const TConstExpr&>(constant).Data[0].Type();
  if (id == btInteger) return t == TVarType::Integer;
  if (id == btFloat) return t == TVarType::Integer || t == TVarType::Float;
  return t == TVarType::Boolean;
}

template <TBaseTypeId id, class T>
static TExprPtr MakeTypedAssign(const TScriptPos& pos, TExprPtr left, TExprPtr right) {
  switch (OperandKind(right.get())) {
    case TOperandKind::Const:
      if (!ReadsAs(id, *right)) break;
      return NewTypedAssign<id, T, TConstOperand>(pos, std::move(left), std::move(right));
    case TOperandKind::Global:
    case TOperandKind::Local:
      if constexpr (id == btInteger || id == btFloat)
        if (TypedSlotOf(right.get()) == id) return NewTypedAssign<id, T, TTypedVarOperand>(pos, std::move(left), std::move(right));
      return NewTypedAssign<id, T, TVarOperand>(pos, std::move(left), std::move(right));
    default: break;
  }
  return NewTypedAssign<id, T, TExprOperand>(pos, std::move(left), std::move(right));
}

template <class T>
static TExprPtr MakeTypedAssign(TBaseTypeId id, const TScriptPos& pos, TExprPtr left, TExprPtr right) {
  switch (id) {
    case btInteger: return MakeTypedAssign<btInteger, T>(pos, std::move(left), std::move(right));
    case btFloat: return MakeTypedAssign<btFloat, T>(pos, std::move(left), std::move(right));
    default: return MakeTypedAssign<btBoolean, T>(pos, std::move(left), std::move(right));
  }
}

TExprPtr MakeAssignExpr(const TScriptPos& pos, TExprPtr left, TExprPtr right) {
  TBaseTypeId l = StaticBaseId(*left), r = StaticBaseId(*right);
  if (l != r || (l != btInteger && l != btFloat && l != btBoolean))
    return std::make_unique<TAssignExpr>(pos, std::move(left), std::move(right));
  if (auto* op = TryAs<TBinaryOpExpr>(right.get()))
    if (TExprPtr fused = op->AssignTo(pos, left, right)) return fused;
  switch (left->KindTag()) {
    case TExprKind::GlobalVar:
      if (l == btInteger && TypedSlotOf(left.get()) == btInteger)
        return MakeTypedAssign<btInteger, TTypedVarOperand>(pos, std::move(left), std::move(right));
      if (l == btFloat && TypedSlotOf(left.get()) == btFloat)
        return MakeTypedAssign<btFloat, TTypedVarOperand>(pos, std::move(left), std::move(right));
      return MakeTypedAssign<TGlobalOperand>(l, pos, std::move(left), std::move(right));
    case TExprKind::Var:
      if (l == btInteger && TypedLocalSlotOf(left.get()) == btInteger)
        return MakeTypedAssign<btInteger, TTypedLocalOperand>(pos, std::move(left), std::move(right));
      return MakeTypedAssign<TLocalOperand>(l, pos, std::move(left), std::move(right));
    case TExprKind::StaticArray: {
      const auto& element = static_cast<const TStaticArrayExpr&>(*left);
      if (element.Direct().TypedIndex(element))
        return MakeTypedAssign<TTypedElementOperand>(l, pos, std::move(left), std::move(right));
      if (element.Direct().IndexAddr >= 0)
        return MakeTypedAssign<TDirectElementOperand>(l, pos, std::move(left), std::move(right));
      return MakeTypedAssign<TElementOperand>(l, pos, std::move(left), std::move(right));
    }
    default: return MakeTypedAssign<TDataOperand>(l, pos, std::move(left), std::move(right));
  }
}

TCompletion TAssignDataExpr::Exec(TProgram& r) {
  r.StatementHook(*this);
  std::vector<TVariant> copy(Size);
  Right->AsData()->ReadData(r, copy, 0, Size);  // the source once: it may be a call
  TVariant* dest = Target()->Ref(r);
  for (int i = 0; i < Size; ++i) dest[i] = std::move(copy[i]);
  return TCompletion::Normal;
}

// Whether evaluating `e` only reads: constants, variables, elements of static arrays and operators
// on them. Anything else (a call, a field, an `is` or `as`) may run a routine that changes a variable.
static bool ReadsOnly(const TExpr* e) {
  if (!e) return true;
  switch (e->KindTag()) {
    case TExprKind::Const:
    case TExprKind::GlobalVar:
    case TExprKind::Var: return true;
    case TExprKind::StaticArray: {
      const auto* element = static_cast<const TStaticArrayExpr*>(e);
      for (const TStaticArrayExpr::TDimension& d : element->Outer)
        if (!ReadsOnly(d.Index.get())) return false;
      return ReadsOnly(element->BaseExpr.get()) && ReadsOnly(element->Last.Index.get());
    }
    case TExprKind::Unary:
    case TExprKind::ConvFloat: {
      if (dynamic_cast<const TIsOpExpr*>(e) || dynamic_cast<const TAsOpExpr*>(e)) return false;
      return ReadsOnly(static_cast<const TUnaryOpExpr*>(e)->Operand.get());
    }
    case TExprKind::BinaryOp: {
      const auto* op = static_cast<const TBinaryOpExpr*>(e);
      return ReadsOnly(op->Left.get()) && ReadsOnly(op->Right.get());
    }
    default: return false;
  }
}

// x := x + y and x := y + x (the second only where the order cannot matter) add in place. The
// first reads x before y: where y may change x (a call), it stays an assignment of the sum.
std::unique_ptr<TExpr> TAssignExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  SimplifyExpr(Left, r);  // storage nodes simplify their parts but never replace themselves
  SimplifyExpr(Right, r);
  TDataSymbol* target = VarSymbolOf(Left.get());
  auto* add = TryAs<TBinaryOpExpr>(Right.get());
  if (!target || !add || !add->IsAddition()) return self;
  TExprPtr increment;
  if (VarSymbolOf(add->Left.get()) == target) {
    if (!ReadsOnly(add->Right.get())) return self;
    increment = std::move(add->Right);
  } else if (VarSymbolOf(add->Right.get()) == target &&
             (StaticBaseId(*Left) == btInteger || StaticBaseId(*add) == btFloat)) {
    increment = std::move(add->Left);
  } else {
    return self;
  }
  bool integerSum = StaticBaseId(*add) == btInteger;
  // The assignment converted the sum where both sides are Integer or both Float (MakeAssignExpr).
  const TBaseTypeId sum = StaticBaseId(*add);
  const bool converted = StaticBaseId(*Left) == sum && (sum == btInteger || sum == btFloat);
  return NewIncrement(Pos, std::move(Left), std::move(increment), integerSum, converted ? sum : TBaseTypeId(0));
}

template <class T>
static TExprPtr IntIncrement(const TScriptPos& pos, TExprPtr target, TExprPtr increment) {
  if (TypedSlotOf(increment.get()) == btInteger)
    return std::make_unique<TIntIncrExpr<T, TTypedVarOperand>>(pos, std::move(target), std::move(increment));
  // sum := sum + a[i, k] * b[k, j]: only into a typed variable, as the main program's loops over
  // such elements have it (each form is a node type, and each costs a start relocations).
  if constexpr (std::is_same_v<T, TTypedVarOperand>)
    if (IsTypedPairProduct(increment.get()))
      return std::make_unique<TIntIncrExpr<T, TPairProductOperand>>(pos, std::move(target), std::move(increment));
  switch (OperandKind(increment.get())) {
    case TOperandKind::Const:
      return std::make_unique<TIntIncrExpr<T, TConstOperand>>(pos, std::move(target), std::move(increment));
    case TOperandKind::Global:
    case TOperandKind::Local:
      return std::make_unique<TIntIncrExpr<T, TVarOperand>>(pos, std::move(target), std::move(increment));
    default: return std::make_unique<TIntIncrExpr<T, TExprOperand>>(pos, std::move(target), std::move(increment));
  }
}

TExprPtr NewIncrement(const TScriptPos& pos, TExprPtr target, TExprPtr increment, bool integerSum,
                      TBaseTypeId keeps) {
  bool intIncr = integerSum && VarSymbolOf(target.get()) && StaticBaseId(*target) == btInteger &&
                 StaticBaseId(*increment) == btInteger;
  if (intIncr && TypedSlotOf(target.get()) == btInteger)
    return IntIncrement<TTypedVarOperand>(pos, std::move(target), std::move(increment));
  if (intIncr && Is<TGlobalVarExpr>(target.get()))
    return IntIncrement<TGlobalOperand>(pos, std::move(target), std::move(increment));
  if (intIncr) return IntIncrement<TLocalOperand>(pos, std::move(target), std::move(increment));
  return std::make_unique<TIncrExpr>(pos, std::move(target), std::move(increment), keeps);
}

// The sum of any other two values, converted as TIncrExpr::Keeps says.
[[gnu::noinline]] static void AddInPlace(TVariant& slot, const TVariant& v, TBaseTypeId keeps) {
  TVariant sum = VarAdd(slot, v);
  if (keeps == btInteger) sum = TVariant(sum.AsInteger());
  else if (keeps == btFloat) sum = TVariant(sum.AsFloat());
  slot = std::move(sum);
}

TCompletion TIncrExpr::Exec(TProgram& r) {
  TVariant v = Right->Eval(r);
  TVariant* slot = Left->AsData()->Ref(r);
  if (slot->IsString() && v.IsString()) slot->AppendString(v.RawStr());
  else if (slot->IsFloat() && v.IsNumeric()) slot->SetFloat(slot->RawFloat() + v.AsFloat());
  else AddInPlace(*slot, v, Keeps);
  return TCompletion::Normal;
}

template <class T, class S>
TCompletion TIntIncrExpr<T, S>::Exec(TProgram& r) {
  if constexpr (TPureInt<S>) {  // a leaf; an overflow or a slot of another type takes the checked path
    int32_t v, sum;
    TVariant* slot;
    constexpr bool typed = std::is_same_v<T, TTypedVarOperand>;  // the target holds an Integer
    if (Step_.TryInt(r, v) && ((slot = Target_.Ref(r)), typed || slot->IsInt()) &&
        !__builtin_add_overflow(slot->RawInt(), v, &sum)) [[likely]] {
      if constexpr (typed) slot->ReplaceInt(sum);
      else slot->SetInt(sum);
      return TCompletion::Normal;
    }
    return ExecSlow(r);
  } else {
    return ExecChecked(r);
  }
}

template <class T, class S>
TCompletion TIntIncrExpr<T, S>::ExecChecked(TProgram& r) {
  int32_t v = Step_.Int(r);
  TVariant* slot = Target_.Ref(r);
  constexpr bool typed = std::is_same_v<T, TTypedVarOperand>;  // the target holds an Integer
  int32_t a = typed ? slot->RawInt() : slot->AsInteger(), sum;
  sum = __builtin_add_overflow(a, v, &sum) ? IntAdd(a, v) : sum;  // the checked add fails
  if constexpr (typed) slot->ReplaceInt(sum);
  else slot->SetInt(sum);
  return TCompletion::Normal;
}

TCompletion TInitDataExpr::Exec(TProgram& r) {
  r.StatementHook(*this);
  Target->Typ->WriteDefaults(Target->AsData()->Ref(r));
  return TCompletion::Normal;
}

// Conditionals --------------------------------------------------------------------------------

void TCondition::Set(TExpr* cond) {
  auto* both = dynamic_cast<TBoolOpExpr<TOp::And>*>(cond);
  first_ = both ? both->Left.get() : cond;
  second_ = both ? both->Right.get() : nullptr;
}

// An Integer comparison read inline; a slot that is not an Integer leaves the test to the
// comparison's node, which converts or fails. A `typed` comparison's variables hold Integers in
// absolute slots (TIntComparison::Typed): read without a test.
template <TRelOp op, bool constant, bool typed>
struct TIntTest {
  [[gnu::always_inline]] bool operator()(TProgram& r) const {
    int32_t a, b = C.Constant;
    if constexpr (typed) {
      const TVariant* slots = r.Stack.Data.data();
      return RelHolds<op>(slots[C.Left.Addr].RawInt(), constant ? b : slots[C.Right.Addr].RawInt());
    }
    if (C.Left.TryInt(r, a) && (constant || C.Right.TryInt(r, b))) [[likely]]
      return RelHolds<op>(a, b);
    return Node.EvalBool(r);
  }
  const TIntComparison C;
  TExpr& Node;
};

// The runner of `Runs::Run<op, constant, typed>` for a comparison with the operator `op`.
template <class Runs, bool constant, bool typed>
static typename Runs::TRunner IntTestRunner(TRelOp op) {
  switch (op) {
    case TRelOp::Eq: return Runs::template Run<TRelOp::Eq, constant, typed>;
    case TRelOp::NotEq: return Runs::template Run<TRelOp::NotEq, constant, typed>;
    case TRelOp::Less: return Runs::template Run<TRelOp::Less, constant, typed>;
    case TRelOp::LessEq: return Runs::template Run<TRelOp::LessEq, constant, typed>;
    case TRelOp::Gtr: return Runs::template Run<TRelOp::Gtr, constant, typed>;
    default: return Runs::template Run<TRelOp::GtrEq, constant, typed>;
  }
}

// The runner that tests `cond` inline when it is an Integer comparison (described in
// `comparison`); none otherwise.
template <class Runs>
static typename Runs::TRunner IntTestRunner(TExpr* cond, TIntComparison& comparison) {
  auto* rel = TryAs<TBinaryOpExpr>(cond);
  if (!rel || !rel->ReadAsIntComparison(comparison)) return nullptr;
  if (comparison.Typed)
    return comparison.RightConstant ? IntTestRunner<Runs, true, true>(comparison.Op)
                                    : IntTestRunner<Runs, false, true>(comparison.Op);
  return comparison.RightConstant ? IntTestRunner<Runs, true, false>(comparison.Op)
                                  : IntTestRunner<Runs, false, false>(comparison.Op);
}

struct TIfRuns {
  using TRunner = TIfExpr::TTest;
  static bool Any(TIfExpr& s, TProgram& r) { return s.Condition.Eval(r); }
  // An index out of range or a slot of another type leaves the test to the element's node.
  static bool Element(TIfExpr& s, TProgram& r) {
    const TVariant* slot = s.Element.Slot(r.Stack);
    if (slot && slot->Type() == TVarType::Boolean) [[likely]] return slot->RawBool();
    return s.CondExpr->EvalBool(r);
  }
  static bool TypedElement(TIfExpr& s, TProgram& r) {
    const TVariant* slot = s.Element.TypedSlot(r.Stack);
    if (slot && slot->Type() == TVarType::Boolean) [[likely]] return slot->RawBool();
    return s.CondExpr->EvalBool(r);
  }
  template <TRelOp op, bool constant, bool typed>
  static bool Run(TIfExpr& s, TProgram& r) {
    return TIntTest<op, constant, typed>{s.Comparison, *s.CondExpr}(r);
  }
};

// The conditional from its first arm, whose condition `test` decides inline.
template <TIfExpr::TTest test>
static TCompletion RunIf(TIfExpr& s, TProgram& r) {
  r.StatementHook(s);
  if (test(s, r)) return RunStatement(*s.ThenExpr, r);
  TExpr* otherwise = s.ElseExpr.get();
  if (!otherwise) return TCompletion::Normal;
  if (auto* next = TryAs<TIfExpr>(otherwise)) return next->RunChain(r);
  return RunStatement(*otherwise, r);
}

// The runners of the first arm, one for each test of TIfRuns.
struct TIfArmRuns {
  using TRunner = TIfExpr::TRunner;
  template <TRelOp op, bool constant, bool typed>
  static TCompletion Run(TIfExpr& s, TProgram& r) {
    return RunIf<TIfRuns::Run<op, constant, typed>>(s, r);
  }
};

void TIfExpr::ChooseTest() {
  Element = TStaticArrayExpr::TDirect();
  test_ = IntTestRunner<TIfRuns>(CondExpr.get(), Comparison);
  if (test_) {
    run_ = IntTestRunner<TIfArmRuns>(CondExpr.get(), Comparison);
    return;
  }
  auto* element = TryAs<TStaticArrayExpr>(CondExpr.get());
  if (element && StaticBaseId(*element) == btBoolean) Element = element->Direct();
  if (Element.IndexAddr < 0) {
    test_ = TIfRuns::Any;
    run_ = RunIf<TIfRuns::Any>;
  } else if (Element.TypedIndex(*element)) {
    test_ = TIfRuns::TypedElement;
    run_ = RunIf<TIfRuns::TypedElement>;
  } else {
    test_ = TIfRuns::Element;
    run_ = RunIf<TIfRuns::Element>;
  }
}

TCompletion TIfExpr::RunChain(TProgram& r) {
  for (TIfExpr* arm = this;;) {
    r.StatementHook(*arm);
    if (arm->test_(*arm, r)) return RunStatement(*arm->ThenExpr, r);
    TExpr* otherwise = arm->ElseExpr.get();
    if (!otherwise) return TCompletion::Normal;
    arm = TryAs<TIfExpr>(otherwise);
    if (!arm) return RunStatement(*otherwise, r);
  }
}

void TIfExpr::SimplifyOwnParts(TProgram& r) {
  SimplifyExpr(CondExpr, r);
  SimplifyExpr(ThenExpr, r);
  Condition.Set(CondExpr.get());
  ChooseTest();
}

// Every part of every arm is simplified first, as a simplification may fail; then the arms whose
// condition is constant give way to their then or else part.
std::unique_ptr<TExpr> TIfExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  TIfExpr* arm = this;
  for (;;) {
    arm->SimplifyOwnParts(r);
    auto* next = TryAs<TIfExpr>(arm->ElseExpr.get());
    if (!next) break;
    arm = next;
  }
  SimplifyExpr(arm->ElseExpr, r);
  for (TExprPtr* link = &self;;) {
    auto* at = TryAs<TIfExpr>(link->get());
    if (!at) break;
    if (!at->CondExpr->IsConstant()) {
      link = &at->ElseExpr;
    } else if (at->CondExpr->EvalBool(r)) {
      *link = std::move(at->ThenExpr);  // frees the arms after it
      break;
    } else {
      TExprPtr otherwise = at->ElseExpr ? std::move(at->ElseExpr) : std::make_unique<TNullExpr>(at->Pos);
      *link = std::move(otherwise);
    }
  }
  return self;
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

// A loop's body of one statement.
struct TSingleBody {
  [[gnu::always_inline]] TCompletion Run(TProgram& r) const { return RunStatement(*Statement, r); }
  TExpr* Statement;
};

// A loop's body that is a block: its statements are run one after another without the block's
// own call on each step.
struct TListBody {
  [[gnu::always_inline]] TCompletion Run(TProgram& r) const {
    for (TExprPtr& s : List) {
      TCompletion c = RunStatement(*s, r);
      if (c != TCompletion::Normal) return c;
    }
    return TCompletion::Normal;
  }
  std::span<TExprPtr> List;
};

// A loop's body that is a block of a few statements (a store and a step, say): they run one after
// another without the list's loop and its bound tests.
template <size_t N>
struct TFixedBody {
  explicit TFixedBody(std::span<TExprPtr> list) {
    for (size_t i = 0; i < N; ++i) List[i] = list[i].get();
  }
  [[gnu::always_inline]] TCompletion Run(TProgram& r) const { return RunAll(r, std::make_index_sequence<N>()); }
  template <size_t... I>
  [[gnu::always_inline]] TCompletion RunAll(TProgram& r, std::index_sequence<I...>) const {
    TCompletion c = TCompletion::Normal;
    (((c = RunStatement(*List[I], r)) == TCompletion::Normal) && ...);  // up to the first that is not
    return c;
  }
  std::array<TExpr*, N> List;
};

// Calls `steps` with the body in its form, so that each form gets its own loop.
template <class F>
[[gnu::always_inline]] static inline TCompletion WithLoopBody(TExprPtr& body, const F& steps) {
  if (auto* block = TryAs<TBlockExpr>(body.get())) {
    std::span<TExprPtr> list = block->Statements;
    switch (list.size()) {
      case 2: return steps(TFixedBody<2>(list));
      case 3: return steps(TFixedBody<3>(list));
      case 4: return steps(TFixedBody<4>(list));
      default: return steps(TListBody{list});
    }
  }
  return steps(TSingleBody{body.get()});
}

// The counter of a for loop in a plain variable: written by index (the body may move the stack's
// storage).
struct TPlainCounter {
  explicit TPlainCounter(const TDataSymbol& plain)
      : Addr(plain.StackAddr), Frame(plain.Level == 0 ? &TStack::MainBasePointer : &TStack::BasePointer) {}
  void Store(TProgram& r, int32_t value) const {
    TStack& s = r.Stack;
    s.Data[Addr + s.*Frame].SetInt(value);
  }
  int Addr;
  int TStack::*Frame;
};

// A counter TypedSlotOf reads as an Integer: its slot, at a known place, holds no string or object
// to release.
struct TTypedCounter {
  void Store(TProgram& r, int32_t value) const {
    reinterpret_cast<TVariant*>(reinterpret_cast<char*>(r.Stack.Data.data()) + Offset)->InitPlain(TVariant(value));
  }
  ptrdiff_t Offset;
};

// The counter in any other storage: through its node.
struct TStorageCounter {
  void Store(TProgram& r, int32_t value) const { Var->Ref(r)->SetInt(value); }
  TDataExpr* Var;
};

// The steps of a for loop counting by `step` (1 or -1) from `counter` to `stop`.
template <int step, class Counter, class Body>
static TCompletion RunFor(TForExpr& loop, TProgram& r, int64_t counter, const int64_t stop, const Counter var,
                          const Body body) {
  auto past = [stop](int64_t value) { return step > 0 ? value > stop : value < stop; };
  if (past(counter)) return TCompletion::Normal;
  var.Store(r, static_cast<int32_t>(counter));
  for (;;) {
    r.StatementHook(loop);
    TCompletion c = body.Run(r);
    if (c != TCompletion::Normal) [[unlikely]] {  // one test on a plain step
      if (c == TCompletion::Break) break;
      if (c == TCompletion::Exit) return c;
    }
    counter += step;
    if (past(counter)) [[unlikely]] {
      // A counter that would leave the Integer range is not stored: the loop ends at its bound.
      if (counter >= INT32_MIN && counter <= INT32_MAX) var.Store(r, static_cast<int32_t>(counter));
      break;
    }
    var.Store(r, static_cast<int32_t>(counter));  // between the bounds: an Integer
  }
  return TCompletion::Normal;
}

template <class Counter>
static TCompletion RunFor(TForExpr& loop, TProgram& r, int64_t from, const int64_t stop, const Counter var) {
  return WithLoopBody(loop.DoExpr, [&](auto body) {
    return loop.IsUpward ? RunFor<1>(loop, r, from, stop, var, body) : RunFor<-1>(loop, r, from, stop, var, body);
  });
}

TCompletion TForExpr::Exec(TProgram& r) {
  int64_t from = FromExpr->EvalInt(r);
  const int64_t stop = ToExpr->EvalInt(r);
  if (typedCounter_ >= 0) return RunFor(*this, r, from, stop, TTypedCounter{typedCounter_});
  TDataExpr* var = VarExpr->AsData();
  if (const TDataSymbol* plain = VarSymbolOf(var)) return RunFor(*this, r, from, stop, TPlainCounter(*plain));
  return RunFor(*this, r, from, stop, TStorageCounter{var});
}

std::unique_ptr<TExpr> TForExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  SimplifyExpr(FromExpr, r);
  SimplifyExpr(ToExpr, r);
  SimplifyExpr(DoExpr, r);
  typedCounter_ = TypedSlotOf(VarExpr.get()) == btInteger ? TTypedVarOperand(VarExpr.get()).Offset : -1;
  return self;
}

// The steps of a while loop while `holds` gives true.
template <class Test>
[[gnu::always_inline]] static inline TCompletion RunWhile(TWhileExpr& loop, TProgram& r, const Test& holds) {
  return WithLoopBody(loop.LoopExpr, [&](auto body) {
    while (holds(r)) {
      r.StatementHook(loop);
      TCompletion c = body.Run(r);
      if (c != TCompletion::Normal) [[unlikely]] {  // one test on a plain step
        if (c == TCompletion::Break) break;
        if (c == TCompletion::Exit) return c;
      }
    }
    return TCompletion::Normal;
  });
}

struct TWhileRuns {
  using TRunner = TWhileExpr::TRunner;
  static TCompletion Any(TWhileExpr& loop, TProgram& r) {
    const TCondition& condition = loop.Condition;
    return RunWhile(loop, r, [&condition](TProgram& r) { return condition.Eval(r); });
  }
  template <TRelOp op, bool constant, bool typed>
  static TCompletion Run(TWhileExpr& loop, TProgram& r) {
    return RunWhile(loop, r, TIntTest<op, constant, typed>{loop.Comparison, *loop.CondExpr});
  }
};

// A condition `a and b` whose left side is an Integer comparison: that side tested inline, the
// right side (only when the left holds) through its node.
struct TWhileAndRuns {
  using TRunner = TWhileExpr::TRunner;
  template <TRelOp op, bool constant, bool typed>
  static TCompletion Run(TWhileExpr& loop, TProgram& r) {
    const TIntTest<op, constant, typed> first{loop.Comparison, *loop.Condition.First()};
    TExpr& second = *loop.Condition.Second();
    return RunWhile(loop, r, [&](TProgram& r) { return first(r) && second.EvalBool(r); });
  }
};

void TWhileExpr::ChooseRunner() {
  run_ = IntTestRunner<TWhileRuns>(CondExpr.get(), Comparison);
  if (!run_ && Condition.Second()) run_ = IntTestRunner<TWhileAndRuns>(Condition.First(), Comparison);
  if (!run_) run_ = TWhileRuns::Any;
}

std::unique_ptr<TExpr> TWhileExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  SimplifyExpr(CondExpr, r);
  SimplifyExpr(LoopExpr, r);
  Condition.Set(CondExpr.get());
  ChooseRunner();
  return self;
}

TCompletion TRepeatExpr::Exec(TProgram& r) {
  return WithLoopBody(LoopExpr, [&](auto body) {
    do {
      r.StatementHook(*this);
      TCompletion c = body.Run(r);
      if (c != TCompletion::Normal) [[unlikely]] {  // one test on a plain step
        if (c == TCompletion::Break) break;
        if (c == TCompletion::Exit) return c;
      }
    } while (!Condition.Eval(r));
    return TCompletion::Normal;
  });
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

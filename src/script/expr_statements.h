// Statement nodes: blocks, assignments, conditionals, loops and the flow-control statements.
#pragma once
#include <cstddef>
#include <type_traits>

#include "script/expr.h"
#include "script/expr_operands.h"
#include "script/expr_ops.h"

namespace kv {

// The empty statement; it only reaches the statement hook.
class TNullExpr : public TStatementExpr {
public:
  static constexpr TKindRange<TExprKind, TNullExpr> Kinds{TExprKind::Null};
  explicit TNullExpr(const TScriptPos& pos) : TStatementExpr(pos, TExprKind::Null) {}
  TCompletion Exec(TProgram& r) override {
    r.StatementHook(*this);
    return TCompletion::Normal;
  }
};

// Statements run in order; a break, continue or exit ends the block and travels on.
class TBlockExpr : public TStatementExpr {
public:
  static constexpr TKindRange<TExprKind, TBlockExpr> Kinds{TExprKind::Block};
  explicit TBlockExpr(const TScriptPos& pos) : TStatementExpr(pos, TExprKind::Block) {}
  void AddStatement(TExprPtr e) {
    if (e) Statements.push_back(std::move(e));
  }
  TCompletion Exec(TProgram& r) override;
  std::unique_ptr<TExpr> Simplify(std::unique_ptr<TExpr> self, TProgram& r) override;
  std::vector<TExprPtr, TNodeAllocator<TExprPtr>> Statements;
};

// Left := Right for one-slot values.
class TAssignExpr : public TStatementExpr {
public:
  static constexpr TKindRange<TExprKind, TAssignExpr> Kinds{TExprKind::Assign};
  TAssignExpr(const TScriptPos& pos, TExprPtr left, TExprPtr right)
      : TStatementExpr(pos, TExprKind::Assign), Left(std::move(left)), Right(std::move(right)) {}
  TCompletion Exec(TProgram& r) override;
  std::unique_ptr<TExpr> Simplify(std::unique_ptr<TExpr> self, TProgram& r) override;
  TDataExpr* Target() const { return static_cast<TDataExpr*>(Left.get()); }
  TExprPtr Left, Right;
};

// A target policy whose slot is a plain variable's: reaching it runs nothing and cannot fail.
template <class T>
concept TPlainSlotTarget = requires { requires T::kPlainSlot; };
// A target policy that may reach its slot without running anything (an array element indexed by
// a variable): TryRef gives none when the general path must reach it (to convert or fail).
template <class T>
concept TTrySlotTarget = requires(const T& t, TProgram& r) { { t.TryRef(r) } -> std::same_as<TVariant*>; };

// Assignments whose both sides are statically Integer, Float or Boolean: no variant temporary;
// the target policy T (global, local, array element or any storage) reaches the slot directly,
// the value policy V reads a constant or a variable without a call. A value read without calling
// out into a plain variable or an element reached directly is a leaf: the statement hook, a value
// of another type, an element the general path must reach and a slot that holds a string or an
// object take the general path.
template <TBaseTypeId id, class T, class V>
class TAssignBaseExpr : public TAssignExpr {
public:
  TAssignBaseExpr(const TScriptPos& pos, TExprPtr left, TExprPtr right)
      : TAssignExpr(pos, std::move(left), std::move(right)), Target_(Left.get()), Value_(Right.get()) {}
  TCompletion Exec(TProgram& r) override;
  std::unique_ptr<TExpr> Simplify(std::unique_ptr<TExpr> self, TProgram& r) override;
  T Target_;
  V Value_;

private:
  static constexpr bool kLeaf = (TPlainSlotTarget<T> || TTrySlotTarget<T>) &&
                                ((id == btInteger && TPureInt<V>) || (id == btFloat && TPureFloat<V>) ||
                                 (id == btBoolean && TPureBool<V>));
  // An Integer or Float variable TypedSlotOf reads: its slot holds a value of its type, or nothing
  // before its declaration's value is stored (by this node), never a string or object to release;
  // or a routine's variable TypedLocalSlotOf reads, which holds an Integer or nothing.
  static constexpr bool kTypedTarget = std::is_same_v<T, TTypedVarOperand> || std::is_same_v<T, TTypedLocalOperand>;
  // The slot when reaching it runs nothing and cannot fail; else none.
  TVariant* LeafSlot(TProgram& r) const {
    if constexpr (TPlainSlotTarget<T>) return Target_.Ref(r);
    else return Target_.TryRef(r);
  }
  TCompletion ExecChecked(TProgram& r);
  [[gnu::noinline, gnu::cold]] TCompletion ExecSlow(TProgram& r) { return ExecChecked(r); }
};
// Builds the assignment node that fits the two sides.
TExprPtr MakeAssignExpr(const TScriptPos& pos, TExprPtr left, TExprPtr right);

template <TBaseTypeId id, class T, class V>
TCompletion TAssignBaseExpr<id, T, V>::Exec(TProgram& r) {
  if constexpr (kLeaf) {
    if (!r.StatementHookWanted()) [[likely]] {
      TVariant* slot;
      if constexpr (id == btInteger && kTypedTarget) {
        int32_t v;
        if (Value_.TryInt(r, v)) [[likely]] {
          Target_.Ref(r)->InitPlain(TVariant(v));
          return TCompletion::Normal;
        }
      } else if constexpr (id == btInteger) {
        int32_t v;
        if (Value_.TryInt(r, v) && (slot = LeafSlot(r)) && !slot->IsHeap()) [[likely]] {
          slot->SetInt(v);
          return TCompletion::Normal;
        }
      } else if constexpr (id == btFloat && kTypedTarget) {
        double v;
        if (Value_.TryFloat(r, v)) [[likely]] {
          Target_.Ref(r)->InitPlain(TVariant(v));
          return TCompletion::Normal;
        }
      } else if constexpr (id == btFloat) {
        double v;
        if (Value_.TryFloat(r, v) && (slot = LeafSlot(r)) && !slot->IsHeap()) [[likely]] {
          slot->SetFloat(v);
          return TCompletion::Normal;
        }
      } else {
        bool v;
        if (Value_.TryBool(r, v) && (slot = LeafSlot(r)) && !slot->IsHeap()) [[likely]] {
          slot->SetBool(v);
          return TCompletion::Normal;
        }
      }
    }
    return ExecSlow(r);
  } else {
    return ExecChecked(r);
  }
}

template <TBaseTypeId id, class T, class V>
TCompletion TAssignBaseExpr<id, T, V>::ExecChecked(TProgram& r) {
  r.StatementHook(*this);
  if constexpr (id == btInteger && kTypedTarget) {
    int32_t v = Value_.Int(r);
    Target_.Ref(r)->InitPlain(TVariant(v));
  } else if constexpr (id == btInteger) {
    int32_t v = Value_.Int(r);
    Target_.Ref(r)->SetInt(v);
  } else if constexpr (id == btFloat && kTypedTarget) {
    double v = Value_.Float(r);
    Target_.Ref(r)->InitPlain(TVariant(v));
  } else if constexpr (id == btFloat) {
    double v = Value_.Float(r);
    Target_.Ref(r)->SetFloat(v);
  } else {
    bool v = Value_.Bool(r);
    Target_.Ref(r)->SetBool(v);
  }
  return TCompletion::Normal;
}

template <TBaseTypeId id, class T, class V>
std::unique_ptr<TExpr> TAssignBaseExpr<id, T, V>::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  const TExpr* oldRight = Right.get();
  std::unique_ptr<TExpr> simplified = TAssignExpr::Simplify(std::move(self), r);
  // A replaced right side invalidates what the value policy holds, and an element's index may
  // have changed (folded to a variable, or from one), which decides whether the element is
  // reached directly: the node is built again.
  constexpr bool element = std::is_base_of_v<TElementOperand, T>;
  if (simplified.get() == this &&
      (Right.get() != oldRight || element || TypedSlotOf(Right.get()) || TypedSlotOf(Left.get()) ||
       TypedLocalSlotOf(Left.get())))
    return MakeAssignExpr(Pos, std::move(Left), std::move(Right));
  if (simplified.get() == this) Target_ = T(Left.get());
  return simplified;
}

// Several slots at once (records, static arrays).
class TAssignDataExpr : public TAssignExpr {
public:
  TAssignDataExpr(const TScriptPos& pos, TExprPtr left, TExprPtr right, int size)
      : TAssignExpr(pos, std::move(left), std::move(right)), Size(size) {}
  TCompletion Exec(TProgram& r) override;
  int Size;
};

// x := x + y after simplification: adds in place, strings append without copying.
class TIncrExpr : public TStatementExpr {
public:
  TIncrExpr(const TScriptPos& pos, TExprPtr left, TExprPtr right, TBaseTypeId keeps = TBaseTypeId(0))
      : TStatementExpr(pos), Left(std::move(left)), Right(std::move(right)), Keeps(keeps) {}
  TCompletion Exec(TProgram& r) override;
  TExprPtr Left, Right;
  // btInteger or btFloat: a sum of another type is converted to it, as the Integer or Float
  // assignment this node replaces converts its value; 0: stored as it is.
  TBaseTypeId Keeps;
};
// The in-place increment target := target + increment (target a variable or any other storage);
// `integerSum` when the sum is an Integer addition; `keeps` as TIncrExpr::Keeps.
TExprPtr NewIncrement(const TScriptPos& pos, TExprPtr target, TExprPtr increment, bool integerSum,
                      TBaseTypeId keeps = TBaseTypeId(0));

// An Integer variable T increased by an Integer read through the operand policy S.
template <class T, class S>
class TIntIncrExpr : public TIncrExpr {
public:
  TIntIncrExpr(const TScriptPos& pos, TExprPtr left, TExprPtr right)
      : TIncrExpr(pos, std::move(left), std::move(right)), Target_(Left.get()), Step_(Right.get()) {}
  TCompletion Exec(TProgram& r) override;
  T Target_;
  S Step_;

private:
  TCompletion ExecChecked(TProgram& r);
  [[gnu::noinline, gnu::cold]] TCompletion ExecSlow(TProgram& r) { return ExecChecked(r); }
};

// Writes the default values of the target's type into its storage. Runs seldom: a scope's
// defaults are written from a list taken from these (TFrameDefaults) unless a target is more
// than a variable.
class TInitDataExpr : public TStatementExpr {
public:
  static void* operator new(size_t size) { return NewAsideNode(size); }
  TInitDataExpr(const TScriptPos& pos, TExprPtr target)
      : TStatementExpr(pos), Target(std::move(target)) {}
  TCompletion Exec(TProgram& r) override;
  TExprPtr Target;
};

// The condition of a conditional or a loop: the two sides of a Boolean `a and b` are evaluated
// here, the second only when the first holds, without a call of the and node.
class TCondition {
public:
  explicit TCondition(TExpr* cond) { Set(cond); }
  void Set(TExpr* cond);
  [[gnu::always_inline]] bool Eval(TProgram& r) const {
    return first_->EvalBool(r) && (!second_ || second_->EvalBool(r));
  }
  TExpr* First() const { return first_; }
  TExpr* Second() const { return second_; }  // the right side of `a and b`, or none

private:
  TExpr* first_ = nullptr;
  TExpr* second_ = nullptr;
};

// A conditional; a condition that compares an Integer variable with a variable or a constant
// (Comparison), or that is a Boolean array element the array node reaches directly (Element), is
// tested inline, any other through its node. The arms of an `else if` chain are conditionals
// hung on each other's ElseExpr: running, simplifying and freeing them go along the chain in a
// loop, so a chain as long as its source costs no native stack. The first arm runs in a runner
// made for its test (no call of the test); the arms after it test through test_.
class TIfExpr : public TStatementExpr {
public:
  static constexpr TKindRange<TExprKind, TIfExpr> Kinds{TExprKind::If};
  TIfExpr(const TScriptPos& pos, TExprPtr cond, TExprPtr thenExpr, TExprPtr elseExpr)
      : TStatementExpr(pos, TExprKind::If), CondExpr(std::move(cond)), ThenExpr(std::move(thenExpr)),
        ElseExpr(std::move(elseExpr)), Condition(CondExpr.get()) {
    ChooseTest();
  }
  TCompletion Exec(TProgram& r) override { return run_(*this, r); }
  std::unique_ptr<TExpr> Simplify(std::unique_ptr<TExpr> self, TProgram& r) override;
  TExprPtr CondExpr, ThenExpr, ElseExpr;
  TCondition Condition;  // reads CondExpr
  TIntComparison Comparison;
  TStaticArrayExpr::TDirect Element;
  using TTest = bool (*)(TIfExpr& s, TProgram& r);  // whether the condition holds
  using TRunner = TCompletion (*)(TIfExpr& s, TProgram& r);  // the conditional from this arm on
  // The arms from this one on, one after the other.
  TCompletion RunChain(TProgram& r);

private:
  void ChooseTest();  // after CondExpr changed
  void SimplifyOwnParts(TProgram& r);
  TTest test_ = nullptr;
  TRunner run_ = nullptr;
};

// One label of a case arm: a value or a range.
struct TCaseCondition {
  TExprPtr CompareExpr;  // the value, or the range start
  TExprPtr ToExpr;       // the range stop; none for a value
  bool Matches(TProgram& r, const TVariant& value) const;
};
struct TCaseArm {
  std::vector<TCaseCondition> Conditions;
  TExprPtr Statement;
};

class TCaseExpr : public TStatementExpr {
public:
  TCaseExpr(const TScriptPos& pos, TExprPtr value) : TStatementExpr(pos), ValueExpr(std::move(value)) {}
  TCompletion Exec(TProgram& r) override;
  std::unique_ptr<TExpr> Simplify(std::unique_ptr<TExpr> self, TProgram& r) override;
  TExprPtr ValueExpr;
  std::vector<TCaseArm> Arms;
  TExprPtr ElseExpr;
};

// for v := a to/downto b: bounds are evaluated once; the counter is the loop's own.
class TForExpr : public TStatementExpr {
public:
  TForExpr(const TScriptPos& pos, TExprPtr var, TExprPtr from, TExprPtr to, TExprPtr body, bool upward)
      : TStatementExpr(pos), VarExpr(std::move(var)), FromExpr(std::move(from)), ToExpr(std::move(to)),
        DoExpr(std::move(body)), IsUpward(upward) {}
  TCompletion Exec(TProgram& r) override;
  std::unique_ptr<TExpr> Simplify(std::unique_ptr<TExpr> self, TProgram& r) override;
  TExprPtr VarExpr, FromExpr, ToExpr, DoExpr;
  bool IsUpward;

private:
  // A counter TypedSlotOf reads as an Integer (it holds nothing else): its slot's offset in bytes
  // from the stack's first, written without a type test; -1 for any other counter.
  ptrdiff_t typedCounter_ = -1;
};

// A while loop; a condition that compares an Integer variable with a variable or a constant is
// tested inline on each step (Comparison), any other through its node.
class TWhileExpr : public TStatementExpr {
public:
  TWhileExpr(const TScriptPos& pos, TExprPtr cond, TExprPtr body)
      : TStatementExpr(pos), CondExpr(std::move(cond)), LoopExpr(std::move(body)), Condition(CondExpr.get()) {
    ChooseRunner();
  }
  TCompletion Exec(TProgram& r) override { return run_(*this, r); }
  std::unique_ptr<TExpr> Simplify(std::unique_ptr<TExpr> self, TProgram& r) override;
  TExprPtr CondExpr, LoopExpr;
  TCondition Condition;       // reads CondExpr
  // CondExpr's, or the left side's of `a and b`, when it is such a comparison
  TIntComparison Comparison;
  using TRunner = TCompletion (*)(TWhileExpr& loop, TProgram& r);

private:
  void ChooseRunner();  // after CondExpr changed
  TRunner run_ = nullptr;
};

class TRepeatExpr : public TWhileExpr {
public:
  using TWhileExpr::TWhileExpr;
  TCompletion Exec(TProgram& r) override;
};

// break, continue and exit: the hook, then their completion.
class TFlowExpr : public TStatementExpr {
public:
  TFlowExpr(const TScriptPos& pos, TCompletion completion) : TStatementExpr(pos), Completion(completion) {}
  TCompletion Exec(TProgram& r) override {
    r.StatementHook(*this);
    return Completion;
  }
  TCompletion Completion;
};

// s[i] := c, with the index checked against the string's length.
class TStringArraySetExpr : public TStatementExpr {
public:
  static constexpr TKindRange<TExprKind, TStringArraySetExpr> Kinds{TExprKind::StringArraySet};
  TStringArraySetExpr(const TScriptPos& pos, TExprPtr str, TExprPtr index, TExprPtr value)
      : TStatementExpr(pos, TExprKind::StringArraySet), StringExpr(std::move(str)), IndexExpr(std::move(index)),
        ValueExpr(std::move(value)) {}
  TCompletion Exec(TProgram& r) override;
  TExprPtr StringExpr, IndexExpr, ValueExpr;
};

}  // namespace kv

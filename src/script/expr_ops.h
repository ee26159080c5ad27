// Operator nodes: arithmetic, logic and comparison, each in a general (variant) form and in
// forms specialised for operands whose static type is Integer, Float, Boolean or String.
#pragma once
#include <concepts>

#include "script/expr.h"

namespace kv {

enum class TOp : uint8_t { Add, Sub, Mul, Divide, IntDiv, Mod, And, Or, Xor };
enum class TRelOp : uint8_t { Eq = 0, NotEq = 1, Less = 2, LessEq = 3, Gtr = 4, GtrEq = 5 };

// Whether `a op b` holds.
template <TRelOp op, typename T>
inline bool RelHolds(T a, T b) {
  if constexpr (op == TRelOp::Eq) return a == b;
  else if constexpr (op == TRelOp::NotEq) return a != b;
  else if constexpr (op == TRelOp::Less) return a < b;
  else if constexpr (op == TRelOp::LessEq) return a <= b;
  else if constexpr (op == TRelOp::Gtr) return a > b;
  else return a >= b;
}

struct TIntComparison;

// Operand policies (expr_operands.h) that read without calling out also offer TryInt / TryFloat:
// false, with nothing else done, when the slot holds another type or the value needs a check that
// would fail. A node whose operands all read this way runs as a leaf (no registers to save) and
// takes its general path, which reads again and converts or fails, only then. Such reads have no
// side effects.
template <class P>
concept TPureInt = requires(const P& p, TProgram& r, int32_t& out) { { p.TryInt(r, out) } -> std::same_as<bool>; };
template <class P>
concept TPureFloat = requires(const P& p, TProgram& r, double& out) { { p.TryFloat(r, out) } -> std::same_as<bool>; };
template <class P>
concept TPureBool = requires(const P& p, TProgram& r, bool& out) { { p.TryBool(r, out) } -> std::same_as<bool>; };

class TUnaryOpExpr : public TExpr {
public:
  static constexpr TKindRange<TExprKind, TUnaryOpExpr> Kinds{TExprKind::Unary, TExprKind::ConvFloat};
  TUnaryOpExpr(const TScriptPos& pos, TTypeSymbol* typ, TExprPtr operand, TExprKind kind = TExprKind::Unary);
  std::unique_ptr<TExpr> Simplify(std::unique_ptr<TExpr> self, TProgram& r) override;
  TExprPtr Operand;
};

class TBinaryOpExpr : public TExpr {
public:
  static constexpr TKindRange<TExprKind, TBinaryOpExpr> Kinds{TExprKind::BinaryOp};

  TBinaryOpExpr(const TScriptPos& pos, TTypeSymbol* typ, TExprPtr left, TExprPtr right);
  std::unique_ptr<TExpr> Simplify(std::unique_ptr<TExpr> self, TProgram& r) override;
  // Builds the node again after Simplify replaced an operand (specialised forms cache operands).
  virtual std::unique_ptr<TExpr> Respecialize(std::unique_ptr<TExpr> self) { return self; }
  virtual bool IsAddition() const { return false; }
  // `target := self` as one statement node that evaluates this node inline, where the form has
  // one (typed arithmetic into a plain variable); none otherwise. The pointers are moved from only
  // when a node is returned.
  virtual TExprPtr AssignTo(const TScriptPos& /*pos*/, TExprPtr& /*target*/, TExprPtr& /*self*/) { return nullptr; }
  // An Integer comparison of a variable with a variable or a constant describes itself, so that a
  // loop can test it inline; false for every other form.
  virtual bool ReadAsIntComparison(TIntComparison& /*out*/) const { return false; }
  TExprPtr Left, Right;
};

// Any operator on variants; the static type comes from the compiler's rules.
class TVarOpExpr : public TBinaryOpExpr {
public:
  TVarOpExpr(const TScriptPos& pos, TTypeSymbol* typ, TOp op, TExprPtr left, TExprPtr right)
      : TBinaryOpExpr(pos, typ, std::move(left), std::move(right)), Op(op) {}
  TVariant Eval(TProgram& r) override;
  bool IsAddition() const override { return Op == TOp::Add; }
  TOp Op;
};

// Base of the specialised forms: the operand policies L and R read the operands directly.
template <class L, class R>
class TSpecialisedOpExpr : public TBinaryOpExpr {
public:
  TSpecialisedOpExpr(const TScriptPos& pos, TTypeSymbol* typ, TExprPtr left, TExprPtr right)
      : TBinaryOpExpr(pos, typ, std::move(left), std::move(right)), L_(Left.get()), R_(Right.get()) {}
protected:
  L L_;
  R R_;
};

// Integer operands (Add, Sub, Mul, IntDiv, Mod, And, Or, Xor): checked 32-bit arithmetic.
// With operands that read without calling out (kPure), TryEvalInt computes the common case and
// the checked path runs only for what it must convert or report.
template <TOp op, class L, class R>
class TIntOpExpr final : public TSpecialisedOpExpr<L, R> {
public:
  using TSpecialisedOpExpr<L, R>::TSpecialisedOpExpr;
  static constexpr bool kPure = TPureInt<L> && TPureInt<R>;
  int32_t EvalInt(TProgram& r) override;
  bool TryEvalInt(TProgram& r, int32_t& out) const;
  TVariant Eval(TProgram& r) override { return EvalInt(r); }
  double EvalFloat(TProgram& r) override { return EvalInt(r); }
  bool IsAddition() const override { return op == TOp::Add; }
  std::unique_ptr<TExpr> Respecialize(std::unique_ptr<TExpr> self) override;
  TExprPtr AssignTo(const TScriptPos& pos, TExprPtr& target, TExprPtr& self) override;
};

// Float operands (Add, Sub, Mul, Divide).
template <TOp op, class L, class R>
class TFloatOpExpr final : public TSpecialisedOpExpr<L, R> {
public:
  using TSpecialisedOpExpr<L, R>::TSpecialisedOpExpr;
  static constexpr bool kPure = TPureFloat<L> && TPureFloat<R>;
  double EvalFloat(TProgram& r) override;
  bool TryEvalFloat(TProgram& r, double& out) const;
  TVariant Eval(TProgram& r) override { return EvalFloat(r); }
  bool IsAddition() const override { return op == TOp::Add; }
  std::unique_ptr<TExpr> Respecialize(std::unique_ptr<TExpr> self) override;
  TExprPtr AssignTo(const TScriptPos& pos, TExprPtr& target, TExprPtr& self) override;
};

// String concatenation.
class TStrAddExpr : public TBinaryOpExpr {
public:
  using TBinaryOpExpr::TBinaryOpExpr;
  TVariant Eval(TProgram& r) override;
  bool IsAddition() const override { return true; }
};

// Boolean and/or (short-circuit) and xor.
template <TOp op>
class TBoolOpExpr : public TBinaryOpExpr {
public:
  using TBinaryOpExpr::TBinaryOpExpr;
  bool EvalBool(TProgram& r) override;
  TVariant Eval(TProgram& r) override { return EvalBool(r); }
};

// Comparisons: general, and for two Integer, two Float or two String operands.
class TRelOpExpr : public TBinaryOpExpr {
public:
  TRelOpExpr(const TScriptPos& pos, TTypeSymbol* typ, TRelOp op, TExprPtr left, TExprPtr right)
      : TBinaryOpExpr(pos, typ, std::move(left), std::move(right)), RelOp(op) {}
  bool EvalBool(TProgram& r) override;
  TVariant Eval(TProgram& r) override { return EvalBool(r); }
  TRelOp RelOp;
};
template <TRelOp op, class L, class R>
class TIntRelExpr final : public TSpecialisedOpExpr<L, R> {
public:
  using TSpecialisedOpExpr<L, R>::TSpecialisedOpExpr;
  bool EvalBool(TProgram& r) override;
  TVariant Eval(TProgram& r) override { return EvalBool(r); }
  std::unique_ptr<TExpr> Respecialize(std::unique_ptr<TExpr> self) override;
  bool ReadAsIntComparison(TIntComparison& out) const override;
};
template <TRelOp op, class L, class R>
class TFloatRelExpr final : public TSpecialisedOpExpr<L, R> {
public:
  using TSpecialisedOpExpr<L, R>::TSpecialisedOpExpr;
  bool EvalBool(TProgram& r) override;
  TVariant Eval(TProgram& r) override { return EvalBool(r); }
  std::unique_ptr<TExpr> Respecialize(std::unique_ptr<TExpr> self) override;
};
class TStrRelExpr : public TRelOpExpr {
public:
  using TRelOpExpr::TRelOpExpr;
  bool EvalBool(TProgram& r) override;
};

// Unary minus and not.
class TNegExpr : public TUnaryOpExpr {
public:
  using TUnaryOpExpr::TUnaryOpExpr;
  TVariant Eval(TProgram& r) override;
  int32_t EvalInt(TProgram& r) override;
  double EvalFloat(TProgram& r) override;
};
class TNotExpr : public TUnaryOpExpr {
public:
  using TUnaryOpExpr::TUnaryOpExpr;
  TVariant Eval(TProgram& r) override;
  bool EvalBool(TProgram& r) override;
};

// Node factories: each picks the specialised form when the operand types allow it.
TExprPtr MakeArith(TOp op, const TScriptPos& pos, TTypeSymbol* typ, TExprPtr left, TExprPtr right);
TExprPtr MakeRel(TRelOp op, const TScriptPos& pos, TTypeSymbol* boolType, TExprPtr left, TExprPtr right);
TBaseTypeId StaticBaseId(const TExpr& e);  // the exact base type of an expression, or 0

}  // namespace kv

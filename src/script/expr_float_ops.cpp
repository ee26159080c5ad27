// Float arithmetic nodes: evaluation and their specialised forms.
#include "script/expr_op_forms.h"

namespace kv {

// Evaluates float addition, subtraction, multiplication and division in nodes specialised by how
// each operand is read. EvalFloat first tries the unchecked-by-exception route of TryEvalFloat
// where kPure allows it, and falls back to FloatOpChecked, which raises the script's errors. The
// product helpers further down recognise x * y shapes and unpack them into operands.
template <TOp op>
static double FloatOp(double a, double b) {
  if constexpr (op == TOp::Add) return a + b;
  else if constexpr (op == TOp::Sub) return a - b;
  else if constexpr (op == TOp::Mul) return a * b;
  else return a / b;
}
template <TOp op, class L, class R>
static double FloatOpChecked(const L& left, const R& right, TProgram& r) {
  // Separate statements fix the order: left runs before right, and a zero divisor is reported only
  // after both have run.
  double a = left.Float(r);
  double b = right.Float(r);
  // Negative zero compares equal to 0, so it raises too.
  if (op == TOp::Divide && b == 0) throw EZeroDivide("Floating point division by zero");
  return FloatOp<op>(a, b);
}
template <TOp op, class L, class R>
[[gnu::noinline, gnu::cold]] static double FloatOpSlow(const L& left, const R& right, TProgram& r) {
  return FloatOpChecked<op>(left, right, r);
}

template <TOp op, class L, class R>
bool TFloatOpExpr<op, L, R>::TryEvalFloat(TProgram& r, double& out) const {
  double a, b;
  // False means no result: `out` is untouched and the caller must evaluate again.
  if (!this->L_.TryFloat(r, a) || !this->R_.TryFloat(r, b)) return false;
  if (op == TOp::Divide && b == 0) return false;
  out = FloatOp<op>(a, b);
  return true;
}

template <TOp op, class L, class R>
double TFloatOpExpr<op, L, R>::EvalFloat(TProgram& r) {
  // The fallback reads both operands a second time, so operands that are not kPure go straight to
  // the checked form and run once.
  if constexpr (kPure) {
    double v;
    if (TryEvalFloat(r, v)) [[likely]] return v;
    return FloatOpSlow<op>(this->L_, this->R_, r);
  } else {
    return FloatOpChecked<op>(this->L_, this->R_, r);
  }
}

template <TOp op, class L, class R>
std::unique_ptr<TExpr> TFloatOpExpr<op, L, R>::Respecialize(std::unique_ptr<TExpr>) {
  // Both operands are moved out, so this node must not be evaluated afterwards.
  return MakeArith(op, this->Pos, this->Typ, std::move(this->Left), std::move(this->Right));
}
template <TOp op, class L, class R>
TExprPtr TFloatOpExpr<op, L, R>::AssignTo(const TScriptPos& pos, TExprPtr& target, TExprPtr& self) {
  return FuseAssign<btFloat, TFloatOpExpr>(pos, target, self);
}

// x * y, and (c * x) * y with a constant c, of variables read through V.
template <class V>
static bool IsProductOf(TExpr* e) {
  if (dynamic_cast<TFloatOpExpr<TOp::Mul, V, V>*>(e)) return true;
  auto* product = dynamic_cast<TFloatOpExpr<TOp::Mul, TExprOperand, V>*>(e);
  return product && dynamic_cast<TFloatOpExpr<TOp::Mul, TConstOperand, V>*>(product->Left.get());
}
bool IsVariableProduct(TExpr* e) { return IsProductOf<TVarOperand>(e); }
bool IsTypedVariableProduct(TExpr* e) { return IsProductOf<TTypedVarOperand>(e); }

// `e` must already have passed IsProductOf for the same V, since the casts here are unchecked. For
// (2 * x) * y, Scale is 2, A reads x and B reads y.
template <class V>
TProductOperandOf<V>::TProductOperandOf(TExpr* e) : B(static_cast<TBinaryOpExpr*>(e)->Right.get()) {
  TExpr* left = static_cast<TBinaryOpExpr*>(e)->Left.get();
  if (auto* scaled = dynamic_cast<TFloatOpExpr<TOp::Mul, TConstOperand, V>*>(left)) {
    Scaled = true;
    Scale = TConstOperand(scaled->Left.get()).F;
    left = scaled->Right.get();
  }
  A = V(left);
}
template struct TProductOperandOf<TVarOperand>;
template struct TProductOperandOf<TTypedVarOperand>;

TExprPtr MakeFloatOp(TOp op, const TScriptPos& pos, TTypeSymbol* typ, TExprPtr l, TExprPtr r) {
  return MakeOp<TFloatOpExpr, TProducts::Float, btFloat, TOp::Add, TOp::Sub, TOp::Mul, TOp::Divide>(op, pos, typ, std::move(l),
                                                                                          std::move(r));
}

}  // namespace kv

// Integer arithmetic nodes: checked 32-bit evaluation and their specialised forms.
#include "script/expr_op_forms.h"

#include <type_traits>

namespace kv {

// The checked Integer operation: overflow, a zero divisor and -1 take the shared functions,
// which fail or compute the rare case.
template <TOp op, class L, class R>
static int32_t IntOpChecked(const L& left, const R& right, TProgram& r) {
  // The left operand is read before the right, each once, so operands that are calls keep their
  // order and run a single time here.
  int32_t a = left.Int(r);
  int32_t b = right.Int(r);
  int32_t v;
  // A TDivisorOperand is never 0 or -1, so its quotient and remainder need none of the tests the
  // plain div and mod branches make.
  if constexpr (std::is_same_v<R, TDivisorOperand>) {
    static_assert(op == TOp::IntDiv || op == TOp::Mod);
    return op == TOp::IntDiv ? right.Div(a) : right.Mod(a);
  } else if constexpr (op == TOp::Add) return __builtin_add_overflow(a, b, &v) ? IntAdd(a, b) : v;
  else if constexpr (op == TOp::Sub) return __builtin_sub_overflow(a, b, &v) ? IntSub(a, b) : v;
  else if constexpr (op == TOp::Mul) return __builtin_mul_overflow(a, b, &v) ? IntMul(a, b) : v;
  else if constexpr (op == TOp::IntDiv) return b == 0 || b == -1 ? IntDiv(a, b) : a / b;
  else if constexpr (op == TOp::Mod) return b == 0 || b == -1 ? IntMod(a, b) : a % b;
  else if constexpr (op == TOp::And) return a & b;
  else if constexpr (op == TOp::Or) return a | b;
  else return a ^ b;
}
// Evaluates the operands again from the start, so it may follow a failed TryEvalInt only where
// reading them twice has no effect. It stays out of line to keep the usual path of EvalInt short.
template <TOp op, class L, class R>
[[gnu::noinline, gnu::cold]] static int32_t IntOpSlow(const L& left, const R& right, TProgram& r) {
  return IntOpChecked<op>(left, right, r);
}

// Returns false when an operand is not readable as an Integer or the operation needs the checked
// path. The caller must then ignore out: 2147483647 + 1 returns false yet leaves the wrapped
// -2147483648 in it.
template <TOp op, class L, class R>
bool TIntOpExpr<op, L, R>::TryEvalInt(TProgram& r, int32_t& out) const {
  int32_t a, b;
  if (!this->L_.TryInt(r, a) || !this->R_.TryInt(r, b)) return false;
  if constexpr (std::is_same_v<R, TDivisorOperand>) {
    out = op == TOp::IntDiv ? this->R_.Div(a) : this->R_.Mod(a);
    return true;
  } else if constexpr (op == TOp::Add) return !__builtin_add_overflow(a, b, &out);
  else if constexpr (op == TOp::Sub) return !__builtin_sub_overflow(a, b, &out);
  else if constexpr (op == TOp::Mul) return !__builtin_mul_overflow(a, b, &out);
  else if constexpr (op == TOp::IntDiv || op == TOp::Mod) {
    // C++ leaves a / 0 and -2147483648 / -1 undefined, so both divisors go to the checked path,
    // which hands them to IntDiv or IntMod.
    if (b == 0 || b == -1) return false;
    out = op == TOp::IntDiv ? a / b : a % b;
    return true;
  } else {
    out = op == TOp::And ? a & b : op == TOp::Or ? a | b : a ^ b;
    return true;
  }
}

// Pure operands are tried first and read a second time only if that fails. Other operands, such as
// TExprOperand, which has no TryInt, go straight to the checked form and are evaluated once.
template <TOp op, class L, class R>
int32_t TIntOpExpr<op, L, R>::EvalInt(TProgram& r) {
  if constexpr (kPure) {
    int32_t v;
    if (TryEvalInt(r, v)) [[likely]] return v;
    return IntOpSlow<op>(this->L_, this->R_, r);
  } else {
    return IntOpChecked<op>(this->L_, this->R_, r);
  }
}

// The operand policies are fixed in the node's type, so changed operands need a new node. Left and
// Right are moved into it, and this node must not be evaluated afterwards.
template <TOp op, class L, class R>
std::unique_ptr<TExpr> TIntOpExpr<op, L, R>::Respecialize(std::unique_ptr<TExpr>) {
  return MakeArith(op, this->Pos, this->Typ, std::move(this->Left), std::move(this->Right));
}
// FuseAssign returns null for a target that is not a plain variable, and has then moved neither
// target nor self, so the caller still owns both.
template <TOp op, class L, class R>
TExprPtr TIntOpExpr<op, L, R>::AssignTo(const TScriptPos& pos, TExprPtr& target, TExprPtr& self) {
  return FuseAssign<btInteger, TIntOpExpr>(pos, target, self);
}
// x * y, x * 7 and 7 * x (a product of Integers is the same in either order, overflow too).
bool IsIntVariableProduct(TExpr* e) {
  return dynamic_cast<TIntOpExpr<TOp::Mul, TVarOperand, TVarOperand>*>(e) ||
         dynamic_cast<TIntOpExpr<TOp::Mul, TVarOperand, TConstOperand>*>(e) ||
         dynamic_cast<TIntOpExpr<TOp::Mul, TConstOperand, TVarOperand>*>(e);
}
// Requires a node that IsIntVariableProduct accepted, as the casts are unchecked.
TIntProductOperand::TIntProductOperand(TExpr* e) {
  TExpr* left = static_cast<TBinaryOpExpr*>(e)->Left.get();
  TExpr* right = static_cast<TBinaryOpExpr*>(e)->Right.get();
  // Puts a constant on the right: 7 * x gives A = x and Factor = 7, the same as x * 7.
  if (left->IsConstant()) std::swap(left, right);
  A = TVarOperand(left);
  ConstantFactor = right->IsConstant();
  if (ConstantFactor) Factor = TConstOperand(right).I;
  else B = TVarOperand(right);
}

// a[i, k] * b[k, j]: elements both reached through their typed pairs.
bool IsTypedPairProduct(TExpr* e) {
  // Array elements are neither constants nor variables, so their product was built with
  // TExprOperand on both sides; only then is each side asked for its typed pair.
  auto* product = dynamic_cast<TIntOpExpr<TOp::Mul, TExprOperand, TExprOperand>*>(e);
  auto pair = [](TExpr* element) {
    auto* a = TryAs<TStaticArrayExpr>(element);
    return a && a->TypedPair().On;
  };
  return product && pair(product->Left.get()) && pair(product->Right.get());
}
TPairProductOperand::TPairProductOperand(TExpr* e)
    : A(static_cast<TStaticArrayExpr*>(static_cast<TBinaryOpExpr*>(e)->Left.get())->TypedPair()),
      B(static_cast<TStaticArrayExpr*>(static_cast<TBinaryOpExpr*>(e)->Right.get())->TypedPair()), Node(e) {}

// Must hold before a TDivisorOperand is built, since the constructor casts without a check and
// divides by the magnitude.
bool TDivisorOperand::Fits(TExpr* e) {
  auto* c = TryAs<TConstExpr>(e);
  if (!c || !c->Data[0].IsInt()) return false;
  int32_t d = c->Data[0].RawInt();
  return d != 0 && d != 1 && d != -1;  // a zero fails, -1 may overflow, 1 has no reciprocal in 64 bits
}
// The members are initialised in declaration order, each from the one before. For -8, AbsDivisor
// is 8 and Reciprocal is 2^61; 20 div -8 takes the high word of 20 * 2^61, which is 2, and negates
// it to -2. The low part, 2^63, times 8 gives the remainder 4.
TDivisorOperand::TDivisorOperand(TExpr* e)
    : Divisor(static_cast<TConstExpr*>(e)->Data[0].RawInt()), AbsDivisor(Magnitude(Divisor)),
      Reciprocal(UINT64_MAX / AbsDivisor + 1) {}

// Sums and differences read products of variables inline; div and mod by a constant divisor
// multiply by its reciprocal.
TExprPtr MakeIntOp(TOp op, const TScriptPos& pos, TTypeSymbol* typ, TExprPtr l, TExprPtr r) {
  if (op == TOp::Add || op == TOp::Sub)
    return MakeOp<TIntOpExpr, TProducts::Int, TBaseTypeId(0), TOp::Add, TOp::Sub>(op, pos, typ, std::move(l), std::move(r));
  if ((op == TOp::IntDiv || op == TOp::Mod) && TDivisorOperand::Fits(r.get())) {
    // The raw pointers serve the choice of form; the owning l and r are moved only inside the
    // innermost lambda, once the form is known.
    TExpr* left = l.get();
    TExpr* right = r.get();
    // Only the left policy is used. The right one found by the dispatch is ignored, because
    // TDivisorOperand replaces it.
    return DispatchOperands(left, right, [&]<class L, class>() {
      return ForOp<TOp::IntDiv, TOp::Mod>(op, [&]<TOp o>() -> TExprPtr {
        return std::make_unique<TIntOpExpr<o, L, TDivisorOperand>>(pos, typ, std::move(l), std::move(r));
      });
    });
  }
  // Division by a variable, or by a constant 0, 1 or -1, also ends here and keeps its run-time
  // tests.
  return MakeOp<TIntOpExpr, TProducts::None, TBaseTypeId(0), TOp::Mul, TOp::IntDiv, TOp::Mod, TOp::And, TOp::Or, TOp::Xor>(
      op, pos, typ, std::move(l), std::move(r));
}

}  // namespace kv

// Operator nodes: evaluation, constant folding and the choice of specialised forms.
#include "script/expr_ops.h"

#include <algorithm>
#include <type_traits>

#include "script/expr_data.h"
#include "script/expr_operands.h"
#include "script/expr_statements.h"

namespace kv {

TUnaryOpExpr::TUnaryOpExpr(const TScriptPos& pos, TTypeSymbol* typ, TExprPtr operand, TExprKind kind)
    : TExpr(pos, typ, kind), Operand(std::move(operand)) {
  Depth = Operand->Depth + 1;
}

TBinaryOpExpr::TBinaryOpExpr(const TScriptPos& pos, TTypeSymbol* typ, TExprPtr left, TExprPtr right)
    : TExpr(pos, typ, TExprKind::BinaryOp), Left(std::move(left)), Right(std::move(right)) {
  Depth = std::max(Left->Depth, Right->Depth) + 1;
}

// A node whose operands are constants becomes a constant: it is evaluated once, now.
// A failure of that evaluation is a compile error at the operator.
static std::unique_ptr<TExpr> Fold(std::unique_ptr<TExpr> self, TProgram& r) {
  TVariant v;
  try {
    v = self->Eval(r);
  } catch (EScriptError&) {
    throw;
  } catch (Exception& e) {
    r.Msgs.AddCompilerErrorStop(self->Pos, e.Message());
  }
  return std::make_unique<TConstExpr>(self->Pos, self->Typ, std::move(v));
}

std::unique_ptr<TExpr> TUnaryOpExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  SimplifyExpr(Operand, r);
  return Operand->IsConstant() ? Fold(std::move(self), r) : std::move(self);
}

std::unique_ptr<TExpr> TBinaryOpExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  const TExpr* oldLeft = Left.get();
  const TExpr* oldRight = Right.get();
  SimplifyExpr(Left, r);
  SimplifyExpr(Right, r);
  bool constant = Left->IsConstant() && Right->IsConstant();
  // A replaced operand invalidates what a specialised form cached; `this` may be gone after it.
  if (Left.get() != oldLeft || Right.get() != oldRight) self = Respecialize(std::move(self));
  return constant ? Fold(std::move(self), r) : std::move(self);
}

TVariant TVarOpExpr::Eval(TProgram& r) {
  switch (Op) {
    case TOp::And:
    case TOp::Or:
    case TOp::Xor: {
      TVariant a = Left->Eval(r);
      TVariant b = Right->Eval(r);
      return VarBitOp(Op == TOp::And ? TBitOp::And : Op == TOp::Or ? TBitOp::Or : TBitOp::Xor, a, b);
    }
    default: break;
  }
  TVariant a = Left->Eval(r);
  TVariant b = Right->Eval(r);
  switch (Op) {
    case TOp::Add: return VarAdd(a, b);
    case TOp::Sub: return VarSub(a, b);
    case TOp::Mul: return VarMul(a, b);
    case TOp::Divide: return VarDivide(a, b);
    case TOp::IntDiv: return VarIntDiv(a, b);
    default: return VarMod(a, b);
  }
}

// The checked Integer operation: overflow, a zero divisor and -1 take the shared functions,
// which fail or compute the rare case.
template <TOp op, class L, class R>
static int32_t IntOpChecked(const L& left, const R& right, TProgram& r) {
  int32_t a = left.Int(r);
  int32_t b = right.Int(r);
  int32_t v;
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
template <TOp op, class L, class R>
[[gnu::noinline, gnu::cold]] static int32_t IntOpSlow(const L& left, const R& right, TProgram& r) {
  return IntOpChecked<op>(left, right, r);
}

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
    if (b == 0 || b == -1) return false;
    out = op == TOp::IntDiv ? a / b : a % b;
    return true;
  } else {
    out = op == TOp::And ? a & b : op == TOp::Or ? a | b : a ^ b;
    return true;
  }
}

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

template <TOp op>
static double FloatOp(double a, double b) {
  if constexpr (op == TOp::Add) return a + b;
  else if constexpr (op == TOp::Sub) return a - b;
  else if constexpr (op == TOp::Mul) return a * b;
  else return a / b;
}
template <TOp op, class L, class R>
static double FloatOpChecked(const L& left, const R& right, TProgram& r) {
  double a = left.Float(r);
  double b = right.Float(r);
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
  if (!this->L_.TryFloat(r, a) || !this->R_.TryFloat(r, b)) return false;
  if (op == TOp::Divide && b == 0) return false;
  out = FloatOp<op>(a, b);
  return true;
}

template <TOp op, class L, class R>
double TFloatOpExpr<op, L, R>::EvalFloat(TProgram& r) {
  if constexpr (kPure) {
    double v;
    if (TryEvalFloat(r, v)) [[likely]] return v;
    return FloatOpSlow<op>(this->L_, this->R_, r);
  } else {
    return FloatOpChecked<op>(this->L_, this->R_, r);
  }
}

TVariant TStrAddExpr::Eval(TProgram& r) {
  TVariant a = Left->Eval(r);
  TVariant b = Right->Eval(r);
  if (!b.IsString()) return VarAdd(a, b);
  a.AppendString(b.RawStr());  // a is a temporary: appends in place when nobody else holds it
  return a;
}

template <TOp op>
bool TBoolOpExpr<op>::EvalBool(TProgram& r) {
  if constexpr (op == TOp::And) return Left->EvalBool(r) && Right->EvalBool(r);
  else if constexpr (op == TOp::Or) return Left->EvalBool(r) || Right->EvalBool(r);
  else return Left->EvalBool(r) != Right->EvalBool(r);
}

static bool RelResult(TRelOp op, int c) {
  switch (op) {
    case TRelOp::Eq: return c == 0;
    case TRelOp::NotEq: return c != 0;
    case TRelOp::Less: return c == -1;
    case TRelOp::LessEq: return c == -1 || c == 0;
    case TRelOp::Gtr: return c == 1;
    default: return c == 1 || c == 0;
  }
}

bool TRelOpExpr::EvalBool(TProgram& r) {
  TVariant a = Left->Eval(r);
  TVariant b = Right->Eval(r);
  return RelResult(RelOp, VarCompare(a, b));
}

template <TRelOp op, class L, class R>
bool TIntRelExpr<op, L, R>::EvalBool(TProgram& r) {
  int32_t a = this->L_.Int(r);
  return RelHolds<op>(a, this->R_.Int(r));
}

// The comparison with a variable on the left: a constant on the left swaps the sides.
template <TRelOp op, class L, class R>
bool TIntRelExpr<op, L, R>::ReadAsIntComparison(TIntComparison& out) const {
  if constexpr (std::is_same_v<L, TVarOperand> && std::is_same_v<R, TConstOperand>) {
    out = TIntComparison{op, this->L_, {}, this->R_.I, true};
    return true;
  } else if constexpr (std::is_same_v<L, TVarOperand> && std::is_same_v<R, TVarOperand>) {
    out = TIntComparison{op, this->L_, this->R_, 0, false};
    return true;
  } else if constexpr (std::is_same_v<L, TConstOperand> && std::is_same_v<R, TVarOperand>) {
    out = TIntComparison{SwappedRelOp(op), this->R_, {}, this->L_.I, true};
    return true;
  } else {
    return false;
  }
}

template <TRelOp op, class L, class R>
bool TFloatRelExpr<op, L, R>::EvalBool(TProgram& r) {
  double a = this->L_.Float(r);
  return RelHolds<op>(a, this->R_.Float(r));
}

template <TOp op, class L, class R>
std::unique_ptr<TExpr> TIntOpExpr<op, L, R>::Respecialize(std::unique_ptr<TExpr>) {
  return MakeArith(op, this->Pos, this->Typ, std::move(this->Left), std::move(this->Right));
}
template <TOp op, class L, class R>
std::unique_ptr<TExpr> TFloatOpExpr<op, L, R>::Respecialize(std::unique_ptr<TExpr>) {
  return MakeArith(op, this->Pos, this->Typ, std::move(this->Left), std::move(this->Right));
}
template <TRelOp op, class L, class R>
std::unique_ptr<TExpr> TIntRelExpr<op, L, R>::Respecialize(std::unique_ptr<TExpr>) {
  return MakeRel(op, this->Pos, this->Typ, std::move(this->Left), std::move(this->Right));
}
template <TRelOp op, class L, class R>
std::unique_ptr<TExpr> TFloatRelExpr<op, L, R>::Respecialize(std::unique_ptr<TExpr>) {
  return MakeRel(op, this->Pos, this->Typ, std::move(this->Left), std::move(this->Right));
}

// target := node into a plain variable: the assignment calls the node's evaluation directly.
template <TBaseTypeId id, class Node>
static TExprPtr FuseAssign(const TScriptPos& pos, TExprPtr& target, TExprPtr& node) {
  if (Is<TGlobalVarExpr>(target.get()))
    return std::make_unique<TAssignBaseExpr<id, TGlobalOperand, TNodeOperand<Node>>>(pos, std::move(target),
                                                                                     std::move(node));
  if (Is<TVarExpr>(target.get()))
    return std::make_unique<TAssignBaseExpr<id, TLocalOperand, TNodeOperand<Node>>>(pos, std::move(target),
                                                                                    std::move(node));
  return nullptr;
}
template <TOp op, class L, class R>
TExprPtr TIntOpExpr<op, L, R>::AssignTo(const TScriptPos& pos, TExprPtr& target, TExprPtr& self) {
  return FuseAssign<btInteger, TIntOpExpr>(pos, target, self);
}
template <TOp op, class L, class R>
TExprPtr TFloatOpExpr<op, L, R>::AssignTo(const TScriptPos& pos, TExprPtr& target, TExprPtr& self) {
  return FuseAssign<btFloat, TFloatOpExpr>(pos, target, self);
}

static TExpr* VarUnderConversion(TExpr* e) {
  if (auto* conv = TryAs<TConvFloatExpr>(e)) return conv->Operand.get();
  return e;
}

TOperandKind OperandKind(TExpr* e) {
  if (auto* c = TryAs<TConstExpr>(e)) return c->Data[0].IsNumeric() ? TOperandKind::Const : TOperandKind::Expr;
  switch (VarUnderConversion(e)->KindTag()) {  // the slot converts itself
    case TExprKind::GlobalVar: return TOperandKind::Global;
    case TExprKind::Var: return TOperandKind::Local;
    default: return TOperandKind::Expr;
  }
}

// x * y, and (c * x) * y with a constant c.
bool IsVariableProduct(TExpr* e) {
  if (dynamic_cast<TFloatOpExpr<TOp::Mul, TVarOperand, TVarOperand>*>(e)) return true;
  auto* product = dynamic_cast<TFloatOpExpr<TOp::Mul, TExprOperand, TVarOperand>*>(e);
  return product && dynamic_cast<TFloatOpExpr<TOp::Mul, TConstOperand, TVarOperand>*>(product->Left.get());
}
TProductOperand::TProductOperand(TExpr* e) : B(static_cast<TBinaryOpExpr*>(e)->Right.get()) {
  TExpr* left = static_cast<TBinaryOpExpr*>(e)->Left.get();
  if (auto* scaled = dynamic_cast<TFloatOpExpr<TOp::Mul, TConstOperand, TVarOperand>*>(left)) {
    Scaled = true;
    Scale = TConstOperand(scaled->Left.get()).F;
    left = scaled->Right.get();
  }
  A = TVarOperand(left);
}

// x * y, x * 7 and 7 * x (a product of Integers is the same in either order, overflow too).
bool IsIntVariableProduct(TExpr* e) {
  return dynamic_cast<TIntOpExpr<TOp::Mul, TVarOperand, TVarOperand>*>(e) ||
         dynamic_cast<TIntOpExpr<TOp::Mul, TVarOperand, TConstOperand>*>(e) ||
         dynamic_cast<TIntOpExpr<TOp::Mul, TConstOperand, TVarOperand>*>(e);
}
TIntProductOperand::TIntProductOperand(TExpr* e) {
  TExpr* left = static_cast<TBinaryOpExpr*>(e)->Left.get();
  TExpr* right = static_cast<TBinaryOpExpr*>(e)->Right.get();
  if (left->IsConstant()) std::swap(left, right);
  A = TVarOperand(left);
  ConstantFactor = right->IsConstant();
  if (ConstantFactor) Factor = TConstOperand(right).I;
  else B = TVarOperand(right);
}

bool TDivisorOperand::Fits(TExpr* e) {
  auto* c = TryAs<TConstExpr>(e);
  if (!c || !c->Data[0].IsInt()) return false;
  int32_t d = c->Data[0].RawInt();
  return d != 0 && d != 1 && d != -1;  // a zero fails, -1 may overflow, 1 has no reciprocal in 64 bits
}
TDivisorOperand::TDivisorOperand(TExpr* e)
    : Divisor(static_cast<TConstExpr*>(e)->Data[0].RawInt()), AbsDivisor(Magnitude(Divisor)),
      Reciprocal(UINT64_MAX / AbsDivisor + 1) {}

TGlobalOperand::TGlobalOperand(TExpr* e) : Addr(static_cast<TGlobalVarExpr*>(VarUnderConversion(e))->Addr) {}
TLocalOperand::TLocalOperand(TExpr* e) : Addr(static_cast<TVarExpr*>(VarUnderConversion(e))->Addr) {}
TVarOperand::TVarOperand(TExpr* e) {
  TExpr* var = VarUnderConversion(e);
  auto* global = TryAs<TGlobalVarExpr>(var);
  Addr = global ? global->Addr : static_cast<TVarExpr*>(var)->Addr;
  Base = global ? &TStack::MainBasePointer : &TStack::BasePointer;
}

bool TStrRelExpr::EvalBool(TProgram& r) {
  TVariant a = Left->Eval(r);
  TVariant b = Right->Eval(r);
  if (!a.IsString() || !b.IsString()) return RelResult(RelOp, VarCompare(a, b));
  int c = a.RawStr().compare(b.RawStr());
  return RelResult(RelOp, c < 0 ? -1 : c > 0 ? 1 : 0);
}

TVariant TNegExpr::Eval(TProgram& r) { return VarNeg(Operand->Eval(r)); }
int32_t TNegExpr::EvalInt(TProgram& r) { return IntSub(0, Operand->EvalInt(r)); }
double TNegExpr::EvalFloat(TProgram& r) { return -Operand->EvalFloat(r); }

TVariant TNotExpr::Eval(TProgram& r) { return VarNot(Operand->Eval(r)); }
bool TNotExpr::EvalBool(TProgram& r) { return !Operand->EvalBool(r); }

TBaseTypeId StaticBaseId(const TExpr& e) {
  TBaseSymbol* b = BaseTypeOf(e.Typ);
  return b ? b->Id : TBaseTypeId(0);
}

// Builds make.operator()<o>() for the one `o` among `ops` equal to `op`: the node templates are
// instantiated for the operators that exist for their operand type, and for no other.
template <auto... ops, class Op, class Make>
static TExprPtr ForOp(Op op, Make&& make) {
  TExprPtr made;
  (void)((op == ops && (made = make.template operator()<ops>(), true)) || ...);
  return made;
}

template <template <TOp, class, class> class Node, TProducts products, TOp... ops>
static TExprPtr MakeOp(TOp op, const TScriptPos& pos, TTypeSymbol* typ, TExprPtr l, TExprPtr r) {
  TExpr* left = l.get();
  TExpr* right = r.get();
  return DispatchOperands<products>(left, right, [&]<class L, class R>() {
    return ForOp<ops...>(op, [&]<TOp o>() -> TExprPtr {
      return std::make_unique<Node<o, L, R>>(pos, typ, std::move(l), std::move(r));
    });
  });
}

template <template <TOp> class Node>
static TExprPtr MakeBoolOp(TOp op, const TScriptPos& pos, TTypeSymbol* typ, TExprPtr l, TExprPtr r) {
  switch (op) {
    case TOp::And: return std::make_unique<Node<TOp::And>>(pos, typ, std::move(l), std::move(r));
    case TOp::Or: return std::make_unique<Node<TOp::Or>>(pos, typ, std::move(l), std::move(r));
    default: return std::make_unique<Node<TOp::Xor>>(pos, typ, std::move(l), std::move(r));
  }
}

// Sums and differences read products of variables inline; div and mod by a constant divisor
// multiply by its reciprocal.
static TExprPtr MakeIntOp(TOp op, const TScriptPos& pos, TTypeSymbol* typ, TExprPtr l, TExprPtr r) {
  if (op == TOp::Add || op == TOp::Sub)
    return MakeOp<TIntOpExpr, TProducts::Int, TOp::Add, TOp::Sub>(op, pos, typ, std::move(l), std::move(r));
  if ((op == TOp::IntDiv || op == TOp::Mod) && TDivisorOperand::Fits(r.get())) {
    TExpr* left = l.get();
    TExpr* right = r.get();
    return DispatchOperands(left, right, [&]<class L, class>() {
      return ForOp<TOp::IntDiv, TOp::Mod>(op, [&]<TOp o>() -> TExprPtr {
        return std::make_unique<TIntOpExpr<o, L, TDivisorOperand>>(pos, typ, std::move(l), std::move(r));
      });
    });
  }
  return MakeOp<TIntOpExpr, TProducts::None, TOp::Mul, TOp::IntDiv, TOp::Mod, TOp::And, TOp::Or, TOp::Xor>(
      op, pos, typ, std::move(l), std::move(r));
}

TExprPtr MakeArith(TOp op, const TScriptPos& pos, TTypeSymbol* typ, TExprPtr left, TExprPtr right) {
  TBaseTypeId l = StaticBaseId(*left), r = StaticBaseId(*right);
  TBaseTypeId t = BaseTypeOf(typ) ? BaseTypeOf(typ)->Id : TBaseTypeId(0);
  bool logical = op == TOp::And || op == TOp::Or || op == TOp::Xor;
  if (l == btInteger && r == btInteger && t == btInteger && op != TOp::Divide)
    return MakeIntOp(op, pos, typ, std::move(left), std::move(right));
  if (l == btFloat && r == btFloat && t == btFloat && !logical && op != TOp::IntDiv && op != TOp::Mod)
    return MakeOp<TFloatOpExpr, TProducts::Float, TOp::Add, TOp::Sub, TOp::Mul, TOp::Divide>(op, pos, typ, std::move(left),
                                                                                  std::move(right));
  if (logical && t == btBoolean)  // Boolean mode: and/or short-circuit
    return MakeBoolOp<TBoolOpExpr>(op, pos, typ, std::move(left), std::move(right));
  if (l == btString && r == btString && op == TOp::Add)
    return std::make_unique<TStrAddExpr>(pos, typ, std::move(left), std::move(right));
  return std::make_unique<TVarOpExpr>(pos, typ, op, std::move(left), std::move(right));
}

template <template <TRelOp, class, class> class Node>
static TExprPtr MakeRelOf(TRelOp op, const TScriptPos& pos, TTypeSymbol* typ, TExprPtr l, TExprPtr r) {
  TExpr* left = l.get();
  TExpr* right = r.get();
  return DispatchOperands(left, right, [&]<class L, class R>() {
    return ForOp<TRelOp::Eq, TRelOp::NotEq, TRelOp::Less, TRelOp::LessEq, TRelOp::Gtr, TRelOp::GtrEq>(
        op, [&]<TRelOp o>() -> TExprPtr {
          return std::make_unique<Node<o, L, R>>(pos, typ, std::move(l), std::move(r));
        });
  });
}

TExprPtr MakeRel(TRelOp op, const TScriptPos& pos, TTypeSymbol* boolType, TExprPtr left, TExprPtr right) {
  TBaseTypeId l = StaticBaseId(*left), r = StaticBaseId(*right);
  if (l == btInteger && r == btInteger)
    return MakeRelOf<TIntRelExpr>(op, pos, boolType, std::move(left), std::move(right));
  if (l == btFloat && r == btFloat)
    return MakeRelOf<TFloatRelExpr>(op, pos, boolType, std::move(left), std::move(right));
  if (l == btString && r == btString)
    return std::make_unique<TStrRelExpr>(pos, boolType, op, std::move(left), std::move(right));
  return std::make_unique<TRelOpExpr>(pos, boolType, op, std::move(left), std::move(right));
}

}  // namespace kv

// Operator nodes: evaluation, constant folding and the choice of specialised forms.
#include "script/expr_ops.h"

#include <algorithm>
#include <type_traits>

#include "script/expr_data.h"
#include "script/expr_op_forms.h"

namespace kv {

// Builds operator nodes, evaluates them, and replaces them by constants or narrower forms.
// MakeArith and MakeRel read the static base types of the operands and pick a node class; operand
// policies let the specialised classes read plain variables and constants directly. Simplify works
// bottom up: operands first, then a rebuild through Respecialize where a cached operand may be
// stale, then Fold when the operands are constant. Code that replaces an operand of a specialised
// node must do the same rebuild. The typed slot helpers decide which variables may be read with no
// type test.
TUnaryOpExpr::TUnaryOpExpr(const TScriptPos& pos, TTypeSymbol* typ, TExprPtr operand, TExprKind kind)
    : TExpr(pos, typ, kind), Operand(std::move(operand)) {
  // Reads the member: the parameter has been moved from and is null by now.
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
    // Passes on unchanged, so it is not wrapped in a second message at this operator.
    throw;
  } catch (Exception& e) {
    r.Msgs.AddCompilerErrorStop(self->Pos, e.Message());
  }
  // The constant keeps the operator's position and static type; the operator and its operands are
  // freed when self goes out of scope.
  return std::make_unique<TConstExpr>(self->Pos, self->Typ, std::move(v));
}

std::unique_ptr<TExpr> TUnaryOpExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  SimplifyExpr(Operand, r);
  return Operand->IsConstant() ? Fold(std::move(self), r) : std::move(self);
}

std::unique_ptr<TExpr> TBinaryOpExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  // Kept only to compare addresses: simplifying may free the old operands, so these pointers must
  // not be dereferenced afterwards.
  const TExpr* oldLeft = Left.get();
  const TExpr* oldRight = Right.get();
  SimplifyExpr(Left, r);
  SimplifyExpr(Right, r);
  // Taken before Respecialize, which can move both operands out of this node. In (2 + 3) * 4 the
  // left side becomes the constant 5, the product is rebuilt to read it, and Fold then yields 20.
  bool constant = Left->IsConstant() && Right->IsConstant();
  // A replaced operand invalidates what a specialised form cached; `this` may be gone after it. A
  // variable the form may now read without a type test builds it again too.
  if (Left.get() != oldLeft || Right.get() != oldRight || TypedSlotOf(Left.get()) || TypedSlotOf(Right.get()))
    self = Respecialize(std::move(self));
  return constant ? Fold(std::move(self), r) : std::move(self);
}

TVariant TVarOpExpr::Eval(TProgram& r) {
  switch (Op) {
    case TOp::And:
    case TOp::Or:
    case TOp::Xor: {
      // Both sides are evaluated even for And and Or; the short-circuit forms are TBoolOpExpr.
      TVariant a = Left->Eval(r);
      TVariant b = Right->Eval(r);
      return VarBitOp(Op == TOp::And ? TBitOp::And : Op == TOp::Or ? TBitOp::Or : TBitOp::Xor, a, b);
    }
    default: break;
  }
  // Separate locals fix the order left before right, which C++ does not promise for function
  // arguments.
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

TVariant TStrAddExpr::Eval(TProgram& r) {
  TVariant a = Left->Eval(r);
  TVariant b = Right->Eval(r);
  // A static type of String does not prove what the value holds at run time; any other right side
  // takes the general addition.
  if (!b.IsString()) return VarAdd(a, b);
  a.AppendString(b.RawStr());  // a is a temporary: appends in place when nobody else holds it
  return a;
}

template <TOp op>
bool TBoolOpExpr<op>::EvalBool(TProgram& r) {
  // The right side is skipped once the left decides, so its side effects may not happen. Xor
  // always needs both.
  if constexpr (op == TOp::And) return Left->EvalBool(r) && Right->EvalBool(r);
  else if constexpr (op == TOp::Or) return Left->EvalBool(r) || Right->EvalBool(r);
  else return Left->EvalBool(r) != Right->EvalBool(r);
}

// Expects exactly -1, 0 or 1 for less, equal and greater. With any other c only NotEq holds: c = 2
// fails even LessEq and GtrEq.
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
  // The left operand is read into a local first, so the order of side effects is fixed.
  int32_t a = this->L_.Int(r);
  return RelHolds<op>(a, this->R_.Int(r));
}

// The comparison with a variable on the left: a constant on the left swaps the sides. Variables
// TypedSlotOf reads make a Typed comparison when every variable of it is one.
template <class P>
static constexpr bool kVarPolicy = std::is_same_v<P, TVarOperand> || std::is_same_v<P, TTypedVarOperand>;
template <TRelOp op, class L, class R>
bool TIntRelExpr<op, L, R>::ReadAsIntComparison(TIntComparison& out) const {
  using TT = TTypedVarOperand;
  TExpr* left = this->Left.get();
  TExpr* right = this->Right.get();
  if constexpr (kVarPolicy<L> && std::is_same_v<R, TConstOperand>) {
    // The empty third field is a placeholder: the flag after the constant says that the right side
    // is a number, not a variable.
    out = TIntComparison{op, TVarOperand(left), {}, this->R_.I, true, std::is_same_v<L, TT>};
    return true;
  } else if constexpr (kVarPolicy<L> && kVarPolicy<R>) {
    out = TIntComparison{op, TVarOperand(left), TVarOperand(right), 0, false, std::is_same_v<L, TT> && std::is_same_v<R, TT>};
    return true;
  } else if constexpr (std::is_same_v<L, TConstOperand> && kVarPolicy<R>) {
    // 5 < x is described as x > 5, so the reader of the description handles a constant on the
    // right only.
    out = TIntComparison{SwappedRelOp(op), TVarOperand(right), {}, this->L_.I, true, std::is_same_v<R, TT>};
    return true;
  } else {
    return false;
  }
}

template <TRelOp op, class L, class R>
bool TFloatRelExpr<op, L, R>::EvalBool(TProgram& r) {
  double a = this->L_.Float(r);
  // The native operators apply here: if either side is NaN, NotEq holds and the other five do not.
  return RelHolds<op>(a, this->R_.Float(r));
}

template <TRelOp op, class L, class R>
std::unique_ptr<TExpr> TIntRelExpr<op, L, R>::Respecialize(std::unique_ptr<TExpr>) {
  // The unnamed parameter owns this node and keeps it alive during the call, so Pos and Typ stay
  // readable while the operands move out. For x < 2 + 3 the right side is now the constant 5, and
  // MakeRel picks the constant policy for it.
  return MakeRel(op, this->Pos, this->Typ, std::move(this->Left), std::move(this->Right));
}
template <TRelOp op, class L, class R>
std::unique_ptr<TExpr> TFloatRelExpr<op, L, R>::Respecialize(std::unique_ptr<TExpr>) {
  return MakeRel(op, this->Pos, this->Typ, std::move(this->Left), std::move(this->Right));
}

static TExpr* VarUnderConversion(TExpr* e) {
  if (auto* conv = TryAs<TConvFloatExpr>(e)) return conv->Operand.get();
  return e;
}

TOperandKind OperandKind(TExpr* e) {
  // A constant that is not numeric is read through its node, like any other expression.
  if (auto* c = TryAs<TConstExpr>(e)) return c->Data[0].IsNumeric() ? TOperandKind::Const : TOperandKind::Expr;
  switch (VarUnderConversion(e)->KindTag()) {  // the slot converts itself
    case TExprKind::GlobalVar: return TOperandKind::Global;
    case TExprKind::Var: return TOperandKind::Local;
    default: return TOperandKind::Expr;
  }
}

// The casts here and in TLocalOperand are unchecked: OperandKind must have answered Global or
// Local respectively.
TGlobalOperand::TGlobalOperand(TExpr* e) : Addr(static_cast<TGlobalVarExpr*>(VarUnderConversion(e))->Addr) {}
TLocalOperand::TLocalOperand(TExpr* e) : Addr(static_cast<TVarExpr*>(VarUnderConversion(e))->Addr) {}
TVarOperand::TVarOperand(TExpr* e) {
  TExpr* var = VarUnderConversion(e);
  auto* global = TryAs<TGlobalVarExpr>(var);
  Addr = global ? global->Addr : static_cast<TVarExpr*>(var)->Addr;
  // A pointer to member, not a value: the base pointer is looked up at each use, since calls move
  // the frame.
  Base = global ? &TStack::MainBasePointer : &TStack::BasePointer;
}

TBaseTypeId TypedSlotOf(TExpr* e) {
  // A conversion is not looked through, so an Integer variable under a conversion to Float gives
  // 0. Before typedSlotsKnown is set, every variable does.
  auto* global = detail::typedSlotsKnown ? TryAs<TGlobalVarExpr>(e) : nullptr;
  if (!global || global->DataSym->Aliased) return TBaseTypeId(0);
  // The base type itself, not an alias or an enumeration of it: the host writes convert to it
  auto* base = TryAs<TBaseSymbol>(global->DataSym->Typ);
  return base && (base->Id == btInteger || base->Id == btFloat) ? base->Id : TBaseTypeId(0);
}
TBaseTypeId TypedLocalSlotOf(TExpr* e) {
  auto* local = detail::typedLocalsKnown ? TryAs<TVarExpr>(e) : nullptr;
  // Parameters are excluded, and below a Float local also gives 0, unlike a Float global.
  if (!local || local->DataSym->Aliased || Is<TParamSymbol>(local->DataSym)) return TBaseTypeId(0);
  auto* base = TryAs<TBaseSymbol>(local->DataSym->Typ);
  return base && base->Id == btInteger ? btInteger : TBaseTypeId(0);
}
// Call only when TypedSlotOf gave a type. The offset counts bytes from the start of the stack's
// storage with no base pointer added: Addr 3 with 16-byte slots would give 48. TForExpr uses -1
// for no typed counter, so a real offset must not be negative.
TTypedVarOperand::TTypedVarOperand(TExpr* e)
    : Offset(static_cast<ptrdiff_t>(static_cast<TGlobalVarExpr*>(e)->Addr) * static_cast<ptrdiff_t>(sizeof(TVariant))) {}

bool TStrRelExpr::EvalBool(TProgram& r) {
  TVariant a = Left->Eval(r);
  TVariant b = Right->Eval(r);
  if (!a.IsString() || !b.IsString()) return RelResult(RelOp, VarCompare(a, b));
  int c = a.RawStr().compare(b.RawStr());
  // String comparison promises only a sign, while RelResult tests exact values: a result of -7
  // must become -1 or Less would fail.
  return RelResult(RelOp, c < 0 ? -1 : c > 0 ? 1 : 0);
}

TVariant TNegExpr::Eval(TProgram& r) { return VarNeg(Operand->Eval(r)); }
// Subtraction through IntSub, because -2147483648 has no positive counterpart in 32 bits and a
// native minus on it is undefined.
int32_t TNegExpr::EvalInt(TProgram& r) { return IntSub(0, Operand->EvalInt(r)); }
double TNegExpr::EvalFloat(TProgram& r) { return -Operand->EvalFloat(r); }

TVariant TNotExpr::Eval(TProgram& r) { return VarNot(Operand->Eval(r)); }
bool TNotExpr::EvalBool(TProgram& r) { return !Operand->EvalBool(r); }

TBaseTypeId StaticBaseId(const TExpr& e) {
  TBaseSymbol* b = BaseTypeOf(e.Typ);
  // 0 stands for no base type and sends the factories to their general forms.
  return b ? b->Id : TBaseTypeId(0);
}

template <template <TOp> class Node>
static TExprPtr MakeBoolOp(TOp op, const TScriptPos& pos, TTypeSymbol* typ, TExprPtr l, TExprPtr r) {
  // Only And, Or and Xor may arrive here; any other operator would silently become Xor.
  switch (op) {
    case TOp::And: return std::make_unique<Node<TOp::And>>(pos, typ, std::move(l), std::move(r));
    case TOp::Or: return std::make_unique<Node<TOp::Or>>(pos, typ, std::move(l), std::move(r));
    default: return std::make_unique<Node<TOp::Xor>>(pos, typ, std::move(l), std::move(r));
  }
}

TExprPtr MakeArith(TOp op, const TScriptPos& pos, TTypeSymbol* typ, TExprPtr left, TExprPtr right) {
  // Read before the operands are moved into a node.
  TBaseTypeId l = StaticBaseId(*left), r = StaticBaseId(*right);
  TBaseTypeId t = BaseTypeOf(typ) ? BaseTypeOf(typ)->Id : TBaseTypeId(0);
  bool logical = op == TOp::And || op == TOp::Or || op == TOp::Xor;
  // Tested before the Boolean case, so and, or and xor on Integers with an Integer result get the
  // Integer form. Divide goes on to the variant form.
  if (l == btInteger && r == btInteger && t == btInteger && op != TOp::Divide)
    return MakeIntOp(op, pos, typ, std::move(left), std::move(right));
  if (l == btFloat && r == btFloat && t == btFloat && !logical && op != TOp::IntDiv && op != TOp::Mod)
    return MakeFloatOp(op, pos, typ, std::move(left), std::move(right));
  if (logical && t == btBoolean)  // Boolean mode: and/or short-circuit
    return MakeBoolOp<TBoolOpExpr>(op, pos, typ, std::move(left), std::move(right));
  if (l == btString && r == btString && op == TOp::Add)
    return std::make_unique<TStrAddExpr>(pos, typ, std::move(left), std::move(right));
  return std::make_unique<TVarOpExpr>(pos, typ, op, std::move(left), std::move(right));
}

template <template <TRelOp, class, class> class Node, TBaseTypeId typed>
static TExprPtr MakeRelOf(TRelOp op, const TScriptPos& pos, TTypeSymbol* typ, TExprPtr l, TExprPtr r) {
  // Raw pointers serve to choose the policies; the owners move only inside the one chosen
  // instantiation, and the nodes keep their addresses.
  TExpr* left = l.get();
  TExpr* right = r.get();
  return DispatchOperands<TProducts::None, typed>(left, right, [&]<class L, class R>() {
    return ForOp<TRelOp::Eq, TRelOp::NotEq, TRelOp::Less, TRelOp::LessEq, TRelOp::Gtr, TRelOp::GtrEq>(
        op, [&]<TRelOp o>() -> TExprPtr {
          return std::make_unique<Node<o, L, R>>(pos, typ, std::move(l), std::move(r));
        });
  });
}

TExprPtr MakeRel(TRelOp op, const TScriptPos& pos, TTypeSymbol* boolType, TExprPtr left, TExprPtr right) {
  TBaseTypeId l = StaticBaseId(*left), r = StaticBaseId(*right);
  if (l == btInteger && r == btInteger)
    return MakeRelOf<TIntRelExpr, btInteger>(op, pos, boolType, std::move(left), std::move(right));
  if (l == btFloat && r == btFloat)
    return MakeRelOf<TFloatRelExpr, TBaseTypeId(0)>(op, pos, boolType, std::move(left), std::move(right));
  if (l == btString && r == btString)
    return std::make_unique<TStrRelExpr>(pos, boolType, op, std::move(left), std::move(right));
  // Mixed operands land here, such as Integer with Float, and so do two Booleans.
  return std::make_unique<TRelOpExpr>(pos, boolType, op, std::move(left), std::move(right));
}

}  // namespace kv

// Operator nodes: evaluation, constant folding and the choice of specialised forms.
#include "script/expr_ops.h"

#include <algorithm>

#include "script/expr_data.h"

namespace kv {

TUnaryOpExpr::TUnaryOpExpr(const TScriptPos& pos, TTypeSymbol* typ, TExprPtr operand)
    : TExpr(pos, typ), Operand(std::move(operand)) {
  Depth = Operand->Depth + 1;
}

TBinaryOpExpr::TBinaryOpExpr(const TScriptPos& pos, TTypeSymbol* typ, TExprPtr left, TExprPtr right)
    : TExpr(pos, typ), Left(std::move(left)), Right(std::move(right)) {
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
  SimplifyExpr(Left, r);
  SimplifyExpr(Right, r);
  return Left->IsConstant() && Right->IsConstant() ? Fold(std::move(self), r) : std::move(self);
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

template <TOp op>
int32_t TIntOpExpr<op>::EvalInt(TProgram& r) {
  int32_t a = Left->EvalInt(r);
  int32_t b = Right->EvalInt(r);
  if constexpr (op == TOp::Add) return IntAdd(a, b);
  else if constexpr (op == TOp::Sub) return IntSub(a, b);
  else if constexpr (op == TOp::Mul) return IntMul(a, b);
  else if constexpr (op == TOp::IntDiv) return IntDiv(a, b);
  else if constexpr (op == TOp::Mod) return IntMod(a, b);
  else if constexpr (op == TOp::And) return a & b;
  else if constexpr (op == TOp::Or) return a | b;
  else return a ^ b;
}

template <TOp op>
double TFloatOpExpr<op>::EvalFloat(TProgram& r) {
  double a = Left->EvalFloat(r);
  double b = Right->EvalFloat(r);
  if constexpr (op == TOp::Add) return a + b;
  else if constexpr (op == TOp::Sub) return a - b;
  else if constexpr (op == TOp::Mul) return a * b;
  else {
    if (b == 0) throw EZeroDivide("Floating point division by zero");
    return a / b;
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

template <TRelOp op, typename T>
static bool Compare(T a, T b) {
  if constexpr (op == TRelOp::Eq) return a == b;
  else if constexpr (op == TRelOp::NotEq) return a != b;
  else if constexpr (op == TRelOp::Less) return a < b;
  else if constexpr (op == TRelOp::LessEq) return a <= b;
  else if constexpr (op == TRelOp::Gtr) return a > b;
  else return a >= b;
}

template <TRelOp op>
bool TIntRelExpr<op>::EvalBool(TProgram& r) {
  int32_t a = Left->EvalInt(r);
  return Compare<op>(a, Right->EvalInt(r));
}

template <TRelOp op>
bool TFloatRelExpr<op>::EvalBool(TProgram& r) {
  double a = Left->EvalFloat(r);
  return Compare<op>(a, Right->EvalFloat(r));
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

template <template <TOp> class Node>
static TExprPtr MakeOp(TOp op, const TScriptPos& pos, TTypeSymbol* typ, TExprPtr l, TExprPtr r) {
  switch (op) {
    case TOp::Add: return std::make_unique<Node<TOp::Add>>(pos, typ, std::move(l), std::move(r));
    case TOp::Sub: return std::make_unique<Node<TOp::Sub>>(pos, typ, std::move(l), std::move(r));
    case TOp::Mul: return std::make_unique<Node<TOp::Mul>>(pos, typ, std::move(l), std::move(r));
    case TOp::Divide: return std::make_unique<Node<TOp::Divide>>(pos, typ, std::move(l), std::move(r));
    case TOp::IntDiv: return std::make_unique<Node<TOp::IntDiv>>(pos, typ, std::move(l), std::move(r));
    case TOp::Mod: return std::make_unique<Node<TOp::Mod>>(pos, typ, std::move(l), std::move(r));
    case TOp::And: return std::make_unique<Node<TOp::And>>(pos, typ, std::move(l), std::move(r));
    case TOp::Or: return std::make_unique<Node<TOp::Or>>(pos, typ, std::move(l), std::move(r));
    default: return std::make_unique<Node<TOp::Xor>>(pos, typ, std::move(l), std::move(r));
  }
}

TExprPtr MakeArith(TOp op, const TScriptPos& pos, TTypeSymbol* typ, TExprPtr left, TExprPtr right) {
  TBaseTypeId l = StaticBaseId(*left), r = StaticBaseId(*right), t = BaseTypeOf(typ) ? BaseTypeOf(typ)->Id : TBaseTypeId(0);
  bool logical = op == TOp::And || op == TOp::Or || op == TOp::Xor;
  if (l == btInteger && r == btInteger && t == btInteger && op != TOp::Divide)
    return MakeOp<TIntOpExpr>(op, pos, typ, std::move(left), std::move(right));
  if (l == btFloat && r == btFloat && t == btFloat && !logical && op != TOp::IntDiv && op != TOp::Mod)
    return MakeOp<TFloatOpExpr>(op, pos, typ, std::move(left), std::move(right));
  if (l == btBoolean && r == btBoolean && logical)
    return MakeOp<TBoolOpExpr>(op, pos, typ, std::move(left), std::move(right));
  if (l == btString && r == btString && op == TOp::Add)
    return std::make_unique<TStrAddExpr>(pos, typ, std::move(left), std::move(right));
  return std::make_unique<TVarOpExpr>(pos, typ, op, std::move(left), std::move(right));
}

template <template <TRelOp> class Node>
static TExprPtr MakeRelOf(TRelOp op, const TScriptPos& pos, TTypeSymbol* typ, TExprPtr l, TExprPtr r) {
  switch (op) {
    case TRelOp::Eq: return std::make_unique<Node<TRelOp::Eq>>(pos, typ, std::move(l), std::move(r));
    case TRelOp::NotEq: return std::make_unique<Node<TRelOp::NotEq>>(pos, typ, std::move(l), std::move(r));
    case TRelOp::Less: return std::make_unique<Node<TRelOp::Less>>(pos, typ, std::move(l), std::move(r));
    case TRelOp::LessEq: return std::make_unique<Node<TRelOp::LessEq>>(pos, typ, std::move(l), std::move(r));
    case TRelOp::Gtr: return std::make_unique<Node<TRelOp::Gtr>>(pos, typ, std::move(l), std::move(r));
    default: return std::make_unique<Node<TRelOp::GtrEq>>(pos, typ, std::move(l), std::move(r));
  }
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

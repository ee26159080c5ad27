// Compiler: the type rules of operators and assignments, and the choice of node for each.
#include "platform/text_utils.h"
#include "script/classes.h"
#include "script/compiler.h"
#include "script/expr_conv.h"
#include "script/expr_data.h"
#include "script/expr_objects.h"
#include "script/expr_ops.h"

namespace kv {

std::string TScrCompiler::TypeText(TTypeSymbol* t) const { return t ? t->ShortText() : "Void"; }

namespace {
bool IsInt(TTypeSymbol* t) { return IsValueOf(t, btInteger); }
bool IsFloat(TTypeSymbol* t) { return IsValueOf(t, btFloat); }
bool IsBool(TTypeSymbol* t) { return IsValueOf(t, btBoolean); }
bool IsStr(TTypeSymbol* t) { return IsValueOf(t, btString); }
bool IsVar(TTypeSymbol* t) { return IsValueOf(t, btVariant); }
}  // namespace

TExprPtr TScrCompiler::MakeBinary(TTokenType op, const TScriptPos& pos, TExprPtr left, TExprPtr right) {
  // Integer meets Float: the Integer side is widened (exact base types only, never a Variant).
  if (left->Typ == prog_->TypInteger && right->Typ == prog_->TypFloat)
    left = std::make_unique<TConvFloatExpr>(left->Pos, prog_->TypFloat, std::move(left));
  else if (left->Typ == prog_->TypFloat && right->Typ == prog_->TypInteger)
    right = std::make_unique<TConvFloatExpr>(right->Pos, prog_->TypFloat, std::move(right));
  TTypeSymbol *l = left->Typ, *r = right->Typ;
  auto invalid = [&]() -> TExprPtr { ErrorAt(pos, "Invalid Operands"); };
  if (op >= ttEQ && op <= ttLESSEQ && (ClassOf(l) || Is<TNilSymbol>(l)))
    return MakeObjectCompare(op, pos, std::move(left), std::move(right));
  if ((op == ttEQ || op == ttNOTEQ) && ClassRefOf(l)) {
    // Class references are equal when they hold the same class (both unassigned included).
    if (!ClassRefOf(r) || (!l->AcceptsType(r) && !r->AcceptsType(l))) return invalid();
    return std::make_unique<TObjCmpExpr>(pos, prog_->TypBoolean, std::move(left), std::move(right), op == ttEQ);
  }
  if (op >= ttEQ && op <= ttLESSEQ) {
    // Only simple values compare; records and arrays would compare one slot only.
    if (!l || !l->AcceptsType(r) || !BaseTypeOf(l) || !BaseTypeOf(r)) return invalid();
    static const TRelOp codes[] = {TRelOp::Eq, TRelOp::NotEq, TRelOp::Gtr, TRelOp::GtrEq, TRelOp::Less, TRelOp::LessEq};
    return MakeRel(codes[op - ttEQ], pos, prog_->TypBoolean, std::move(left), std::move(right));
  }
  TTypeSymbol* typ = nullptr;
  TOp code;
  switch (op) {
    case ttPLUS:
      code = TOp::Add;
      if (IsInt(l) && IsInt(r)) typ = prog_->TypInteger;
      else if (IsFloat(l) && IsFloat(r)) typ = prog_->TypFloat;
      else if (IsStr(l) && IsStr(r)) typ = prog_->TypString;
      else if (IsVar(l) && IsVar(r)) typ = prog_->TypVariant;
      else ErrorAt(pos, "Incompatible operands");
      break;
    case ttDIVIDE:
      // Real division yields a Float whatever the operands.
      code = TOp::Divide;
      if ((IsFloat(l) || IsInt(l)) && (IsFloat(r) || IsInt(r))) typ = prog_->TypFloat;
      else return invalid();
      if (left->Typ == prog_->TypInteger) left = std::make_unique<TConvFloatExpr>(left->Pos, typ, std::move(left));
      if (right->Typ == prog_->TypInteger) right = std::make_unique<TConvFloatExpr>(right->Pos, typ, std::move(right));
      break;
    case ttMINUS:
    case ttTIMES:
    case ttDIV:
    case ttMOD:
      code = op == ttMINUS ? TOp::Sub : op == ttTIMES ? TOp::Mul : op == ttDIV ? TOp::IntDiv : TOp::Mod;
      if (IsInt(l) && IsInt(r)) typ = prog_->TypInteger;
      else if (IsFloat(l) && IsFloat(r)) typ = prog_->TypFloat;
      else if (IsVar(l) && IsVar(r)) typ = prog_->TypVariant;
      else return invalid();
      break;
    default:  // and, or, xor
      code = op == ttAND ? TOp::And : op == ttOR ? TOp::Or : TOp::Xor;
      if (IsBool(l) && IsBool(r)) typ = prog_->TypBoolean;
      else if ((IsVar(l) && IsVar(r)) || (IsInt(l) && IsInt(r))) typ = prog_->TypInteger;
      else return invalid();
      break;
  }
  return MakeArith(code, pos, typ, std::move(left), std::move(right));
}

TExprPtr TScrCompiler::MakeUnary(TTokenType op, const TScriptPos& pos, TExprPtr operand) {
  TTypeSymbol* t = operand->Typ;
  TBaseTypeId id = StaticBaseId(*operand);
  if (op == ttMINUS) {
    TTypeSymbol* typ = IsInt(t) ? prog_->TypInteger : IsFloat(t) ? prog_->TypFloat : IsVar(t) ? prog_->TypVariant : nullptr;
    if (!typ) ErrorAt(pos, "Numerical operand expected");
    return std::make_unique<TNegExpr>(pos, typ, std::move(operand));
  }
  if (!IsVar(t)) ErrorAt(pos, "Boolean or integer operand expected");
  // not keeps the type of a Boolean or Integer operand, so "not b" can be assigned to a Boolean.
  TTypeSymbol* typ = id == btBoolean ? prog_->TypBoolean : id == btInteger ? prog_->TypInteger : prog_->TypVariant;
  return std::make_unique<TNotExpr>(pos, typ, std::move(operand));
}

// Prepares `value` for a slot of type `target`: widens Integer to Float, converts a Variant to
// the slot's base type; ok is false when the types do not match.
TExprPtr TScrCompiler::ConvertForTarget(TTypeSymbol* target, TExprPtr value, const TScriptPos& pos, bool& ok) {
  ok = target && value->Typ && target->AcceptsType(value->Typ);
  if (target == prog_->TypFloat && value->Typ == prog_->TypInteger) {
    ok = true;
    return std::make_unique<TConvFloatExpr>(value->Pos, prog_->TypFloat, std::move(value));
  }
  TBaseSymbol* base = BaseTypeOf(target);
  if (ok && base && base->Id != btVariant && StaticBaseId(*value) == btVariant)
    return std::make_unique<TConvToBaseExpr>(pos, target, std::move(value), base->Id);
  return value;
}

}  // namespace kv

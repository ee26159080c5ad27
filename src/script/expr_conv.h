// Conversion nodes (casts and implicit widening) and the string operations on characters.
#pragma once
#include "script/expr_ops.h"

namespace kv {

// Integer to Float widening and the Float(x) cast.
class TConvFloatExpr : public TUnaryOpExpr {
public:
  static constexpr TKindRange<TExprKind, TConvFloatExpr> Kinds{TExprKind::ConvFloat};
  TConvFloatExpr(const TScriptPos& pos, TTypeSymbol* typ, TExprPtr operand)
      : TUnaryOpExpr(pos, typ, std::move(operand), TExprKind::ConvFloat) {}
  double EvalFloat(TProgram& r) override { return Operand->EvalFloat(r); }
  TVariant Eval(TProgram& r) override { return Operand->EvalFloat(r); }
};

// Integer(x): floats round half to even, Booleans give -1 and 0.
class TConvIntegerExpr : public TUnaryOpExpr {
public:
  using TUnaryOpExpr::TUnaryOpExpr;
  int32_t EvalInt(TProgram& r) override { return Operand->Eval(r).AsInteger(); }
  TVariant Eval(TProgram& r) override { return EvalInt(r); }
};

// DateTime(x): the number of days since 1899-12-30 as a date value.
class TConvDateTimeExpr : public TUnaryOpExpr {
public:
  using TUnaryOpExpr::TUnaryOpExpr;
  TVariant Eval(TProgram& r) override { return TVariant::DateTime(Operand->EvalFloat(r)); }
};

// Variant(x) and every place a value crosses into a differently typed slot unchanged.
class TConvVariantExpr : public TUnaryOpExpr {
public:
  using TUnaryOpExpr::TUnaryOpExpr;
  TVariant Eval(TProgram& r) override { return Operand->Eval(r); }
};

// A Variant value stored into a slot of a base type: converted to that type.
class TConvToBaseExpr : public TUnaryOpExpr {
public:
  TConvToBaseExpr(const TScriptPos& pos, TTypeSymbol* typ, TExprPtr operand, TBaseTypeId id)
      : TUnaryOpExpr(pos, typ, std::move(operand)), Id(id) {}
  TVariant Eval(TProgram& r) override;
  TBaseTypeId Id;
};

// s[i]: the character at a 1-based index, checked against the length.
class TStringArrayOpExpr : public TBinaryOpExpr {
public:
  using TBinaryOpExpr::TBinaryOpExpr;
  TVariant Eval(TProgram& r) override;
};

// length(s) at run time.
class TStringLengthExpr : public TUnaryOpExpr {
public:
  using TUnaryOpExpr::TUnaryOpExpr;
  int32_t EvalInt(TProgram& r) override;
  TVariant Eval(TProgram& r) override { return EvalInt(r); }
};

// Fails with the bound error of an index outside 1..length.
void CheckStringIndex(TProgram& r, const TExpr& indexExpr, int32_t index, size_t length);

}  // namespace kv

// Operand access policies for specialised nodes: a node whose operand is a constant or a variable
// reads it directly instead of through a virtual call (the tree stays the same for Simplify).
#pragma once
#include "script/expr_conv.h"
#include "script/expr_data.h"

namespace kv {

// Any expression: a virtual call.
struct TExprOperand {
  explicit TExprOperand(TExpr* e) : E(e) {}
  int32_t Int(TProgram& r) const { return E->EvalInt(r); }
  double Float(TProgram& r) const { return E->EvalFloat(r); }
  bool Bool(TProgram& r) const { return E->EvalBool(r); }
  TExpr* E;
};

// A constant, copied into the node.
struct TConstOperand {
  explicit TConstOperand(TExpr* e) {
    const TVariant& v = static_cast<TConstExpr*>(e)->Data[0];
    I = v.IsInt() ? v.RawInt() : 0;
    F = v.IsInt() ? v.RawInt() : v.IsNumeric() ? v.AsFloat() : 0;
    B = v.Type() == TVarType::Boolean && v.RawBool();
  }
  int32_t Int(TProgram&) const { return I; }
  double Float(TProgram&) const { return F; }
  bool Bool(TProgram&) const { return B; }
  int32_t I;
  double F;
  bool B;
};

// A variable of the main program (absolute slot), also under an Integer-to-Float widening.
struct TGlobalOperand {
  explicit TGlobalOperand(TExpr* e);
  int32_t Int(TProgram& r) const { return r.Stack.Data[Addr].AsInteger(); }
  double Float(TProgram& r) const { return r.Stack.Data[Addr].AsFloat(); }
  TVariant* Ref(TProgram& r) const { return &r.Stack.Data[Addr]; }
  int Addr;
};

// A variable of the running routine (frame-relative slot), also under a widening.
struct TLocalOperand {
  explicit TLocalOperand(TExpr* e);
  int32_t Int(TProgram& r) const { return r.Stack.Data[r.Stack.BasePointer + Addr].AsInteger(); }
  double Float(TProgram& r) const { return r.Stack.Data[r.Stack.BasePointer + Addr].AsFloat(); }
  TVariant* Ref(TProgram& r) const { return &r.Stack.Data[r.Stack.BasePointer + Addr]; }
  int Addr;
};

// A variable of the main program or of the running routine, also under a widening: one policy
// for both (the frame base it adds is the main program's or the running routine's), so the
// operator nodes come in fewer forms.
struct TVarOperand {
  explicit TVarOperand(TExpr* e);
  const TVariant& Slot(TProgram& r) const { return r.Stack.Data[Addr + r.Stack.*Base]; }
  int32_t Int(TProgram& r) const { return Slot(r).AsInteger(); }
  bool Bool(TProgram& r) const { return Slot(r).AsBoolean(); }
  // A Float variable holds a Float: that case first, without a jump.
  double Float(TProgram& r) const {
    const TVariant& v = Slot(r);
    if (v.IsFloat()) [[likely]] return v.RawFloat();
    return v.AsFloat();
  }
  int Addr;
  int TStack::*Base;
};

// Any storage: a virtual call.
struct TDataOperand {
  explicit TDataOperand(TExpr* e) : D(e->AsData()) {}
  TVariant* Ref(TProgram& r) const { return D->Ref(r); }
  TDataExpr* D;
};

// An element of a static array: its slot without a virtual call.
struct TElementOperand {
  explicit TElementOperand(TExpr* e) : E(static_cast<TStaticArrayExpr*>(e)) {}
  TVariant* Ref(TProgram& r) const { return E->ElementRef(r); }
  TStaticArrayExpr* E;
};

// A Float product of two variables (x * x): both factors read directly.
struct TProductOperand {
  explicit TProductOperand(TExpr* e);
  double Float(TProgram& r) const { return A.Float(r) * B.Float(r); }  // Float operators only
  TVarOperand A, B;
};
bool IsVariableProduct(TExpr* e);

enum class TOperandKind { Expr, Const, Global, Local, Product };
TOperandKind OperandKind(TExpr* e);

// Calls f.template operator()<L, R>() with the policies that fit the two operands; products of
// two variables get their own policy where `products` is set (Float arithmetic).
template <bool products = false, typename F>
TExprPtr DispatchOperands(TExpr* left, TExpr* right, F&& f) {
  auto withRight = [&]<typename L>() -> TExprPtr {
    if constexpr (products)
      if (IsVariableProduct(right)) return f.template operator()<L, TProductOperand>();
    switch (OperandKind(right)) {
      case TOperandKind::Const: return f.template operator()<L, TConstOperand>();
      case TOperandKind::Global:
      case TOperandKind::Local: return f.template operator()<L, TVarOperand>();
      default: return f.template operator()<L, TExprOperand>();
    }
  };
  if constexpr (products)
    if (IsVariableProduct(left)) return withRight.template operator()<TProductOperand>();
  switch (OperandKind(left)) {
    case TOperandKind::Const: return withRight.template operator()<TConstOperand>();
    case TOperandKind::Global:
    case TOperandKind::Local: return withRight.template operator()<TVarOperand>();
    default: return withRight.template operator()<TExprOperand>();
  }
}

}  // namespace kv

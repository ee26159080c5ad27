// Data access nodes: constants and variables (global slots and frame-relative slots).
#pragma once
#include "script/expr.h"

namespace kv {

// A constant value of Typ's size, held by the node itself.
class TConstExpr : public TDataExpr {
public:
  TConstExpr(const TScriptPos& pos, TTypeSymbol* typ, TVariant value);
  TConstExpr(const TScriptPos& pos, TTypeSymbol* typ, std::vector<TVariant> data);
  TVariant* Ref(TProgram&) override { return Data.data(); }
  TVariant Eval(TProgram&) override { return Data[0]; }
  int32_t EvalInt(TProgram&) override { return Data[0].AsInteger(); }
  double EvalFloat(TProgram&) override { return Data[0].AsFloat(); }
  bool EvalBool(TProgram&) override { return Data[0].AsBoolean(); }
  bool IsConstant() const override { return true; }
  std::vector<TVariant> Data;
};

// A variable of the main program: an absolute slot, whichever frame is running.
class TGlobalVarExpr : public TDataExpr {
public:
  TGlobalVarExpr(const TScriptPos& pos, TDataSymbol* sym)
      : TDataExpr(pos, sym->Typ), DataSym(sym), Addr(sym->StackAddr) {}
  TVariant* Ref(TProgram& r) override { return &r.Stack.Data[Addr]; }
  TVariant Eval(TProgram& r) override { return r.Stack.Data[Addr]; }
  int32_t EvalInt(TProgram& r) override { return r.Stack.Data[Addr].AsInteger(); }
  double EvalFloat(TProgram& r) override { return r.Stack.Data[Addr].AsFloat(); }
  bool EvalBool(TProgram& r) override { return r.Stack.Data[Addr].AsBoolean(); }
  TDataSymbol* DataSym;
  int Addr;
};

// A variable of the running routine: relative to the frame base.
class TVarExpr : public TDataExpr {
public:
  TVarExpr(const TScriptPos& pos, TDataSymbol* sym)
      : TDataExpr(pos, sym->Typ), DataSym(sym), Addr(sym->StackAddr) {}
  TVariant* Ref(TProgram& r) override { return &r.Stack.Data[r.Stack.BasePointer + Addr]; }
  TVariant Eval(TProgram& r) override { return *Ref(r); }
  int32_t EvalInt(TProgram& r) override { return Ref(r)->AsInteger(); }
  double EvalFloat(TProgram& r) override { return Ref(r)->AsFloat(); }
  TDataSymbol* DataSym;
  int Addr;
};

// The data symbol a variable node reads, or none for other nodes.
TDataSymbol* VarSymbolOf(TExpr* e);

}  // namespace kv

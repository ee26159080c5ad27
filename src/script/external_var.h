// External variables: script variables whose value the host supplies and receives through
// functions, and the nodes that read and assign them.
#pragma once
#include <functional>

#include "script/expr.h"

namespace kv {

// A variable kept by the host. Without ReadFunc it reads as its type's default; without
// WriteFunc scripts cannot assign it.
class TExternalVarSymbol : public TValueSymbol {
public:
  static constexpr TKindRange<TSymbolKind, TExternalVarSymbol> Kinds{TSymbolKind::ExternalVar};
  TExternalVarSymbol(std::string name, TTypeSymbol* typ) : TValueSymbol(TSymbolKind::ExternalVar, std::move(name), typ) {}
  std::function<void(TData& value, TProgram* program)> ReadFunc;  // fills Size slots
  std::function<void(const TData& value)> WriteFunc;  // gets Size slots
  // The current value, `Size` slots, as `program` reads it (nullptr: outside a run).
  void Read(TData& value, TProgram* program) {
    value.assign(Size, TVariant());
    if (ReadFunc) ReadFunc(value, program);
    else Typ->WriteDefaults(value.data());
  }
};

// Reads an external variable (each evaluation asks the host anew).
class TExternalVarExpr : public TDataExpr {
public:
  static constexpr TKindRange<TExprKind, TExternalVarExpr> Kinds{TExprKind::ExternalVar};
  TExternalVarExpr(const TScriptPos& pos, TExternalVarSymbol* sym)
      : TDataExpr(pos, sym->Typ, false, TExprKind::ExternalVar), VarSym(sym) {}
  TVariant* Ref(TProgram& r) override {
    VarSym->Read(Value, &r);
    return Value.data();
  }
  void Locate(TProgram& r, std::vector<TVariant>*& data, int& addr) override {
    Ref(r);
    data = &Value;
    addr = 0;
  }
  TExternalVarSymbol* VarSym;
  TData Value;  // the last value read
};

// Assigns an external variable: the value goes to the host's write function.
class TExternalVarWriteExpr : public TStatementExpr {
public:
  TExternalVarWriteExpr(const TScriptPos& pos, TExternalVarSymbol* sym, TExprPtr value)
      : TStatementExpr(pos), VarSym(sym), ValueExpr(std::move(value)) {
    Depth = ValueExpr->Depth + 1;
  }
  TCompletion Exec(TProgram& r) override;
  std::unique_ptr<TExpr> Simplify(std::unique_ptr<TExpr> self, TProgram& r) override {
    SimplifyExpr(ValueExpr, r);
    return self;
  }
  TExternalVarSymbol* VarSym;
  TExprPtr ValueExpr;
};

}  // namespace kv

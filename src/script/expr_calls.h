// Call nodes: calls of built-in routines (script routines join them with the routine bodies).
#pragma once
#include "script/expr.h"
#include "script/internal_unit.h"

namespace kv {

// A built-in call: arguments are evaluated left to right straight into the call's argument
// array (by reference where the parameter asks for it), then the body runs.
class TBuiltinCallExpr : public TExpr {
public:
  TBuiltinCallExpr(const TScriptPos& pos, TFuncSymbol* func, bool isInstruction);
  TVariant Eval(TProgram& r) override;
  TCompletion Exec(TProgram& r) override;
  std::unique_ptr<TExpr> Simplify(std::unique_ptr<TExpr> self, TProgram& r) override;

  TFuncSymbol* FuncSym;
  TInternalFunction* Func;
  TExprList Args;
  std::vector<bool> ByRef;  // per argument: passed as a reference to its storage
  bool IsInstruction;
};

}  // namespace kv

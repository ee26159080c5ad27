// A script routine's body: its local scope, initialisation and statements, run in a stack frame.
#pragma once
#include <optional>

#include "script/expr.h"
#include "script/frame_defaults.h"

namespace kv {

class TBlockExpr;

class TScriptRoutine : public IExecutable {
public:
  static constexpr TKindRange<TExecutableKind, TScriptRoutine> Kinds{TExecutableKind::Script};
  explicit TScriptRoutine(TFuncSymbol* func, TSymbolTable* enclosing);
  ~TScriptRoutine() override;

  TFuncSymbol* Func;
  TAddrGenerator Locals;                // local variables: level of the routine, from 0 upwards
  std::unique_ptr<TSymbolTable> Table;  // local scope: parents are the parameters, then the enclosing scope
  std::unique_ptr<TBlockExpr> InitExpr; // default values of the locals
  TFrameDefaults Defaults;              // InitExpr's values, written by block at each call
  TExprPtr Body;
  // Whether Body stores the Result before anything reads it (SetsBeforeReading): worked out at the
  // first lean call that asks, so that the body is walked once however many places call it.
  std::optional<bool> StoresResultFirst;
};

}  // namespace kv

// Script routine bodies.
#include "script/routine.h"

#include "script/expr_statements.h"

namespace kv {

// Sets up a routine's local scope over its parameters and tears down its code before that scope.
TScriptRoutine::TScriptRoutine(TFuncSymbol* func, TSymbolTable* enclosing)
    : IExecutable(TExecutableKind::Script),
      Func(func),
      Locals(func->Level, TAddrGenerator::Positive),
      Table(std::make_unique<TSymbolTable>(func->ParamTable.get(), &Locals)),
      InitExpr(std::make_unique<TBlockExpr>(NullPos)) {
  Table->AddParent(enclosing);
}

TScriptRoutine::~TScriptRoutine() {
  // Expressions point at symbols the scope owns, so they go first.
  Body.reset();
  InitExpr.reset();
}

}  // namespace kv

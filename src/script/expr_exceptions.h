// Exception statements: try/except with on clauses, try/finally, raise and re-raise.
#pragma once
#include "script/expr.h"

namespace kv {

// A value raised by a script: what on clauses match and what an unhandled raise reports.
class EScriptException : public Exception {
public:
  EScriptException(TVariant value, TTypeSymbol* typ, const TScriptPos& pos)
      : Exception("User defined exception!"), Value(std::move(value)), Typ(typ), Pos(pos) {}
  const char* ClassName() const override { return "EScriptException"; }
  TVariant Value;
  TTypeSymbol* Typ;  // the raised expression's static type
  TScriptPos Pos;    // the raise statement
};

// Thrown by a bare raise inside a handler; the handler's statement rethrows what it handles.
KV_EXCEPTION(EReraise, Exception);

// on E: T do statement
struct TExceptDo {
  TTypeSymbol* Typ;
  TExprPtr VarExpr;  // the exception variable's storage
  TExprPtr DoExpr;
};

// try ... except ... end. Raised values, host failures and the engine's run-time errors are
// caught (the latter two as EHostException objects); a stop request or time-out is not.
class TExceptExpr : public TStatementExpr {
public:
  TExceptExpr(const TScriptPos& pos, TExprPtr tryExpr) : TStatementExpr(pos), TryExpr(std::move(tryExpr)) {}
  TCompletion Exec(TProgram& r) override;
  std::unique_ptr<TExpr> Simplify(std::unique_ptr<TExpr> self, TProgram& r) override;
  TExprPtr TryExpr;
  TExprPtr HandlerExpr;  // the handler without on clauses
  std::vector<TExceptDo> DoExprs;
  TExprPtr ElseExpr;

private:
  // Runs the handler for `failure`; a re-raise (or no matching on clause) sends it on unchanged.
  TCompletion Handle(TProgram& r, Exception& failure, const std::exception_ptr& handled);
  TCompletion RunHandler(TProgram& r, Exception& failure);
};

// try ... finally ... end: the handler runs however the protected part ends, except by a stop
// request, which ends the run at once (every statement of the handler would meet it again).
class TFinallyExpr : public TStatementExpr {
public:
  TFinallyExpr(const TScriptPos& pos, TExprPtr tryExpr, TExprPtr handler)
      : TStatementExpr(pos), TryExpr(std::move(tryExpr)), HandlerExpr(std::move(handler)) {}
  TCompletion Exec(TProgram& r) override;
  std::unique_ptr<TExpr> Simplify(std::unique_ptr<TExpr> self, TProgram& r) override;
  TExprPtr TryExpr, HandlerExpr;
};

class TRaiseExpr : public TStatementExpr {
public:
  TRaiseExpr(const TScriptPos& pos, TExprPtr value) : TStatementExpr(pos), ExceptionExpr(std::move(value)) {}
  TCompletion Exec(TProgram& r) override;
  TExprPtr ExceptionExpr;
};

class TReraiseExpr : public TStatementExpr {
public:
  using TStatementExpr::TStatementExpr;
  TCompletion Exec(TProgram& r) override {
    r.StatementHook(*this);
    throw EReraise("");
  }
};

}  // namespace kv

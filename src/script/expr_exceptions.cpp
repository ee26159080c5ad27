// Exception statements.
#include "script/expr_exceptions.h"

#include "script/classes.h"

namespace kv {

TCompletion TExceptExpr::Exec(TProgram& r) {
  try {
    return ExecStatement(*TryExpr, r);
  } catch (EScriptError&) {
    throw;
  } catch (EReraise&) {
    throw;
  } catch (Exception& failure) {
    std::exception_ptr handled = std::current_exception();
    try {
      TCompletion c = Handle(r, failure);
      r.Msgs.ResetLastScriptError();
      return c;
    } catch (EReraise&) {
      std::rethrow_exception(handled);  // the same exception, unchanged
    }
  }
}

TCompletion TExceptExpr::Handle(TProgram& r, Exception& failure) {
  if (DoExprs.empty()) return ExecStatement(*HandlerExpr, r);
  auto* raised = dynamic_cast<EScriptException*>(&failure);
  // An object is matched by its run-time class, other values by their static type.
  TTypeSymbol* raisedType = nullptr;
  if (raised)
    raisedType = raised->Value.IsObject() ? static_cast<TScriptObj*>(raised->Value.RawObject())->ClassSym : raised->Typ;
  for (auto& on : DoExprs) {
    if (!raised || !on.Typ->AcceptsType(raisedType)) continue;
    *on.VarExpr->AsData()->Ref(r) = raised->Value;
    TCompletion c = ExecStatement(*on.DoExpr, r);
    on.VarExpr->AsData()->Ref(r)->Clear();
    return c;
  }
  if (ElseExpr) return ExecStatement(*ElseExpr, r);
  throw EReraise("");  // nothing matched: the exception goes on, it is not swallowed
}

std::unique_ptr<TExpr> TExceptExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  SimplifyExpr(TryExpr, r);
  SimplifyExpr(HandlerExpr, r);
  for (auto& on : DoExprs) SimplifyExpr(on.DoExpr, r);
  SimplifyExpr(ElseExpr, r);
  return self;
}

TCompletion TFinallyExpr::Exec(TProgram& r) {
  TCompletion c;
  try {
    c = ExecStatement(*TryExpr, r);
  } catch (EScriptError&) {
    throw;  // the run ends: handlers would only meet the same stop again
  } catch (Exception&) {
    ExecStatement(*HandlerExpr, r);
    throw;
  }
  // break, continue and exit pass through the handler too; its own flow wins when it has one.
  TCompletion h = ExecStatement(*HandlerExpr, r);
  return h != TCompletion::Normal ? h : c;
}

std::unique_ptr<TExpr> TFinallyExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  SimplifyExpr(TryExpr, r);
  SimplifyExpr(HandlerExpr, r);
  return self;
}

TCompletion TRaiseExpr::Exec(TProgram& r) {
  r.StatementHook(*this);
  throw EScriptException(ExceptionExpr->Eval(r), ExceptionExpr->Typ, Pos);
}

}  // namespace kv

// Exception statements.
#include "script/expr_exceptions.h"

#include "script/classes.h"

namespace kv {

TCompletion TExceptExpr::Exec(TProgram& r) {
  try {
    return ExecStatement(*TryExpr, r);
  } catch (EScriptStopped&) {
    throw;  // a stop request or time-out ends the run: no handler may swallow it
  } catch (EReraise&) {
    throw;
  } catch (EScriptRunError& failure) {
    r.Msgs.Withdraw(failure);  // handled here, unless the handler sends it on
    return Handle(r, failure, std::current_exception());
  } catch (EScriptError&) {
    throw;  // a stop that is no run-time error of this script
  } catch (Exception& failure) {
    return Handle(r, failure, std::current_exception());
  }
}

TCompletion TExceptExpr::Handle(TProgram& r, Exception& failure, const std::exception_ptr& handled) {
  try {
    TCompletion c = RunHandler(r, failure);
    r.Msgs.ResetLastScriptError();  // a handled failure leaves no stale position
    return c;
  } catch (EReraise&) {
    if (auto* error = dynamic_cast<EScriptRunError*>(&failure)) r.Msgs.AddExecutionError(error->Pos, error->Message());
    std::rethrow_exception(handled);  // the same exception, unchanged
  }
}

namespace {
// The value a handler sees and the type its on clauses match.
struct TCaughtValue {
  TVariant Value;
  TTypeSymbol* Typ;
};

// A raised object is matched by its run-time class, other raised values (a class reference and a
// dynamic array are references too, but no objects) by their static type. Host failures and the
// engine's run-time errors become EHostException objects carrying the failure's class name and
// message.
TCaughtValue CaughtValue(TProgram& r, const Exception& failure) {
  if (auto* raised = dynamic_cast<const EScriptException*>(&failure)) {
    if (const TScriptObj* obj = TScriptObj::Of(raised->Value)) return {raised->Value, obj->ClassSym};
    return {raised->Value, raised->Typ};
  }
  TClassSymbol* cls = r.HostExceptionClass;
  if (!cls) return {TVariant(failure.Message()), r.TypString};
  auto* obj = new TScriptObj(cls, &r);
  TVariant value(static_cast<TRefObject*>(obj));
  for (auto [field, text] : {std::pair{"ExceptionClass", std::string(failure.ClassName())},
                             std::pair{"Message", failure.Message()}})
    if (auto* f = TryAs<TFieldSymbol>(cls->Members->Lookup(field))) obj->Data[f->Offset] = TVariant(text);
  return {value, cls};
}
}  // namespace

TCompletion TExceptExpr::RunHandler(TProgram& r, Exception& failure) {
  if (DoExprs.empty()) return ExecStatement(*HandlerExpr, r);
  TCaughtValue caught = CaughtValue(r, failure);
  for (auto& on : DoExprs) {
    if (!on.Typ->AcceptsType(caught.Typ)) continue;
    *on.VarExpr->AsData()->Ref(r) = caught.Value;
    // The variable lets go of the exception however the clause ends.
    struct TClear {
      TProgram& r;
      TExpr& var;
      ~TClear() { var.AsData()->Ref(r)->Clear(); }
    } clear{r, *on.VarExpr};
    return ExecStatement(*on.DoExpr, r);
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
  } catch (EScriptStopped&) {
    throw;
  } catch (Exception& failure) {
    try {
      ExecStatement(*HandlerExpr, r);
    } catch (EScriptStopped&) {
      throw;  // the error in flight stays on record beside the stop
    } catch (...) {
      // The handler's own failure replaces the one in flight, whose record goes with it.
      if (auto* error = dynamic_cast<EScriptRunError*>(&failure)) r.Msgs.Withdraw(*error);
      throw;
    }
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

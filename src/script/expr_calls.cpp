// Call nodes.
#include "script/expr_calls.h"

namespace kv {

TBuiltinCallExpr::TBuiltinCallExpr(const TScriptPos& pos, TFuncSymbol* func, bool isInstruction)
    : TExpr(pos, func->Typ),
      FuncSym(func),
      Func(static_cast<TInternalFunction*>(func->Executable.get())),
      IsInstruction(isInstruction) {}

TVariant TBuiltinCallExpr::Eval(TProgram& r) {
  constexpr int kInline = 8;
  const int n = static_cast<int>(Args.size());
  TVariant inlineValues[kInline];
  std::vector<TVariant> moreValues(n > kInline ? n : 0);
  TVariant* values = n > kInline ? moreValues.data() : inlineValues;
  TVariant* inlinePtrs[kInline];
  std::vector<TVariant*> morePtrs(n > kInline ? n : 0);
  TVariant** ptrs = n > kInline ? morePtrs.data() : inlinePtrs;
  if (ByRef.size() != Args.size()) {
    ByRef.resize(n);
    for (int i = 0; i < n; ++i)
      ByRef[i] = dynamic_cast<TVarParamSymbol*>(FuncSym->Params[i]) && Args[i]->AsData();
  }
  for (int i = 0; i < n; ++i) {
    if (ByRef[i]) {
      ptrs[i] = nullptr;  // taken after every argument is evaluated: the stack may move
    } else {
      values[i] = Args[i]->Eval(r);
      ptrs[i] = &values[i];
    }
  }
  for (int i = 0; i < n; ++i)
    if (!ptrs[i]) ptrs[i] = Args[i]->AsData()->Ref(r);
  TCallArgs args{r, ptrs, n};
  try {
    return Func->Body(args);
  } catch (EScriptError&) {
    throw;
  } catch (Exception& failure) {
    r.Msgs.SetLastScriptError(Pos, &failure);
    throw;
  }
}

TCompletion TBuiltinCallExpr::Exec(TProgram& r) {
  if (IsInstruction) r.StatementHook(*this);
  Eval(r);
  return TCompletion::Normal;
}

std::unique_ptr<TExpr> TBuiltinCallExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  for (auto& a : Args) SimplifyExpr(a, r);
  return self;
}

}  // namespace kv

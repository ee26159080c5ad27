// External variable nodes.
#include "script/external_var.h"

namespace kv {

TCompletion TExternalVarWriteExpr::Exec(TProgram& r) {
  r.StatementHook(*this);
  TData value(VarSym->Size);
  // Eval yields a single slot; a wider value is copied by ReadData into slots 0 to Size - 1.
  if (VarSym->Size == 1) value[0] = ValueExpr->Eval(r);
  else ValueExpr->AsData()->ReadData(r, value, 0, VarSym->Size);
  VarSym->WriteFunc(value);
  return TCompletion::Normal;
}

}  // namespace kv

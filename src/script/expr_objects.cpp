// Object nodes.
#include "script/expr_objects.h"

#include "script/classes.h"

namespace kv {

TVariant* TFieldExpr::Ref(TProgram& r) {
  std::vector<TVariant>* data;
  int addr;
  Locate(r, data, addr);
  return &(*data)[addr];
}

void TFieldExpr::Locate(TProgram& r, std::vector<TVariant>*& data, int& addr) {
  held_ = ObjectExpr->Eval(r);
  if (!held_.IsObject()) r.Msgs.AddExecutionErrorStop(ObjectExpr->Pos, "Object not instantiated");
  data = &static_cast<TScriptObj*>(held_.RawObject())->Data;
  addr = FieldAddr;
}

std::unique_ptr<TExpr> TFieldExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  SimplifyExpr(ObjectExpr, r);
  return self;
}

bool TObjCmpExpr::EvalBool(TProgram& r) {
  TVariant right = Right->Eval(r);  // the right operand first
  TVariant left = Left->Eval(r);
  const TRefObject* a = left.IsObject() ? left.RawObject() : nullptr;  // anything else is nil
  const TRefObject* b = right.IsObject() ? right.RawObject() : nullptr;
  return (a == b) == IsEqual;
}

}  // namespace kv

// Object nodes.
#include "script/expr_objects.h"

#include "script/classes.h"
#include "platform/text_utils.h"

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

bool TIsOpExpr::EvalBool(TProgram& r) {
  TVariant v = Operand->Eval(r);
  return v.IsObject() && static_cast<TScriptObj*>(v.RawObject())->ClassSym->InheritsFrom(ClassSym);
}

TAsOpExpr::TAsOpExpr(const TScriptPos& pos, TClassSymbol* cls, TExprPtr object)
    : TUnaryOpExpr(pos, cls, std::move(object)), ClassSym(cls) {}

TVariant TAsOpExpr::Eval(TProgram& r) {
  TVariant v = Operand->Eval(r);
  if (!v.IsObject()) return v;
  TClassSymbol* actual = static_cast<TScriptObj*>(v.RawObject())->ClassSym;
  if (!actual->InheritsFrom(ClassSym))
    r.Msgs.AddExecutionErrorStop(Pos, Format("Can't cast instance of type \"%s\" to class \"%s\"",
                                             actual->Name.c_str(), ClassSym->Name.c_str()));
  return v;
}

}  // namespace kv

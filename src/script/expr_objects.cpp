// Object nodes.
#include "script/expr_objects.h"

#include "script/classes.h"
#include "platform/text_utils.h"

namespace kv {

// The object's field data; stops on nil and on a destroyed object.
static std::vector<TVariant>& ObjectData(TProgram& r, const TExpr& objectExpr, const TVariant& obj) {
  if (!obj.IsObject()) r.Msgs.AddExecutionErrorStop(objectExpr.Pos, "Object not instantiated");
  auto* so = static_cast<TScriptObj*>(obj.RawObject());
  if (so->Destroyed) r.Msgs.AddExecutionErrorStop(objectExpr.Pos, "Object already destroyed");
  return so->Data;
}

TVariant* TFieldExpr::Ref(TProgram& r) {
  // The object's storage keeps it alive while the caller uses the slot (at once); holding it
  // here as well would delay the object's end past its last reference.
  if (TDataExpr* holder = ObjectExpr->AsData())
    return &ObjectData(r, *ObjectExpr, *holder->Ref(r))[FieldAddr];
  std::vector<TVariant>* data;
  int addr;
  Locate(r, data, addr);
  return &(*data)[addr];
}

void TFieldExpr::Locate(TProgram& r, std::vector<TVariant>*& data, int& addr) {
  held_ = ObjectExpr->Eval(r);
  data = &ObjectData(r, *ObjectExpr, held_);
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

// Object nodes.
#include "script/expr_objects.h"

#include "platform/text_utils.h"
#include "script/classes.h"
#include "script/expr_calls.h"
#include "script/program.h"

namespace kv {

// Picks the message from what the slot holds: an object at this point can only be a destroyed one,
// anything else counts as never instantiated.
[[noreturn]] [[gnu::noinline]] static void ObjectUnusable(TProgram& r, const TExpr& objectExpr, const TVariant& obj) {
  r.Msgs.AddExecutionErrorStop(objectExpr.Pos, obj.IsObject() ? "Object already destroyed" : "Object not instantiated");
}

// The object's field data; stops on nil and on a destroyed object.
static inline std::vector<TVariant>& ObjectData(TProgram& r, const TExpr& objectExpr, const TVariant& obj) {
  // IsObject has to come first, as the cast to TScriptObj is valid only for an object value.
  if (!obj.IsObject() || static_cast<TScriptObj*>(obj.RawObject())->Destroyed) [[unlikely]]
    ObjectUnusable(r, objectExpr, obj);
  return static_cast<TScriptObj*>(obj.RawObject())->Data;
}

TFieldExpr::TFieldExpr(const TScriptPos& pos, TTypeSymbol* typ, TExprPtr object, int offset)
    : TDataExpr(pos, typ, true, TExprKind::Field), ObjectExpr(std::move(object)), FieldAddr(offset) {
  ClassifyObjectExpr();
}

// Chooses how the object is reached, and must run again whenever ObjectExpr is replaced.
void TFieldExpr::ClassifyObjectExpr() {
  // A call's Ref would park its result in the call node, past the object's last use; so would
  // a field of an object that a call returned.
  auto* field = TryAs<TFieldExpr>(ObjectExpr.get());
  // The rule passes down a chain: in f().b.c the inner field b is not in storage because f() is a
  // call, so c is not either, and the object is held by the reader instead.
  objectInStorage_ = ObjectExpr->AsData() && !Is<TScriptCallExpr>(ObjectExpr.get()) &&
                     (!field || field->objectInStorage_);
  // A method's field through Self, the common read: the slot without a virtual call.
  const TExprKind kind = ObjectExpr->KindTag();
  objectInVariable_ = kind == TExprKind::Var || kind == TExprKind::GlobalVar;
  if (objectInVariable_) objectVar_ = TVarOperand(ObjectExpr.get());
}

// The result points into the object's own data. For a computed object keep must outlive every use
// of it; for one in storage keep is left untouched.
std::vector<TVariant>& TFieldExpr::FieldData(TProgram& r, TVariant& keep) {
  if (objectInStorage_) return ObjectData(r, *ObjectExpr, *ObjectExpr->AsData()->Ref(r));
  keep = ObjectExpr->Eval(r);
  return ObjectData(r, *ObjectExpr, keep);
}

// Tries the cheapest route first. The return type is a plain auto, so the value is copied out
// before a computed object held in keep is released; read must not return a pointer into the
// field.
template <class TRead>
auto TFieldExpr::ReadField(TProgram& r, TRead read) {
  if (objectInVariable_) [[likely]] return read(ObjectData(r, *ObjectExpr, objectVar_.Slot(r))[FieldAddr]);
  if (objectInStorage_) return read(ObjectData(r, *ObjectExpr, *ObjectExpr->AsData()->Ref(r))[FieldAddr]);
  TVariant keep = ObjectExpr->Eval(r);
  return read(ObjectData(r, *ObjectExpr, keep)[FieldAddr]);
}

TVariant TFieldExpr::Eval(TProgram& r) {
  return ReadField(r, [](const TVariant& v) { return v; });
}

// The typed reads convert inside the callback, without first copying the whole variant.
int32_t TFieldExpr::EvalInt(TProgram& r) {
  return ReadField(r, [](const TVariant& v) { return v.AsInteger(); });
}

double TFieldExpr::EvalFloat(TProgram& r) {
  return ReadField(r, [](const TVariant& v) { return v.AsFloat(); });
}

bool TFieldExpr::EvalBool(TProgram& r) {
  return ReadField(r, [](const TVariant& v) { return v.AsBoolean(); });
}

// For a computed object, held_ keeps it alive after the return, until the next Ref or Locate
// through this node replaces it. The slot pointer must be used before that.
TVariant* TFieldExpr::Ref(TProgram& r) { return &FieldData(r, held_)[FieldAddr]; }

void TFieldExpr::Locate(TProgram& r, std::vector<TVariant>*& data, int& addr) {
  data = &FieldData(r, held_);
  addr = FieldAddr;
}

// Evaluates the object even when it sits in a variable, so that owner holds it in its own right:
// the called routine may assign nil to that variable while the reference is still in use.
void TFieldExpr::LocateOwned(TProgram& r, std::vector<TVariant>*& data, int& addr, TVariant& owner) {
  owner = ObjectExpr->Eval(r);
  data = &ObjectData(r, *ObjectExpr, owner);
  addr = FieldAddr;
}

std::unique_ptr<TExpr> TFieldExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  SimplifyExpr(ObjectExpr, r);
  // SimplifyExpr may have put another node in ObjectExpr, which would leave the flags and
  // objectVar_ describing the old one.
  ClassifyObjectExpr();
  return self;
}

// Both values stay held until the comparison, so two computed objects cannot share an address by
// one being released early. Destroyed objects are compared like others, without an error.
bool TObjCmpExpr::EvalBool(TProgram& r) {
  TVariant right = Right->Eval(r);  // the right operand first
  TVariant left = Left->Eval(r);
  const TRefObject* a = left.IsObject() ? left.RawObject() : nullptr;  // anything else is nil
  const TRefObject* b = right.IsObject() ? right.RawObject() : nullptr;
  // With both nil, a == b is true, so = yields true and <> yields false.
  return (a == b) == IsEqual;
}

TClassSymbol* EvalClassRef(TProgram& r, TExpr& classRef) {
  TClassSymbol* cls = ClassOfValue(r, classRef.Eval(r), ClassRefOf(classRef.Typ));
  if (!cls) r.Msgs.AddExecutionErrorStop(classRef.Pos, "Class reference not assigned");
  return cls;
}

bool TIsOpExpr::EvalBool(TProgram& r) {
  TVariant v = Operand->Eval(r);
  // The class reference is evaluated even when the object is nil, so an unassigned reference stops
  // the run in that case too.
  TClassSymbol* cls = ClassRefExpr ? EvalClassRef(r, *ClassRefExpr) : ClassSym;
  return v.IsObject() && static_cast<TScriptObj*>(v.RawObject())->ClassSym->InheritsFrom(cls);
}

std::unique_ptr<TExpr> TIsOpExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  SimplifyExpr(Operand, r);
  SimplifyExpr(ClassRefExpr, r);
  return self;
}

TAsOpExpr::TAsOpExpr(const TScriptPos& pos, TClassSymbol* cls, TExprPtr object, TExprPtr classRef)
    : TUnaryOpExpr(pos, cls, std::move(object)), ClassSym(cls), ClassRefExpr(std::move(classRef)) {}

// The operand is evaluated before the class reference, and nil is let through only after both, as
// in TIsOpExpr.
TVariant TAsOpExpr::Eval(TProgram& r) {
  TVariant v = Operand->Eval(r);
  TClassSymbol* cls = ClassRefExpr ? EvalClassRef(r, *ClassRefExpr) : ClassSym;
  if (!v.IsObject()) return v;
  TClassSymbol* actual = static_cast<TScriptObj*>(v.RawObject())->ClassSym;
  // The test uses the object's actual class, not its declared one: a variable of a base class
  // passes when it holds an instance of C or of a descendant.
  if (!actual->InheritsFrom(cls))
    r.Msgs.AddExecutionErrorStop(Pos, Format("Can't cast instance of type \"%s\" to class \"%s\"",
                                             actual->Name.c_str(), cls->Name.c_str()));
  return v;
}

// Only the two children are simplified; the cast itself stays, since its check depends on the
// object met at run time.
std::unique_ptr<TExpr> TAsOpExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  SimplifyExpr(Operand, r);
  SimplifyExpr(ClassRefExpr, r);
  return self;
}

}  // namespace kv

// Object nodes: field access and reference comparison.
#pragma once
#include "script/expr_operands.h"
#include "script/expr_ops.h"

namespace kv {

// A field of the object ObjectExpr evaluates to. Reads hold the object only while they copy the
// value; a var parameter's reference holds it for the call (LocateOwned).
class TFieldExpr : public TDataExpr {
public:
  static constexpr TKindRange<TExprKind, TFieldExpr> Kinds{TExprKind::Field};

  TFieldExpr(const TScriptPos& pos, TTypeSymbol* typ, TExprPtr object, int offset);
  TVariant Eval(TProgram& r) override;
  int32_t EvalInt(TProgram& r) override;
  double EvalFloat(TProgram& r) override;
  bool EvalBool(TProgram& r) override;
  TVariant* Ref(TProgram& r) override;
  void Locate(TProgram& r, std::vector<TVariant>*& data, int& addr) override;
  void LocateOwned(TProgram& r, std::vector<TVariant>*& data, int& addr, TVariant& owner) override;
  std::unique_ptr<TExpr> Simplify(std::unique_ptr<TExpr> self, TProgram& r) override;
  TExprPtr ObjectExpr;
  int FieldAddr;

private:
  // The object's field data. When the object comes from a computation (a call), `keep`
  // receives it so that it lives while the data is used; a variable or field keeps it by itself.
  std::vector<TVariant>& FieldData(TProgram& r, TVariant& keep);
  // Applies `read` to the field's value, holding a computed object only meanwhile.
  template <class TRead>
  auto ReadField(TProgram& r, TRead read);
  void ClassifyObjectExpr();
  bool objectInStorage_ = false;  // ObjectExpr is a variable, field or element (not a call)
  bool objectInVariable_ = false;  // ObjectExpr is a variable of the main program or the routine: objectVar_
  TVarOperand objectVar_;
  TVariant held_;  // the object of a computed base whose slot is used in place (Ref, Locate)
};

// obj1 = obj2 and obj1 <> obj2: the same object (or both nil).
class TObjCmpExpr : public TBinaryOpExpr {
public:
  TObjCmpExpr(const TScriptPos& pos, TTypeSymbol* boolType, TExprPtr left, TExprPtr right, bool isEqual)
      : TBinaryOpExpr(pos, boolType, std::move(left), std::move(right)), IsEqual(isEqual) {}
  bool EvalBool(TProgram& r) override;
  TVariant Eval(TProgram& r) override { return EvalBool(r); }
  bool IsEqual;
};

class TClassSymbol;

// The class a class reference (a class-of value) holds; unassigned
// stops the run with an execution error at the expression.
TClassSymbol* EvalClassRef(TProgram& r, TExpr& classRef);

// obj is C: nil is false; otherwise whether the object's class is C or descends from it. C is
// ClassSym, or the class ClassRefExpr holds at run time when it is set.
class TIsOpExpr : public TUnaryOpExpr {
public:
  TIsOpExpr(const TScriptPos& pos, TTypeSymbol* boolType, TExprPtr object, TClassSymbol* cls, TExprPtr classRef)
      : TUnaryOpExpr(pos, boolType, std::move(object)), ClassSym(cls), ClassRefExpr(std::move(classRef)) {}
  bool EvalBool(TProgram& r) override;
  TVariant Eval(TProgram& r) override { return EvalBool(r); }
  std::unique_ptr<TExpr> Simplify(std::unique_ptr<TExpr> self, TProgram& r) override;
  TClassSymbol* ClassSym;
  TExprPtr ClassRefExpr;  // a class-of value, or none
};

// obj as C: the object itself, typed C; nil passes; another class is an execution error. C as
// for TIsOpExpr.
class TAsOpExpr : public TUnaryOpExpr {
public:
  TAsOpExpr(const TScriptPos& pos, TClassSymbol* cls, TExprPtr object, TExprPtr classRef);
  TVariant Eval(TProgram& r) override;
  std::unique_ptr<TExpr> Simplify(std::unique_ptr<TExpr> self, TProgram& r) override;
  TClassSymbol* ClassSym;
  TExprPtr ClassRefExpr;
};

}  // namespace kv

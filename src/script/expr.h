// Expression tree roots: every node of a compiled script, its typed evaluation and completion.
#pragma once
#include <memory>
#include <vector>

#include "script/expr_ptr.h"
#include "script/kind_tag.h"
#include "script/node_pool.h"
#include "script/program.h"

namespace kv {

// How a statement ended: break, continue and exit travel outwards as values, not as exceptions.
enum class TCompletion : uint8_t { Normal, Break, Continue, Exit };

// The class of a node, for the compiler's and optimiser's tests of kind. Nodes no test looks for
// carry the kind of their nearest tagged ancestor (Other, Data, Statement, Unary, BinaryOp); a
// class with subclasses owns a range.
enum class TExprKind : uint8_t {
  Other,
  Data, Const, GlobalVar, Var, StaticArray, Field, ScriptCall, ExternalVar, ConnectorCall,
  Statement, Null, Block, Assign, If, StringArraySet, ConnectorWrite,
  Unary, ConvFloat,
  BinaryOp,
};

// A node. Values come from Eval, or from the typed shortcuts that avoid building a variant.
class TExpr {
public:
  static constexpr TKindRange<TExprKind, TExpr> Kinds{TExprKind::Other, TExprKind::BinaryOp};
  TExpr(const TScriptPos& pos, TTypeSymbol* typ, TExprKind kind = TExprKind::Other) : Pos(pos), Typ(typ), kind_(kind) {}
  virtual ~TExpr() = default;
  TExpr(const TExpr&) = delete;
  TExpr& operator=(const TExpr&) = delete;
#if KV_NODE_POOL
  static void* operator new(size_t size) { return TNodePool::Allocate(size); }
  static void operator delete(void* p, size_t size) noexcept { TNodePool::Free(p, size); }
#endif

  virtual TVariant Eval(TProgram& r) = 0;
  virtual int32_t EvalInt(TProgram& r) { return Eval(r).AsInteger(); }
  virtual double EvalFloat(TProgram& r) { return Eval(r).AsFloat(); }
  virtual bool EvalBool(TProgram& r) { return Eval(r).AsBoolean(); }
  // Runs the node as a statement.
  virtual TCompletion Exec(TProgram& r) {
    Eval(r);
    return TCompletion::Normal;
  }
  // Folds constants and rewrites; returns the node that replaces `self` (which it owns).
  virtual std::unique_ptr<TExpr> Simplify(std::unique_ptr<TExpr> self, TProgram& /*r*/) { return self; }
  virtual bool IsConstant() const { return false; }
  virtual class TDataExpr* AsData() { return nullptr; }  // the node as storage, if it is
  TExprKind KindTag() const { return kind_; }  // the node's class, set by its constructor

  TScriptPos Pos;
  TTypeSymbol* Typ;  // result type, none for statements; not owned
  int Depth = 1;     // height of the subtree; the compiler bounds it so evaluation cannot overflow

private:
  TExprKind kind_;
};

// Memory for a node a run seldom reads: a leaf (a constant, a variable) whose parent copies what
// it holds. Such classes take their memory here (their operator new), apart from the nodes a run
// walks, which then lie on fewer cache lines.
inline void* NewAsideNode(size_t size) {
#if KV_NODE_POOL
  return TNodePool::AllocateAside(size);
#else
  return ::operator new(size);
#endif
}

using TExprPtr = std::unique_ptr<TExpr>;
using TExprList = std::vector<TExprPtr>;

// Replaces `e` by its simplified form.
inline void SimplifyExpr(TExprPtr& e, TProgram& r) {
  if (e) {
    TExpr* raw = e.get();
    e = raw->Simplify(std::move(e), r);
  }
}

// A statement node: Eval runs it and yields nothing.
class TStatementExpr : public TExpr {
public:
  static constexpr TKindRange<TExprKind, TStatementExpr> Kinds{TExprKind::Statement, TExprKind::ConnectorWrite};
  explicit TStatementExpr(const TScriptPos& pos, TExprKind kind = TExprKind::Statement) : TExpr(pos, nullptr, kind) {}
  TVariant Eval(TProgram& r) override {
    Exec(r);
    return TVariant();
  }
  TCompletion Exec(TProgram& r) override = 0;
};

// A node that denotes storage: Ref gives its first slot (valid until the stack grows).
class TDataExpr : public TExpr {
public:
  static constexpr TKindRange<TExprKind, TDataExpr> Kinds{TExprKind::Data, TExprKind::ConnectorCall};
  TDataExpr(const TScriptPos& pos, TTypeSymbol* typ, bool writable = true, TExprKind kind = TExprKind::Data)
      : TExpr(pos, typ, kind), IsWritable(writable) {}
  virtual TVariant* Ref(TProgram& r) = 0;
  // The container and index of the first slot, for references that outlive stack growth.
  virtual void Locate(TProgram& r, std::vector<TVariant>*& data, int& addr) = 0;
  // As Locate, for a reference that outlives the statement (a var parameter): `owner` receives
  // the object whose field data holds the storage, so the reference can keep it alive; it stays
  // nil for storage the stack or the node itself holds.
  virtual void LocateOwned(TProgram& r, std::vector<TVariant>*& data, int& addr, TVariant& /*owner*/) {
    Locate(r, data, addr);
  }
  // Copies the value's `size` slots to data[addr...]; a call's result is moved out instead, so
  // that its node keeps nothing alive.
  virtual void ReadData(TProgram& r, std::vector<TVariant>& data, int addr, int size) {
    const TVariant* from = Ref(r);  // first: it may grow the stack that `data` may be
    for (int k = 0; k < size; ++k) data[addr + k] = from[k];
  }
  TDataExpr* AsData() override { return this; }
  TVariant Eval(TProgram& r) override { return *Ref(r); }
  int32_t EvalInt(TProgram& r) override { return Ref(r)->AsInteger(); }
  double EvalFloat(TProgram& r) override { return Ref(r)->AsFloat(); }
  bool EvalBool(TProgram& r) override { return Ref(r)->AsBoolean(); }
  bool IsWritable;
};

// Runs a statement and records where a host failure passed, for the run's error message.
TCompletion ExecStatement(TExpr& e, TProgram& r);

}  // namespace kv

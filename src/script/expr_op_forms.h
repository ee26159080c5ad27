// Building the specialised operator forms: the node templates instantiated for each operator and
// operand policy that can meet, and the factories of the Integer and Float arithmetic forms (each
// in a file of its own, as each instantiates many node types).
#pragma once
#include "script/expr_operands.h"
#include "script/expr_ops.h"
#include "script/expr_statements.h"

namespace kv {

// target := node into a plain variable: the assignment calls the node's evaluation directly.
template <TBaseTypeId id, class Node>
TExprPtr FuseAssign(const TScriptPos& pos, TExprPtr& target, TExprPtr& node) {
  if constexpr (id == btInteger)
    if (TypedSlotOf(target.get()) == btInteger)
      return std::make_unique<TAssignBaseExpr<id, TTypedVarOperand, TNodeOperand<Node>>>(pos, std::move(target),
                                                                                         std::move(node));
  if (Is<TGlobalVarExpr>(target.get()))
    return std::make_unique<TAssignBaseExpr<id, TGlobalOperand, TNodeOperand<Node>>>(pos, std::move(target),
                                                                                     std::move(node));
  if (Is<TVarExpr>(target.get()))
    return std::make_unique<TAssignBaseExpr<id, TLocalOperand, TNodeOperand<Node>>>(pos, std::move(target),
                                                                                    std::move(node));
  return nullptr;
}

// Builds make.operator()<o>() for the one `o` among `ops` equal to `op`: the node templates are
// instantiated for the operators that exist for their operand type, and for no other.
template <auto... ops, class Op, class Make>
TExprPtr ForOp(Op op, Make&& make) {
  TExprPtr made;
  (void)((op == ops && (made = make.template operator()<ops>(), true)) || ...);
  return made;
}

template <template <TOp, class, class> class Node, TProducts products, TBaseTypeId typed, TOp... ops>
TExprPtr MakeOp(TOp op, const TScriptPos& pos, TTypeSymbol* typ, TExprPtr l, TExprPtr r) {
  TExpr* left = l.get();
  TExpr* right = r.get();
  return DispatchOperands<products, typed>(left, right, [&]<class L, class R>() {
    return ForOp<ops...>(op, [&]<TOp o>() -> TExprPtr {
      return std::make_unique<Node<o, L, R>>(pos, typ, std::move(l), std::move(r));
    });
  });
}

// Integer arithmetic of two Integer operands (not Divide), Float arithmetic of two Float operands
// (Add, Sub, Mul, Divide).
TExprPtr MakeIntOp(TOp op, const TScriptPos& pos, TTypeSymbol* typ, TExprPtr l, TExprPtr r);
TExprPtr MakeFloatOp(TOp op, const TScriptPos& pos, TTypeSymbol* typ, TExprPtr l, TExprPtr r);

}  // namespace kv

// Building the specialised operator forms: the node templates instantiated for each operator and
// operand policy that can meet, and the factories of the Integer and Float arithmetic forms (each
// in a file of its own, as each instantiates many node types).
#pragma once
#include "script/expr_operands.h"
#include "script/expr_ops.h"
#include "script/expr_statements.h"

namespace kv {

// An Integer operation both of whose operands are computed by their own nodes (calls among them).
template <class Node>
inline constexpr bool kComputedOperands = false;
template <TOp op>
inline constexpr bool kComputedOperands<TIntOpExpr<op, TExprOperand, TExprOperand>> = true;

// A Float sum or difference with an operand that is a Float variable TypedSlotOf reads (or a
// product of such): what a loop over typed Float variables assigns.
template <class P>
inline constexpr bool kTypedFloatOperand = std::is_same_v<P, TTypedVarOperand> || std::is_same_v<P, TTypedProductOperand>;
template <class Node>
inline constexpr bool kTypedFloatSum = false;
template <TOp op, class L, class R>
inline constexpr bool kTypedFloatSum<TFloatOpExpr<op, L, R>> =
    (op == TOp::Add || op == TOp::Sub) && (kTypedFloatOperand<L> || kTypedFloatOperand<R>);

// target := node into a plain variable: the assignment calls the node's evaluation directly.
template <TBaseTypeId id, class Node>
TExprPtr FuseAssign(const TScriptPos& pos, TExprPtr& target, TExprPtr& node) {
  // Into a typed Float variable only from the forms kTypedFloatSum names: each form is a node type,
  // and each costs a start relocations.
  if constexpr (id == btInteger || kTypedFloatSum<Node>)
    if (TypedSlotOf(target.get()) == id)
      return std::make_unique<TAssignBaseExpr<id, TTypedVarOperand, TNodeOperand<Node>>>(pos, std::move(target),
                                                                                         std::move(node));
  // Into a routine's Integer variable that holds only Integers: only for operands that call out,
  // where the store is a share worth a node type of its own (each form costs a start relocations).
  if constexpr (kComputedOperands<Node>)
    if (TypedLocalSlotOf(target.get()) == btInteger)
      return std::make_unique<TAssignBaseExpr<id, TTypedLocalOperand, TNodeOperand<Node>>>(pos, std::move(target),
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

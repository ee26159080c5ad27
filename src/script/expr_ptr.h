// The owner of an expression node: freeing a tree of any height takes a constant native stack.
// A tree's height follows the source (a chain of 100,000 suffixes is refused at the height limit
// only after it is built, and freed as it unwinds), so nested destructors are not an option.
#pragma once
#include <memory>
#include <type_traits>

namespace kv {
class TExpr;
// Frees `node` and everything it owns: the nodes a node owns are queued while it is destroyed
// and freed in a loop after it, so no destructor runs inside another node's.
void FreeExprTree(TExpr* node) noexcept;
}  // namespace kv

// std::unique_ptr<TExpr> (TExprPtr) frees through FreeExprTree. Declared before any owner of a
// node is: every unique_ptr<TExpr> in the program uses this deleter.
template <>
struct std::default_delete<kv::TExpr> {
  constexpr default_delete() noexcept = default;
  // An owner of a node class gives its node to an owner of a TExpr.
  template <class TNode>
    requires std::is_convertible_v<TNode*, kv::TExpr*>
  default_delete(const std::default_delete<TNode>&) noexcept {}
  void operator()(kv::TExpr* node) const noexcept { kv::FreeExprTree(node); }
};

// Freeing expression trees in a loop.
#include "script/expr_ptr.h"

#include <vector>

#include "script/expr.h"

namespace kv {

// The nodes whose owners were destroyed while this thread frees a tree, waiting for their turn;
// the list lives in the outermost FreeExprTree call, none while no tree is being freed.
static thread_local std::vector<TExpr*>* waitingNodes = nullptr;

void FreeExprTree(TExpr* node) noexcept {
  if (!node) return;
  if (waitingNodes) {
    try {
      waitingNodes->push_back(node);
    } catch (...) {
      delete node;  // no memory for the list: this subtree is freed the nested way
    }
    return;
  }
  std::vector<TExpr*> waiting;
  waitingNodes = &waiting;
  delete node;
  while (!waiting.empty()) {
    TExpr* next = waiting.back();
    waiting.pop_back();
    delete next;
  }
  waitingNodes = nullptr;
}

}  // namespace kv

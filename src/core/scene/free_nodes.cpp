// Freeing many scene nodes at once.
#include "core/scene/free_nodes.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kv {

namespace {

// Calls `leave(holder, members)` for each distinct holder(node) of `nodes` (a null holder skipped),
// with its nodes in the order they were listed.
template <class THolder, class TNode, class TLeave>
void ForEachHolder(std::span<TGLBaseSceneObject* const> nodes, THolder* (*holderOf)(TGLBaseSceneObject*),
                   TLeave&& leave) {
  std::vector<std::pair<THolder*, TNode*>> byHolder;
  byHolder.reserve(nodes.size());
  for (TGLBaseSceneObject* node : nodes)
    if (THolder* holder = holderOf(node)) byHolder.emplace_back(holder, node);
  const auto holderFirst = [](const auto& a, const auto& b) { return a.first < b.first; };
  // Mostly they share one holder (a map's objects lie under Scene, owned by the window).
  if (!std::is_sorted(byHolder.begin(), byHolder.end(), holderFirst))
    std::stable_sort(byHolder.begin(), byHolder.end(), holderFirst);
  std::vector<TNode*> members(byHolder.size());
  for (size_t i = 0; i < byHolder.size(); ++i) members[i] = byHolder[i].second;
  for (size_t from = 0, to = 0; from < byHolder.size(); from = to) {
    while (to < byHolder.size() && byHolder[to].first == byHolder[from].first) ++to;
    leave(byHolder[from].first, std::span<TNode* const>(members.data() + from, to - from));
  }
}

TGLBaseSceneObject* ParentOf(TGLBaseSceneObject* node) { return node->Parent(); }
TComponent* OwnerOf(TGLBaseSceneObject* node) { return node->Owner(); }

}  // namespace

void FreeNodes(std::span<TGLBaseSceneObject* const> nodes) {
  for (TGLBaseSceneObject* node : nodes) node->TellFreeNotifications();
  // As a node freed alone, each leaves its parent before its owner.
  ForEachHolder<TGLBaseSceneObject, TGLBaseSceneObject>(
      nodes, &ParentOf, [](TGLBaseSceneObject* parent, std::span<TGLBaseSceneObject* const> children) {
        parent->RemoveChildren(children);
      });
  ForEachHolder<TComponent, TComponent>(nodes, &OwnerOf, [](TComponent* owner, std::span<TComponent* const> owned) {
    owner->RemoveComponents(owned);
  });
  for (TGLBaseSceneObject* node : nodes) node->Free();
}

}  // namespace kv

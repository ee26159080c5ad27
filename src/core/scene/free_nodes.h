// Freeing many scene nodes at once, as a map's unload does: each node's lists are passed over once
// for all of them, instead of one search per node as each is freed alone.
#pragma once
#include <span>

#include "core/scene/base_scene_object.h"

namespace kv {

// Frees every node of `nodes` (each listed once), with what each one's Free does, in two rounds:
// first every node, in order, tells the components that asked for its free notification (it is
// still whole and in place); then all leave their parents' child lists and their owners' component
// lists in one pass per list, each parent and owner told of each as when one leaves alone; then
// each is deleted. A node may lie inside another one listed: it leaves its own parent first.
void FreeNodes(std::span<TGLBaseSceneObject* const> nodes);

}  // namespace kv

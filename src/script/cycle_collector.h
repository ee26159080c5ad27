// Cycle collection: finds the script objects of a program that only unreachable cycles hold.
#pragma once
#include <vector>

namespace kv {

class TScriptObj;

// The objects of a program's list of live objects (newest first, linked by NextLive) that
// nothing outside the list refers to, directly or through other listed objects: unreachable
// cycles and whatever only they hold. Returned oldest first.
//
// Trial deletion: an object's reference count minus the references from fields of listed
// objects leaves the references from elsewhere (the data stack, the host, expression nodes,
// other programs' objects); every object such a reference reaches is alive. So no root needs to
// be enumerated, and a reference the collector cannot see only keeps objects alive. Dynamic-array
// blocks that fields reach (also through other blocks) take part the same way: a block referred
// to from elsewhere keeps its elements alive, and a cycle through a block is found like any other.
std::vector<TScriptObj*> FindUnreachableObjects(TScriptObj* liveObjects);

}  // namespace kv

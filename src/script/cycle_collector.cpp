// Cycle collection by trial deletion over a program's live objects and the array blocks their
// fields reach.
#include "script/cycle_collector.h"

#include <algorithm>
#include <unordered_map>

#include "script/classes.h"

namespace kv {

namespace {

// What the collector knows of one array block that listed objects reach.
struct TBlockMark {
  int InnerRefs = 0;  // references from listed objects' fields and from other such blocks
  bool Reachable = false;
};

class TCollection {
public:
  explicit TCollection(const TProgram* program) : program_(program) {}

  // Takes off each listed object's count the references held inside the graph, and finds the
  // blocks in it (each scanned once, however many refer to it).
  void CountInnerRefs(TScriptObj* liveObjects) {
    std::vector<const TData*> pending;
    for (TScriptObj* obj = liveObjects; obj; obj = obj->NextLive) pending.push_back(&obj->Data);
    while (!pending.empty()) {
      const TData* data = pending.back();
      pending.pop_back();
      for (const TVariant& v : *data) {
        if (TScriptObj* target = Listed(v)) {
          --target->GcRefs;
        } else if (TArrayBlock* block = TArrayBlock::Of(v)) {
          auto [it, added] = blocks_.try_emplace(block);
          ++it->second.InnerRefs;
          if (added) pending.push_back(&block->Data);
        }
      }
    }
  }

  // What is referred to from elsewhere is alive, and so is everything it holds.
  void MarkReachable(TScriptObj* liveObjects) {
    std::vector<const TData*> work;
    for (TScriptObj* obj = liveObjects; obj; obj = obj->NextLive)
      if (obj->GcRefs > 0) {
        obj->GcReachable = true;
        work.push_back(&obj->Data);
      }
    for (auto& [block, mark] : blocks_)
      if (block->RefCount() > mark.InnerRefs) {
        mark.Reachable = true;
        work.push_back(&block->Data);
      }
    while (!work.empty()) {
      const TData* data = work.back();
      work.pop_back();
      for (const TVariant& v : *data) {
        if (TScriptObj* target = Listed(v)) {
          if (!target->GcReachable) {
            target->GcReachable = true;
            work.push_back(&target->Data);
          }
        } else if (TArrayBlock* block = TArrayBlock::Of(v)) {
          TBlockMark& mark = blocks_[block];
          if (!mark.Reachable) {
            mark.Reachable = true;
            work.push_back(&block->Data);
          }
        }
      }
    }
  }

private:
  // A listed object a value refers to (one of the same program), or none.
  TScriptObj* Listed(const TVariant& v) const {
    TScriptObj* target = TScriptObj::Of(v);
    return target && target->OwnerProgram == program_ ? target : nullptr;
  }

  const TProgram* program_;
  std::unordered_map<TArrayBlock*, TBlockMark> blocks_;
};

}  // namespace

std::vector<TScriptObj*> FindUnreachableObjects(TScriptObj* liveObjects) {
  std::vector<TScriptObj*> found;
  if (!liveObjects) return found;
  for (TScriptObj* obj = liveObjects; obj; obj = obj->NextLive) {
    obj->GcRefs = obj->RefCount();
    obj->GcReachable = false;
  }
  TCollection collection(liveObjects->OwnerProgram);
  collection.CountInnerRefs(liveObjects);
  collection.MarkReachable(liveObjects);
  for (TScriptObj* obj = liveObjects; obj; obj = obj->NextLive)
    if (!obj->GcReachable) found.push_back(obj);
  std::reverse(found.begin(), found.end());
  return found;
}

}  // namespace kv

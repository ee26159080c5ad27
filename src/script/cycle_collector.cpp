// Cycle collection by trial deletion over a program's live objects.
#include "script/cycle_collector.h"

#include <algorithm>

#include "script/classes.h"

namespace kv {

// A listed object a field refers to (one of the same program), or none.
static TScriptObj* ListedTarget(const TVariant& field, const TProgram* program) {
  TScriptObj* target = TScriptObj::Of(field);
  return target && target->OwnerProgram == program ? target : nullptr;
}

std::vector<TScriptObj*> FindUnreachableObjects(TScriptObj* liveObjects) {
  std::vector<TScriptObj*> found;
  if (!liveObjects) return found;
  const TProgram* program = liveObjects->OwnerProgram;
  for (TScriptObj* obj = liveObjects; obj; obj = obj->NextLive) {
    obj->GcRefs = obj->RefCount();
    obj->GcReachable = false;
  }
  for (TScriptObj* obj = liveObjects; obj; obj = obj->NextLive)
    for (const TVariant& field : obj->Data)
      if (TScriptObj* target = ListedTarget(field, program)) --target->GcRefs;
  // What is referred to from elsewhere is alive, and so is everything it holds.
  std::vector<TScriptObj*> work;
  for (TScriptObj* obj = liveObjects; obj; obj = obj->NextLive)
    if (obj->GcRefs > 0) {
      obj->GcReachable = true;
      work.push_back(obj);
    }
  while (!work.empty()) {
    TScriptObj* obj = work.back();
    work.pop_back();
    for (const TVariant& field : obj->Data)
      if (TScriptObj* target = ListedTarget(field, program); target && !target->GcReachable) {
        target->GcReachable = true;
        work.push_back(target);
      }
  }
  for (TScriptObj* obj = liveObjects; obj; obj = obj->NextLive)
    if (!obj->GcReachable) found.push_back(obj);
  std::reverse(found.begin(), found.end());
  return found;
}

}  // namespace kv

// Copying a typed list into another of its own kind: what Assign does between two such lists,
// without its two class checks at run time, which cost more than copying the items of the short
// lists of a model being loaded (a skeleton frame, a bind pose).
#pragma once
#include <cstring>

namespace kv {

// Gives `to` the items, count and growth delta of `from` (both lists of one class); the block is
// sized to the items, as Assign leaves it.
template <class List>
void CopyListItems(List& to, const List& from) {
  if (&to == &from) return;
  to.ResetCount();
  to.SetCountForOverwrite(from.Count());
  if (from.Count() > 0) std::memcpy(to.List(), from.List(), size_t(from.Count()) * sizeof(*from.List()));
  to.SetGrowthDelta(from.GrowthDelta());
}

}  // namespace kv

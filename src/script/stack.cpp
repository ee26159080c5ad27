// Data stack: chunked growth with a hard limit, objects released before strings when slots are popped.
#include "script/stack.h"

#include <algorithm>

#include "platform/text_utils.h"

namespace kv {

TStack::TStack(int chunkSize, int64_t maxDataSizeBytes)
    : MaxSize(static_cast<int>(std::min<int64_t>(maxDataSizeBytes / sizeof(TVariant), INT32_MAX))),
      ChunkSize(chunkSize > 0 ? chunkSize : 1) {
  SavedBasePointers.assign(MaxLevel + 1, 0);
}

// Size and Data stay: the slots of the last run are reused without allocating.
void TStack::ClearSlots() {
  for (int i = 0; i < StackPointer; ++i) Data[i].Clear();
}

// Below one chunk the stack doubles, from a few slots: a program whose runs need a few slots holds
// a few (a game runs a thousand small programs a frame, each with its own stack, and a chunk each
// would spread their slots over a thousand pages). From one chunk on it grows by whole chunks.
// Either way the slots stay between runs: calls and returns of later runs allocate nothing.
void TStack::Grow(int newTop) {
  if (newTop > MaxSize) throw EStackError(Format("Maximal data size exceeded (%d Variants)", MaxSize));
  int64_t grown = (static_cast<int64_t>(newTop) / ChunkSize + 1) * ChunkSize;
  if (newTop <= ChunkSize) grown = std::min<int64_t>(ChunkSize, std::max({newTop, 2 * Size, kFirstSlots}));
  const int size = static_cast<int>(std::min<int64_t>(grown, MaxSize));
  Data.resize(size);  // first: a failed allocation leaves Size as it was
  Size = size;
}

namespace {

// The slots [from, to): objects first, then strings.
void ReleaseWithStrings(std::vector<TVariant>& data, int from, int to) {
  bool strings = false;
  for (int i = to - 1; i >= from; --i) {
    if (data[i].IsString()) strings = true;
    else data[i].Clear();
  }
  if (strings)
    for (int i = to - 1; i >= from; --i) data[i].Clear();
}

}  // namespace

// Objects and plain values from the top down, in one pass, as long as no string lies among them (a
// method's frame: its Self and plain values); the first string hands the rest to two passes.
void TStack::ReleaseHeld(int from, int to) {
  for (int i = to; i != from;) {
    TVariant& slot = Data[--i];
    if (slot.IsString()) return ReleaseWithStrings(Data, from, i + 1);
    slot.Clear();
  }
}

int TStack::RaiseMaxLevel(int level) {
  MaxLevel = std::max(MaxLevel, level + 1);
  if (static_cast<int>(SavedBasePointers.size()) < MaxLevel + 1) SavedBasePointers.resize(MaxLevel + 1, 0);
  return level + 1;
}

void TStack::CopyData(int sourceAddr, int destAddr, int count) {
  for (int i = 0; i < count; ++i) Data[destAddr + i] = Data[sourceAddr + i];
}

}  // namespace kv

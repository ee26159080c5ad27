// The data stack of a run: globals, frames of calls in progress and temporaries, as variant slots.
#pragma once
#include <cstdint>
#include <vector>

#include "script/variant.h"

namespace kv {

KV_EXCEPTION(EStackError, Exception);

class TStack {
public:
  TStack(int chunkSize, int64_t maxDataSizeBytes);

  // Empties every slot and the frame pointers; the storage keeps its capacity for the next run.
  // The saved frame bases are 0 already after a run (every call puts back what it changed, also
  // when it fails): they are written only when their number changed.
  void Reset() {
    if (StackPointer != 0) ClearSlots();
    StackPointer = BasePointer = 0;
    if (SavedBasePointers.size() != static_cast<size_t>(MaxLevel) + 1) [[unlikely]] SavedBasePointers.assign(MaxLevel + 1, 0);
  }
  // Reserves `count` slots on top; fails with "Maximal data size exceeded (%d Variants)".
  void Push(int count) {
    int newTop = StackPointer + count;
    if (newTop > Size) Grow(newTop);
    StackPointer = newTop;
  }
  // Releases the top `count` slots, object references first: a destructor that runs then still
  // finds the strings of the frame intact. Plain values are emptied on the way down; the first
  // reference met hands the rest to the slow path.
  void Pop(int count) { PopTo(StackPointer - count); }
  // The same, down to the slot `from`.
  void PopTo(int from) {
    TVariant* const first = Data.data() + from;
    for (TVariant* slot = Data.data() + StackPointer; slot != first;) {
      --slot;
      if (slot->IsHeap()) [[unlikely]] {
        ReleaseHeld(from, static_cast<int>(slot - first) + from + 1);
        break;
      }
      slot->ClearPlain();
    }
    StackPointer = from;
  }
  // The same for a frame of two slots from `from` (a parameter and a Result): without the loop
  // when neither holds a string or object.
  void PopPairTo(int from) {
    TVariant* const first = Data.data() + from;
    if (StackPointer == from + 2 && !first[0].IsHeap() && !first[1].IsHeap()) [[likely]] {
      first[0].ClearPlain();
      first[1].ClearPlain();
      StackPointer = from;
      return;
    }
    PopTo(from);
  }
  // The same for two slots known to hold no string or object.
  void PopPlainPairTo(int from) {
    TVariant* const first = Data.data() + from;
    if (StackPointer == from + 2) [[likely]] {
      first[0].ClearPlain();
      first[1].ClearPlain();
      StackPointer = from;
      return;
    }
    PopTo(from);
  }

  void SwitchFrame(int& oldBasePointer) {
    oldBasePointer = BasePointer;
    BasePointer = StackPointer;
  }
  void RestoreFrame(int oldBasePointer) {
    StackPointer = BasePointer;
    BasePointer = oldBasePointer;
  }
  int GetSavedBasePointer(int level) const { return SavedBasePointers[level]; }
  int ExchangeSavedBasePointer(int level, int value) {
    int old = SavedBasePointers[level];
    SavedBasePointers[level] = value;
    return old;
  }
  int RaiseMaxLevel(int level);
  int FrameSize() const { return StackPointer - BasePointer; }

  TVariant* Slot(int addr) { return &Data[addr]; }
  void CopyData(int sourceAddr, int destAddr, int count);

  // What a run's start and end read come first, in one cache line.
  int StackPointer = 0;  // first free slot
  int BasePointer = 0;
  int MainBasePointer = 0;  // frame base of the main program's variables: slots are absolute
  int Size = 0;             // slots usable without growing
  int MaxLevel = 1;
  int MaxSize;
  std::vector<TVariant> Data;
  std::vector<int> SavedBasePointers;
  int ChunkSize;
  static constexpr int kFirstSlots = 16;  // the least a stack that grows takes

private:
  void ClearSlots();
  void Grow(int newTop);
  void ReleaseHeld(int from, int to);  // clears the slots [from, to), objects first
};

}  // namespace kv

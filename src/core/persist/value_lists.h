// The typed lists of plain values: integers, singles and bytes.
#pragma once
#include <cstdint>

#include "core/persist/base_list.h"

namespace kv {

// List of 32-bit signed integers: index arrays.
class TIntegerList : public TTypedList<int32_t, TBaseList> {
  KV_CLASS(TIntegerList)
public:
  // Appends and returns the new index.
  int AppendValue(int32_t value) { return AppendItem(value); }
  // Count += 2 or 3 first, the capacity grows by whole deltas, then the values are stored.
  void AppendTwo(int32_t v1, int32_t v2) { AppendSeveral({v1, v2}); }
  void AppendThree(int32_t v1, int32_t v2, int32_t v3) { AppendSeveral({v1, v2, v3}); }
  void PushLast(int32_t value) { AppendItem(value); }
  // The last value, removed; 0 when empty.
  int32_t PopLast();
  // Appends a, a + step, ... (n values) after reserving room; nothing for n <= 0.
  void AppendSequence(int32_t a, int n, int32_t step);
  // Index of the first item equal to v; -1 when none.
  int FindValue(int32_t v) const;
  // Adds d to every item.
  void AddToAll(int32_t d);
};

// List of singles: weights, distances.
class TSingleList : public TTypedList<float, TBaseList> {
  KV_CLASS(TSingleList)
public:
  int AppendValue(float value) { return AppendItem(value); }
  // Every value times f.
  void MultiplyAll(float f);
  // The sum of all values rounded to single; 0 for an empty list.
  float Total() const;
};

// List of bytes.
class TByteList : public TTypedList<uint8_t, TBaseList> {
  KV_CLASS(TByteList)
public:
  int AppendValue(uint8_t value) { return AppendItem(value); }
};

}  // namespace kv

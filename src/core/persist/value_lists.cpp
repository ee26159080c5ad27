/*
 * Bulk arithmetic, search and stack-like removal on the integer and single lists, done directly on
 * the item array of the base list.
 */
#include "core/persist/value_lists.h"

#include "core/math/vector_geometry.h"

namespace kv {

KV_CLASS_IMPL(TIntegerList, TBaseList)
KV_REGISTER_CLASS(TSingleList, TBaseList)
KV_CLASS_IMPL(TByteList, TBaseList)

// ---- TIntegerList

int32_t TIntegerList::PopLast() {
  if (Count() == 0) return 0;
  SetCountUnchecked(Count() - 1);
  // The count is already lowered, so Count() now indexes the old last item: slot 2 of three.
  return List()[Count()];
}

void TIntegerList::AppendSequence(int32_t a, int n, int32_t step) {
  if (n <= 0) return;
  int first = Count();
  EnsureCapacity(first + n);
  // Wrapping arithmetic: a sequence that runs past the integer range wraps rather than overflows.
  for (int i = 0; i < n; ++i) List()[first + i] = int32_t(uint32_t(a) + uint32_t(i) * uint32_t(step));
  SetCountUnchecked(first + n);
}

int TIntegerList::FindValue(int32_t v) const {
  for (int i = 0; i < Count(); ++i)
    if (List()[i] == v) return i;
  return -1;
}

void TIntegerList::AddToAll(int32_t d) {
  for (int i = 0; i < Count(); ++i) List()[i] = int32_t(uint32_t(List()[i]) + uint32_t(d));
}

// ---- TSingleList

void TSingleList::MultiplyAll(float f) { FloatArrayScaleInPlace(List(), f, Count()); }

float TSingleList::Total() const {
  // Summing in double keeps small values from vanishing against a large running total; rounding to
  // single happens once, at the end.
  double sum = 0;
  for (int i = 0; i < Count(); ++i) sum += List()[i];
  return float(sum);
}

}  // namespace kv

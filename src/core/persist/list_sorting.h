// Sorting a value list together with a parallel list of objects at the same positions.
#pragma once
#include <utility>
#include <vector>

#include "core/persist/persistent_object_list.h"
#include "core/persist/value_lists.h"

namespace kv {

namespace detail {
// Quicksort of values[first..last] ascending on the middle element; every exchange is also made
// by `exchangeObjects`(i, j). Recursion on the left part, iteration on the right.
template <class Value, class ExchangeObjects>
void SortWithObjects(int first, int last, Value* values, ExchangeObjects exchangeObjects) {
  while (first < last) {
    if (last - first == 1) {  // two items: one comparison, one exchange
      if (values[last] < values[first]) {
        std::swap(values[first], values[last]);
        exchangeObjects(first, last);
      }
      return;
    }
    int i = first, j = last;
    const Value pivot = values[(first + last) / 2];
    do {
      while (values[i] < pivot) ++i;
      while (values[j] > pivot) --j;
      if (i <= j) {
        std::swap(values[i], values[j]);
        exchangeObjects(i, j);
        ++i;
        --j;
      }
    } while (i <= j);
    if (first < j) SortWithObjects(first, j, values, exchangeObjects);
    first = i;
  }
}
}  // namespace detail

// Sorts items first..last of `values` ascending and applies every exchange to `objects`.
template <class T>
void SortSingleListWithObjects(int first, int last, TSingleList& values, std::vector<T*>& objects) {
  detail::SortWithObjects(first, last, values.List(),
                          [&](int i, int j) { std::swap(objects[size_t(i)], objects[size_t(j)]); });
}

// Sorts items first..last of `values` ascending and applies every exchange to `objects`.
inline void SortIntegerListWithObjects(int first, int last, TIntegerList& values, TPersistentObjectList& objects) {
  detail::SortWithObjects(first, last, values.List(), [&](int i, int j) {
    TObject* item = objects.ReadItem(i);
    objects.WriteItem(i, objects.ReadItem(j));
    objects.WriteItem(j, item);
  });
}

}  // namespace kv

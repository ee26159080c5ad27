// A growable list of object pointers that archives its persistent items by class name.
#pragma once
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/persist/persistent_object.h"

namespace kv {

// List of object pointers (nil allowed). The list does not own its items unless told to free
// them (FreeItems, ClearAndFreeItems, FreeWithItems). Indexes are not checked.
class TPersistentObjectList : public TPersistentObject {
  KV_CLASS(TPersistentObjectList)
public:
  using TItemCreatedEvent = std::function<void(TPersistentObject* item)>;
  using TObjectListCompare = std::function<int(TObject* a, TObject* b)>;

  TPersistentObjectList() = default;
  // The slots may lie in the object itself: a list is neither copied nor moved.
  TPersistentObjectList(const TPersistentObjectList&) = delete;
  TPersistentObjectList& operator=(const TPersistentObjectList&) = delete;
  int Count() const { return count_; }
  int Capacity() const { return capacity_; }
  int GrowthDelta() const { return growthDelta_; }
  void SetGrowthDelta(int delta) { growthDelta_ = delta; }
  // New slots are nil; grows the capacity as needed.
  void SetCount(int count);
  // A capacity below the count cuts the count.
  void SetCapacity(int capacity);
  TObject* const* List() const { return slots_; }

  TObject* ReadItem(int index) const { return slots_[index]; }
  void WriteItem(int index, TObject* item) { slots_[index] = item; }
  TObject* operator[](int index) const { return ReadItem(index); }
  // Appends and returns the new index; grows by the growth delta (16) when full.
  int AppendItem(TObject* item);
  // Inserts at `index`, moving the later items up.
  void Insert(int index, TObject* item);
  // Removes item `index`, moving the later items down (the item is not freed).
  void Delete(int index);
  int IndexOf(const TObject* item) const;
  // Removes the first occurrence; returns its index or -1.
  int Remove(const TObject* item);
  // Removes and frees the item when it is in the list.
  void RemoveAndFree(TObject* item);
  // Removes the nil slots, keeping the order of the others.
  void Pack();
  // Count and capacity 0; the items are not freed.
  void Clear();
  // Frees every item from the last to the first; the (dangling) pointers stay.
  void FreeItems();
  void ClearAndFreeItems();
  // Frees the items, then the list itself (nothing for nullptr).
  static void FreeWithItems(TPersistentObjectList* list);
  // The last item, removed; nullptr when empty.
  TObject* PopLast();
  // Quicksort by `compare` (negative, zero, positive like strcmp).
  void Sort(const TObjectListCompare& compare) { SortWith(compare); }
  // The same quicksort with any callable comparison, called directly (not through std::function).
  template <class Compare>
  void SortWith(const Compare& compare) {
    if (count_ >= 2) SortRange(compare, 0, count_ - 1);
  }
  // Raises EListError "Invalid list index".
  [[noreturn]] static void RaiseListIndexError(int index);

  // Archive: version 0, list begin, then per item nil as (false, 0) or a persistent item as its
  // class (name the first time, else the index among the classes named) and its archive, then
  // list end. Writing an item that is not a TPersistentObject raises EWriteError.
  void WriteToArchive(TVirtualWriter& writer) const override;
  // Frees the current items, then reads them back; classes must be registered persistent classes.
  void ReadFromArchive(TVirtualReader& reader) override;
  // As ReadFromArchive, calling `onItemCreated` with each created item before it reads itself.
  void ReadFromArchiveWithEvent(TVirtualReader& reader, const TItemCreatedEvent& onItemCreated);

protected:
  // Called with each item the plain read creates, before the item reads itself; empty here.
  virtual void PrepareReadItem(TPersistentObject* item);

  // The archive's pieces, for lists whose items hold lists of their own and are walked with a
  // stack rather than by recursion. The head: version 0, list begin (the reading one frees the
  // current items first).
  void WriteArchiveHead(TVirtualWriter& writer) const;
  void ReadArchiveHead(TVirtualReader& reader);
  // Item `index`'s class reference (nil as false, 0), with the classes named so far; the item to
  // write itself after it, nullptr for nil.
  const TPersistentObject* WriteArchivedItemClass(TVirtualWriter& writer, int index,
                                                  std::vector<const TClassInfo*>& classes) const;
  // The next item made from its class reference, not yet read; nullptr for nil.
  static std::unique_ptr<TPersistentObject> CreateArchivedItem(TVirtualReader& reader,
                                                               std::vector<const TClassInfo*>& classes);

private:
  void Grow();
  // Quicksort on the middle element: recursion on the smaller part, iteration on the larger, so
  // that the depth stays below log2 of the count whatever the order (the parts are disjoint: the
  // order they are sorted in changes nothing).
  template <class Compare>
  void SortRange(const Compare& compare, int first, int last) {
    while (first < last) {
      int i = first, j = last;
      TObject* pivot = slots_[(first + last) / 2];
      do {
        while (compare(slots_[i], pivot) < 0) ++i;
        while (compare(slots_[j], pivot) > 0) --j;
        if (i <= j) std::swap(slots_[i++], slots_[j--]);
      } while (i <= j);
      if (j - first < last - i) {
        if (first < j) SortRange(compare, first, j);
        first = i;
      } else {
        if (i < last) SortRange(compare, i, last);
        last = j;
      }
    }
  }

  // Up to this many slots (the first growth step) lie in the object: most lists (a mesh's objects,
  // an object's face groups, a bone's children) never need a block of their own, which a load
  // would make and free for each of them.
  static constexpr int kInlineSlots = 16;
  TObject** slots_ = inline_;  // capacity_ slots, the first count_ in use: inline_ or block_
  int capacity_ = 0;
  int count_ = 0;
  int growthDelta_ = 16;
  std::unique_ptr<TObject*[]> block_;
  TObject* inline_[kInlineSlots];
};

}  // namespace kv

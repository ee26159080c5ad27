// TIndexedList: an ordered list of distinct pointers that finds and takes out any item in constant
// time, so that emptying a long list one item at a time, in any order, stays linear.
//
// It reads as a vector with erase: positions are always the dense ones. A long list keeps a hash
// index from item to slot; taking an item out leaves its slot empty, and the list closes up its
// empty slots once, at the next read by position (or when they outnumber the items). A short list
// stays a plain vector searched from the end, which is cheaper at that size; a list of one item
// holds it inline (no heap block), as most lists of subscribers and children are.
// Since a read by position may close up the list, even const reads must not race with each other.
#pragma once
#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

#include "platform/pointer_index.h"
#include "platform/small_pointer_vector.h"

namespace kv {

template <class T>
class TIndexedList {
public:
  using const_iterator = typename TSmallPointerVector<T>::const_iterator;

  TIndexedList() = default;
  // A moved-from list is empty.
  TIndexedList(TIndexedList&& other) noexcept { *this = std::move(other); }
  TIndexedList& operator=(TIndexedList&& other) noexcept {
    items_ = std::move(other.items_);
    holes_ = other.holes_;
    slots_ = std::move(other.slots_);
    other.clear();
    return *this;
  }

  size_t size() const { return items_.size() - holes_; }
  bool empty() const { return size() == 0; }
  // The item at `index` (< size()).
  T* operator[](size_t index) const {
    Compact();
    return items_[index];
  }
  // The last item (the list has no empty slot at its end); the list must not be empty.
  T* back() const { return items_.back(); }
  // The items in order; taking an item out while iterating invalidates the iterators, as in a vector.
  const_iterator begin() const {
    Compact();
    return items_.begin();
  }
  const_iterator end() const {
    Compact();
    return items_.end();
  }

  // True when `item` is in the list.
  bool Contains(const T* item) const {
    if (slots_) return slots_->Contains(item);
    return std::find(items_.rbegin(), items_.rend(), item) != items_.rend();
  }
  // Position of `item`; -1 when it is not in the list.
  ptrdiff_t IndexOf(const T* item) const {
    if (!slots_) {
      const auto it = std::find(items_.begin(), items_.end(), item);
      return it == items_.end() ? -1 : it - items_.begin();
    }
    if (!slots_->Contains(item)) return -1;
    Compact();
    return ptrdiff_t(*slots_->Find(item));
  }

  // Appends `item` (not in the list).
  void push_back(T* item) {
    if (holes_ >= size()) Compact();  // empty slots never take more room than the items
    items_.push_back(item);
    if (slots_) slots_->Set(item, items_.size() - 1);
    else if (items_.size() >= kIndexFrom) BuildIndex();
  }
  // Takes out the last item.
  void pop_back() { Remove(items_.back()); }
  // Inserts `item` (not in the list) at `index` (<= size()).
  void Insert(size_t index, T* item) {
    Compact();
    items_.insert(items_.begin() + ptrdiff_t(index), item);
    if (slots_) Renumber(index, items_.size());
    else if (items_.size() >= kIndexFrom) BuildIndex();
  }
  // Moves the item at `from` to `to` (both < size()), shifting the ones between.
  void Move(size_t from, size_t to) {
    Compact();
    const auto at = [&](size_t i) { return items_.begin() + ptrdiff_t(i); };
    if (from < to) std::rotate(at(from), at(from + 1), at(to + 1));
    else if (to < from) std::rotate(at(to), at(from), at(from + 1));
    if (slots_) Renumber(std::min(from, to), std::max(from, to) + 1);
  }
  // Exchanges the items at `a` and `b` (both < size()).
  void Swap(size_t a, size_t b) {
    Compact();
    std::swap(items_[a], items_[b]);
    if (slots_) {
      slots_->Set(items_[a], a);
      slots_->Set(items_[b], b);
    }
  }
  // Takes `item` out; false when it was not in the list.
  bool Remove(const T* item) {
    if (!slots_) {
      const auto it = std::find(items_.rbegin(), items_.rend(), item);
      if (it == items_.rend()) return false;
      items_.erase(std::next(it).base());
      return true;
    }
    size_t slot;
    if (!slots_->Erase(item, &slot)) return false;
    items_[slot] = nullptr;
    ++holes_;
    while (!items_.empty() && !items_.back()) {
      items_.pop_back();
      --holes_;
    }
    return true;
  }
  // Takes out, in one pass that keeps the order of the rest, every item for which `goes(item)` is
  // true (asked once per item, in order): for many items at once, far cheaper than one Remove each.
  template <class TGoes>
  size_t RemoveIf(TGoes&& goes) {
    Compact();
    const size_t before = items_.size();
    size_t kept = 0;
    for (T* item : items_)
      if (!goes(item)) items_[kept++] = item;
    if (kept == before) return 0;
    items_.resize(kept);
    slots_.reset();
    if (items_.size() >= kIndexFrom) BuildIndex();
    return before - items_.size();
  }
  void clear() {
    items_.clear();
    holes_ = 0;
    slots_.reset();
  }

private:
  static constexpr size_t kIndexFrom = 32;  // below this many items a search is cheaper than a hash

  void BuildIndex() {
    slots_ = std::make_unique<TPointerIndex<T>>();
    slots_->Reserve(items_.size() * 2);
    Renumber(0, items_.size());
  }
  void Renumber(size_t from, size_t to) const {
    for (size_t i = from; i < to; ++i) slots_->Set(items_[i], i);
  }
  // Closes up the empty slots, keeping the items' order.
  void Compact() const {
    if (holes_ == 0) return;
    size_t kept = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
      if (!items_[i]) continue;
      if (kept != i) {
        items_[kept] = items_[i];
        slots_->Set(items_[kept], kept);
      }
      ++kept;
    }
    items_.resize(kept);
    holes_ = 0;
  }

  mutable TSmallPointerVector<T> items_;  // nullptr marks an empty slot (only while indexed)
  mutable size_t holes_ = 0;
  std::unique_ptr<TPointerIndex<T>> slots_;  // item -> slot, for long lists
};

}  // namespace kv

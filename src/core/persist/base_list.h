// Growable lists of fixed-size items in one contiguous block (handed to OpenGL as vertex arrays),
// archived as raw bytes; the vector list base adds bulk operations on the x, y, z of each item.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "core/persist/persistent_object.h"
#include "core/math/vector_types.h"
#include "platform/assertion.h"

namespace kv {

// Base of the typed lists. Items lie in one block of Capacity() x ItemSize() bytes of which the
// first Count() are in use; an append that finds the list full grows it by GrowthDelta() (16)
// items. Index arguments are not checked: reading or writing beyond the count is the caller's error.
class TBaseList : public TPersistentObject {
  KV_CLASS(TBaseList)
public:
  ~TBaseList() override;
  TBaseList(const TBaseList&) = delete;
  TBaseList& operator=(const TBaseList&) = delete;

  // From another list: capacity and count := its count, growth delta copied, and the items copied
  // when it is a list of the same item type (zeros otherwise); nullptr clears the list.
  void Assign(const TPersistent* source) override;
  // Integer 0 (version), count, item size, then count x item size raw bytes.
  void WriteToArchive(TVirtualWriter& writer) const override;
  // Reads what WriteToArchive wrote; an item size other than this list's, or a count beyond the
  // data left, raises EReadError.
  void ReadFromArchive(TVirtualReader& reader) override;

  int Count() const { return count_; }
  // Grows the capacity to exactly `count` when needed; added items are zeroed when ZeroNewItems.
  void SetCount(int count);
  int Capacity() const { return capacity_; }
  // Reallocates to `capacity` items, keeping the contents up to the smaller size; a capacity
  // below the count cuts the count.
  virtual void SetCapacity(int capacity);
  int GrowthDelta() const { return growthDelta_; }
  void SetGrowthDelta(int delta) { growthDelta_ = delta; }
  int ItemSize() const { return itemSize_; }
  // Whether items added by SetCount are zero-filled (on after construction).
  bool ZeroNewItems() const { return zeroNewItems_; }
  void SetZeroNewItems(bool on) { zeroNewItems_ = on; }

  // Appends `n` zeroed items, growing the capacity to exactly what is needed.
  void AppendZeroed(int n);
  // Count := `count` on an empty list, the capacity exactly that, the items left as the allocator
  // gives them: for a reader that writes every item at once (a large block is not cleared first).
  void SetCountForOverwrite(int count);
  // Grows the capacity to at least `n`; never shrinks.
  void EnsureCapacity(int n);
  // One item's worth of scratch memory, kept with the list.
  void* ScratchItem();
  // Count := 0, capacity kept.
  void ResetCount() { count_ = 0; }
  // Count and capacity 0, block freed.
  void Clear();
  // Removes item `index`, moving the later items down.
  void Delete(int index);
  void Exchange(int index1, int index2);
  // Reverses the order of the items.
  void Reverse();

  // The item block.
  void* Data() { return block_; }
  const void* Data() const { return block_; }

protected:
  // Typed lists give their item size; the growth delta is 16.
  explicit TBaseList(int itemSize) : itemSize_(itemSize) {}
  std::byte* ItemBytes(int index) const { return block_ + ptrdiff_t(index) * itemSize_; }
  // Capacity += growth delta when the list is full (single-item appends); the test is inline, as
  // every append makes it.
  void GrowForOneMore() {
    if (count_ == capacity_) GrowByOneStep();
  }
  // The growth delta, at least 1.
  int GrowthStep() const;
  // Count += n, then the capacity grows by whole deltas until it holds the count; returns the
  // index of the first added item (multi-item appends).
  int GrowCountBy(int n);
  void SetCountUnchecked(int count) { count_ = count; }

private:
  void GrowByOneStep();
  // The block size a growth beyond the block asks at least.
  int BlockGrowth() const;

  std::byte* block_ = nullptr;
  std::byte* scratch_ = nullptr;
  int count_ = 0;
  int capacity_ = 0;
  int blockItems_ = 0;  // items the block has room for, at least the capacity (zeroed only up to it)
  int growthDelta_ = 16;
  int itemSize_;
  bool zeroNewItems_ = true;
};

// Lists whose items start with x, y, z singles (12 or 16 bytes apart): vectors, points, angles,
// quaternions.
class TBaseVectorList : public TBaseList {
  KV_CLASS(TBaseVectorList)
public:
  // The base archive, then its own version integer 0.
  void WriteToArchive(TVirtualWriter& writer) const override;
  void ReadFromArchive(TVirtualReader& reader) override;

  // Component-wise minimum and maximum of x, y, z (+inf and -inf for an empty list).
  void ComputeExtents(TAffineVector3f& min, TAffineVector3f& max) const;
  // Sum of the items' x, y, z.
  TAffineVector3f SumItems() const;
  // Normalises each item's x, y, z.
  virtual void NormalizeItems();
  // The largest Manhattan distance between corresponding items; the counts must be equal.
  float MaxSpacingTo(const TBaseVectorList& other) const;
  // Adds `delta` to each item's x, y, z.
  virtual void TranslateItems(const TAffineVector3f& delta);
  // Adds or subtracts the corresponding items of `other` (which holds at least as many).
  void TranslateItemsByList(const TBaseVectorList& other);
  void SubtractItemsByList(const TBaseVectorList& other);
  // Items := rotation angles (radians) interpolated between the lists' items at t; the lists
  // have equal counts; t = 0 and t = 1 copy a list exactly.
  void InterpolateAngles(const TBaseVectorList& list1, const TBaseVectorList& list2, float t);
  // Item := item + other item x f, as rotation angles; equal counts.
  void CombineAngles(const TBaseVectorList& other, float f);
  // Item.xyz += other item.xyz x f; `other` holds at least as many items.
  virtual void CombineItems(const TBaseVectorList& other, float f);
  // Fills the list by interpolating two lists of its kind at t.
  virtual void InterpolateLists(const TBaseVectorList& list1, const TBaseVectorList& list2, float t) = 0;
  // Address of item `index` (its x).
  float* ItemAddress(int index) const { return reinterpret_cast<float*>(ItemBytes(index)); }

protected:
  using TBaseList::TBaseList;
  TAffineVector3f& XYZ(int index) const { return *reinterpret_cast<TAffineVector3f*>(ItemBytes(index)); }
};

// The typed view of a list of `Item`s on `Base` (TBaseList or TBaseVectorList).
template <class Item, class Base>
class TTypedList : public Base {
public:
  Item* List() { return reinterpret_cast<Item*>(this->Data()); }
  const Item* List() const { return reinterpret_cast<const Item*>(this->Data()); }
  Item& operator[](int index) { return List()[index]; }
  const Item& operator[](int index) const { return List()[index]; }
  Item ReadItem(int index) const { return List()[index]; }
  void WriteItem(int index, const Item& item) { List()[index] = item; }
  // The base assign, then the items themselves from a list of the same item type.
  void Assign(const TPersistent* source) override {
    Base::Assign(source);
    auto* same = dynamic_cast<const TTypedList*>(source);
    if (same && same != this && this->Count() > 0)
      std::memcpy(this->Data(), same->Data(), size_t(this->Count()) * sizeof(Item));
  }

protected:
  TTypedList() : Base(int(sizeof(Item))) {}
  // Appends one item, growing by the delta when full; returns its index.
  int AppendItem(const Item& item) {
    this->GrowForOneMore();
    int index = this->Count();
    List()[index] = item;
    this->SetCountUnchecked(index + 1);
    return index;
  }
  // When both lists are of this kind (their counts must be equal): this list takes their count and
  // arrayInterpolate(items of list1, items of list2, t, items of this list, count) fills it.
  template <class ArrayInterpolate>
  void InterpolateItems(const TBaseList& list1, const TBaseList& list2, float t, ArrayInterpolate arrayInterpolate) {
    auto* from = dynamic_cast<const TTypedList*>(&list1);
    auto* to = dynamic_cast<const TTypedList*>(&list2);
    if (!from || !to) return;
    KV_ASSERT_MSG(from->Count() == to->Count(), "InterpolateLists: lists of different counts");
    this->SetCapacity(from->Count());  // may move this list's block, a source too: items read after
    this->SetCountUnchecked(from->Count());
    arrayInterpolate(from->List(), to->List(), t, List(), this->Count());
  }
  // Count += the number of items first, the capacity grows by whole deltas, then the items are stored.
  void AppendSeveral(std::initializer_list<Item> items) {
    int first = this->GrowCountBy(int(items.size()));
    std::copy(items.begin(), items.end(), List() + first);
  }
};

}  // namespace kv

#include "core/persist/base_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "core/math/quaternion.h"
#include "platform/assertion.h"
#include "platform/text_utils.h"

namespace kv {

KV_CLASS_IMPL(TBaseList, TPersistentObject)
KV_CLASS_IMPL(TBaseVectorList, TBaseList)

// ---- TBaseList

namespace {

// A zeroed block of `count` items of `size` bytes, nullptr when there is no memory. A large one comes
// from calloc, which skips the clearing where the system's fresh pages are zero already (a reader
// that fills a large list at once touches it only once); a small one is cleared here, as the C
// library's calloc bypasses its per-thread cache of small blocks and costs more than the clearing.
void* AllocateZeroed(size_t count, size_t size) {
  constexpr size_t kClearedHere = 16384;
  if (size == 0 || count > kClearedHere / size) return std::calloc(count, size);
  void* block = std::malloc(count * size);
  // The compiler would fold the two calls back into calloc: the empty statement hides the block.
  asm volatile("" : "+r"(block));
  if (block) std::memset(block, 0, count * size);
  return block;
}

}  // namespace

TBaseList::~TBaseList() {
  std::free(block_);
  std::free(scratch_);
}

void TBaseList::Assign(const TPersistent* source) {
  if (!source) {
    Clear();
    return;
  }
  auto* list = dynamic_cast<const TBaseList*>(source);
  if (!list) {
    TPersistentObject::Assign(source);
    return;
  }
  if (list == this) return;
  // Typed lists copy the items of their own kind over these zeros; no other list leaves garbage.
  // Items beyond the old capacity come zeroed from SetCapacity.
  const int kept = std::min(capacity_, list->Count());
  if (kept > 0) std::memset(block_, 0, size_t(kept) * size_t(itemSize_));
  SetCapacity(list->Count());
  growthDelta_ = list->growthDelta_;
  count_ = capacity_;
}

void TBaseList::SetCount(int count) {
  KV_ASSERT_MSG(count >= 0, "List count must not be negative");
  // Items beyond the old capacity come zeroed from SetCapacity: only those below it are cleared.
  const int cleared = std::min(count, capacity_) - count_;
  if (zeroNewItems_ && cleared > 0) std::memset(ItemBytes(count_), 0, size_t(cleared) * size_t(itemSize_));
  if (count > capacity_) SetCapacity(count);
  count_ = count;
}

void TBaseList::SetCapacity(int capacity) {
  KV_ASSERT_MSG(capacity >= 0, "List capacity must not be negative");
  if (capacity == capacity_) return;
  if (capacity > capacity_ && capacity <= blockItems_) {
    // The block has room already: the items it adds start zeroed, as after a reallocation.
    std::memset(ItemBytes(capacity_), 0, size_t(capacity - capacity_) * size_t(itemSize_));
    capacity_ = capacity;
    return;
  }
  if (capacity == 0) {
    std::free(block_);
    block_ = nullptr;
    blockItems_ = 0;
  } else if (!block_) {
    // A first block comes zeroed.
    block_ = static_cast<std::byte*>(AllocateZeroed(size_t(capacity), size_t(itemSize_)));
    if (!block_) throw std::bad_alloc();
    blockItems_ = capacity;
  } else {
    // Growing in small steps (appends by the delta) reallocates a growing share ahead, so n appends
    // cost O(n) copies; the capacity stays what was asked. A shrink or a large step is exact.
    const int blockItems = capacity < blockItems_ ? capacity : std::max(capacity, BlockGrowth());
    void* grown = std::realloc(block_, size_t(blockItems) * size_t(itemSize_));
    if (!grown) throw std::bad_alloc();
    block_ = static_cast<std::byte*>(grown);
    blockItems_ = blockItems;
    // Memory beyond the old capacity starts zeroed, so no read ever sees uninitialised bytes.
    if (capacity > capacity_)
      std::memset(ItemBytes(capacity_), 0, size_t(capacity - capacity_) * size_t(itemSize_));
  }
  capacity_ = capacity;
  count_ = std::min(count_, capacity_);
}

// Half the block again, kept within what an int count can address.
int TBaseList::BlockGrowth() const {
  return int(std::min<int64_t>(int64_t(blockItems_) + blockItems_ / 2, std::numeric_limits<int>::max()));
}

// A growth delta set to zero or below still grows by one item, so appends never outrun the block.
int TBaseList::GrowthStep() const { return std::max(growthDelta_, 1); }

void TBaseList::GrowByOneStep() { SetCapacity(capacity_ + GrowthStep()); }

int TBaseList::GrowCountBy(int n) {
  int first = count_;
  count_ += n;
  int capacity = capacity_;
  while (capacity < count_) capacity += GrowthStep();
  SetCapacity(capacity);
  return first;
}

void TBaseList::SetCountForOverwrite(int count) {
  KV_ASSERT_MSG(count >= 0 && count_ == 0, "SetCountForOverwrite needs an empty list");
  if (count != capacity_) {
    std::free(block_);
    block_ = nullptr;
    capacity_ = blockItems_ = 0;
    if (count > 0) {
      block_ = static_cast<std::byte*>(std::malloc(size_t(count) * size_t(itemSize_)));
      if (!block_) throw std::bad_alloc();
      capacity_ = blockItems_ = count;
    }
  }
  count_ = count;
}

void TBaseList::AppendZeroed(int n) {
  if (n <= 0) return;
  // Items beyond the old capacity come zeroed from SetCapacity: only those below it are cleared.
  const int cleared = std::min(count_ + n, capacity_) - count_;
  if (cleared > 0) std::memset(ItemBytes(count_), 0, size_t(cleared) * size_t(itemSize_));
  EnsureCapacity(count_ + n);
  count_ += n;
}

void TBaseList::EnsureCapacity(int n) {
  if (n > capacity_) SetCapacity(n);
}

void* TBaseList::ScratchItem() {
  if (!scratch_) {
    scratch_ = static_cast<std::byte*>(AllocateZeroed(1, size_t(itemSize_)));
    if (!scratch_) throw std::bad_alloc();
  }
  return scratch_;
}

void TBaseList::Clear() {
  std::free(block_);
  block_ = nullptr;
  count_ = capacity_ = blockItems_ = 0;
}

void TBaseList::Delete(int index) {
  std::memmove(ItemBytes(index), ItemBytes(index + 1), size_t(count_ - index - 1) * size_t(itemSize_));
  --count_;
}

void TBaseList::Exchange(int index1, int index2) {
  if (index1 == index2) return;
  void* scratch = ScratchItem();
  std::memcpy(scratch, ItemBytes(index1), size_t(itemSize_));
  std::memcpy(ItemBytes(index1), ItemBytes(index2), size_t(itemSize_));
  std::memcpy(ItemBytes(index2), scratch, size_t(itemSize_));
}

void TBaseList::Reverse() {
  for (int i = 0, j = count_ - 1; i < j; ++i, --j) Exchange(i, j);
}

void TBaseList::WriteToArchive(TVirtualWriter& writer) const {
  TPersistentObject::WriteToArchive(writer);
  writer.WriteInteger(0);  // archive version
  writer.WriteInteger(count_);
  writer.WriteInteger(itemSize_);
  if (count_ > 0) writer.Write(block_, int64_t(count_) * itemSize_);
}

void TBaseList::ReadFromArchive(TVirtualReader& reader) {
  TPersistentObject::ReadFromArchive(reader);
  int version = reader.ReadInteger();
  if (version != 0) RaiseUnknownArchiveVersion(version);
  int count = reader.ReadInteger();
  int itemSize = reader.ReadInteger();
  // The file only describes the items: their size is this list's, and they must all be there.
  if (itemSize != itemSize_)
    throw EReadError(Format("%s archive: item size %d, expected %d", ClassName(), itemSize, itemSize_));
  if (count < 0 || int64_t(count) * itemSize > reader.Stream().Remaining())
    throw EReadError(Format("%s archive: %d items do not fit in the data left", ClassName(), count));
  count_ = 0;
  SetCapacity(count);
  count_ = count;
  if (count > 0) reader.Read(block_, int64_t(count) * itemSize);
}

// ---- TBaseVectorList

void TBaseVectorList::WriteToArchive(TVirtualWriter& writer) const {
  TBaseList::WriteToArchive(writer);
  writer.WriteInteger(0);  // archive version of the vector list part
}

void TBaseVectorList::ReadFromArchive(TVirtualReader& reader) {
  TBaseList::ReadFromArchive(reader);
  int version = reader.ReadInteger();
  if (version != 0) RaiseUnknownArchiveVersion(version);
}

void TBaseVectorList::ComputeExtents(TAffineVector3f& min, TAffineVector3f& max) const {
  constexpr float inf = std::numeric_limits<float>::infinity();
  min = {inf, inf, inf};
  max = {-inf, -inf, -inf};
  for (int i = 0; i < Count(); ++i) {
    const TAffineVector3f& v = XYZ(i);
    for (int k = 0; k < 3; ++k) {
      if (v[k] < min[k]) min[k] = v[k];
      if (v[k] > max[k]) max[k] = v[k];
    }
  }
}

TAffineVector3f TBaseVectorList::SumItems() const {
  TAffineVector3f sum;
  for (int i = 0; i < Count(); ++i) VectorAddAffineInPlace(sum, XYZ(i));
  return sum;
}

void TBaseVectorList::NormalizeItems() {
  for (int i = 0; i < Count(); ++i) VectorNormalizeAffineInPlace(XYZ(i));
}

float TBaseVectorList::MaxSpacingTo(const TBaseVectorList& other) const {
  KV_ASSERT_MSG(other.Count() == Count(), "MaxSpacingTo: lists of different counts");
  float spacing = 0;
  for (int i = 0; i < Count(); ++i) spacing = std::max(spacing, VectorManhattanDistanceAffine(XYZ(i), other.XYZ(i)));
  return spacing;
}

void TBaseVectorList::TranslateItems(const TAffineVector3f& delta) {
  for (int i = 0; i < Count(); ++i) VectorAddAffineInPlace(XYZ(i), delta);
}

void TBaseVectorList::TranslateItemsByList(const TBaseVectorList& other) {
  KV_ASSERT_MSG(other.Count() >= Count(), "TranslateItemsByList: other list too short");
  for (int i = 0; i < Count(); ++i) VectorAddAffineInPlace(XYZ(i), other.XYZ(i));
}

void TBaseVectorList::SubtractItemsByList(const TBaseVectorList& other) {
  KV_ASSERT_MSG(other.Count() >= Count(), "SubtractItemsByList: other list too short");
  for (int i = 0; i < Count(); ++i) VectorSubtractAffineInPlace(XYZ(i), other.XYZ(i));
}

void TBaseVectorList::InterpolateAngles(const TBaseVectorList& list1, const TBaseVectorList& list2, float t) {
  KV_ASSERT_MSG(list1.Count() == list2.Count(), "InterpolateAngles: lists of different counts");
  if (&list1 == &list2 || t == 0) {
    Assign(&list1);
  } else if (t == 1) {
    Assign(&list2);
  } else {
    SetCapacity(list1.Count());
    SetCountUnchecked(list1.Count());
    for (int i = 0; i < Count(); ++i) XYZ(i) = InterpolateRotationAngles(list1.XYZ(i), list2.XYZ(i), t);
  }
}

void TBaseVectorList::CombineAngles(const TBaseVectorList& other, float f) {
  KV_ASSERT_MSG(other.Count() == Count(), "CombineAngles: lists of different counts");
  for (int i = 0; i < Count(); ++i) XYZ(i) = CombineRotationAngles(XYZ(i), other.XYZ(i), f);
}

void TBaseVectorList::CombineItems(const TBaseVectorList& other, float f) {
  KV_ASSERT_MSG(other.Count() >= Count(), "CombineItems: other list too short");
  for (int i = 0; i < Count(); ++i) CombineVectorAffine(XYZ(i), other.XYZ(i), f);
}

}  // namespace kv

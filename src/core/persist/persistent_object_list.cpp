#include "core/persist/persistent_object_list.h"

#include <algorithm>
#include <bit>
#include <memory>

#include "core/persist/value_lists.h"
#include "core/persist/vector_lists.h"
#include "platform/assertion.h"
#include "platform/text_utils.h"

namespace kv {

KV_REGISTER_CLASS(TPersistentObjectList, TPersistentObject)

namespace {
// The engine's list classes that archived object lists name. Referring to them here links their
// registration into every program that reads object lists (a static library drops unreferenced
// object files, and their registration with them).
[[maybe_unused]] const TClassInfo* const kArchivedListClasses[] = {
    TAffineVectorList::StaticClass(), TVectorList::StaticClass(), TTexPointList::StaticClass(),
    TSingleList::StaticClass()};
}  // namespace

void TPersistentObjectList::SetCount(int count) {
  KV_ASSERT_MSG(count >= 0, "List count must not be negative");
  if (count > Capacity()) SetCapacity(count);
  std::fill(slots_ + count_, slots_ + count, nullptr);
  count_ = count;
}

void TPersistentObjectList::SetCapacity(int capacity) {
  capacity = std::max(capacity, 0);
  if (capacity == capacity_) return;
  const int kept = std::min(capacity_, capacity);
  if (capacity > kInlineSlots) {
    // A block holds a power of two of slots, so that growing in small steps (appends by the delta)
    // reallocates at each doubling only: n appends cost O(n) copies. The capacity stays what was asked.
    const size_t blockSlots = std::bit_ceil(size_t(capacity));
    if (slots_ == inline_ || blockSlots != std::bit_ceil(size_t(capacity_))) {
      auto block = std::make_unique_for_overwrite<TObject*[]>(blockSlots);
      std::copy(slots_, slots_ + kept, block.get());
      block_ = std::move(block);
      slots_ = block_.get();
    }
  } else if (slots_ != inline_) {
    std::copy(slots_, slots_ + kept, inline_);
    slots_ = inline_;
    block_.reset();
  }
  std::fill(slots_ + kept, slots_ + capacity, nullptr);
  capacity_ = capacity;
  count_ = std::min(count_, capacity_);
}

// A growth delta set to zero or below still makes room for the next item.
void TPersistentObjectList::Grow() { SetCapacity(Capacity() + std::max(growthDelta_, 1)); }

int TPersistentObjectList::AppendItem(TObject* item) {
  if (count_ == Capacity()) Grow();
  slots_[count_] = item;
  return count_++;
}

void TPersistentObjectList::Insert(int index, TObject* item) {
  if (count_ == Capacity()) Grow();
  std::copy_backward(slots_ + index, slots_ + count_, slots_ + count_ + 1);
  slots_[index] = item;
  ++count_;
}

void TPersistentObjectList::Delete(int index) {
  std::copy(slots_ + index + 1, slots_ + count_, slots_ + index);
  --count_;
}

int TPersistentObjectList::IndexOf(const TObject* item) const {
  for (int i = 0; i < count_; ++i)
    if (slots_[i] == item) return i;
  return -1;
}

int TPersistentObjectList::Remove(const TObject* item) {
  int index = IndexOf(item);
  if (index >= 0) Delete(index);
  return index;
}

void TPersistentObjectList::RemoveAndFree(TObject* item) {
  if (Remove(item) >= 0) delete item;
}

void TPersistentObjectList::Pack() {
  count_ = int(std::remove(slots_, slots_ + count_, nullptr) - slots_);
}

void TPersistentObjectList::Clear() {
  block_.reset();
  slots_ = inline_;
  capacity_ = count_ = 0;
}

void TPersistentObjectList::FreeItems() {
  for (int i = count_ - 1; i >= 0; --i) delete slots_[i];
}

void TPersistentObjectList::ClearAndFreeItems() {
  FreeItems();
  Clear();
}

void TPersistentObjectList::FreeWithItems(TPersistentObjectList* list) {
  if (!list) return;
  list->FreeItems();
  delete list;
}

TObject* TPersistentObjectList::PopLast() {
  if (count_ == 0) return nullptr;
  return slots_[--count_];
}

void TPersistentObjectList::RaiseListIndexError(int) {
  throw EListError("Invalid list index");
}

// ---- archive

void TPersistentObjectList::WriteToArchive(TVirtualWriter& writer) const {
  WriteArchiveHead(writer);
  std::vector<const TClassInfo*> classes;  // named so far, by order of first appearance
  for (int i = 0; i < count_; ++i)
    if (const TPersistentObject* item = WriteArchivedItemClass(writer, i, classes)) item->WriteToArchive(writer);
  writer.WriteListEnd();
}

void TPersistentObjectList::WriteArchiveHead(TVirtualWriter& writer) const {
  TPersistentObject::WriteToArchive(writer);
  writer.WriteInteger(0);  // archive version
  writer.WriteListBegin();
}

const TPersistentObject* TPersistentObjectList::WriteArchivedItemClass(TVirtualWriter& writer, int index,
                                                                       std::vector<const TClassInfo*>& classes) const {
  TObject* item = slots_[index];
  if (!item) {
    writer.WriteBoolean(false);
    writer.WriteInteger(0);
    return nullptr;
  }
  // A pointer value means nothing in another process: only persistent items are archived.
  if (!item->Is<TPersistentObject>())
    throw EWriteError(Format("%s: item %d of class %s cannot be archived", ClassName(), index, item->ClassName()));
  WriteClassReference(writer, item->ClassType(), classes);
  return static_cast<const TPersistentObject*>(item);
}

void TPersistentObjectList::ReadFromArchive(TVirtualReader& reader) {
  ReadFromArchiveWithEvent(reader, [this](TPersistentObject* item) { PrepareReadItem(item); });
}

void TPersistentObjectList::PrepareReadItem(TPersistentObject*) {}

void TPersistentObjectList::ReadFromArchiveWithEvent(TVirtualReader& reader,
                                                     const TItemCreatedEvent& onItemCreated) {
  ReadArchiveHead(reader);
  std::vector<const TClassInfo*> classes;  // named so far, by order of first appearance
  while (!reader.EndOfList()) {
    std::unique_ptr<TPersistentObject> item = CreateArchivedItem(reader, classes);
    if (item) {
      if (onItemCreated) onItemCreated(item.get());
      item->ReadFromArchive(reader);
    }
    AppendItem(item.release());
  }
  reader.ReadListEnd();
}

void TPersistentObjectList::ReadArchiveHead(TVirtualReader& reader) {
  ClearAndFreeItems();
  TPersistentObject::ReadFromArchive(reader);
  int version = reader.ReadInteger();
  if (version != 0) RaiseUnknownArchiveVersion(version);
  reader.ReadListBegin();
}

std::unique_ptr<TPersistentObject> TPersistentObjectList::CreateArchivedItem(TVirtualReader& reader,
                                                                             std::vector<const TClassInfo*>& classes) {
  const TClassInfo* cls = nullptr;
  switch (reader.NextValueType()) {
    case vaInt8:
    case vaInt16:
    case vaInt32: {
      int index = reader.ReadInteger();
      if (index < 0 || index >= int(classes.size()))
        throw EReadError(Format("Broken ObjectList archive: class index %d out of bounds", index));
      cls = classes[size_t(index)];
      break;
    }
    case vaString:
    case vaLString: {
      cls = FindClass(reader.ReadString());
      if (!cls->InheritsFrom(TPersistentObject::StaticClass()) || !cls->Create)
        throw EReadError(Format("Broken ObjectList archive: %s is not a persistent class", cls->Name));
      classes.push_back(cls);
      break;
    }
    case vaFalse:
    case vaTrue:
      // Only nil is stored this way; any other pointer value is meaningless here.
      reader.ReadBoolean();
      if (reader.ReadInteger() != 0) throw EReadError("Broken ObjectList archive");
      return nullptr;
    default:
      throw EReadError("Broken ObjectList archive");
  }
  return std::unique_ptr<TPersistentObject>(static_cast<TPersistentObject*>(cls->Create(nullptr)));
}

}  // namespace kv

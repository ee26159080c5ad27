// The owned item collection.
#include "platform/collection.h"

#include <algorithm>
#include <memory>

#include "platform/assertion.h"
#include "platform/exceptions.h"

namespace kv {

// Keeps an ordered list that owns its items, each item pointing back at the list that holds it.
// Joining goes through InsertItem, which sets that pointer and a new ID; leaving goes through
// RemoveItem, or through the bulk pass of DeleteItemsIf, and both clear the pointer. A cleared
// pointer tells the item's destructor that there is no list left to leave. Changes end in Changed,
// which calls the Update hook at once, or stays silent while the update count is above zero and
// leaves the signal to EndUpdate.
KV_REGISTER_CLASS(TCollectionItem, TPersistent)
KV_CLASS_IMPL(TCollection, TPersistent)

// ---- TCollectionItem

TCollectionItem::~TCollectionItem() {
  // Deleted directly: its descendant parts are gone already, so no hook sees it.
  if (collection_) collection_->RemoveItem(this, false);
}

// Leaves the old collection before joining the new one, so the item is never in two lists.
// InsertItem gives it a new ID there, while an item merely detached keeps its last one.
void TCollectionItem::SetCollection(TCollection* collection) {
  if (collection == collection_) return;
  KV_ASSERT_MSG(!collection || InheritsFrom(collection->itemClass_),
                "Item class does not fit the collection");
  if (collection_) collection_->RemoveItem(this, true);
  if (collection) collection->InsertItem(this, collection->Count());
}

int TCollectionItem::Index() const { return collection_ ? collection_->IndexOf(this) : -1; }

void TCollectionItem::SetIndex(int index) {
  if (!collection_) return;
  auto& items = collection_->items_;
  int from = Index();
  // This item is in the list, so the upper bound is at least 0. With 5 items, 9 becomes 4 and -3
  // becomes 0.
  int to = std::clamp(index, 0, int(items.size()) - 1);
  if (from == to) return;
  items.Move(size_t(from), size_t(to));
  Changed(true);
}

TPersistent* TCollectionItem::GetOwner() const { return collection_; }

std::string TCollectionItem::GetNamePath() const {
  if (!collection_) return ClassName();
  return collection_->GetNamePath() + "[" + std::to_string(Index()) + "]";
}

void TCollectionItem::Changed(bool allItems) {
  if (collection_) collection_->Changed(allItems ? nullptr : this);
}

// ---- TCollection

TCollection::TCollection(const TClassInfo* itemClass, TPersistent* owner)
    : itemClass_(itemClass ? itemClass : TCollectionItem::StaticClass()), owner_(owner) {
  KV_ASSERT_MSG(itemClass_->InheritsFrom(TCollectionItem::StaticClass()) && itemClass_->Create,
                "Collection item class must be a creatable TCollectionItem");
}

TCollection::~TCollection() {
  ++updateCount_;  // no change hook runs on a collection being destroyed
  while (!items_.empty()) FreeItem(items_.back());
}

TCollectionItem* TCollection::Items(int index) const {
  CheckIndex(index);
  return items_[size_t(index)];
}

int TCollection::IndexOf(const TCollectionItem* item) const {
  return int(items_.IndexOf(item));
}

TCollectionItem* TCollection::Add() { return Insert(Count()); }

TCollectionItem* TCollection::Insert(int index) {
  std::unique_ptr<TObject> made(itemClass_->Create(nullptr));
  // The class registry answers at once what dynamic_cast searches for.
  KV_ASSERT_MSG(made && made->Is<TCollectionItem>(), "Collection item class must be a creatable TCollectionItem");
  auto* item = static_cast<TCollectionItem*>(made.get());
  made.release();
  InsertItem(item, std::clamp(index, 0, Count()));
  return item;
}

void TCollection::Delete(int index) { FreeItem(Items(index)); }

void TCollection::DeleteItem(TCollectionItem* item) {
  KV_ASSERT_MSG(item && item->collection_ == this, "DeleteItem needs an item of the collection");
  FreeItem(item);
}

void TCollection::Clear() {
  if (items_.empty()) return;
  BeginUpdate();
  while (!items_.empty()) FreeItem(items_.back());
  EndUpdate();
}

void TCollection::DeleteItemsIf(const std::function<bool(TCollectionItem*)>& goes) {
  std::vector<TCollectionItem*> gone;
  for (TCollectionItem* item : items_)
    if (goes(item)) gone.push_back(item);
  if (gone.empty()) return;
  BeginUpdate();
  // No picked item is taken out until all have been announced, so the hook can still ask each for
  // its Index.
  for (TCollectionItem* item : gone) Notify(item, cnDeleting);
  // Each goes in the order Notify was told: the marks are the items' own collection pointers.
  for (TCollectionItem* item : gone) item->collection_ = nullptr;
  items_.RemoveIf([](const TCollectionItem* item) { return item->collection_ == nullptr; });
  for (TCollectionItem* item : gone) delete item;
  EndUpdate();
}

// IDs are not positions: add three items to a new collection (IDs 0, 1, 2), delete the first, and
// ID 2 is at index 1.
TCollectionItem* TCollection::FindItemID(int id) const {
  for (TCollectionItem* item : items_)
    if (item->id_ == id) return item;
  return nullptr;
}

void TCollection::Exchange(int a, int b) {
  CheckIndex(a);
  CheckIndex(b);
  items_.Swap(size_t(a), size_t(b));
  Changed();
}

void TCollection::EndUpdate() {
  KV_ASSERT_MSG(updateCount_ > 0, "Unbalanced collection update");
  // The count drops before Changed tests it. In nested updates it goes 2, 1, 0, and only the last
  // step signals.
  if (--updateCount_ == 0) Changed();
}

void TCollection::Assign(const TPersistent* source) {
  auto* other = dynamic_cast<const TCollection*>(source);
  if (!other) return TPersistent::Assign(source);
  // Clear would otherwise free the very items about to be copied.
  if (other == this) return;
  BeginUpdate();
  Clear();
  // Copies are of this collection's item class and get new IDs, since Clear leaves nextId_ alone:
  // after IDs 0 to 2 the first copy gets 3.
  for (TCollectionItem* sourceItem : other->items_) Add()->Assign(sourceItem);
  EndUpdate();
}

void TCollection::Changed(TCollectionItem* item) {
  if (updateCount_ == 0) Update(item);
}

void TCollection::InsertItem(TCollectionItem* item, int index) {
  items_.Insert(size_t(index), item);
  // Pointer and ID are set before Notify, so the hook can already use the item's Index and ID.
  item->collection_ = this;
  item->id_ = nextId_++;
  Notify(item, cnAdded);
  Changed();
}

// Notify still finds the item in the list; the Update that RemoveItem may trigger does not, though
// the item is freed only afterwards.
void TCollection::FreeItem(TCollectionItem* item) {
  Notify(item, cnDeleting);
  RemoveItem(item, false);
  delete item;
}

void TCollection::RemoveItem(TCollectionItem* item, bool extracting) {
  if (extracting) Notify(item, cnExtracting);
  items_.Remove(item);
  item->collection_ = nullptr;
  Changed();
}

void TCollection::CheckIndex(int index) const {
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace kv

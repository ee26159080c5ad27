// TCollection and TCollectionItem: an owned, ordered list of items of one class (or its
// descendants), each with an index and a stable ID, telling the collection of every change
// through one virtual hook (Update) that owners override instead of being told by casts.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/indexed_list.h"
#include "platform/persistent.h"

namespace kv {

class TCollection;

// What Notify reports about an item.
enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

// One item. It joins a collection through TCollection::Add or SetCollection, once fully made;
// deleting an item takes it out of its collection first.
class TCollectionItem : public TPersistent {
  KV_CLASS(TCollectionItem)
public:
  TCollectionItem() = default;
  ~TCollectionItem() override;
  TCollectionItem(const TCollectionItem&) = delete;
  TCollectionItem& operator=(const TCollectionItem&) = delete;

  // The collection holding the item; nullptr when detached.
  TCollection* Collection() const { return collection_; }
  // Moves the item to the end of `collection` (nullptr: detaches it, and the caller owns it); an
  // item of a class the collection does not hold fails an assertion and stays where it was.
  void SetCollection(TCollection* collection);
  // Position in the collection; -1 when detached.
  int Index() const;
  // Moves the item to `index` (clamped to the collection) and signals the whole collection.
  void SetIndex(int index);
  // Number given when the item joined its collection, unique in it and never reused.
  int ID() const { return id_; }
  // The text editors show; the class name unless a descendant names its items.
  virtual std::string DisplayName() const { return ClassName(); }
  TPersistent* GetOwner() const override;
  // "<collection path>[<index>]".
  std::string GetNamePath() const override;

protected:
  // Tells the collection of a change: of this item alone, or of every item when allItems.
  void Changed(bool allItems);

private:
  friend class TCollection;
  TCollection* collection_ = nullptr;
  int id_ = 0;
};

// The list. It owns its items and frees them when deleted, cleared or destroyed.
class TCollection : public TPersistent {
  KV_CLASS(TCollection)
public:
  // Items of `itemClass` (TCollectionItem or a creatable descendant) belonging to `owner`.
  explicit TCollection(const TClassInfo* itemClass, TPersistent* owner = nullptr);
  ~TCollection() override;
  TCollection(const TCollection&) = delete;
  TCollection& operator=(const TCollection&) = delete;

  const TClassInfo* ItemClass() const { return itemClass_; }
  int Count() const { return int(items_.size()); }
  // The item at `index`; raises EListError "List index out of bounds (<index>)" outside the list.
  TCollectionItem* Items(int index) const;
  template <class T>
  T* ItemAs(int index) const { return static_cast<T*>(Items(index)); }
  // Position of `item`; -1 when it is not in this collection.
  int IndexOf(const TCollectionItem* item) const;
  // A new item of the item class at the end / at `index` (clamped).
  TCollectionItem* Add();
  TCollectionItem* Insert(int index);
  // Frees the item at `index` (bounds checked as Items).
  void Delete(int index);
  // Frees `item`, an item of this collection, as Delete frees it by its index (without finding it).
  void DeleteItem(TCollectionItem* item);
  // Frees every item, the last first, with one change signal.
  void Clear();
  // Frees every item `goes` picks (asked once per item, in order), each told to Notify as Delete
  // tells it, taken out in one pass and with one change signal: for many items at once.
  void DeleteItemsIf(const std::function<bool(TCollectionItem*)>& goes);
  // The item with that ID; nullptr when none.
  TCollectionItem* FindItemID(int id) const;
  // Exchanges the items at two positions (bounds checked as Items).
  void Exchange(int a, int b);

  // Changes inside an update signal once, at the outermost EndUpdate.
  virtual void BeginUpdate() { ++updateCount_; }
  virtual void EndUpdate();
  int UpdateCount() const { return updateCount_; }

  // Replaces the items by copies of another collection's (each item assigned from its source).
  void Assign(const TPersistent* source) override;
  TPersistent* GetOwner() const override { return owner_; }
  TPersistent* Owner() const { return owner_; }

protected:
  // The hook owners override: `item` changed, or the whole collection when nullptr.
  virtual void Update(TCollectionItem* item) { (void)item; }
  // Told when an item joins, is about to leave (extracting) or is about to be freed (deleting).
  virtual void Notify(TCollectionItem* item, TCollectionNotification action) {
    (void)item; (void)action;
  }
  // Signals `item` (or the whole collection for nullptr) unless an update is running.
  void Changed(TCollectionItem* item = nullptr);

private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* item, int index);
  // Takes the item out; `extracting` tells Notify (the caller keeps the item).
  void RemoveItem(TCollectionItem* item, bool extracting);
  // Notifies cnDeleting, takes the item out and frees it.
  void FreeItem(TCollectionItem* item);
  void CheckIndex(int index) const;

  const TClassInfo* itemClass_;
  TPersistent* owner_;
  TIndexedList<TCollectionItem> items_;
  int nextId_ = 0;
  int updateCount_ = 0;
};

}  // namespace kv

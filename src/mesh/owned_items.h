// The owning lists of the mesh model (mesh objects, face groups, morph targets) hold items that know
// their list: these helpers free and read such items, keeping both sides of the link right.
#pragma once
#include "core/persist/persistent_object_list.h"

namespace kv {

// Reads an object list whose items must derive from `itemBase`: any other class is refused with
// EReadError "Broken ObjectList archive: <class> is not a <base>" before it reads anything; each
// accepted item goes to `prepare` (when given) before it reads itself. Nil items are dropped (they
// carry nothing, and the users of these lists expect objects).
void ReadTypedObjectList(TPersistentObjectList& list, TVirtualReader& reader, const TClassInfo* itemBase,
                         const TPersistentObjectList::TItemCreatedEvent& prepare = {});

// Frees every item of `list` (items of class Item, which leave their owner list when destroyed
// unless their owner is reset first), then empties it.
template <class Item>
void FreeOwnedItems(TPersistentObjectList& list) {
  for (int i = list.Count() - 1; i >= 0; --i) {
    if (auto* item = static_cast<Item*>(list.ReadItem(i))) {
      item->SetOwner(nullptr);
      delete item;
    }
  }
  list.TPersistentObjectList::Clear();
}

// Replaces the items of `list` with those read, each of class Item (or derived) and owned by `list`.
template <class Item, class List>
void ReadOwnedItems(List& list, TVirtualReader& reader) {
  list.Clear();
  ReadTypedObjectList(list, reader, Item::StaticClass());
  for (int i = 0; i < list.Count(); ++i) static_cast<Item*>(list.ReadItem(i))->SetOwner(&list);
}

}  // namespace kv

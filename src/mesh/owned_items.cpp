// Reading the mesh model's typed object lists.
#include "mesh/owned_items.h"

#include "platform/text_utils.h"

namespace kv {

// Hooks into the list's own reader, so an item of the wrong class stops the read by exception;
// packing comes last, and closing the gaps can shift later indices down.
void ReadTypedObjectList(TPersistentObjectList& list, TVirtualReader& reader, const TClassInfo* itemBase,
                         const TPersistentObjectList::TItemCreatedEvent& prepare) {
  list.ReadFromArchiveWithEvent(reader, [&](TPersistentObject* item) {
    if (!item->InheritsFrom(itemBase))
      throw EReadError(Format("Broken ObjectList archive: %s is not a %s", item->ClassName(), itemBase->Name));
    if (prepare) prepare(item);
  });
  list.Pack();
}

}  // namespace kv

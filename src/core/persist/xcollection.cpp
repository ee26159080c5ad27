/*
 * Keeps ordered lists of items of mixed classes, copies them and carries them through streams.
 * Item classes enter a process-wide registry by their facts record; Create turns such a record
 * into a new item and attaches it to a collection that accepts the class. Loading takes each
 * item's class by name or by index, checks it, creates the item and lets it read its own data, so
 * a class must be registered before a stream naming it is read. An item's owner_ and the
 * collection's items_ are kept in step by Attach, Detach and RemoveAll.
 */
#include "core/persist/xcollection.h"

#include <algorithm>
#include <memory>

#include "core/persist/persistent_object.h"
#include "platform/assertion.h"
#include "platform/text_utils.h"

namespace kv {

KV_CLASS_IMPL(TXCollectionItem, TPersistent)
KV_CLASS_IMPL(TXCollection, TPersistent)

// ---- item-class registry

namespace {
// The list is built on the first call, so item classes can register from static initialisers
// whatever order the source files are initialised in.
std::vector<const TXCollectionItemClass*>& ItemClassRegistry() {
  static std::vector<const TXCollectionItemClass*> classes;
  return classes;
}
}  // namespace

void AddXCollectionItemClass(const TXCollectionItemClass* itemClass) {
  auto& classes = ItemClassRegistry();
  if (std::find(classes.begin(), classes.end(), itemClass) == classes.end()) classes.push_back(itemClass);
}

const TXCollectionItemClass* LookUpXCollectionItemClass(const std::string& name) {
  for (const TXCollectionItemClass* itemClass : ItemClassRegistry())
    if (name == itemClass->ClassName()) return itemClass;
  return nullptr;
}

TXCollectionItem* TXCollectionItemClass::Create(TXCollection* collection) const {
  KV_ASSERT_MSG(New, "Abstract collection item class");
  if (collection && !collection->AcceptsItemClass(this)) {
    std::string message = std::string("Addition of ") + ClassName() + " to " +
                          collection->ClassName() + " rejected.";
    AssertionFailed(message.c_str(), __FILE__, __LINE__);
  }
  // Held until the item is attached and named: if either step throws, the item is deleted and its
  // destructor takes it out of the collection again.
  std::unique_ptr<TXCollectionItem> item(New());
  if (collection) collection->Attach(item.get());
  item->SetName(DisplayCaption());
  return item.release();
}

// ---- TXCollectionItem

TXCollectionItem::~TXCollectionItem() {
  if (owner_) owner_->Detach(this);
}

const TXCollectionItemClass* TXCollectionItem::ItemClass() const {
  return XCollectionItemClassOf<TXCollectionItem>();
}

void TXCollectionItem::Assign(const TPersistent* source) {
  if (auto* item = dynamic_cast<const TXCollectionItem*>(source)) {
    SetName(item->Name());
    return;
  }
  TPersistent::Assign(source);
}

void TXCollectionItem::SaveToWriter(TVirtualWriter& writer) const {
  writer.WriteInteger(0);  // archive version
  writer.WriteString(name_);
}

void TXCollectionItem::LoadFromReader(TVirtualReader& reader) {
  int version = reader.ReadInteger();
  if (version != 0) TPersistentObject::RaiseUnknownArchiveVersion(ClassType(), version);
  SetName(reader.ReadString());
}

TPersistent* TXCollectionItem::GetOwner() const { return owner_; }

int TXCollectionItem::PositionInOwner() const {
  if (!owner_) return -1;
  auto& items = owner_->items_;
  return int(std::find(items.begin(), items.end(), this) - items.begin());
}

std::string TXCollectionItem::GetNamePath() const {
  if (!owner_) return TPersistent::GetNamePath();
  return Format("%s[%d]", owner_->GetNamePath().c_str(), PositionInOwner());
}

// ---- TXCollection

TXCollection::~TXCollection() { RemoveAll(); }

void TXCollection::Attach(TXCollectionItem* item) {
  item->owner_ = this;
  items_.push_back(item);
  ItemsChanged();
}

// Reached from the item's destructor; the item is out of the list before ItemsChanged runs.
void TXCollection::Detach(TXCollectionItem* item) {
  auto at = std::find(items_.begin(), items_.end(), item);
  if (at != items_.end()) items_.erase(at);
  item->owner_ = nullptr;
  ItemsChanged();
}

void TXCollection::Assign(const TPersistent* source) {
  if (!source) {
    RemoveAll();
  } else if (source->ClassType() == ClassType()) {
    // Without this test RemoveAll would empty the source before it is copied.
    if (source == this) return;
    RemoveAll();
    for (const TXCollectionItem* from : static_cast<const TXCollection*>(source)->items_)
      from->ItemClass()->Create(this)->Assign(from);
  } else {
    TPersistent::Assign(source);
  }
}

const TXCollectionItemClass* TXCollection::BaseItemClass() const {
  return XCollectionItemClassOf<TXCollectionItem>();
}

bool TXCollection::AcceptsItemClass(const TXCollectionItemClass* itemClass) const {
  if (!itemClass->CanAddTo(*this)) return false;
  // One-only classes are tested in both directions. If B descends from the one-only class A, a
  // present B refuses A by the first test, and a present A refuses B by the second.
  for (const TXCollectionItem* item : items_) {
    const TXCollectionItemClass* present = item->ItemClass();
    if (itemClass->OnlyOneAllowed() && present->InheritsFrom(itemClass)) return false;
    if (present->OnlyOneAllowed() && itemClass->InheritsFrom(present)) return false;
  }
  return true;
}

std::string TXCollection::GetNamePath() const {
  std::string ownerPath = owner_ ? owner_->GetNamePath() : std::string();
  return ownerPath.empty() ? std::string(ClassName()) : ownerPath + ".XCollection";
}

int TXCollection::FindIndexOfClass(const TXCollectionItemClass* itemClass) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i]->InheritsFrom(itemClass->Info)) return int(i);
  return -1;
}

// The list is moved into a local first, so deleting an item does not touch the list being walked,
// and ItemsChanged runs once for the whole removal.
void TXCollection::RemoveAll() {
  const TSmallPointerVector<TXCollectionItem> items = std::move(items_);
  for (TXCollectionItem* item : items) {
    item->owner_ = nullptr;  // detached first, so that the item leaves the list alone
    delete item;
  }
  ItemsChanged();
}

void TXCollection::FinishLoading() {
  for (TXCollectionItem* item : items_) item->FinishLoading();
}

// ---- stream form

void TXCollection::SaveToWriter(TVirtualWriter& writer) const {
  // Items of classes A, B, A are stored as 3, name A, data, name B, data, index 0, data.
  writer.WriteInteger(Count());
  std::vector<const TClassInfo*> classes;  // named so far, by order of first appearance
  for (const TXCollectionItem* item : items_) {
    WriteClassReference(writer, item->ClassType(), classes);
    item->SaveToWriter(writer);
  }
}

const TXCollectionItemClass* TXCollection::ReadItemClass(
    TVirtualReader& reader, std::vector<const TXCollectionItemClass*>& classes) const {
  TValueType type = reader.NextValueType();
  if (type == vaString || type == vaLString) {
    std::string name = reader.ReadString();
    const TXCollectionItemClass* itemClass = LookUpXCollectionItemClass(name);
    // Loading has to stop here: no length is stored with an item, so the data of an unknown class
    // cannot be skipped.
    if (!itemClass) throw EReadError("Class " + name + " unknown. Add the relevant unit to your \"uses\".");
    classes.push_back(itemClass);
    return itemClass;
  }
  int index = reader.ReadInteger();
  if (index < 0 || index >= int(classes.size()))
    throw EReadError(Format("%s: item class index %d out of bounds", ClassName(), index));
  return classes[size_t(index)];
}

void TXCollection::LoadFromReader(TVirtualReader& reader) {
  RemoveAll();
  int count = reader.ReadInteger();
  // Each item takes up room in the stream, so a count above what remains cannot be true and is
  // refused before the loop starts.
  if (count < 0 || count > reader.Stream().Remaining())
    throw EReadError(Format("%s: item count %d does not fit the data", ClassName(), count));
  std::vector<const TXCollectionItemClass*> classes;  // read so far, by order of first appearance
  for (int i = 0; i < count; ++i) {
    const TXCollectionItemClass* itemClass = ReadItemClass(reader, classes);
    // What a stream asks for is checked here: a refusal is bad data, not a programming error.
    if (!itemClass->New || !AcceptsItemClass(itemClass))
      throw EReadError(std::string("Addition of ") + itemClass->ClassName() + " to " + ClassName() +
                       " rejected.");
    // Create has already attached the item. If reading its data throws, the pointer deletes it and
    // the destructor detaches it; after a full read the collection alone owns it.
    std::unique_ptr<TXCollectionItem> item(itemClass->Create(this));
    item->LoadFromReader(reader);
    item.release();
  }
}

}  // namespace kv

// Extensible item collections: per-owner lists of items whose classes register themselves, so that
// a collection can store each item's class name and recreate the right class when read back.
// Scene objects keep their behaviours and effects in such collections.
#pragma once
#include <string>
#include <type_traits>
#include <vector>

#include "core/persist/binary_archive.h"
#include "platform/persistent.h"
#include "platform/small_pointer_vector.h"

namespace kv {

class TXCollection;
class TXCollectionItem;

// The class-level facts of an item class (what each item class answers without an instance).
struct TXCollectionItemClass {
  const TClassInfo* Info;                  // name and ancestry
  TXCollectionItem* (*New)();              // a fresh detached item; nullptr for abstract classes
  std::string (*DisplayCaption)();         // the name a new item gets
  std::string (*DisplayDescription)();     // a longer text; the caption unless the class gives one
  std::string (*CategoryName)();           // group of the class in editors; empty in the base
  bool (*OnlyOneAllowed)();                // at most one item of the class (and descendants) per collection
  bool (*CanAddTo)(const TXCollection& collection);  // whether the class may join that collection

  const char* ClassName() const { return Info->Name; }
  bool InheritsFrom(const TXCollectionItemClass* other) const { return Info->InheritsFrom(other->Info); }
  // A new item of this class named after its caption and, when `collection` is given, appended to
  // it; a collection that refuses the class fails the assertion
  // "Addition of <item class> to <collection class> rejected.".
  TXCollectionItem* Create(TXCollection* collection) const;
};

// The facts of item class T, taken from its static members.
template <class T>
const TXCollectionItemClass* XCollectionItemClassOf();

// In an item class body: declares its class information and its item-class facts.
#define KV_XCOLLECTION_ITEM(Name)                                  \
  KV_CLASS(Name)                                                   \
  const ::kv::TXCollectionItemClass* ItemClass() const override {  \
    return ::kv::XCollectionItemClassOf<Name>();                   \
  }

// Base of collection items. Item classes hide the static class queries below to answer for
// themselves, declare KV_XCOLLECTION_ITEM and are registered with AddXCollectionItemClass.
class TXCollectionItem : public TPersistent {
  KV_CLASS(TXCollectionItem)
public:
  TXCollectionItem() = default;
  TXCollectionItem(const TXCollectionItem&) = delete;
  TXCollectionItem& operator=(const TXCollectionItem&) = delete;
  // Leaves the owner collection.
  ~TXCollectionItem() override;

  static std::string DisplayCaption() { return {}; }
  static std::string DisplayDescription() { return {}; }
  static std::string CategoryName() { return {}; }
  static bool OnlyOneAllowed() { return false; }
  static bool CanAddTo(const TXCollection&) { return true; }
  virtual const TXCollectionItemClass* ItemClass() const;

  // From another item: copies Name; other sources go to the platform's assign.
  void Assign(const TPersistent* source) override;
  const std::string& Name() const { return name_; }
  virtual void SetName(const std::string& name) { name_ = name; }
  // The item's data: integer 0 (version) and Name; subclasses append their fields after these.
  virtual void SaveToWriter(TVirtualWriter& writer) const;
  // Reads what SaveToWriter wrote; another version raises EFilerError "<class> : unknown archive version <n>".
  virtual void LoadFromReader(TVirtualReader& reader);
  // Called once its whole collection was read; empty here.
  virtual void FinishLoading() {}

  // The collection holding the item; nullptr when detached.
  TXCollection* Owner() const { return owner_; }
  TPersistent* GetOwner() const override;
  // Index in the owner collection; -1 without owner.
  int PositionInOwner() const;
  // "<collection name path>[<index>]"; without owner the class name.
  std::string GetNamePath() const override;

private:
  friend class TXCollection;
  TXCollection* owner_ = nullptr;
  std::string name_;
};

// An ordered, owning list of items of registered classes, which decides the classes it accepts.
class TXCollection : public TPersistent {
  KV_CLASS(TXCollection)
public:
  using TOwnerClass = TPersistent;
  explicit TXCollection(TPersistent* owner = nullptr) : owner_(owner) {}
  TXCollection(const TXCollection&) = delete;
  TXCollection& operator=(const TXCollection&) = delete;
  // Frees every item.
  ~TXCollection() override;

  // nullptr empties the collection; a collection of exactly this class is copied item by item
  // (new items of the source items' classes); other sources raise the assign error and leave
  // this collection unchanged.
  void Assign(const TPersistent* source) override;
  // The class every item of this collection derives from.
  virtual const TXCollectionItemClass* BaseItemClass() const;
  // False when the class refuses this collection (CanAddTo), when it allows one instance and one
  // of it (or a descendant) is present, or when it descends from a present one-only class.
  virtual bool AcceptsItemClass(const TXCollectionItemClass* itemClass) const;

  int Count() const { return int(items_.size()); }
  TXCollectionItem* ItemAt(int index) const { return items_[size_t(index)]; }
  TXCollectionItem* operator[](int index) const { return ItemAt(index); }
  // Where the items are stored (valid until the next change of the collection), for fetching ahead.
  TXCollectionItem* const* ItemStorage() const { return items_.data(); }
  TPersistent* GetOwner() const override { return owner_; }
  // "<owner name path>.XCollection" when the owner has a name path, else the class name.
  std::string GetNamePath() const override;
  // Index of the first item of the class or a descendant; -1 when none.
  int FindIndexOfClass(const TXCollectionItemClass* itemClass) const;
  template <class T>
  int FindIndexOfClass() const { return FindIndexOfClass(XCollectionItemClassOf<T>()); }
  // Frees every item.
  void RemoveAll();

  // Stream form: integer item count; per item its class (the name the first time the class
  // occurs, else its index among the classes named so far), then the item's own data.
  void SaveToWriter(TVirtualWriter& writer) const;
  // Replaces the items with those of the stream. An unknown class name, a class index out of
  // range, a refused class or bad item data raise a reader error (EFilerError); the items read
  // before it stay.
  void LoadFromReader(TVirtualReader& reader);
  // FinishLoading of every item, in order; the owner calls it when its whole stream was read.
  void FinishLoading();

protected:
  // Told after an item joined or left the collection (not while the collection is destroyed).
  virtual void ItemsChanged() {}

private:
  friend class TXCollectionItem;
  friend struct TXCollectionItemClass;
  void Attach(TXCollectionItem* item);
  void Detach(TXCollectionItem* item);
  const TXCollectionItemClass* ReadItemClass(TVirtualReader& reader,
                                             std::vector<const TXCollectionItemClass*>& classes) const;

  TPersistent* owner_;
  // Most collections hold one item (a node's one behaviour), which then takes no heap block.
  TSmallPointerVector<TXCollectionItem> items_;
};

// Adds an item class to the process-wide registry (no duplicates); item modules call it at start.
void AddXCollectionItemClass(const TXCollectionItemClass* itemClass);
template <class T>
void AddXCollectionItemClass() { AddXCollectionItemClass(XCollectionItemClassOf<T>()); }
// The registered item class with exactly that class name (letter case counts); nullptr when none.
const TXCollectionItemClass* LookUpXCollectionItemClass(const std::string& name);

// In an item class's .cpp: defines its class information and registers it as an item class.
#define KV_REGISTER_XCOLLECTION_ITEM(Name, Parent) \
  KV_CLASS_IMPL(Name, Parent)                      \
  static const bool kv_xitem_registered_##Name =   \
      (::kv::AddXCollectionItemClass<Name>(), true);

template <class T>
const TXCollectionItemClass* XCollectionItemClassOf() {
  static_assert(std::is_base_of_v<TXCollectionItem, T>);
  static const TXCollectionItemClass itemClass{
      T::StaticClass(),
      [] {
        if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>)
          return static_cast<TXCollectionItem* (*)()>(nullptr);
        else
          return +[]() -> TXCollectionItem* { return new T(); };
      }(),
      &T::DisplayCaption,
      // A class that does not describe itself is described by its caption.
      &T::DisplayDescription == &TXCollectionItem::DisplayDescription ? &T::DisplayCaption
                                                                      : &T::DisplayDescription,
      &T::CategoryName,
      &T::OnlyOneAllowed,
      &T::CanAddTo,
  };
  return &itemClass;
}

}  // namespace kv

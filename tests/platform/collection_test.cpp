// The owned item collection: ownership, order, IDs, the change hook and copying.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/collection.h"
#include "platform/exceptions.h"

namespace kv {
namespace {

// A collection item with a text to tell it by and a count of live objects, through which the tests
// see who frees what. The logging collection below is built on it and records the hooks as
// strings, and Texts reads a collection's order back. Writing Text directly is silent, whereas
// SetText reports the change to the collection, so a test picks one or the other according to
// whether it checks the log.
class TNamedItem : public TCollectionItem {
  KV_CLASS(TNamedItem)
public:
  std::string Text;
  static inline int liveCount = 0;
  TNamedItem() { ++liveCount; }
  ~TNamedItem() override { --liveCount; }
  void SetText(const std::string& text) {
    Text = text;
    Changed(false);
  }
  // An item without text shows its class name, which is why the log reads "added TNamedItem" for
  // one just made.
  std::string DisplayName() const override { return Text.empty() ? ClassName() : Text; }
  void Assign(const TPersistent* source) override {
    // Copies from another named item and leaves any other source to the base class.
    if (auto* other = dynamic_cast<const TNamedItem*>(source)) Text = other->Text;
    else TCollectionItem::Assign(source);
  }
};
KV_CLASS_IMPL(TNamedItem, TCollectionItem)

// Records the hooks, as an owner overriding them would see them.
class TLoggingCollection : public TCollection {
public:
  TLoggingCollection() : TCollection(TNamedItem::StaticClass()) {}
  std::vector<std::string> Log;

protected:
  void Update(TCollectionItem* item) override {
    // A null item means the collection as a whole changed. Otherwise only that item did.
    Log.push_back(item ? "update " + item->DisplayName() : "update all");
  }
  void Notify(TCollectionItem* item, TCollectionNotification action) override {
    // Indexed by the action's value, so the order must match the enumerators of
    // TCollectionNotification.
    static const char* names[] = {"added", "extracting", "deleting"};
    // The item is still whole when "deleting" is reported, so its own DisplayName can be called.
    Log.push_back(std::string(names[action]) + " " + item->DisplayName());
  }
};

std::vector<std::string> Texts(const TCollection& c) {
  std::vector<std::string> texts;
  for (int i = 0; i < c.Count(); ++i) texts.push_back(c.ItemAs<TNamedItem>(i)->Text);
  return texts;
}

TEST(Collection, OwnsItemsInOrderWithStableIds) {
  // The count is static and shared by the tests, so it starts again from zero here.
  TNamedItem::liveCount = 0;
  {
    TCollection c(TNamedItem::StaticClass());
    for (const char* text : {"a", "b", "c"}) static_cast<TNamedItem*>(c.Add())->Text = text;
    auto* inserted = static_cast<TNamedItem*>(c.Insert(1));
    inserted->Text = "x";
    EXPECT_EQ(Texts(c), (std::vector<std::string>{"a", "x", "b", "c"}));
    // IDs follow creation and not position: a, b and c took 0, 1 and 2, so the item inserted at
    // index 1 gets 3.
    EXPECT_EQ(inserted->ID(), 3);
    EXPECT_EQ(c.FindItemID(1), c.Items(2));

    c.Delete(2);  // "b" goes; its ID is never given again
    EXPECT_EQ(c.FindItemID(1), nullptr);
    EXPECT_EQ(c.Add()->ID(), 4);
    // The order is now a, x, c and the unnamed item. Moving a to the end gives x, c, "", a, and
    // the exchange then gives c, x, "", a.
    c.Items(0)->SetIndex(99);  // clamped to the end
    c.Exchange(0, 1);
    EXPECT_EQ(Texts(c), (std::vector<std::string>{"c", "x", "", "a"}));
    EXPECT_EQ(c.Items(3)->GetOwner(), &c);
    // Five items were made and "b" was destroyed by Delete.
    EXPECT_EQ(TNamedItem::liveCount, 4);

    delete c.Items(1);  // an item freed directly leaves its collection
    EXPECT_EQ(Texts(c), (std::vector<std::string>{"c", "", "a"}));
  }
  // The collection went out of scope and freed the items it still held.
  EXPECT_EQ(TNamedItem::liveCount, 0);
}

TEST(Collection, BadIndexesRaiseListErrors) {
  TCollection c(TNamedItem::StaticClass());
  c.Add();
  EXPECT_THROW(c.Items(1), EListError);
  EXPECT_THROW(c.Items(-1), EListError);
  EXPECT_THROW(c.Delete(1), EListError);
  EXPECT_THROW(c.Exchange(0, 3), EListError);
  // The refused calls changed nothing.
  EXPECT_EQ(c.Count(), 1);
}

TEST(Collection, HooksReportChangesOnceInsideAnUpdate) {
  TLoggingCollection c;
  c.Add();
  static_cast<TNamedItem*>(c.Items(0))->SetText("a");
  EXPECT_EQ(c.Log, (std::vector<std::string>{"added TNamedItem", "update all", "update a"}));

  c.Log.clear();
  // Between BeginUpdate and EndUpdate the item hook still fires at once, but the updates of all
  // three changes are held back and end as a single "update all".
  c.BeginUpdate();
  c.Add();
  static_cast<TNamedItem*>(c.Items(1))->SetText("b");
  c.Delete(0);
  c.EndUpdate();
  EXPECT_EQ(c.Log, (std::vector<std::string>{"added TNamedItem", "deleting a", "update all"}));

  c.Log.clear();
  TCollectionItem* b = c.Items(0);
  b->SetCollection(nullptr);  // taken out: the caller owns it now
  EXPECT_EQ(c.Log, (std::vector<std::string>{"extracting b", "update all"}));
  EXPECT_EQ(b->Index(), -1);
  EXPECT_EQ(c.Count(), 0);
  // Joining again hands ownership back to the collection.
  b->SetCollection(&c);
  EXPECT_EQ(c.Count(), 1);

  c.Log.clear();
  // This also frees the item, so b must not be used afterwards.
  c.DeleteItem(b);  // by the item, as Delete does by its index
  EXPECT_EQ(c.Log, (std::vector<std::string>{"deleting b", "update all"}));
  EXPECT_EQ(c.Count(), 0);
}

// Owners with many items (a shadow volume with a map's occluders) delete them first first.
TEST(Collection, ItemsDeletedFromTheFrontOfALongCollectionKeepTheRestInOrder) {
  TCollection c(TNamedItem::StaticClass());
  std::vector<TCollectionItem*> items;
  for (int i = 0; i < 60; ++i) {
    items.push_back(c.Add());
    static_cast<TNamedItem*>(items.back())->Text = std::to_string(i);
  }
  std::vector<std::string> kept;
  for (int i = 0; i < 60; ++i) {
    // Every fourth item stays: 3, 7, 11 and so on up to 59, 15 in all.
    if (i % 4 == 3) kept.push_back(std::to_string(i));
    else c.DeleteItem(items[size_t(i)]);
    // By now 3, 7, 11, 15, 19, 23 and 27 are the only ones left before item 31, so its index is 7.
    if (i == 30) { EXPECT_EQ(items[31]->Index(), 7); }  // read while the deleted ones leave gaps
  }
  EXPECT_EQ(Texts(c), kept);
  EXPECT_EQ(items[59]->Index(), 14);
  // IDs began at 0 in order of creation, so item 59 still answers to 59 though its index is now
  // 14.
  EXPECT_EQ(c.FindItemID(59), items[59]);
}

TEST(Collection, AssignCopiesItemsAndRefusesOtherSources) {
  TCollection source(TNamedItem::StaticClass()), copy(TNamedItem::StaticClass());
  for (const char* text : {"p", "q"}) static_cast<TNamedItem*>(source.Add())->Text = text;
  // This item must be gone after Assign, which replaces the contents and does not add to them.
  copy.Add();
  copy.Assign(&source);
  EXPECT_EQ(Texts(copy), (std::vector<std::string>{"p", "q"}));
  // Assigning a collection to itself must not empty it before copying.
  copy.Assign(&copy);
  EXPECT_EQ(copy.Count(), 2);
  // A single item is not a collection, so there is nothing to copy from it.
  EXPECT_THROW(copy.Assign(source.Items(0)), EConvertError);
}

TEST(Collection, ItemsMoveBetweenCollectionsOfTheirClassOnly) {
  TCollection named(TNamedItem::StaticClass()), other(TNamedItem::StaticClass());
  TCollection plain(TCollectionItem::StaticClass());
  auto* item = static_cast<TNamedItem*>(named.Add());
  // The same object moves over, leaving its old collection without being destroyed or copied.
  item->SetCollection(&other);
  EXPECT_EQ(named.Count(), 0);
  EXPECT_EQ(other.Items(0), item);
  // The path is made of the collection's class name and the item's index in it.
  EXPECT_EQ(item->GetNamePath(), "TCollection[0]");
  TCollectionItem* stranger = plain.Add();  // a plain item cannot join a collection of named ones
  EXPECT_THROW(stranger->SetCollection(&other), EAssertionFailed);
  // The refused item stays where it was and is still owned there.
  EXPECT_EQ(stranger->Collection(), &plain);
}

}  // namespace
}  // namespace kv

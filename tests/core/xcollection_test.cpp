// Item collections: acceptance rules, stream form, assign and name paths.
#include <gtest/gtest.h>

#include "archive_test_support.h"

#include "core/persist/xcollection.h"
#include "platform/component.h"

namespace kv {
namespace {

// Exercises collections of streamable items whose classes are found by name. Small item classes
// supply the variations: extra streamed data, a one-only family, a collection-specific item and an
// unregistered one. Add creates an item straight into a collection, while Streamed and Load pass
// collections through bytes in memory, so the tests can compare exact output and feed in damaged
// input. The cases then cover acceptance, assignment, ownership, name paths and lookup. Lookup by
// name relies on the registering macros having run before a test starts.
class TAlphaItem : public TXCollectionItem {
  KV_XCOLLECTION_ITEM(TAlphaItem)
public:
  static std::string DisplayCaption() { return "Alpha"; }
  // Counts the calls instead of setting a flag, so a test can tell one FinishLoading from two.
  int Finished = 0;
  void FinishLoading() override { ++Finished; }
};
KV_REGISTER_XCOLLECTION_ITEM(TAlphaItem, TXCollectionItem)

// Carries a field of its own after the inherited item data.
class TBetaItem : public TXCollectionItem {
  KV_XCOLLECTION_ITEM(TBetaItem)
public:
  static std::string DisplayCaption() { return "Beta"; }
  static std::string DisplayDescription() { return "The second kind"; }
  int Strength = 0;
  // The inherited data goes first, and LoadFromReader must take the fields in the same order, or
  // Strength would be read from the bytes of the item's version or name.
  void SaveToWriter(TVirtualWriter& writer) const override {
    TXCollectionItem::SaveToWriter(writer);
    writer.WriteInteger(Strength);
  }
  void LoadFromReader(TVirtualReader& reader) override {
    TXCollectionItem::LoadFromReader(reader);
    Strength = reader.ReadInteger();
  }
  void Assign(const TPersistent* source) override {
    TXCollectionItem::Assign(source);
    // A source of another class, or null, makes the cast yield null and leaves Strength as it was.
    if (auto* beta = dynamic_cast<const TBetaItem*>(source)) Strength = beta->Strength;
  }
};
KV_REGISTER_XCOLLECTION_ITEM(TBetaItem, TXCollectionItem)

// A family: a shared parent, a one-only class below it, and a descendant of that.
class TMoverItem : public TXCollectionItem {
  KV_XCOLLECTION_ITEM(TMoverItem)
public:
  static std::string DisplayCaption() { return "Mover"; }
};
KV_REGISTER_XCOLLECTION_ITEM(TMoverItem, TXCollectionItem)

class TColliderItem : public TMoverItem {
  KV_XCOLLECTION_ITEM(TColliderItem)
public:
  static std::string DisplayCaption() { return "Collider"; }
  static bool OnlyOneAllowed() { return true; }
};
KV_REGISTER_XCOLLECTION_ITEM(TColliderItem, TMoverItem)

class TBouncyColliderItem : public TColliderItem {
  // With no members written here, OnlyOneAllowed comes from TColliderItem, so this class is
  // one-only as well and excludes its parent from the same collection.
  KV_XCOLLECTION_ITEM(TBouncyColliderItem)
};
KV_REGISTER_XCOLLECTION_ITEM(TBouncyColliderItem, TColliderItem)

class TEffectsCollection : public TXCollection {
  KV_CLASS(TEffectsCollection)
public:
  using TXCollection::TXCollection;
};
KV_CLASS_IMPL(TEffectsCollection, TXCollection)

// Joins only effect collections.
class TGlowItem : public TXCollectionItem {
  KV_XCOLLECTION_ITEM(TGlowItem)
public:
  static bool CanAddTo(const TXCollection& collection) { return collection.Is<TEffectsCollection>(); }
};
KV_REGISTER_XCOLLECTION_ITEM(TGlowItem, TXCollectionItem)

// Known to item code but never registered.
class THiddenItem : public TXCollectionItem {
  KV_XCOLLECTION_ITEM(THiddenItem)
};
// This macro, unlike the registering one, leaves the name out of the lookup, so a stream that
// names the class is refused as unknown.
KV_CLASS_IMPL(THiddenItem, TXCollectionItem)

template <class T>
T* Add(TXCollection& collection) {
  // Passing the collection to Create makes the item join it at once, so a refused class throws
  // here. The collection owns the result; the cast holds because the class object of T creates a
  // T.
  return static_cast<T*>(XCollectionItemClassOf<T>()->Create(&collection));
}

std::string Streamed(const TXCollection& collection) {
  TStringStream stream;
  TBinaryWriter writer(stream);
  collection.SaveToWriter(writer);
  return stream.DataString();
}

void Load(TXCollection& collection, const std::string& bytes) {
  TStringStream stream(bytes);
  TBinaryReader reader(stream);
  collection.LoadFromReader(reader);
}

// The stream is a count, then for each item its class and its data. A class is written by name the
// first time and afterwards by its zero-based index among the names already written.
TEST(XCollection, StreamsClassNamesThenIndexesAndReadsBack) {
  TXCollection collection;
  Add<TAlphaItem>(collection);
  // 300 is 0x012C, too large for one byte, so it appears below as 2C 01 after its type byte.
  Add<TBetaItem>(collection)->Strength = 300;
  Add<TAlphaItem>(collection)->SetName("Second");
  // Explicit lengths keep the zero bytes, and the split literals stop a hex escape from swallowing
  // letters such as the A of "Alpha". The third item starts with 02 00, index 0 for TAlphaItem,
  // and the next 02 00 is its version. Items never given a name stream their caption.
  EXPECT_EQ(Hex(Streamed(collection)),
            Hex(std::string("\x02\x03", 2) + "\x06\x0A" "TAlphaItem" + std::string("\x02\x00", 2) +
                "\x06\x05" "Alpha" + "\x06\x09" "TBetaItem" + std::string("\x02\x00", 2) +
                "\x06\x04" "Beta" + std::string("\x03\x2C\x01", 3) + std::string("\x02\x00\x02\x00", 4) +
                "\x06\x06" "Second"));

  TXCollection back;
  Add<TBetaItem>(back);  // replaced by the read
  Load(back, Streamed(collection));
  ASSERT_EQ(back.Count(), 3);
  EXPECT_STREQ(back[0]->ClassName(), "TAlphaItem");
  EXPECT_EQ(back[1]->Name(), "Beta");
  EXPECT_EQ(static_cast<TBetaItem*>(back[1])->Strength, 300);
  EXPECT_EQ(back[2]->Name(), "Second");
  back.FinishLoading();
  // Exactly 1 also shows that reading alone does not call FinishLoading.
  EXPECT_EQ(static_cast<TAlphaItem*>(back[2])->Finished, 1);

  TXCollection empty;
  EXPECT_EQ(Hex(Streamed(empty)), "02 00");
  Load(back, std::string("\x02\x00", 2));
  EXPECT_EQ(back.Count(), 0);
}

TEST(XCollection, RefusesBadStreamsKeepingTheItemsReadBefore) {
  using namespace std::string_literals;
  // The s suffix applies to the whole joined literal and keeps its embedded zero bytes.
  const std::string alpha = "\x06\x0A" "TAlphaItem" "\x02\x00\x06\x01" "a"s;
  const std::string collider = "\x06\x0D" "TColliderItem" "\x02\x00\x06\x00"s;
  struct Bad {
    const char* what;
    std::string bytes;
    const char* message;  // start of the message
    // An item that fails partway is not counted: the stream cut after "Al" keeps just the first
    // one.
    int kept;             // items that stay
  } bad[] = {
      {"unregistered class", "\x02\x02"s + alpha + "\x06\x0B" "THiddenItem",
       "Class THiddenItem unknown. Add the relevant unit to your \"uses\".", 1},
      {"class name in another case", "\x02\x02"s + alpha + "\x06\x0A" "talphaitem",
       "Class talphaitem unknown. Add the relevant unit to your \"uses\".", 1},
      {"class index beyond the names", "\x02\x02"s + alpha + "\x02\x01"s,
       "TXCollection: item class index 1 out of bounds", 1},
      {"second one-only item", "\x02\x03"s + alpha + collider + "\x02\x01\x02\x00\x06\x00"s,
       "Addition of TColliderItem to TXCollection rejected.", 2},
      {"refused by the class", "\x02\x02"s + alpha + "\x06\x09" "TGlowItem",
       "Addition of TGlowItem to TXCollection rejected.", 1},
      {"unknown item version", "\x02\x02"s + alpha + "\x02\x00\x02\x07"s,
       "TAlphaItem : unknown archive version 7", 1},
      {"cut inside an item", "\x02\x02"s + alpha + "\x02\x00\x02\x00\x06\x09" "Al"s,
       "Archive data ends early", 1},
      {"count beyond the data", "\x04\x00\x00\x00\x01"s + alpha,
       "TXCollection: item count 16777216 does not fit the data", 0},
      {"count not an integer", "\x09"s, "TBinaryReader, read type error", 0},
  };
  for (const Bad& b : bad) {
    TXCollection collection;
    try {
      Load(collection, b.bytes);
      ADD_FAILURE() << b.what;
    } catch (const EFilerError& e) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(e.Message().rfind(b.message, 0), 0u) << b.what << ": " << e.Message();
    }
    ASSERT_EQ(collection.Count(), b.kept) << b.what;
    if (b.kept) {
      EXPECT_EQ(collection[0]->Name(), "a");
    }
  }
}

TEST(XCollection, AcceptsOneOnlyClassesOncePerFamily) {
  TXCollection c;
  Add<TColliderItem>(c);
  try {
    Add<TColliderItem>(c);
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message().rfind("Addition of TColliderItem to TXCollection rejected.", 0), 0u);
  }
  // The one-only rule works both ways along the family: a collider blocks its descendant here, and
  // in d the descendant blocks the collider. The plain mover stays welcome, even twice.
  EXPECT_FALSE(c.AcceptsItemClass(XCollectionItemClassOf<TBouncyColliderItem>()));
  EXPECT_TRUE(c.AcceptsItemClass(XCollectionItemClassOf<TMoverItem>()));
  Add<TMoverItem>(c);
  Add<TMoverItem>(c);
  // One collider and two movers; the rejected collider left nothing behind.
  EXPECT_EQ(c.Count(), 3);

  TXCollection d;
  Add<TBouncyColliderItem>(d);
  EXPECT_FALSE(d.AcceptsItemClass(XCollectionItemClassOf<TColliderItem>()));

  TEffectsCollection effects;
  EXPECT_FALSE(c.AcceptsItemClass(XCollectionItemClassOf<TGlowItem>()));
  Add<TGlowItem>(effects);
  EXPECT_EQ(effects.Count(), 1);

  EXPECT_EQ(c.FindIndexOfClass<TMoverItem>(), 0);  // the collider is a mover
  EXPECT_EQ(c.FindIndexOfClass<TColliderItem>(), 0);
  EXPECT_EQ(c.FindIndexOfClass<TAlphaItem>(), -1);
}

TEST(XCollection, AssignsOwnsAndNamesItsItems) {
  TXCollection source;
  Add<TAlphaItem>(source)->SetName("First");
  Add<TBetaItem>(source)->Strength = 5;
  TXCollection target;
  Add<TAlphaItem>(target);
  target.Assign(&source);
  ASSERT_EQ(target.Count(), 2);
  EXPECT_EQ(target[0]->Name(), "First");
  EXPECT_EQ(static_cast<TBetaItem*>(target[1])->Strength, 5);
  // Assign builds new items of the same classes, so the two collections never share one.
  EXPECT_NE(target[1], source[1]);

  TEffectsCollection other;
  // The collection classes differ, and the throw comes before anything is cleared: other is empty,
  // yet both items remain.
  EXPECT_THROW(target.Assign(&other), EConvertError);
  EXPECT_EQ(target.Count(), 2);
  target.Assign(nullptr);
  EXPECT_EQ(target.Count(), 0);

  // An item freed on its own leaves its collection.
  delete source[0];
  ASSERT_EQ(source.Count(), 1);
  EXPECT_EQ(source[0]->PositionInOwner(), 0);

  TComponent scene;
  TComponent cube(&scene);
  cube.SetName("Cube1");
  // Locals are destroyed in reverse order, so the collection goes before cube, its owner, and cube
  // before scene.
  TXCollection behaviours(&cube);
  Add<TAlphaItem>(behaviours);
  Add<TBetaItem>(behaviours);
  EXPECT_EQ(behaviours.GetNamePath(), "Cube1.XCollection");
  EXPECT_EQ(behaviours[1]->GetNamePath(), "Cube1.XCollection[1]");
  EXPECT_EQ(source.GetNamePath(), "TXCollection");
  EXPECT_EQ(behaviours[0]->GetOwner(), &behaviours);

  // Without a collection nothing else owns the item, hence the unique_ptr; its position is -1 and
  // its path falls back to the class name.
  std::unique_ptr<TXCollectionItem> loose(XCollectionItemClassOf<TAlphaItem>()->Create(nullptr));
  EXPECT_EQ(loose->Name(), "Alpha");
  EXPECT_EQ(loose->PositionInOwner(), -1);
  EXPECT_EQ(loose->GetNamePath(), "TAlphaItem");
}

TEST(XCollection, RegistryFindsClassesByExactName) {
  EXPECT_EQ(LookUpXCollectionItemClass("TBetaItem"), XCollectionItemClassOf<TBetaItem>());
  EXPECT_EQ(LookUpXCollectionItemClass("TBETAITEM"), nullptr);
  EXPECT_EQ(LookUpXCollectionItemClass("THiddenItem"), nullptr);
  AddXCollectionItemClass<TBetaItem>();  // twice is harmless
  const TXCollectionItemClass* beta = LookUpXCollectionItemClass("TBetaItem");
  EXPECT_EQ(beta->DisplayDescription(), "The second kind");
  // A class without a description of its own reports its caption.
  EXPECT_EQ(XCollectionItemClassOf<TAlphaItem>()->DisplayDescription(), "Alpha");
  EXPECT_EQ(beta->CategoryName(), "");
}

}  // namespace
}  // namespace kv

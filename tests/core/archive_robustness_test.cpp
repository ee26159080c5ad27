// Truncated and mutated archives fed to every reader: each either loads or raises a reader error
// (EFilerError or a descendant); nothing crashes, leaks or raises anything else. Fixed seed.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "core/persist/persistent_object_list.h"
#include "core/persist/value_lists.h"
#include "core/persist/vector_lists.h"
#include "core/persist/xcollection.h"

namespace kv {
namespace {

// Builds four intact archives, damages copies of them and checks how the readers respond. The
// small classes here give the archives nested content: a bundle holds lists, a record with its own
// list, and a collection of items, so damage can land at several depths. Fixtures pairs each
// archive with a loader, and both tests pass the damaged bytes through LoadsOrRefuses, which
// separates a load from a reader error and fails the test on other exceptions. Fields carry no
// names, so each class must read in the order it writes.
class TSturdyItem : public TXCollectionItem {
  KV_XCOLLECTION_ITEM(TSturdyItem)
public:
  static std::string DisplayCaption() { return "Sturdy"; }
  static bool OnlyOneAllowed() { return true; }
};
KV_REGISTER_XCOLLECTION_ITEM(TSturdyItem, TXCollectionItem)

class TCountedItem : public TXCollectionItem {
  KV_XCOLLECTION_ITEM(TCountedItem)
public:
  int32_t Amount = 0;
  void SaveToWriter(TVirtualWriter& writer) const override {
    // The inherited part goes first here and in LoadFromReader; changing one side alone would make
    // the reader take the name data for the amount.
    TXCollectionItem::SaveToWriter(writer);
    writer.WriteInteger(Amount);
  }
  void LoadFromReader(TVirtualReader& reader) override {
    TXCollectionItem::LoadFromReader(reader);
    Amount = reader.ReadInteger();
  }
};
KV_REGISTER_XCOLLECTION_ITEM(TCountedItem, TXCollectionItem)

// A record with a list of its own.
class TSturdyRecord : public TPersistentObject {
  KV_CLASS(TSturdyRecord)
public:
  std::string Caption;
  double Weight = 0;
  TQuaternionList Turns;
  void WriteToArchive(TVirtualWriter& writer) const override {
    // The leading 0 is the layout version. ReadFromArchive refuses other numbers before it touches
    // a field, so a changed layout needs a new number and a reader that knows it.
    writer.WriteInteger(0);
    writer.WriteString(Caption);
    writer.WriteFloat(Weight);
    Turns.WriteToArchive(writer);
  }
  void ReadFromArchive(TVirtualReader& reader) override {
    if (int version = reader.ReadInteger(); version != 0) RaiseUnknownArchiveVersion(version);
    Caption = reader.ReadString();
    Weight = reader.ReadFloat();
    Turns.ReadFromArchive(reader);
  }
};
KV_REGISTER_CLASS(TSturdyRecord, TPersistentObject)

// Everything at once: values, an object list of every registered list kind, a collection.
class TArchiveBundle : public TPersistentObject {
  KV_CLASS(TArchiveBundle)
public:
  std::string Title, Story;
  bool Flag = false;
  TPersistentObjectList Objects;  // owns its items
  TXCollection Items;
  TIntegerList Indexes;
  // This also runs when a load raises halfway: the loader's temporary bundle is unwound, and the
  // objects already in its list are freed with it.
  ~TArchiveBundle() override { Objects.FreeItems(); }
  std::string ArchiveSignature() const override { return "KVB1"; }
  void WriteToArchive(TVirtualWriter& writer) const override {
    writer.WriteInteger(0);
    writer.WriteString(Title);
    writer.WriteString(Story);
    writer.WriteBoolean(Flag);
    Objects.WriteToArchive(writer);
    Items.SaveToWriter(writer);
    Indexes.WriteToArchive(writer);
  }
  void ReadFromArchive(TVirtualReader& reader) override {
    if (int version = reader.ReadInteger(); version != 0) RaiseUnknownArchiveVersion(version);
    Title = reader.ReadString();
    Story = reader.ReadString();
    Flag = reader.ReadBoolean();
    Objects.ReadFromArchive(reader);
    Items.LoadFromReader(reader);
    Indexes.ReadFromArchive(reader);
  }
};
KV_REGISTER_CLASS(TArchiveBundle, TPersistentObject)

std::string BundleArchive() {
  TArchiveBundle bundle;
  bundle.Title = "robust";
  // A one-byte length stops at 255, so 300 characters need a wider length than the title does.
  bundle.Story = std::string(300, 's');
  bundle.Flag = true;
  auto* affine = new TAffineVectorList;
  affine->AppendXYZ(1, 2, 3);
  affine->AppendXYZ(-1, 0.5f, 1e9f);
  auto* vectors = new TVectorList;
  vectors->AppendPointXYZ(4, 5, 6);
  // Left empty on purpose of coverage: the object list then holds a second item of a class it
  // already has, and one without elements.
  auto* moreVectors = new TVectorList;
  auto* tex = new TTexPointList;
  tex->AppendST(0.5f, 1);
  auto* singles = new TSingleList;
  singles->AppendValue(70000);
  auto* record = new TSturdyRecord;
  record->Caption = "turns";
  record->Weight = -3.25;
  record->Turns.AppendQuaternion({0, 0.6f, 0, 0.8f});
  // The null entry makes the archive carry an empty slot between real objects. The bundle owns the
  // others once they are appended.
  for (TObject* item : std::initializer_list<TObject*>{affine, vectors, nullptr, tex, moreVectors, singles, record})
    bundle.Objects.AppendItem(item);
  XCollectionItemClassOf<TSturdyItem>()->Create(&bundle.Items);
  // 40000 is beyond a signed 16-bit integer, so the amount needs a wider form than the second
  // item's 0.
  static_cast<TCountedItem*>(XCollectionItemClassOf<TCountedItem>()->Create(&bundle.Items))->Amount = 40000;
  XCollectionItemClassOf<TCountedItem>()->Create(&bundle.Items)->SetName("second");
  bundle.Indexes.AppendSequence(0, 20, 3);
  return bundle.SaveArchiveToString();
}

// Every value kind, including the wide and UTF-8 strings the writer never makes.
std::string ValueStream() {
  TStringStream stream;
  TBinaryWriter writer(stream);
  writer.WriteListBegin();
  // The three integers need one, two and four bytes in turn.
  writer.WriteInteger(5);
  writer.WriteInteger(-300);
  writer.WriteInteger(1 << 20);
  writer.WriteFloat(2.5);
  writer.WriteString("short");
  writer.WriteString(std::string(260, 'L'));
  writer.WriteListEnd();
  writer.WriteBoolean(false);
  // The length is given because the data contains zero bytes, at which a C string would end.
  // Writing past the writer straight to the stream relies on its earlier output being there
  // already.
  stream.WriteBuffer("\x12\x02\x00\x00\x00\xE9\x00\x3D\xD8", 9);
  stream.WriteBuffer("\x14\x05\x00\x00\x00\xC3\xA9\xF8\x88\x80", 10);
  writer.WriteBoolean(true);
  return stream.DataString();
}

// Reads values in whatever order the stream holds them, until it ends.
void WalkValues(const std::string& bytes) {
  TStringStream stream(bytes);
  TBinaryReader reader(stream);
  // NextValueType only looks ahead, and the matching read takes the value. Each pass therefore
  // consumes bytes or raises, so the loop ends on damaged data too.
  while (stream.Remaining() > 0) {
    switch (reader.NextValueType()) {
      case vaList: reader.ReadListBegin(); break;
      case vaNull: reader.ReadListEnd(); break;
      case vaExtended: reader.ReadFloat(); break;
      case vaFalse:
      case vaTrue: reader.ReadBoolean(); break;
      case vaString:
      case vaLString:
      case vaWString:
      case vaUTF8String: reader.ReadString(); break;
      default: reader.ReadInteger(); break;  // integers, and the read type error for the rest
    }
  }
}

// One archive with the code that reads it. The loaders build a new target or reader on each call,
// so a refused load leaves nothing behind for the next. The name appears in messages and also
// exempts "values" in the truncation test, so the two must change together.
struct TFixture {
  const char* name;
  std::string archive;
  std::function<void(const std::string&)> load;
};

std::vector<TFixture> Fixtures() {
  TAffineVectorList list;
  for (int i = 0; i < 5; ++i) list.AppendXYZ(float(i), float(-i), 0.5f);
  TXCollection items;
  // The counted class appears on both sides of the sturdy one, so the stream has a class that
  // returns after another.
  XCollectionItemClassOf<TCountedItem>()->Create(&items);
  XCollectionItemClassOf<TSturdyItem>()->Create(&items);
  XCollectionItemClassOf<TCountedItem>()->Create(&items);
  TStringStream itemStream;
  TBinaryWriter itemWriter(itemStream);
  items.SaveToWriter(itemWriter);
  return {
      {"bundle", BundleArchive(), [](const std::string& a) { TArchiveBundle().LoadArchiveFromString(a); }},
      {"vector list", list.SaveArchiveToString(),
       [](const std::string& a) { TAffineVectorList().LoadArchiveFromString(a); }},
      {"collection", itemStream.DataString(),
       [](const std::string& a) {
         TStringStream s(a);
         TBinaryReader r(s);
         TXCollection().LoadFromReader(r);
       }},
      {"values", ValueStream(), WalkValues},
  };
}

// Runs `load` on `bytes`; true when it loaded, false when it raised a reader error. Anything
// else fails the test.
bool LoadsOrRefuses(const TFixture& fixture, const std::string& bytes, const std::string& how) {
  try {
    fixture.load(bytes);
    return true;
  } catch (const EFilerError& e) {
    // A refusal must also say something: an empty message fails the test although the error type
    // is right.
    EXPECT_FALSE(e.Message().empty());
    return false;
  } catch (const std::exception& e) {
    // This returns false like a refusal but marks the test as failed. The failure is not fatal, so
    // the remaining inputs still run.
    ADD_FAILURE() << fixture.name << ", " << how << ": " << e.what();
    return false;
  }
}

TEST(ArchiveRobustness, EveryTruncationIsRefused) {
  for (const TFixture& fixture : Fixtures()) {
    // If the intact archive did not load, refusing its cuts would prove nothing, so the test stops
    // here.
    ASSERT_TRUE(LoadsOrRefuses(fixture, fixture.archive, "intact")) << fixture.name;
    // Starts at 0, so empty input is tried as well, and ends one byte short of the whole archive.
    for (size_t n = 0; n < fixture.archive.size(); ++n) {
      // The value walker reads until the data ends, so only a cut inside a value is an error for it.
      bool loaded = LoadsOrRefuses(fixture, fixture.archive.substr(0, n), "cut at " + std::to_string(n));
      // The name is a char pointer; without the std::string this would compare addresses and not
      // text.
      if (std::string(fixture.name) != "values") {
        EXPECT_FALSE(loaded) << fixture.name << " cut at " << n;
      }
    }
  }
}

TEST(ArchiveRobustness, MutatedArchivesLoadOrRaiseReaderErrors) {
  // The standard fixes this generator's output for a given seed, and plain remainders are used in
  // place of library distributions, so a failing round can be repeated from its number.
  std::mt19937 random(20261212);
  const uint8_t interesting[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x08, 0x09, 0x0C,
                                 0x12, 0x14, 0x7F, 0x80, 0xFE, 0xFF};
  int refused = 0, loaded = 0;
  for (const TFixture& fixture : Fixtures()) {
    for (int round = 0; round < 2500; ++round) {
      std::string bytes = fixture.archive;
      int edits = 1 + int(random() % 4);
      // Erasing can use up the string, and the emptiness check keeps the remainder below from
      // dividing by zero.
      for (int e = 0; e < edits && !bytes.empty(); ++e) {
        size_t at = random() % bytes.size();
        switch (random() % 5) {
          case 0: bytes[at] = char(bytes[at] ^ (1 << (random() % 8))); break;
          case 1: bytes[at] = char(interesting[random() % sizeof interesting]); break;
          case 2: bytes[at] = char(random()); break;
          // Removes one to four bytes; near the end, erase stops at the last byte.
          case 3: bytes.erase(at, 1 + random() % 4); break;
          default: bytes.insert(at, 1, char(interesting[random() % sizeof interesting])); break;
        }
      }
      (LoadsOrRefuses(fixture, bytes, "mutation round " + std::to_string(round)) ? loaded : refused)++;
    }
  }
  // Four fixtures of 2500 rounds make 10000 loads, so more than half must be refused.
  EXPECT_GT(refused, 5000);  // the mutations mostly break the archives: the error paths ran
  // Some edits only change a value or put back the same byte, and such archives must still load.
  EXPECT_GT(loaded, 0);
}

}  // namespace
}  // namespace kv

// Archive value encodings, persistent objects and object lists, data files.
#include <gtest/gtest.h>

#include "archive_test_support.h"

#include <bit>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include "core/persist/data_file.h"
#include "core/persist/persistent_object_list.h"
#include "core/persist/utilities.h"
#include "support/run_on_small_stack.h"

namespace kv {
namespace {

// Each call starts from an empty stream, so the result is exactly what the callback wrote and can
// be compared byte by byte.
template <class Fn>
std::string Written(Fn write) {
  TStringStream stream;
  TBinaryWriter writer(stream);
  write(writer);
  // The bytes are taken while the writer is still alive, so it must have passed everything on to
  // the stream by now and not wait for its destructor.
  return stream.DataString();
}

TEST(BinaryWriter, EncodesEachValueKind) {
  // An integer takes the narrowest form that holds it: type 02 with one byte, 03 with two, 04 with
  // four, low byte first. The rows sit on both sides of each limit: 127 fits in 7F, but 128 needs
  // 80 00, because a lone 80 already means -128.
  struct Case {
    int32_t value;
    const char* bytes;
  } integers[] = {
      {0, "02 00"},          {127, "02 7F"},          {-128, "02 80"},
      {128, "03 80 00"},     {-129, "03 7F FF"},      {32767, "03 FF 7F"},
      {-32768, "03 00 80"},  {32768, "04 00 80 00 00"}, {-32769, "04 FF 7F FF FF"},
      {INT32_MIN, "04 00 00 00 80"},
  };
  for (const Case& c : integers)
    EXPECT_EQ(Hex(Written([&](TVirtualWriter& w) { w.WriteInteger(c.value); })), c.bytes) << c.value;

  EXPECT_EQ(Hex(Written([](TVirtualWriter& w) { w.WriteString(""); })), "06 00");
  EXPECT_EQ(Hex(Written([](TVirtualWriter& w) { w.WriteString("Ab"); })), "06 02 41 62");
  // Up to 255 characters the length is one byte, giving 1 + 1 + 255 = 257 bytes. At 256 the type
  // changes from 06 to 0C and the length takes four bytes, giving 1 + 4 + 256 = 261.
  std::string s255 = Written([](TVirtualWriter& w) { w.WriteString(std::string(255, 'x')); });
  EXPECT_EQ(Hex(s255.substr(0, 2)), "06 FF");
  EXPECT_EQ(s255.size(), 257u);
  std::string s256 = Written([](TVirtualWriter& w) { w.WriteString(std::string(256, 'x')); });
  EXPECT_EQ(Hex(s256.substr(0, 5)), "0C 00 01 00 00");
  EXPECT_EQ(s256.size(), 261u);

  // Booleans and list marks consist of the type byte alone, with no value after it.
  EXPECT_EQ(Hex(Written([](TVirtualWriter& w) { w.WriteBoolean(true); })), "09");
  EXPECT_EQ(Hex(Written([](TVirtualWriter& w) { w.WriteBoolean(false); })), "08");
  EXPECT_EQ(Hex(Written([](TVirtualWriter& w) { w.WriteListBegin(); w.WriteListEnd(); })), "01 00");
  // Type 05 is followed by a ten-byte extended float, low byte first: a 64-bit mantissa with its
  // leading 1 written out, then the sign and an exponent biased by 16383. So 1.0 has exponent
  // 3FFF. For -2.5, which is -1.25 * 2, the exponent 4000 with the sign bit gives C000 and the
  // mantissa starts with A0.
  EXPECT_EQ(Hex(Written([](TVirtualWriter& w) { w.WriteFloat(1.0); })),
            "05 00 00 00 00 00 00 00 80 FF 3F");
  EXPECT_EQ(Hex(Written([](TVirtualWriter& w) { w.WriteFloat(-2.5); })),
            "05 00 00 00 00 00 00 00 A0 00 C0");
  EXPECT_EQ(Hex(Written([](TVirtualWriter& w) { w.WriteFloat(0.0); })),
            "05 00 00 00 00 00 00 00 00 00 00");
  // Write puts out raw bytes without a type byte, so the reading side has to know their number.
  EXPECT_EQ(Hex(Written([](TVirtualWriter& w) { w.Write("\x01\x02", 2); })), "01 02");
}

TEST(BinaryReader, ReadsBackWhatTheWriterWrote) {
  // The list covers values that a conversion through the wider format could lose: negative zero,
  // the smallest subnormal double (4.9e-324) and both infinities.
  const double floats[] = {0.0, -0.0, 1.0, -2.5, 0.1, 1e300, -1e-300, 4.9e-324,
                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  const int32_t ints[] = {0, 1, -1, 127, -128, 128, 40000, -40000, INT32_MAX, INT32_MIN};
  const std::string strings[] = {"", "a", std::string(255, 'q'), std::string(300, 'r'), "caf\xE9"};
  TStringStream stream;
  TBinaryWriter writer(stream);
  // NaNs come back bit for bit, sign and payload (a signalling one comes back quiet).
  const std::pair<uint64_t, uint64_t> nans[] = {{0x7FF8000000000000, 0x7FF8000000000000},
                                                {0xFFF8000000000000, 0xFFF8000000000000},
                                                {0xFFF9200000000001, 0xFFF9200000000001},
                                                {0x7FF0000000000123, 0x7FF8000000000123}};
  for (double f : floats) writer.WriteFloat(f);
  // The first of each pair is written and the second is what must come back. In the last pair the
  // quiet bit is clear, so 7FF0000000000123 returns as 7FF8000000000123 with its payload 123
  // intact.
  for (auto [nan, read] : nans) writer.WriteFloat(std::bit_cast<double>(nan));
  for (int32_t i : ints) writer.WriteInteger(i);
  for (const std::string& s : strings) writer.WriteString(s);
  writer.WriteBoolean(true);
  writer.WriteBoolean(false);

  stream.SetPosition(0);
  TBinaryReader reader(stream);
  for (double f : floats) {
    double got = reader.ReadFloat();
    EXPECT_EQ(got, f);
    // Zero and negative zero compare equal, so the sign needs a check of its own.
    EXPECT_EQ(std::signbit(got), std::signbit(f));
  }
  // A NaN is unequal even to itself, so the bit patterns are compared instead of the values.
  for (auto [nan, read] : nans) EXPECT_EQ(std::bit_cast<uint64_t>(reader.ReadFloat()), read) << std::hex << nan;
  for (int32_t i : ints) EXPECT_EQ(reader.ReadInteger(), i);
  for (const std::string& s : strings) EXPECT_EQ(reader.ReadString(), s);
  EXPECT_TRUE(reader.ReadBoolean());
  EXPECT_FALSE(reader.ReadBoolean());
  // Nothing may be left over: a read that took too few bytes would show here even if its value
  // happened to be right.
  EXPECT_EQ(stream.Remaining(), 0);
}

TEST(BinaryReader, ConvertsWideAndUtf8StringsToTheAnsiCodePage) {
  // "é€" then U+1F600 (a surrogate pair) then "z".
  std::string wide("\x12\x05\x00\x00\x00"
                   "\xE9\x00\xAC\x20\x3D\xD8\x00\xDE\x7A\x00", 15);
  // The two forms count differently. The length after 12 is in UTF-16 units, five here for ten
  // bytes, while the length after 14 is in bytes: 2 + 3 + 4 + 1 = 10.
  std::string utf8("\x14\x0A\x00\x00\x00"
                   "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x7A", 15);
  // A lead byte whose trailing bytes are cut off at the end of the string.
  std::string cut("\x14\x02\x00\x00\x00" "a\xE2", 7);
  TStringStream stream(wide + utf8 + cut);
  TBinaryReader reader(stream);
  // In Windows-1252 é is E9 and € is 80. U+1F600 has no character there and becomes a single
  // question mark, not one for each surrogate or each UTF-8 byte.
  EXPECT_EQ(reader.ReadString(), "\xE9\x80?z");
  EXPECT_EQ(reader.ReadString(), "\xE9\x80?z");
  // E2 announces a three-byte sequence, but the stated length ends right after it; the stump
  // becomes one question mark and the read does not run past the string.
  EXPECT_EQ(reader.ReadString(), "a?");
}

TEST(BinaryReader, PeeksChecksTypesAndRefusesShortData) {
  // The four bytes are a list begin, a list end, and the int8 value 5. Each step below depends on
  // how far the one before it moved the stream.
  TStringStream stream(std::string("\x01\x00\x02\x05", 4));
  TBinaryReader reader(stream);
  EXPECT_EQ(reader.NextValueType(), vaList);
  EXPECT_EQ(stream.Position(), 0);
  // Peeking must not move the position, or ReadListBegin would no longer find the 01 it needs.
  EXPECT_FALSE(reader.EndOfList());
  reader.ReadListBegin();
  EXPECT_TRUE(reader.EndOfList());
  try {
    // The next byte is the list end 00, which is no integer type. Because it is consumed before
    // the error is raised, the next ReadInteger starts at 02 05 and returns 5.
    reader.ReadInteger();
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "TBinaryReader, read type error");
  }
  EXPECT_EQ(stream.Position(), 2);  // the type byte is consumed
  EXPECT_EQ(reader.ReadInteger(), 5);
  EXPECT_THROW(reader.NextValueType(), EReadError);  // nothing left

  // Each row has a valid type byte but promises more data than follows, or a length of -1. The
  // wide string, for example, claims three units, which is six bytes, and has four.
  struct Bad {
    const char* what;
    std::string bytes;
  } bad[] = {
      {"int16 cut", std::string("\x03\x01", 2)},
      {"int32 cut", std::string("\x04\x01\x02\x03", 4)},
      {"short string cut", std::string("\x06\x05" "abc", 5)},
      {"long string beyond the data", std::string("\x0C\xFF\xFF\xFF\x00" "abc", 8)},
      {"negative length", std::string("\x0C\xFF\xFF\xFF\xFF", 5)},
      {"wide string beyond the data", std::string("\x12\x03\x00\x00\x00" "abcd", 9)},
      {"float cut", std::string("\x05\x00\x00", 3)},
  };
  for (const Bad& b : bad) {
    TStringStream s(b.bytes);
    TBinaryReader r(s);
    // The type byte picks the matching read method: 05 a float, 03 and 04 an integer, the rest a
    // string. A mismatch would also raise EReadError and hide whether the short data was noticed.
    EXPECT_THROW(b.bytes[0] == 5 ? (void)r.ReadFloat()
                 : b.bytes[0] <= 4 ? (void)r.ReadInteger() : (void)r.ReadString(), EReadError) << b.what;
  }
}

// ---- persistent test classes

class TArchivedPoint : public TPersistentObject {
  KV_CLASS(TArchivedPoint)
public:
  int32_t Id = 0;
  std::string Label;
  double Weight = 0;
  bool Visible = false;
  // The archive holds no field names, so this order is the format: any change here must be made in
  // ReadFromArchive too, together with a new version number.
  void WriteToArchive(TVirtualWriter& writer) const override {
    TPersistentObject::WriteToArchive(writer);
    writer.WriteInteger(0);
    writer.WriteInteger(Id);
    writer.WriteString(Label);
    writer.WriteFloat(Weight);
    writer.WriteBoolean(Visible);
  }
  void ReadFromArchive(TVirtualReader& reader) override {
    TPersistentObject::ReadFromArchive(reader);
    int version = reader.ReadInteger();
    // The version is checked before any field is read, so an archive of another version leaves the
    // members as they were.
    if (version != 0) RaiseUnknownArchiveVersion(version);
    Id = reader.ReadInteger();
    Label = reader.ReadString();
    Weight = reader.ReadFloat();
    Visible = reader.ReadBoolean();
  }
};
KV_REGISTER_CLASS(TArchivedPoint, TPersistentObject)

class TSignedPoint : public TArchivedPoint {
  KV_CLASS(TSignedPoint)
public:
  // The signature is written as bare characters in front of the version, without a string type or
  // length.
  std::string ArchiveSignature() const override { return "SPT1"; }
};
KV_REGISTER_CLASS(TSignedPoint, TArchivedPoint)

class TArchivedTag : public TPersistentObject {
  KV_CLASS(TArchivedTag)
public:
  // With no fields, the whole archive of this class is 02 00, the version; the inherited method is
  // not called.
  void WriteToArchive(TVirtualWriter& writer) const override { writer.WriteInteger(0); }
  void ReadFromArchive(TVirtualReader& reader) override {
    int version = reader.ReadInteger();
    if (version != 0) RaiseUnknownArchiveVersion(version);
  }
};
KV_REGISTER_CLASS(TArchivedTag, TPersistentObject)

// Registered, but not persistent: archives may not name it.
class TPlainThing : public TObject {
  KV_CLASS(TPlainThing)
};
KV_REGISTER_CLASS(TPlainThing, TObject)

TArchivedPoint MakePoint() {
  TArchivedPoint p;
  // 70000 is beyond the int16 range, so the Id is stored in the four-byte form.
  p.Id = 70000;
  p.Label = "north gate";
  p.Weight = 0.75;
  p.Visible = true;
  return p;
}

TEST(PersistentObject, ArchivesThroughStringsFilesAssignAndDuplicate) {
  TArchivedPoint p = MakePoint();
  std::string archive = p.SaveArchiveToString();
  // The inherited part adds no bytes, so the version 02 00 comes first. Then 04 marks an int32,
  // and 70 11 01 00 is 0x00011170, or 70000.
  EXPECT_EQ(Hex(archive.substr(0, 7)), "02 00 04 70 11 01 00");
  TArchivedPoint q;
  q.LoadArchiveFromString(archive);
  EXPECT_EQ(q.Id, 70000);
  EXPECT_EQ(q.Label, "north gate");
  EXPECT_EQ(q.Weight, 0.75);
  EXPECT_TRUE(q.Visible);

  TArchivedPoint r;
  r.Assign(&p);
  EXPECT_EQ(r.Label, p.Label);
  std::unique_ptr<TPersistentObject> copy = p.Duplicate();
  // The class name is checked with ASSERT before the static_cast below relies on it, since
  // Duplicate returns a pointer to the base class.
  ASSERT_STREQ(copy->ClassName(), "TArchivedPoint");
  EXPECT_EQ(static_cast<TArchivedPoint*>(copy.get())->Id, 70000);

  try {
    r.Assign(nullptr);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a nil to a TArchivedPoint");
  }
  TArchivedTag tag;
  // Both classes derive from TPersistentObject, but neither from the other, so the assignment is
  // refused even though both can be archived.
  EXPECT_THROW(r.Assign(&tag), EConvertError);

  std::string path = std::string(KV_BINARY_DIR) + "/persistence_point.bin";
  p.SaveArchiveToFile(path);
  TArchivedPoint fromFile;
  fromFile.LoadArchiveFromFile(path);
  EXPECT_EQ(fromFile.Label, "north gate");
  std::filesystem::remove(path);
}

TEST(PersistentObject, ReportsVersionsSignaturesAndMissingFiles) {
  TArchivedPoint p;
  try {
    // The bytes are the int8 value 3 in the place of the version. Nothing follows, so the expected
    // message also proves that the version is judged before the next read could fail.
    p.LoadArchiveFromString(std::string("\x02\x03", 2));
    FAIL();
  } catch (const EFilerError& e) {
    EXPECT_EQ(e.Message(), "TArchivedPoint : unknown archive version 3");
  }

  TSignedPoint s;
  s.Id = 9;
  std::string archive = s.SaveArchiveToString();
  EXPECT_EQ(archive.substr(0, 6), std::string("SPT1\x02\x00", 6));
  for (size_t i = 0; i < 4; ++i) {
    std::string bad = archive;
    // Flipping bit 0x20 spoils one character per round, for example S (53) to s (73), so every
    // position of the signature is shown to matter and letter case to count.
    bad[i] ^= 0x20;
    TSignedPoint t;
    try {
      t.LoadArchiveFromString(bad);
      FAIL();
    } catch (const EInvalidFileSignature& e) {
      EXPECT_EQ(e.Message(), "Invalid file signature");
    }
    // The untouched Id shows that no field is read once the signature has failed.
    EXPECT_EQ(t.Id, 0);
  }
  // Data shorter than the signature counts as a wrong signature, not as a read error.
  EXPECT_THROW(s.LoadArchiveFromString("SP"), EInvalidFileSignature);

  try {
    p.LoadArchiveFromFile("/nonexistent/point.bin");
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "File not found: \"/nonexistent/point.bin\"");
  }

  std::string path = std::string(KV_BINARY_DIR) + "/persistence_cut.bin";
  // Nine bytes end just behind the label's header: 2 for the version, 5 for the Id, then 06 0A.
  // The ten characters announced are missing, so the read fails in the middle of the object.
  TMemoryStream cut(MakePoint().SaveArchiveToString().substr(0, 9));
  cut.SaveToFile(path);
  try {
    p.LoadArchiveFromFile(path);
    FAIL();
  } catch (const EReadError& e) {
    // Loading from a file adds the path to the message of the error raised by the reader, and the
    // exception type stays EReadError.
    EXPECT_NE(e.Message().find("(file \"" + path + "\")"), std::string::npos) << e.Message();
  }
  std::filesystem::remove(path);
}

// A full disk may only show once the buffered bytes reach the file: saving must still fail.
TEST(PersistentObject, SavingToAFullDiskFailsNamingTheFile) {
  const std::string full = "/dev/full";
  if (!std::filesystem::exists(full)) GTEST_SKIP() << "no /dev/full";
  // Takes the three ways of saving one after another; ADD_FAILURE records a save that wrongly
  // succeeds and lets the remaining ones still run.
  auto expectWriteError = [&](const std::function<void()>& save, const char* what) {
    try {
      save();
      ADD_FAILURE() << what << " reported success";
    } catch (const EWriteError& e) {
      EXPECT_NE(e.Message().find("\"" + full + "\""), std::string::npos) << what << ": " << e.Message();
    }
  };
  expectWriteError([&] { MakePoint().SaveArchiveToFile(full); }, "archive");
  expectWriteError([&] { TMemoryStream("bytes").SaveToFile(full); }, "memory stream");
  expectWriteError([&] { SaveStringToFile(full, "text"); }, "string");
}

// ---- object lists

TEST(PersistentObjectList, ArchivesClassesByNameThenIndex) {
  TArchivedPoint a1 = MakePoint(), a2;
  TArchivedTag b;
  TPersistentObjectList list;
  list.AppendItem(&a1);
  list.AppendItem(&b);
  list.AppendItem(&a2);
  list.AppendItem(nullptr);
  std::string archive = list.SaveArchiveToString();

  // The first object of a class is preceded by its name, later ones by the index of that name: a2
  // gets 02 00 for class 0. The nil item is a false boolean with the integer 0 (08 02 00), and the
  // last 00 ends the list.
  std::string expected = std::string("\x02\x00\x01", 3) + "\x06\x0E" "TArchivedPoint" +
                         a1.SaveArchiveToString() + "\x06\x0C" "TArchivedTag" +
                         b.SaveArchiveToString() + std::string("\x02\x00", 2) +
                         a2.SaveArchiveToString() + std::string("\x08\x02\x00\x00", 4);
  EXPECT_EQ(Hex(archive), Hex(expected));

  TPersistentObjectList back;
  back.LoadArchiveFromString(archive);
  ASSERT_EQ(back.Count(), 4);
  EXPECT_STREQ(back[0]->ClassName(), "TArchivedPoint");
  EXPECT_EQ(static_cast<TArchivedPoint*>(back[0])->Label, "north gate");
  EXPECT_STREQ(back[1]->ClassName(), "TArchivedTag");
  EXPECT_STREQ(back[2]->ClassName(), "TArchivedPoint");
  EXPECT_EQ(back[3], nullptr);

  // A list inside a list, and the item-created callback.
  TPersistentObjectList outer;
  outer.AppendItem(&list);
  int created = 0;
  TStringStream stream(outer.SaveArchiveToString());
  TBinaryReader reader(stream);
  TPersistentObjectList outerBack;
  outerBack.ReadFromArchiveWithEvent(reader, [&](TPersistentObject*) { ++created; });
  EXPECT_EQ(created, 1);  // the inner list creates its own items without the callback
  auto* inner = static_cast<TPersistentObjectList*>(outerBack[0]);
  EXPECT_EQ(inner->Count(), 4);
  // Loaded items live on the heap and belong to the caller. The inner list has to be emptied
  // first, because freeing the outer list's items destroys the inner list object, and with it the
  // last way to reach its contents.
  inner->FreeItems();
  outerBack.FreeItems();
  back.FreeItems();
}

TEST(PersistentObjectList, RefusesPointersUnknownClassesAndBrokenArchives) {
  TPlainThing plain;
  TPersistentObjectList list;
  list.AppendItem(&plain);
  // Adding a non-persistent object is allowed; saving is where it is refused.
  EXPECT_THROW(list.SaveArchiveToString(), EWriteError);

  auto load = [](const std::string& bytes) {
    TPersistentObjectList l;
    l.LoadArchiveFromString(bytes);
    l.FreeItems();
  };
  // Version 0 and a list begin, the start that the rows share up to the version 1 case.
  const std::string head("\x02\x00\x01", 3);
  // In the pointer row a false boolean is followed by 0x12345678, whereas nil needs a 0 there. In
  // the index row 0 points into a name table that is still empty, and in the row without a list
  // end the archive stops after a valid nil item.
  struct Bad {
    const char* what;
    std::string bytes;
    const char* message;  // start of the message
  } bad[] = {
      {"float item", head + std::string("\x05", 1) + std::string(10, '\0') + '\0', "Broken ObjectList archive"},
      {"pointer value", head + std::string("\x08\x04\x78\x56\x34\x12\x00", 7), "Broken ObjectList archive"},
      {"class index before any name", head + std::string("\x02\x00\x00", 3), "Broken ObjectList archive"},
      {"unregistered class", head + "\x06\x08" "TNowhere" + '\0', "Class TNowhere not found"},
      {"non-persistent class", head + "\x06\x0B" "TPlainThing" + '\0', "Broken ObjectList archive"},
      {"missing list end", head + std::string("\x08\x02\x00", 3), "Archive data ends early"},
      {"version 1", std::string("\x02\x01\x01\x00", 4), "TPersistentObjectList : unknown archive version 1"},
  };
  for (const Bad& b : bad) {
    try {
      load(b.bytes);
      ADD_FAILURE() << b.what;
    } catch (const EFilerError& e) {
      // A search with rfind limited to position 0 tests for a prefix, so text added after the
      // message does not matter.
      EXPECT_EQ(e.Message().rfind(b.message, 0), 0u) << b.what << ": " << e.Message();
    }
  }

  // Deeply nested lists are refused before they exhaust the stack.
  std::string deep = head;
  for (int i = 0; i < 100000; ++i) deep += std::string("\x02\x00\x02\x00\x01", 5);
  EXPECT_THROW(load(head + "\x06\x15" "TPersistentObjectList" + std::string("\x02\x00\x01", 3) + deep), EReadError);
}

TEST(PersistentObjectList, EditsGrowsPacksAndSorts) {
  TArchivedTag t[5];
  TPersistentObjectList list;
  // The same five objects are appended again and again, so the list must accept duplicates; 16
  // items just fill the capacity, and the next append raises it to 32.
  for (int i = 0; i < 16; ++i) list.AppendItem(&t[i % 5]);
  EXPECT_EQ(list.Capacity(), 16);
  list.AppendItem(nullptr);
  EXPECT_EQ(list.Capacity(), 32);
  // A capacity below the count cuts the list, leaving t[0], t[1], t[2]. The two inserts then give
  // t[4], t[0], nil, t[1], t[2].
  list.SetCapacity(3);
  EXPECT_EQ(list.Count(), 3);
  list.Insert(1, nullptr);
  list.Insert(0, &t[4]);
  EXPECT_EQ(list.IndexOf(&t[4]), 0);
  // Remove returns the index where the item stood, 3 here, or -1 for an item that is not in the
  // list.
  EXPECT_EQ(list.Remove(&t[1]), 3);
  EXPECT_EQ(list.Remove(&t[3]), -1);
  list.SetCount(6);  // two nil slots at the end
  EXPECT_THROW(list.SetCount(-1), EAssertionFailed);
  // Pack closes the gaps and keeps the order: t[4], t[0], nil, t[2], nil, nil becomes t[4], t[0],
  // t[2].
  list.Pack();
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0], &t[4]);
  EXPECT_EQ(list[1], &t[0]);
  EXPECT_EQ(list[2], &t[2]);
  list.Delete(0);
  EXPECT_EQ(list.PopLast(), &t[2]);
  EXPECT_EQ(list.PopLast(), &t[0]);
  // Taking from an empty list gives nil instead of raising an error.
  EXPECT_EQ(list.PopLast(), nullptr);

  std::vector<TArchivedPoint> points(40);
  for (int i = 0; i < 40; ++i) {
    // Forty items share the 23 remainders, so the sort also meets equal keys. The Ids are small,
    // so the subtraction in the comparison cannot overflow.
    points[size_t(i)].Id = (i * 17) % 23;
    list.AppendItem(&points[size_t(i)]);
  }
  list.Sort([](TObject* a, TObject* b) {
    return static_cast<TArchivedPoint*>(a)->Id - static_cast<TArchivedPoint*>(b)->Id;
  });
  for (int i = 1; i < list.Count(); ++i)
    EXPECT_LE(static_cast<TArchivedPoint*>(list[i - 1])->Id, static_cast<TArchivedPoint*>(list[i])->Id);

  auto* owned = new TPersistentObjectList;
  owned->AppendItem(new TArchivedTag);
  owned->AppendItem(new TArchivedTag);
  // This frees the first tag and takes it out of the list, so that FreeWithItems, which disposes
  // of the second tag and the list itself, does not free it again. The pointer must not be used
  // after that.
  owned->RemoveAndFree(owned->ReadItem(0));
  EXPECT_EQ(owned->Count(), 1);
  TPersistentObjectList::FreeWithItems(owned);
  EXPECT_THROW(TPersistentObjectList::RaiseListIndexError(3), EListError);
}

// The values whose middle is the largest at every step of the quicksort on the middle element, so
// that each split leaves all but one item on the left: each step's middle is given the largest
// value left and moved to the end, as the split moves it.
std::vector<int> MiddleIsLargestEveryStep(int n) {
  // The array at[] tells which original index now stands at each position. For n = 4, index 1 gets
  // 3, then index 3 gets 2, then index 0 gets 1, and index 2 keeps 0, giving 1, 3, 0, 2: the
  // middle item, 3, is the largest, and after its swap with the end so is the next middle, 2.
  std::vector<int> at(static_cast<size_t>(n)), value(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) at[size_t(i)] = i;
  for (int last = n - 1; last > 0; --last) {
    value[size_t(at[size_t(last / 2)])] = last;
    std::swap(at[size_t(last / 2)], at[size_t(last)]);
  }
  return value;
}

// Sorted on a thread of a 128 KB stack: a recursion as deep as the items are many would overflow it.
TEST(PersistentObjectList, SortDepthStaysLogarithmicOnItsWorstOrder) {
  // One nested call per item would leave about 16 bytes of the 128 KB for each (131072 / 8000),
  // far less than a call needs.
  constexpr int kItems = 8000;
  const std::vector<int> values = MiddleIsLargestEveryStep(kItems);
  // The vector has its full size from the start, because the list keeps pointers into it and a
  // reallocation would leave them dangling.
  std::vector<TArchivedPoint> points(kItems);
  TPersistentObjectList list;
  for (int i = 0; i < kItems; ++i) {
    points[size_t(i)].Id = values[size_t(i)];
    list.AppendItem(&points[size_t(i)]);
  }
  test::RunOnSmallStack(
      [&] {
        list.SortWith([](TObject* a, TObject* b) {
          return static_cast<TArchivedPoint*>(a)->Id - static_cast<TArchivedPoint*>(b)->Id;
        });
      },
      128 * 1024);
  // The values are the numbers 0 to 7999, each once, so the sorted position must equal the Id
  // exactly, which also reveals lost or doubled items.
  for (int i = 0; i < kItems; ++i) ASSERT_EQ(static_cast<TArchivedPoint*>(list[i])->Id, i);
}

// Capacities moving across the slots a list holds in itself and back keep the items below the new
// capacity, and slots a list gains read nil, whatever the slots held before.
TEST(PersistentObjectList, CapacityChangesKeepItemsAndGiveNilSlots) {
  std::vector<TArchivedTag> tags(60);
  struct TCase {
    int Appended;
    std::vector<int> Capacities;  // set one after another
  };
  // In the first case five items survive the step to 16, the loop then fills all 16 slots, 17 adds
  // one nil slot, 3 cuts the list to three items, and 20 must bring 17 nil slots, not the items
  // that stood there before.
  const TCase cases[] = {{5, {16, 17, 3, 20}}, {16, {40, 16, 2, 33}}, {40, {17, 16, 15, 0, 16}},
                         {40, {50, 59, 45}},  {0, {58, 1}}};
  for (const TCase& c : cases) {
    TPersistentObjectList list;
    for (int i = 0; i < c.Appended; ++i) list.AppendItem(&tags[size_t(i)]);
    int kept = c.Appended;
    for (int capacity : c.Capacities) {
      list.SetCapacity(capacity);
      kept = std::min(kept, capacity);
      ASSERT_EQ(list.Capacity(), capacity);
      ASSERT_EQ(list.Count(), kept);
      // Raising the count to the capacity makes the gained slots visible, so that their contents
      // can be checked.
      list.SetCount(capacity);
      for (int i = 0; i < capacity; ++i)
        ASSERT_EQ(list[i], i < kept ? &tags[size_t(i)] : nullptr) << c.Appended << " " << capacity << " " << i;
      // Every slot holds an item before the next change: a stale one would show as not nil.
      for (int i = kept; i < capacity; ++i) list.WriteItem(i, &tags[size_t(i)]);
      kept = capacity;
    }
    // Appends after the changes land after the kept items.
    list.AppendItem(&tags[59]);
    EXPECT_EQ(list[kept], &tags[59]) << c.Appended;
    EXPECT_EQ(list.IndexOf(&tags[59]), kept) << c.Appended;
  }
}

// ---- data files

class TLineFile : public TDataFile {
  KV_CLASS(TLineFile)
public:
  using TDataFile::TDataFile;
  std::string Text;
  void LoadDataFromStream(TStream& stream) override {
    Text = stream.ReadAll();
    // An exclamation mark in the data makes loading fail on demand, which lets the test watch an
    // error pass through LoadDataFromFile.
    if (Text.find('!') != std::string::npos) throw EReadError("bang in line file");
  }
};
KV_CLASS_IMPL(TLineFile, TDataFile)

TEST(DataFile, LoadsByNameNamesFailuresAndRefusesExport) {
  std::string dir = std::string(KV_BINARY_DIR) + "/datafile_test";
  std::filesystem::create_directories(dir);
  TMemoryStream("hello").SaveToFile(dir + "/Greeting.txt");
  TMemoryStream("oops!").SaveToFile(dir + "/bad.txt");

  TArchivedTag owner;
  TLineFile file(&owner);
  file.LoadDataFromFile(dir + "/Greeting.txt");
  EXPECT_EQ(file.Text, "hello");
  // The resource name is the file name without its directory, with its case kept.
  EXPECT_EQ(file.ResourceName(), "Greeting.txt");
  EXPECT_EQ(file.GetOwner(), &owner);
  try {
    file.LoadDataFromFile(dir + "/bad.txt");
    FAIL();
  } catch (const EReadError& e) {
    // The message raised inside LoadDataFromStream stays in front and the path is appended, with
    // the exception type unchanged.
    EXPECT_EQ(e.Message(), "bang in line file (file \"" + dir + "/bad.txt\")");
  }
  EXPECT_THROW(file.LoadDataFromFile(dir + "/none.txt"), EFOpenError);
  try {
    // TLineFile overrides loading but not saving, so the call ends in the inherited assertion,
    // whose text names both the class and the stream type.
    file.SaveDataToFile(dir + "/out.txt");
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message().rfind("Export for TLineFile to TFileStream not available.", 0), 0u);
  }
  EXPECT_EQ(file.SupportedAccess(), unsigned(dfcRead));

  // The new object takes its class from the one passed in but none of its contents, so Text is
  // empty although file still holds data. Without an object to copy the class from, the result is
  // null.
  std::unique_ptr<TDataFile> fresh = TDataFile::NewOfSameClass(&file, nullptr);
  ASSERT_TRUE(fresh);
  EXPECT_STREQ(fresh->ClassName(), "TLineFile");
  EXPECT_EQ(static_cast<TLineFile*>(fresh.get())->Text, "");
  EXPECT_EQ(TDataFile::NewOfSameClass(nullptr, nullptr), nullptr);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kv

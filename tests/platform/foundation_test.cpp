// Assertions, class registry, streams and text encoding.
#include <gtest/gtest.h>

#include "platform/assertion.h"
#include "platform/class_registry.h"
#include "platform/streams.h"
#include "platform/text_encoding.h"
#include "platform/text_utils.h"

namespace kv {
namespace {

// The file is named from the source tree's top: the folder the runtime was built in stays out of
// every message a player may see.
TEST(Assertion, ThrowsWithMessageInEveryBuild) {
  try {
    // The condition is false on purpose, so the macro has to raise its exception; reaching the
    // next line means assertions were compiled out.
    KV_ASSERT_MSG(1 + 1 == 3, "sum is off");
    FAIL() << "no throw";
  } catch (const EAssertionFailed& e) {
    // Finding the text at index 0 means the message starts with it. The check stops before the
    // line number, so edits higher up do not break it.
    EXPECT_EQ(e.Message().find("sum is off (tests/platform/foundation_test.cpp, line "), 0u) << e.Message();
    EXPECT_STREQ(e.ClassName(), "EAssertionFailed");
  }
}

class TBase : public TObject {
  KV_CLASS(TBase)
};
// Keeps the owner it is given, so the registry test can see that Create passes its argument on to
// the constructor.
class TDerived : public TBase {
  KV_CLASS(TDerived)
public:
  explicit TDerived(TObject* owner) : owner_(owner) {}
  TObject* owner_;
};
KV_REGISTER_CLASS(TBase, TObject)
KV_REGISTER_CLASS(TDerived, TBase)

TEST(ClassRegistry, FindsByNameAnyCaseAndKnowsParents) {
  const TClassInfo* c = FindClass("tderived");
  ASSERT_EQ(c, TDerived::StaticClass());
  EXPECT_TRUE(c->InheritsFrom(TBase::StaticClass()));
  EXPECT_TRUE(c->InheritsFrom(TObject::StaticClass()));
  EXPECT_FALSE(TBase::StaticClass()->InheritsFrom(c));
  TBase owner;
  // Create hands back a raw pointer, which the test takes over and frees; the owner is only
  // stored.
  std::unique_ptr<TObject> made(c->Create(&owner));
  EXPECT_STREQ(made->ClassName(), "TDerived");
  EXPECT_EQ(static_cast<TDerived*>(made.get())->owner_, &owner);
  // The two lookups differ on an unknown name: GetClass answers null, FindClass throws.
  EXPECT_EQ(GetClass("TNothing"), nullptr);
  EXPECT_THROW(FindClass("TNothing"), EClassNotFound);
}

TEST(Streams, MemoryReadWriteSeekAndShortReads) {
  TMemoryStream s;
  s.WriteBuffer("hello", 5);
  EXPECT_EQ(s.Size(), 5);
  s.SetPosition(1);
  // Zero-filled, so the four bytes read from position 1 are followed by a terminator and compare
  // as a C string.
  char buf[8] = {};
  EXPECT_EQ(s.Read(buf, 8), 4);
  EXPECT_STREQ(buf, "ello");
  // Two bytes are left from position 3. Read would return short, but ReadBuffer must deliver all
  // three and so throws.
  s.SetPosition(3);
  EXPECT_THROW(s.ReadBuffer(buf, 3), EReadError);
}

TEST(Streams, FileRoundTripAndMissingFileNamesIt) {
  std::string path = ::testing::TempDir() + "kv_stream_test.bin";
  {
    // The inner scope destroys the writer before the file is loaded, so nothing is left waiting in
    // its buffer.
    TFileStream f(path, fmCreate);
    f.WriteBuffer("abc", 3);
  }
  TMemoryStream m;
  m.LoadFromFile(path);
  EXPECT_EQ(m.Bytes(), "abc");
  try {
    TFileStream f("/nonexistent/dir/x.bin", fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_NE(e.Message().find("/nonexistent/dir/x.bin"), std::string::npos);
  }
}

TEST(Streams, FileSizeAndPositionFollowReadsWritesAndGrowth) {
  std::string path = ::testing::TempDir() + "kv_stream_size_test.bin";
  TFileStream writer(path, fmCreate);
  writer.WriteBuffer("abcdef", 6);
  EXPECT_EQ(writer.Size(), 6);  // bytes still in the write buffer count
  EXPECT_EQ(writer.Position(), 6);
  // The reader opens the same path as a separate stream and sees only what has left the writer's
  // buffer.
  writer.Flush();

  TFileStream reader(path, fmOpenRead);
  EXPECT_EQ(reader.Size(), 6);
  char bytes[8] = {};
  reader.ReadBuffer(bytes, 2);
  EXPECT_EQ(reader.Position(), 2);
  EXPECT_EQ(reader.Remaining(), 4);
  EXPECT_EQ(reader.Read(bytes, 8), 4);
  EXPECT_EQ(std::string(bytes, 4), "cdef");
  EXPECT_EQ(reader.Read(bytes, 8), 0);

  // The file grows under the reader: asking for the position forgets the end it had reached.
  writer.WriteBuffer("gh", 2);
  writer.Flush();
  EXPECT_EQ(reader.Size(), 8);
  EXPECT_EQ(reader.Position(), 6);
  EXPECT_EQ(reader.Read(bytes, 8), 2);
  EXPECT_EQ(std::string(bytes, 2), "gh");
}

TEST(TextEncoding, Cp1252RoundTrip) {
  std::string all;
  for (int c = 1; c < 256; ++c) all += char(c);
  std::string back = Utf8ToCp1252(Cp1252ToUtf8(all));
  // The string starts at byte 1, so the character c sits at index c - 1: 0x81 is at 128.
  for (int c : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) all[c - 1] = '?';  // undefined in the code page
  EXPECT_EQ(back, all);
  EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");
  // The three-byte character becomes one question mark, and the lead byte cut off at the end
  // another. The literal is split because "b" is a hex digit and would otherwise join the escape
  // before it.
  EXPECT_EQ(Utf8ToCp1252("a\xE4\xB8\xAD" "b\xC3"), "a?b?");
}

TEST(TextUtils, CaseAndTrim) {
  EXPECT_TRUE(SameText("Nome", "NOME"));
  // Only a comparison that ignores case gives this: by byte value, "a" comes after "A".
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_EQ(Trim("  x y \t"), "x y");
  EXPECT_EQ(Format("%d-%s", 4, "a"), "4-a");
}

}  // namespace
}  // namespace kv

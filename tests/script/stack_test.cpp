// Data stack: chunked growth, the data-size limit, frames and the release order of popped slots.
#include <gtest/gtest.h>

#include <string>

#include "script/stack.h"

namespace kv {
namespace {

TEST(Stack, DoublesUpToAChunkThenGrowsByChunksAndKeepsItsCapacityAcrossRuns) {
  TStack s(4096, 2147483647);
  s.Push(1);
  EXPECT_EQ(s.Size, TStack::kFirstSlots);  // a small program holds a few slots, not a chunk
  s.Push(TStack::kFirstSlots);
  EXPECT_EQ(s.Size, 2 * TStack::kFirstSlots);
  s.Push(4095 - TStack::kFirstSlots);
  EXPECT_EQ(s.Size, 4096);
  s.Push(1);
  EXPECT_EQ(s.Size, 8192);
  s.Data[4096] = TVariant("x");
  s.Reset();
  EXPECT_EQ(s.StackPointer, 0);
  EXPECT_EQ(s.Size, 8192);  // reused by the next run without allocating
  EXPECT_TRUE(s.Data[4096].IsEmpty());
}

TEST(Stack, MaximalDataSize) {
  TStack s(4, 160);  // 160 bytes are 10 variants
  s.Push(10);
  EXPECT_EQ(s.Size, 10);
  try {
    s.Push(1);
    FAIL();
  } catch (EStackError& e) {
    EXPECT_EQ(e.Message(), "Maximal data size exceeded (10 Variants)");
  }
  EXPECT_EQ(s.StackPointer, 10);
  EXPECT_EQ(TStack(4096, 2147483647).MaxSize, 134217727);
}

TEST(Stack, FramesAndSavedBasePointers) {
  TStack s(16, 1 << 20);
  s.RaiseMaxLevel(2);
  s.Reset();
  s.Push(3);
  int old;
  s.SwitchFrame(old);
  EXPECT_EQ(s.BasePointer, 3);
  EXPECT_EQ(s.ExchangeSavedBasePointer(1, 3), 0);
  s.Push(5);
  EXPECT_EQ(s.FrameSize(), 5);
  s.RestoreFrame(old);
  EXPECT_EQ(s.StackPointer, 3);
  EXPECT_EQ(s.BasePointer, 0);
  EXPECT_EQ(s.GetSavedBasePointer(1), 3);
}

// An object whose destructor checks that the string slot above it is still intact.
struct TWitness : TRefObject {
  TStack* stack;
  bool* sawString;
  ~TWitness() override { *sawString = stack->Data[1].IsString(); }
};

// An object that notes, when it ends, its name and whether the string at `stringAt` is still intact.
struct TOrderWitness : TRefObject {
  TOrderWitness(TStack& s, int stringAt, char name, std::string& log) : stack(s), stringAt(stringAt), name(name), log(log) {}
  ~TOrderWitness() override { log += std::string(1, name) + (stack.Data[stringAt].IsString() ? "+" : "-"); }
  TStack& stack;
  int stringAt;
  char name;
  std::string& log;
};

TEST(Stack, PopReleasesObjectsBeforeOtherSlots) {
  TStack s(16, 1 << 20);
  bool sawString = false;
  s.Push(2);
  auto* w = new TWitness;
  w->stack = &s;
  w->sawString = &sawString;
  s.Data[0] = TVariant(static_cast<TRefObject*>(w));
  s.Data[1] = TVariant("text");
  s.Pop(2);
  EXPECT_TRUE(sawString);
  EXPECT_TRUE(s.Data[1].IsEmpty());
}

// Objects above and below a string, among plain values, and a frame of objects without strings:
// objects end from the top down, all before any string; every popped slot is left empty.
TEST(Stack, PopEndsObjectsTopDownBeforeStrings) {
  struct TCase {
    const char* layout;  // from the bottom: o object (named a, b, ... upwards), s string, i Integer
    const char* ends;    // the objects' ends in order, each with "+" when the string was intact
  };
  for (const TCase& c : {TCase{"osoi", "b+a+"}, TCase{"ioio", "b-a-"}, TCase{"oo", "b-a-"}, TCase{"sio", "a+"}}) {
    SCOPED_TRACE(c.layout);
    TStack s(16, 1 << 20);
    const int size = static_cast<int>(std::string(c.layout).size());
    s.Push(size + 1);  // a slot below the popped ones stays
    s.Data[0] = TVariant(7);
    const size_t stringIndex = std::string(c.layout).find('s');
    const int stringAt = stringIndex == std::string::npos ? 0 : static_cast<int>(stringIndex) + 1;  // 0: no string there
    std::string log;
    char name = 'a';
    for (int k = 0; k < size; ++k) {
      TVariant& slot = s.Data[k + 1];
      if (c.layout[k] == 'o') slot = TVariant(static_cast<TRefObject*>(new TOrderWitness(s, stringAt, name++, log)));
      else if (c.layout[k] == 's') slot = TVariant("text");
      else slot = TVariant(k);
    }
    s.PopTo(1);
    EXPECT_EQ(log, c.ends);
    EXPECT_EQ(s.StackPointer, 1);
    EXPECT_EQ(s.Data[0].RawInt(), 7);
    for (int k = 1; k <= size; ++k) EXPECT_TRUE(s.Data[k].IsEmpty()) << k;
  }
}

}  // namespace
}  // namespace kv

// Data stack: chunked growth, the data-size limit, frames and the release order of popped slots.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kv

// Node memory: nodes made in a row lie together, aligned ones on their boundary (staggered ones an
// odd number of steps apart) and seldom-read ones apart; a block goes back to the heap once its
// last node is gone (also when another thread frees it), and large nodes come from the heap.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "script/node_pool.h"

namespace kv {
namespace {

struct TAllocation {
  void* P;
  size_t Size;
};

// Allocates on a thread of its own (a fresh current block), enough to fill more than one block.
std::vector<TAllocation> FillOnNewThread(size_t size, size_t count) {
  std::vector<TAllocation> made;
  std::thread([&] {
    for (size_t i = 0; i < count; ++i) made.push_back({TNodePool::Allocate(size), size});
  }).join();  // the thread's end lets go of its current block
  return made;
}

TEST(NodePool, NodesLieTogetherAndEachBlockGoesBackWithItsLastNode) {
  const int64_t before = TNodePool::LiveBlocks();
  const size_t perBlock = TNodePool::kBlockSize / 48;
  std::vector<TAllocation> made = FillOnNewThread(40, perBlock + 10);  // 40 bytes take 48
  EXPECT_EQ(TNodePool::LiveBlocks(), before + 2);
  EXPECT_EQ(static_cast<char*>(made[1].P) - static_cast<char*>(made[0].P), 48);
  for (const TAllocation& a : made) EXPECT_EQ(reinterpret_cast<uintptr_t>(a.P) % 16, 0u);
  // Freed from this thread, not the one that made them.
  for (size_t i = 0; i + 1 < made.size(); ++i) TNodePool::Free(made[i].P, made[i].Size);
  EXPECT_EQ(TNodePool::LiveBlocks(), before + 1);  // the second block still holds the last node
  TNodePool::Free(made.back().P, made.back().Size);
  EXPECT_EQ(TNodePool::LiveBlocks(), before);
}

// Aligned nodes start on their boundary after the padding they need; nodes made aside come from a
// block of their own, so the nodes between them still lie together; every block goes back.
TEST(NodePool, AlignedAndAsideNodesKeepTheirPlacesAndGiveTheirBlocksBack) {
  const int64_t before = TNodePool::LiveBlocks();
  std::vector<TAllocation> made;
  std::thread([&] {
    made.push_back({TNodePool::Allocate(48), 48});
    for (int i = 0; i < 3; ++i) {
      made.push_back({TNodePool::Allocate(200, 64), 200});
      made.push_back({TNodePool::AllocateAside(64), 64});
      made.push_back({TNodePool::Allocate(32), 32});
    }
    EXPECT_EQ(TNodePool::LiveBlocks(), before + 2);
  }).join();
  auto at = [&](size_t i) { return reinterpret_cast<uintptr_t>(made[i].P); };
  auto block = [&](size_t i) { return at(i) & ~(TNodePool::kBlockSize - 1); };
  for (size_t i = 1; i < made.size(); i += 3) {
    EXPECT_EQ(at(i) % 64, 0u);
    EXPECT_NE(block(i + 1), block(i));    // aside: another block
    EXPECT_EQ(at(i + 2), at(i) + 208);    // right after the aligned node, not after the aside one
    if (i > 1) { EXPECT_EQ(at(i + 1), at(i - 2) + 64); }  // aside nodes lie together too
  }
  for (const TAllocation& a : made) TNodePool::Free(a.P, a.Size, a.Size == 200 ? 64 : 16);
  EXPECT_EQ(TNodePool::LiveBlocks(), before);
}

// Objects of one size with the same nodes between them: each lies an odd number of lines after
// the one before, never the even stride the nodes alone would give.
TEST(NodePool, StaggeredObjectsLieAnOddNumberOfLinesApart) {
  std::vector<TAllocation> made;
  std::thread([&] {
    uintptr_t last = 0;
    for (int i = 0; i < 6; ++i) {
      made.push_back({TNodePool::AllocateStaggered(192, 64, last), 192});
      EXPECT_EQ(last, reinterpret_cast<uintptr_t>(made.back().P));
      made.push_back({TNodePool::Allocate(64), 64});  // 192 + 64 bytes: four lines
    }
  }).join();
  for (size_t i = 2; i < made.size(); i += 2) {
    const uintptr_t step = reinterpret_cast<uintptr_t>(made[i].P) - reinterpret_cast<uintptr_t>(made[i - 2].P);
    EXPECT_EQ(step, 5u * 64);
  }
  for (const TAllocation& a : made) TNodePool::Free(a.P, a.Size, a.Size == 192 ? 64 : 16);
}

// A compilation frees many nodes soon after making them: their places in the current block are
// taken again by nodes of their size before new space, and the block still goes back with its
// last live node, freed places or not.
TEST(NodePool, PlacesFreedInTheCurrentBlockAreTakenAgain) {
  const int64_t before = TNodePool::LiveBlocks();
  std::vector<TAllocation> kept;
  std::thread([&] {
    void* first = TNodePool::Allocate(40);
    void* second = TNodePool::Allocate(40);
    void* aside = TNodePool::AllocateAside(64);
    TNodePool::Free(first, 40);
    TNodePool::Free(aside, 64);
    EXPECT_EQ(TNodePool::Allocate(100), static_cast<char*>(second) + 48);  // another size: new space
    EXPECT_EQ(TNodePool::Allocate(48), first);                            // 40 and 48 take 48
    EXPECT_EQ(TNodePool::AllocateAside(64), aside);
    void* aligned = TNodePool::Allocate(40, 64);  // a freed place has only the usual alignment
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
    TNodePool::Free(aligned, 40, 64);
    EXPECT_EQ(TNodePool::Allocate(48), aligned);
    kept = {{second, 40}, {first, 48}, {aside, 64}, {aligned, 48}, {static_cast<char*>(second) + 48, 100}};
  }).join();
  EXPECT_EQ(TNodePool::LiveBlocks(), before + 2);
  for (const TAllocation& a : kept) TNodePool::Free(a.P, a.Size);
  EXPECT_EQ(TNodePool::LiveBlocks(), before);
}

TEST(NodePool, LargeNodesComeFromTheHeap) {
  const int64_t before = TNodePool::LiveBlocks();
  std::vector<TAllocation> made = FillOnNewThread(TNodePool::kLargest + 1, 3);
  EXPECT_EQ(TNodePool::LiveBlocks(), before);
  for (const TAllocation& a : made) TNodePool::Free(a.P, a.Size);
  void* aligned = TNodePool::Allocate(TNodePool::kLargest + 1, 64);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
  EXPECT_EQ(TNodePool::LiveBlocks(), before);
  TNodePool::Free(aligned, TNodePool::kLargest + 1, 64);
}

}  // namespace
}  // namespace kv

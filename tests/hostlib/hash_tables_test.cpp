// Hash tables: the string hash, duplicates before and after growth, the growth schedule, removal,
// negative integer keys and the constructor's checks.
#include <gtest/gtest.h>

#include "hostlib/hash_tables.h"

namespace kv {
namespace {

// Different keys can share a hash: "abc" and "abcd" both give 138, so a table has to compare the
// keys themselves as well.
TEST(HashTables, StringHashUsesTheFirstThreeCharactersUpperCased) {
  // The nine-NUL key is built with a count because a literal would end at its first NUL. It must
  // hash to 2 and not to the 1 of the empty string, so NUL characters take part in the hash.
  const std::pair<std::string, int32_t> cases[] = {{"a", 520},      {"A", 520}, {"abc", 138},
                                                   {"ABC", 138},     {"abcd", 138}, {"Player", 286},
                                                   {"", 1},          {std::string(9, '\0'), 2}};
  for (auto& [key, hash] : cases) EXPECT_EQ(StringKeyHash(key), hash) << key;
  EXPECT_TRUE(StringKeysEqual("Q", "q"));
  EXPECT_FALSE(StringKeysEqual("\xC4", "\xE4"));  // Ä and ä: only ASCII letters fold
}

// Put never replaces: two spellings of one key make two entries, and Get returns whichever comes
// first in the chain.
TEST(HashTables, EveryPutAddsAnEntryAndGetFindsTheNewestUntilGrowthReversesTheChain) {
  TStringHashTable t;
  t.Put("Alpha", TVariant(1));
  t.Put("alpha", TVariant(2));
  EXPECT_EQ(t.Size(), 2);
  EXPECT_EQ(t.Get("ALPHA").AsInteger(), 2);
  // 2 + 149 = 151 entries, one past the threshold of 150. Moving the entries to the larger table
  // turns the chain round, so the older value 1 comes first from here on.
  for (int i = 0; i < 149; ++i) t.Put("k" + std::to_string(i), TVariant(i));
  EXPECT_EQ(t.Capacity(), 512);  // the 151st entry grew the table
  EXPECT_EQ(t.Get("ALPHA").AsInteger(), 1);
  // RemoveKey hands back the value of the first match and takes out that entry alone, which brings
  // the other duplicate, 2, into view.
  EXPECT_EQ(t.RemoveKey("alpha").AsInteger(), 1);
  EXPECT_EQ(t.Get("alpha").AsInteger(), 2);
  EXPECT_TRUE(t.RemoveKey("nothing").IsEmpty());
  EXPECT_FALSE(t.HasKey("nothing"));
  EXPECT_TRUE(t.Get("nothing").IsEmpty());
}

TEST(HashTables, GrowthDoublesPastTheThresholdAndClearKeepsTheCapacity) {
  TIntegerHashTable t;
  EXPECT_EQ(t.Capacity(), 256);
  EXPECT_EQ(t.Threshold(), 150);
  // Each row is entries, capacity, threshold. The thresholds match whole-number (capacity / 100) *
  // 75: 256 gives 2 * 75 = 150 and 512 gives 5 * 75 = 375. Exactly 150 entries still fit; the
  // 151st doubles the table.
  const std::tuple<int, int, int> steps[] = {{150, 256, 150}, {151, 512, 375}, {376, 1024, 750}, {751, 2048, 1500}};
  int size = 0;
  for (auto [entries, capacity, threshold] : steps) {
    // `size` carries over from row to row, so the keys stay distinct and the table is filled only
    // up to the next step.
    for (; size < entries; ++size) t.Put(size, TVariant(size));
    EXPECT_EQ(t.Capacity(), capacity) << entries;
    EXPECT_EQ(t.Threshold(), threshold) << entries;
  }
  t.Clear();
  EXPECT_EQ(t.Size(), 0);
  EXPECT_EQ(t.Capacity(), 2048);
}

TEST(HashTables, NegativeIntegerKeysLandInsideTheTable) {
  TIntegerHashTable t;
  // The C++ remainder of -257 by 256 is -1, which would be an index before the table. The smallest
  // int32 is written as a subtraction because its positive counterpart does not fit an int.
  for (int32_t k : {-1, -256, -257, -2147483647 - 1, 5}) t.Put(k, TVariant(k));
  // These keys are multiples of 7, so none repeats a key put above. The 305 entries in total pass
  // the threshold of 150.
  for (int i = 1; i <= 300; ++i) t.Put(-i * 7, TVariant(i));  // grows while negative keys are in it
  for (int32_t k : {-1, -256, -257, -2147483647 - 1, 5}) EXPECT_EQ(t.Get(k).AsInteger(), k);
  EXPECT_EQ(t.Get(-7 * 300).AsInteger(), 300);
  EXPECT_EQ(t.RemoveKey(-257).AsInteger(), -257);
  EXPECT_FALSE(t.HasKey(-257));
}

TEST(HashTables, TheConstructorChecksCapacityFirstThenLoadFactor) {
  // The row with 0 and 101 breaks both limits, and its message must name the capacity.
  const std::tuple<int, int, const char*> cases[] = {{0, 75, "Invalid InitCapacity: 0"},
                                                     {536870911, 75, "Invalid InitCapacity: 536870911"},
                                                     {0, 101, "Invalid InitCapacity: 0"},
                                                     {256, -1, "Invalid LoadFactor: -1"},
                                                     {256, 101, "Invalid LoadFactor: 101"}};
  for (auto [capacity, load, message] : cases) {
    try {
      TStringHashTable t(capacity, load);
      // ADD_FAILURE does not leave the test, so the remaining rows are still tried.
      ADD_FAILURE() << message;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), message);
    }
  }
}

}  // namespace
}  // namespace kv

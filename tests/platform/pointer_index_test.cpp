// The flat pointer index answers as a node-based map would through any mix of additions,
// replacements and removals, including removals inside runs of colliding slots and runs that
// wrap around the end of the table.
#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

#include "platform/pointer_index.h"

namespace kv {
namespace {

TEST(PointerIndex, AnswersAsAMapThroughAdditionsReplacementsAndRemovals) {
  std::vector<int> values(3000);
  std::mt19937 random(7);
  TPointerIndex<int> index;
  std::unordered_map<const int*, size_t> model;
  auto check = [&] {
    ASSERT_EQ(index.size(), model.size());
    for (const int& v : values) {
      const size_t* found = index.Find(&v);
      const auto expected = model.find(&v);
      ASSERT_EQ(found != nullptr, expected != model.end());
      if (found) { ASSERT_EQ(*found, expected->second); }
    }
  };
  // Grows to thousands of entries, then mostly empties, so removals meet long and wrapped runs.
  for (int phase = 0; phase < 2; ++phase) {
    for (int step = 0; step < 20000; ++step) {
      const int* key = &values[random() % values.size()];
      const bool add = phase == 0 ? random() % 3 != 0 : random() % 4 == 0;
      if (add) {
        index.Set(key, size_t(step));
        model[key] = size_t(step);
      } else {
        size_t value = 0;
        const auto expected = model.find(key);
        ASSERT_EQ(index.Erase(key, &value), expected != model.end());
        if (expected != model.end()) {
          EXPECT_EQ(value, expected->second);
          model.erase(expected);
        }
      }
      if (step % 2000 == 0) check();
    }
    check();
  }
  EXPECT_FALSE(index.Contains(nullptr));
  EXPECT_FALSE(index.Erase(nullptr));
}

}  // namespace
}  // namespace kv

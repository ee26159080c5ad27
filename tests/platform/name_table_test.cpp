// The name table finds every object of a name, in any letter case, through any mix of additions
// and removals, with names sharing slots and runs that wrap around the end of the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/name_table.h"

namespace kv {
namespace {

struct TNamed {
  std::string name;
  const std::string& Name() const { return name; }
};

std::vector<TNamed*> Named(const TNameTable<TNamed>& table, const std::string& name) {
  std::vector<TNamed*> found;
  table.ForEachNamed(name, [&](TNamed* object) { return found.push_back(object), true; });
  std::sort(found.begin(), found.end());
  return found;
}

TEST(NameTable, FindsEveryObjectOfANameInAnyCaseThroughAdditionsAndRemovals) {
  // 2,000 objects over 300 names, so that many names are held several times, plus unnamed ones.
  std::vector<TNamed> objects(2000);
  std::mt19937 random(3);
  for (size_t i = 0; i < objects.size(); ++i)
    objects[i].name = i % 97 == 0 ? "" : (i % 2 ? "Row" : "ROW") + std::to_string(random() % 300);
  TNameTable<TNamed> table;
  std::set<TNamed*> in;
  auto check = [&] {
    std::map<std::string, std::vector<TNamed*>> expected;  // by the name in lower case
    for (TNamed* object : in) expected["row" + object->name.substr(3)].push_back(object);
    for (int n = 0; n < 300; ++n) {
      const std::string name = "row" + std::to_string(n);
      std::vector<TNamed*>& objects = expected[name];
      std::sort(objects.begin(), objects.end());
      ASSERT_EQ(Named(table, name), objects) << name;
      EXPECT_EQ(table.Find(name) != nullptr, !objects.empty());
    }
    EXPECT_EQ(table.Find(""), nullptr);
    EXPECT_EQ(table.Find("Row300"), nullptr);
  };
  for (int phase = 0; phase < 2; ++phase) {
    for (int step = 0; step < 6000; ++step) {
      TNamed* object = &objects[random() % objects.size()];
      const bool add = phase == 0 ? random() % 3 != 0 : random() % 4 == 0;
      const bool named = !object->name.empty();
      if (add && !in.count(object)) {
        table.Add(object);
        if (named) in.insert(object);
      } else if (!add) {
        EXPECT_EQ(table.Remove(object), in.erase(object) == 1);
      }
      if (step % 1500 == 0) check();
    }
    check();
    EXPECT_EQ(table.size(), in.size());
  }
}

}  // namespace
}  // namespace kv

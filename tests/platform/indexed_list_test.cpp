// The indexed list reads exactly as a vector with find and erase, short or long, whatever the order
// of removals and reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "platform/indexed_list.h"

namespace kv {
namespace {

// Every read of the list against the vector it stands for.
void ExpectSame(const TIndexedList<int>& list, const std::vector<int*>& model) {
  ASSERT_EQ(list.size(), model.size());
  ASSERT_EQ(std::vector<int*>(list.begin(), list.end()), model);
  if (!model.empty()) { EXPECT_EQ(list.back(), model.back()); }
  for (size_t i = 0; i < model.size(); ++i) {
    EXPECT_EQ(list[i], model[i]);
    EXPECT_EQ(list.IndexOf(model[i]), ptrdiff_t(i));
    EXPECT_TRUE(list.Contains(model[i]));
  }
}

// Random pushes, inserts, moves, swaps and removals (from the front, the back and the middle, of
// items in the list and not), on lists that go back and forth between the one item held inline
// and more, and that grow past the length at which the index starts and shrink below it again,
// with reads between some changes and none between others.
TEST(IndexedList, ReadsAsAVectorWithFindAndEraseThroughEveryChange) {
  std::vector<int> values(400);
  std::mt19937 random(44);
  for (size_t limit : {2u, 8u, 60u, 400u}) {
    TIndexedList<int> list;
    std::vector<int*> model;
    std::vector<int*> outside;
    for (int& v : values) outside.push_back(&v);
    auto pick = [&](size_t n) { return size_t(random() % n); };
    for (int step = 0; step < 4000; ++step) {
      const int what = int(random() % 10);
      if ((what < 4 || model.empty()) && !outside.empty() && model.size() < limit) {
        const size_t k = pick(outside.size());
        int* item = outside[k];
        outside.erase(outside.begin() + ptrdiff_t(k));
        if (what == 0 && !model.empty()) {
          const size_t at = pick(model.size() + 1);
          list.Insert(at, item);
          model.insert(model.begin() + ptrdiff_t(at), item);
        } else {
          list.push_back(item);
          model.push_back(item);
        }
      } else if (what == 4 && model.size() > 1) {
        const size_t from = pick(model.size()), to = pick(model.size());
        list.Move(from, to);
        int* item = model[from];
        model.erase(model.begin() + ptrdiff_t(from));
        model.insert(model.begin() + ptrdiff_t(to), item);
      } else if (what == 5 && model.size() > 1) {
        const size_t a = pick(model.size()), b = pick(model.size());
        list.Swap(a, b);
        std::swap(model[a], model[b]);
      } else if (what == 6 && !outside.empty()) {
        EXPECT_FALSE(list.Remove(outside[pick(outside.size())]));
        EXPECT_EQ(list.IndexOf(outside.front()), -1);
      } else if (!model.empty()) {
        const size_t at = what == 7 ? 0 : what == 8 ? model.size() - 1 : pick(model.size());
        int* item = model[at];
        EXPECT_TRUE(list.Remove(item));
        model.erase(model.begin() + ptrdiff_t(at));
        outside.push_back(item);
      }
      if (step % 7 == 0) ExpectSame(list, model);
    }
    ExpectSame(list, model);
    while (!list.empty()) list.pop_back();
    EXPECT_EQ(list.begin(), list.end());
  }
}

// A list moved, at each length (none, the inline one, a few on the heap, indexed), takes every item
// with it and leaves an empty list that works on; RemoveIf keeps the order of what stays.
TEST(IndexedList, MovesAndRemovesAtOnceAtEveryLength) {
  std::vector<int> values(40);
  for (size_t length : {0u, 1u, 2u, 40u}) {
    SCOPED_TRACE(length);
    TIndexedList<int> list;
    std::vector<int*> model;
    for (size_t i = 0; i < length; ++i) {
      list.push_back(&values[i]);
      model.push_back(&values[i]);
    }
    TIndexedList<int> moved(std::move(list));
    ExpectSame(moved, model);
    ExpectSame(list, {});
    list.push_back(&values[0]);
    ExpectSame(list, {&values[0]});
    list = std::move(moved);
    ExpectSame(list, model);
    ExpectSame(moved, {});

    const auto odd = [&](const int* item) { return (item - values.data()) % 2 == 1; };
    EXPECT_EQ(list.RemoveIf(odd), length / 2);
    std::erase_if(model, odd);
    ExpectSame(list, model);
  }
}

}  // namespace
}  // namespace kv

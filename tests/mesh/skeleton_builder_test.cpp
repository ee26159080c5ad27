// The skeleton builder of the skeletal model readers: bones found again by the numbers files give
// them, whether the numbers run 0, 1, 2..., jump far, go negative or repeat.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mesh/formats/skeleton_building.h"
#include "platform/exceptions.h"

namespace kv {
namespace {

struct TBoneRow {
  int Number, Parent;
  const char* Name;
};

// Adds `rows` in order, then checks that every number finds the first bone added with it, whose
// parent is the first bone of the parent's number, and that numbers never added find nothing.
void CheckBuilt(const char* title, const std::vector<TBoneRow>& rows, const std::vector<int>& absent) {
  TSkeleton skeleton;
  TSkeletonBuilder builder(skeleton);
  for (const TBoneRow& row : rows) builder.AddBone(row.Number, row.Parent, row.Name, "Node");
  EXPECT_EQ(skeleton.RootBones().BoneCount(), int(rows.size()) + 1) << title;  // the root list counts itself
  for (const TBoneRow& row : rows) {
    const TBoneRow* first = &row;
    for (const TBoneRow& other : rows)
      if (other.Number == row.Number) {
        first = &other;
        break;
      }
    TSkeletonBone* bone = builder.Bone(row.Number);
    ASSERT_NE(bone, nullptr) << title << " " << row.Number;
    EXPECT_EQ(bone->Name(), first->Name) << title << " " << row.Number;
    EXPECT_EQ(bone->BoneNumber(), row.Number) << title;
    if (first->Parent == -1)
      EXPECT_EQ(bone->Owner(), &skeleton.RootBones()) << title << " " << row.Number;
    else
      EXPECT_EQ(bone->Owner(), builder.Bone(first->Parent)) << title << " " << row.Number;
  }
  for (int number : absent) EXPECT_EQ(builder.Bone(number), nullptr) << title << " " << number;
}

TEST(SkeletonBuilder, FindsTheFirstBoneOfEveryNumber) {
  CheckBuilt("in order", {{0, -1, "root"}, {1, 0, "spine"}, {2, 1, "head"}, {3, 0, "leg"}}, {4, 64, -1, 1000});
  CheckBuilt("out of order, gaps", {{5, -1, "root"}, {2, 5, "a"}, {40, 2, "b"}, {9, 40, "c"}}, {0, 1, 3, 39, 41});
  // Numbers far past the bones added and negative ones, then a small number after them.
  CheckBuilt("sparse",
             {{1000000, -1, "far"}, {-7, 1000000, "negative"}, {70000, -7, "between"}, {0, 70000, "zero"}},
             {1, 999999, -1, 65});
  // A repeated number keeps the first bone; later children of that number hang under it.
  CheckBuilt("repeated",
             {{0, -1, "first"}, {1, 0, "child"}, {0, 1, "second"}, {2, 0, "grandchild"}, {900, -1, "big"},
              {900, 0, "big again"}},
             {3, 899});
}

TEST(SkeletonBuilder, AParentNotAddedBeforeIsAnError) {
  for (const int parent : {1, 63, 100000, -2}) {
    TSkeleton skeleton;
    TSkeletonBuilder builder(skeleton);
    builder.AddBone(0, -1, "root", "Node");
    try {
      builder.AddBone(2, parent, "orphan", "Node");
      FAIL() << parent;
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), "Node 2 names parent " + std::to_string(parent) + ", which is not a bone before it");
    }
  }
}

}  // namespace
}  // namespace kv

// Morph targets made on first use by a target source: which frames get made when, and that every
// way of reaching the targets sees all of them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mesh/morph_target.h"

namespace kv {
namespace {

// Frame i has one vertex at (i, 0, 0); every target made is noted in `made`.
class TCountingSource : public TMorphTargetSource {
public:
  TCountingSource(int count, std::vector<int>& made) : count_(count), made_(made) {}
  int Count() const override { return count_; }
  void Fill(int i, TMeshMorphTarget& target) const override {
    made_.push_back(i);
    target.SetName("F" + std::to_string(i));
    target.Vertices().AppendVector({float(i), 0, 0});
    target.Normals().AppendVector({0, 0, 1});
  }

private:
  int count_;
  std::vector<int>& made_;
};

TMorphableMeshObject* NewObject(TMeshObjectList& list, int frames, std::vector<int>& made) {
  auto* object = new TMorphableMeshObject(&list);
  object->SetTargetSource(std::make_unique<TCountingSource>(frames, made));
  return object;
}

TEST(MorphTargetSource, FramesAreMadeOnceWhenShownAndAllWhenTheListIsReached) {
  TMeshObjectList list;
  std::vector<int> made;
  TMorphableMeshObject* object = NewObject(list, 5, made);
  EXPECT_EQ(object->MorphTargetCount(), 5);
  EXPECT_EQ(list.MorphTargetCount(), 5);
  EXPECT_TRUE(made.empty());

  object->MorphTo(3);
  object->MorphTo(3);
  EXPECT_EQ(made, (std::vector<int>{3}));
  EXPECT_EQ(object->Vertices()[0], (TAffineVector3f{3, 0, 0}));
  object->Lerp(1, 3, 0.5f);
  EXPECT_EQ(made, (std::vector<int>{3, 1}));
  EXPECT_EQ(object->Vertices()[0], (TAffineVector3f{2, 0, 0}));

  // The archive reaches the list: the frames not made yet are made in order, and a copy has them all.
  TMeshObjectList copy;
  copy.LoadArchiveFromString(list.SaveArchiveToString());
  EXPECT_EQ(made, (std::vector<int>{3, 1, 0, 2, 4}));
  auto* copied = dynamic_cast<TMorphableMeshObject*>(copy[0]);
  ASSERT_NE(copied, nullptr);
  ASSERT_EQ(copied->MorphTargets().Count(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(copied->MorphTargets().TargetAt(i)->Name(), "F" + std::to_string(i));
    EXPECT_EQ(copied->MorphTargets().TargetAt(i)->Vertices()[0], (TAffineVector3f{float(i), 0, 0}));
  }
}

TEST(MorphTargetSource, MovingTheObjectMovesFramesNotMadeYetAndClearDropsThem) {
  TMeshObjectList list;
  std::vector<int> made;
  TMorphableMeshObject* object = NewObject(list, 3, made);
  object->MorphTo(0);
  object->TranslateVertices({0, 1, 0});
  object->MorphTo(2);
  EXPECT_EQ(object->Vertices()[0], (TAffineVector3f{2, 1, 0}));

  // Clearing makes none of the frames not made yet; an object destroyed with some unmade frees
  // those it made (the leak checker watches).
  std::vector<int> other;
  TMorphableMeshObject* partial = NewObject(list, 4, other);
  partial->MorphTo(1);
  partial->Clear();
  EXPECT_EQ(partial->MorphTargetCount(), 0);
  EXPECT_EQ(other, (std::vector<int>{1}));
  NewObject(list, 4, other)->MorphTo(2);
}

}  // namespace
}  // namespace kv

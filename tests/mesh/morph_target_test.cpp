// Morph targets made on first use by a target source: which frames get made when, and that every
// way of reaching the targets sees all of them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mesh/morph_target.h"

namespace kv {
namespace {

// Frame i has one vertex at (i, 0, 0) and the normal (0, 0, 1), or (i, 1, 0) when the normals are
// deferred; every target made is noted in `made`, every deferred normal made in `normalsMade`.
// Given `shown`, it also writes frames straight into an object, noting each there.
class TCountingSource : public TMorphTargetSource {
public:
  TCountingSource(int count, std::vector<int>& made, std::vector<int>* normalsMade = nullptr,
                  std::vector<int>* shown = nullptr)
      : count_(count), made_(made), normalsMade_(normalsMade), shown_(shown) {}
  int Count() const override { return count_; }
  void Fill(int i, TMeshMorphTarget& target) const override {
    made_.push_back(i);
    target.SetName("F" + std::to_string(i));
    target.Vertices().AppendVector({float(i), 0, 0});
    if (normalsMade_) target.DeferNormalsTo(*this);
    else target.Normals().AppendVector({0, 0, 1});
  }
  void MakeNormals(TMeshMorphTarget& target) const override {
    const int i = int(target.Vertices()[0].x);
    normalsMade_->push_back(i);
    target.Normals().AppendVector({float(i), 1, 0});
  }
  bool FillShown(int i, TAffineVectorList& vertices, TAffineVectorList& normals) const override {
    if (!shown_) return false;
    shown_->push_back(i);
    vertices.Clear(), normals.Clear();
    vertices.AppendVector({float(i), 0, 0});
    normals.AppendVector({0, 0, 1});
    return true;
  }

private:
  int count_;
  std::vector<int>& made_;
  std::vector<int>* normalsMade_;
  std::vector<int>* shown_;
};

TMorphableMeshObject* NewObject(TMeshObjectList& list, int frames, std::vector<int>& made,
                                std::vector<int>* normalsMade = nullptr) {
  auto* object = new TMorphableMeshObject(&list);
  object->SetTargetSource(std::make_unique<TCountingSource>(frames, made, normalsMade));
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

TEST(MorphTargetSource, FramesShownStraightAreNotKeptAndMadeTargetsAreUsed) {
  TMeshObjectList list;
  std::vector<int> made, shown;
  auto* object = new TMorphableMeshObject(&list);
  object->SetTargetSource(std::make_unique<TCountingSource>(4, made, nullptr, &shown));
  object->MorphTo(2);
  object->MorphTo(2);
  EXPECT_EQ(shown, (std::vector<int>{2, 2}));
  EXPECT_TRUE(made.empty());
  EXPECT_EQ(object->Vertices()[0], (TAffineVector3f{2, 0, 0}));
  ASSERT_EQ(object->Normals().Count(), 1);
  // Lerp keeps the frames it makes; showing one of them again takes the kept target.
  object->Lerp(1, 3, 0.5f);
  EXPECT_EQ(made, (std::vector<int>{1, 3}));
  object->MorphTo(3);
  EXPECT_EQ(shown, (std::vector<int>{2, 2}));
  EXPECT_EQ(object->Vertices()[0], (TAffineVector3f{3, 0, 0}));
  object->MorphTo(0);
  EXPECT_EQ(object->Vertices()[0], (TAffineVector3f{0, 0, 0}));
  // Reaching the list makes the rest, in order, and ends the straight showing.
  ASSERT_EQ(object->MorphTargets().Count(), 4);
  EXPECT_EQ(made, (std::vector<int>{1, 3, 0, 2}));
  object->MorphTo(2);
  EXPECT_EQ(shown, (std::vector<int>{2, 2, 0}));
  EXPECT_EQ(object->Vertices()[0], (TAffineVector3f{2, 0, 0}));
}

TEST(MorphTargetSource, DeferredNormalsAreMadeOnlyForTheFrameWhoseNormalsAreRead) {
  TMeshObjectList list;
  std::vector<int> made, normals;
  TMorphableMeshObject* object = NewObject(list, 4, made, &normals);
  object->MorphTo(1);
  object->MorphTo(2);
  EXPECT_EQ(made, (std::vector<int>{1, 2}));
  EXPECT_TRUE(normals.empty());
  // Read through a const reference, as drawing and queries do.
  const TMeshObject& shown = *object;
  ASSERT_EQ(shown.Normals().Count(), 1);
  EXPECT_EQ(shown.Normals()[0], (TAffineVector3f{2, 1, 0}));
  EXPECT_EQ(normals, (std::vector<int>{2}));
  object->MorphTo(1);
  object->Lerp(1, 2, 0.5f);  // both frames' normals, made once each
  EXPECT_EQ(normals, (std::vector<int>{2, 1}));

  // Normals appended to are made first; normals replaced whole are never made.
  object->MorphTo(3);
  TIntegerList corners;
  for (int k = 0; k < 3; ++k) corners.AppendValue(0);
  TIntegerList normalIndices;
  object->GenerateNormals(corners, moTriangles, &normalIndices);
  EXPECT_EQ(object->Normals()[0], (TAffineVector3f{3, 1, 0}));
  EXPECT_EQ(object->Normals().Count(), 2);
  object->MorphTo(0);
  object->AssignNormals(TAffineVectorList());
  EXPECT_EQ(object->Normals().Count(), 0);
  object->MorphTo(0);
  object->Clear();
  EXPECT_EQ(normals, (std::vector<int>{2, 1, 3}));

  // Replacing the source keeps the shown frame's normals; reaching the targets makes every normal.
  TMorphableMeshObject* other = NewObject(list, 3, made, &normals);
  other->MorphTo(1);
  other->SetTargetSource(std::make_unique<TCountingSource>(2, made, &normals));
  EXPECT_EQ(other->Normals()[0], (TAffineVector3f{1, 1, 0}));
  normals.clear();
  other->MorphTo(0);
  EXPECT_EQ(other->MorphTargets().TargetAt(1)->Normals()[0], (TAffineVector3f{1, 1, 0}));
  EXPECT_EQ(normals, (std::vector<int>{0, 1}));
  EXPECT_FALSE(other->NormalsDeferred());
  EXPECT_EQ(other->Normals()[0], (TAffineVector3f{0, 1, 0}));
}

}  // namespace
}  // namespace kv

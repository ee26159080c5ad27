// Actors drawn under a real GL context: a red square that one frame holds on the left and the next
// on the right, moved by morph targets or by a bone, read back between frames.
#include <gtest/gtest.h>

#include "mesh/actor.h"
#include "mesh/morph_target.h"
#include "mesh/skeleton_mesh_object.h"
#include "skeleton_fixture.h"
#include "support/offscreen_scene.h"
#include "support/rgb_colours.h"

namespace kv {
namespace {

constexpr int kActorSize = 128;
constexpr float kHalf = 0.2f;   // half the square's side
constexpr float kLeft = -0.5f;  // the square's centre in frame 0; frame 1 mirrors it

// The square's corners around (x, 0, 0), as two triangles.
std::vector<TAffineVector3f> SquareActor(float x) {
  const TAffineVector3f a{x - kHalf, -kHalf, 0}, b{x + kHalf, -kHalf, 0}, c{x + kHalf, kHalf, 0},
      d{x - kHalf, kHalf, 0};
  return {a, b, c, a, c, d};
}

class ActorDrawing : public OffscreenScene {
protected:
  ActorDrawing() : OffscreenScene(kActorSize) {}
  void SetUp() override {
    OffscreenScene::SetUp();
    scene->Objects()->AddChild(actor);
    actor->Material()->FrontProperties()->Diffuse()->SetColorVector({1, 0, 0, 1});
  }

  // Two morph targets: the square on the left, then on the right.
  void GiveMorphFrames() {
    auto* object = new TMorphableMeshObject(&actor->MeshObjects());
    object->SetMode(moTriangles);
    for (float x : {kLeft, -kLeft}) {
      auto* target = new TMeshMorphTarget(&object->MorphTargets());
      for (const TAffineVector3f& v : SquareActor(x)) target->Vertices().AppendVector(v);
    }
    object->MorphTo(0);
    actor->SetReference(aarMorph);
  }

  // One bone carrying the square: at the left in frame 0 (the rest pose), at the right in frame 1.
  void GiveSkeletonFrames() {
    TSkeleton& skeleton = actor->Skeleton();
    AddBone(skeleton.RootBones(), 0, "carrier");
    AddEulerFrame(skeleton, {{{kLeft, 0, 0}, {}}});
    AddEulerFrame(skeleton, {{{-kLeft, 0, 0}, {}}});
    skeleton.RootBones().PrepareGlobalMatrices();
    auto* skin = new TSkeletonMeshObject(&actor->MeshObjects());
    skin->SetMode(moFaceGroups);
    auto* group = new TFGVertexIndexList(&skin->FaceGroups());
    for (const TAffineVector3f& v : SquareActor(kLeft)) group->AddIndex(skin->FindOrAddVertex(0, v, {0, 0, 1}));
    skin->PrepareReferenceMeshes();
    actor->SetReference(aarSkeleton);
  }

  // Which of the three places (frame 0's, half-way, frame 1's) shows the square.
  std::array<bool, 3> RedAt() {
    viewer->Render();
    const int offset = int(kActorSize / 2 * 0.5f / 0.85f);  // half a unit from the centre, at this view's width
    std::array<bool, 3> red{};
    const int columns[3] = {kActorSize / 2 - offset, kActorSize / 2, kActorSize / 2 + offset};
    for (int i = 0; i < 3; ++i) {
      const Rgb3 seen = Rgb(columns[i], kActorSize / 2);
      EXPECT_TRUE(seen == kRed || seen == kBlue) << i;
      red[size_t(i)] = seen == kRed;
    }
    return red;
  }

  TGLActor* actor = new TGLActor(&owner);
};

TEST_F(ActorDrawing, FramesBlendByTheTimeBetweenThem) {
  struct Case {
    const char* kind;
    TActorFrameInterpolation interpolation;
    std::array<bool, 3> halfWay;  // after half an interval
  } cases[] = {
      {"morph", afpLinear, {false, true, false}},
      {"morph", afpNone, {true, false, false}},
      {"skeleton", afpLinear, {false, true, false}},
      {"skeleton", afpNone, {true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + (c.interpolation == afpLinear ? " linear" : " none"));
    actor->MeshObjects().Clear();
    actor->Skeleton().Clear();
    std::string(c.kind) == "morph" ? GiveMorphFrames() : GiveSkeletonFrames();
    actor->SetStartFrame(0);
    actor->SetEndFrame(1);
    actor->SetCurrentFrame(0);
    actor->SetCurrentFrameDelta(0);
    actor->SetAnimationMode(aamLoop);
    actor->SetFrameInterpolation(c.interpolation);
    actor->StructureChanged();
    EXPECT_EQ(RedAt(), (std::array<bool, 3>{true, false, false}));
    actor->AdvanceTime(0.05, 0);  // half of the 100 ms interval
    EXPECT_EQ(RedAt(), c.halfWay);
    actor->AdvanceTime(0.06, 0);  // on into frame 1, a tenth of the way back (the square still covers its place)
    EXPECT_EQ(actor->CurrentFrame(), 1);
    EXPECT_EQ(RedAt(), (std::array<bool, 3>{false, false, true}));
  }
}

}  // namespace
}  // namespace kv

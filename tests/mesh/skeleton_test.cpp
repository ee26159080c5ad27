// Skeletons and skeletal mesh objects: the bone tree and its lookups, frame matrices, posing,
// interpolation and blending, bone weights, the rest-pose round trip, archives, and files that
// name bones the skeleton lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "core/gl/gl_recording.h"
#include "core/gl/render_context_info.h"
#include "mesh/base_mesh.h"
#include "mesh/skeleton.h"
#include "mesh/skeleton_mesh_object.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "skeleton_fixture.h"
#include "support/run_on_small_stack.h"

namespace kv {
namespace {

using V3Skeleton = TAffineVector3f;

TEST(Skeleton, BonesAreFoundDepthFirstAndCountThemselves) {
  TSkeleton skeleton;
  AddBone(skeleton.RootBones(), 0, "hips");
  TSkeletonBone* arm = AddBone(skeleton.RootBones(), 1, "arm");
  AddBone(*arm, 3, "hand");
  AddBone(*arm, 4, "hips");  // a second "hips": the first one wins
  AddBone(skeleton.RootBones(), 5, "head");
  EXPECT_EQ(skeleton.RootBones().BoneCount(), 6);
  EXPECT_EQ(arm->BoneCount(), 3);
  EXPECT_EQ(arm->Skeleton(), &skeleton);
  EXPECT_EQ(skeleton.RootBones().BoneByNumber(3)->Name(), "hand");
  EXPECT_EQ(skeleton.BoneByName("hips")->BoneNumber(), 0);
  EXPECT_EQ(skeleton.BoneByName("HIPS"), nullptr);  // names compare exactly
  EXPECT_EQ(skeleton.BoneByNumber(4)->Owner(), arm);
  EXPECT_EQ(skeleton.BoneByNumber(2), nullptr);      // a gap in the numbers
  EXPECT_THROW(skeleton.BoneByNumber(6), EListError);  // beyond the largest
  EXPECT_EQ(skeleton.FindBone(6), nullptr);
  delete arm;  // leaves the root list with its children
  EXPECT_EQ(skeleton.RootBones().BoneCount(), 3);
}

TEST(Skeleton, FrameMatricesFollowTheirKind) {
  const float quarter = std::numbers::pi_v<float> / 2;
  struct Case {
    TSkeletonFrameKind kind;
    V3Skeleton angles;
    TQuaternion4f quaternion;
    V3Skeleton xAxisBecomes;
  } cases[] = {
      {sfkEulerAngles, {0, 0, 0}, {}, {1, 0, 0}},
      {sfkEulerAngles, {0, 0, quarter}, {}, {0, 1, 0}},
      {sfkEulerAngles, {0, quarter, 0}, {}, {0, 0, -1}},
      {sfkQuaternions, {}, {0, 0, std::sin(quarter / 2), std::cos(quarter / 2)}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    TSkeletonFrame frame;
    frame.SetTransformKind(c.kind);
    frame.Position().AppendXYZ(1, 2, 3);
    frame.Rotation().AppendVector(c.angles);
    frame.Quaternion().AppendQuaternion(c.quaternion);
    const TMatrix& m = frame.LocalMatrices().at(0);
    ExpectNear({m[0].x, m[0].y, m[0].z}, c.xAxisBecomes);
    EXPECT_EQ(m[3], (TVector4f{1, 2, 3, 1}));
  }
}

TEST(Skeleton, CurrentFrameIsACopyOfFrameZeroUntilSet) {
  TSkeleton skeleton;
  EXPECT_EQ(skeleton.CurrentFrame(), nullptr);  // no frames, no pose
  AddEulerFrame(skeleton, {{{1, 2, 3}, {}}});
  TSkeletonFrame* current = skeleton.CurrentFrame();
  ASSERT_NE(current, nullptr);
  EXPECT_NE(current, skeleton.Frames().FrameAt(0));
  current->Position()[0] = {9, 9, 9};
  EXPECT_EQ(skeleton.Frames().FrameAt(0)->Position()[0], (V3Skeleton{1, 2, 3}));
  EXPECT_EQ(skeleton.CurrentFrame(), current);
}

TEST(Skeleton, BonesPoseChildAfterParent) {
  TSkeleton skeleton;
  TSkeletonBone* root = AddBone(skeleton.RootBones(), 0, "root");
  TSkeletonBone* child = AddBone(*root, 1, "child");
  TSkeletonBone* unframed = AddBone(*child, 7, "unframed");  // the frame has no entry 7
  const float quarter = std::numbers::pi_v<float> / 2;
  AddEulerFrame(skeleton, {{{10, 0, 0}, {0, 0, quarter}}, {{1, 0, 0}, {}}});
  skeleton.RootBones().PrepareGlobalMatrices();
  // The child sits one unit along the root's turned x axis, that is along +y from (10, 0, 0).
  const TVector4f at = child->GlobalMatrix()[3];
  ExpectNear({at.x, at.y, at.z}, {10, 1, 0});
  EXPECT_EQ(unframed->GlobalMatrix()[3], at);
}

// A file makes its bone tree as deep as it has bones: a chain is counted, searched, posed, drawn,
// copied and freed bone by bone, without a level of recursion per bone (on a small stack,
// where one would overflow in any build).
TEST(Skeleton, AChainOfAHundredThousandBonesIsWalkedWithoutRecursion) {
  test::RunOnSmallStack([] {
    constexpr int kBones = 100000;
    TSkeleton skeleton;
    TSkeletonBoneList* parent = &skeleton.RootBones();
    for (int i = 0; i < kBones; ++i) parent = AddBone(*parent, i, "b" + std::to_string(i));
    auto* frame = new TSkeletonFrame(&skeleton.Frames());
    for (int i = 0; i < kBones; ++i) frame->Position().AppendXYZ(0, 1, 0), frame->Rotation().AppendXYZ(0, 0, 0);
    skeleton.RootBones().PrepareGlobalMatrices();
    EXPECT_EQ(skeleton.RootBones().BoneCount(), kBones + 1);
    TSkeletonBone* last = skeleton.BoneByName("b" + std::to_string(kBones - 1));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GlobalMatrix()[3].y, float(kBones));  // each bone one unit above its parent
    EXPECT_EQ(skeleton.RootBones().BoneByNumber(kBones - 1), last);
    EXPECT_EQ(skeleton.BoneByNumber(kBones - 1), last);
    {
      TGLCallRecorder gl;
      TRenderContextInfo rci;
      skeleton.RootBones().DrawBones(rci);
      // A point per bone, and a line to each bone from its parent bone.
      EXPECT_EQ(std::count(gl.Calls().begin(), gl.Calls().end(), "glBegin(0)"), kBones);
      EXPECT_EQ(std::count(gl.Calls().begin(), gl.Calls().end(), "glBegin(1)"), kBones - 1);
    }
    TSkeleton copy;
    copy.Assign(&skeleton);
    EXPECT_EQ(copy.RootBones().BoneCount(), kBones + 1);
    EXPECT_EQ(copy.BoneByNumber(kBones - 1)->Owner(), copy.BoneByNumber(kBones - 2));
    delete skeleton.BoneByNumber(kBones / 2);  // frees the lower half of the chain
    skeleton.FlushBoneCache();
    EXPECT_EQ(skeleton.RootBones().BoneCount(), kBones / 2 + 1);
    EXPECT_EQ(skeleton.FindBone(kBones / 2), nullptr);
  });
}

TEST(Skeleton, LerpAndBlendFrames) {
  TSkeleton skeleton;
  const float quarter = std::numbers::pi_v<float> / 2;
  AddEulerFrame(skeleton, {{{0, 0, 0}, {0, 0, 0}}});
  AddEulerFrame(skeleton, {{{2, 4, 6}, {0, 0, quarter}}});
  AddEulerFrame(skeleton, {{{10, 0, 0}, {0, 0, 0}}});
  skeleton.LerpFrames(0, 1, 0.5f);
  ExpectNear(skeleton.CurrentFrame()->Position()[0], {1, 2, 3});
  ExpectNear(skeleton.CurrentFrame()->Rotation()[0], {0, 0, quarter / 2});
  // The first entry's weight counts, the second's does not.
  skeleton.BlendFrames({{0, 1, 1, 0.5f}, {2, 2, 0, 0.5f}});
  ExpectNear(skeleton.CurrentFrame()->Position()[0], {11, 2, 3});
  ExpectNear(skeleton.CurrentFrame()->Rotation()[0], {0, 0, quarter});
  // Extra lists replace an entry's own interpolation.
  TAffineVectorList extraPositions, extraRotations;
  extraPositions.AppendXYZ(0, 0, 1);
  extraRotations.AppendXYZ(0.25f, 0, 0);
  TFrameBlendEntry extra{0, 0, 0, 1, &extraPositions, &extraRotations};
  skeleton.BlendFrames({{0, 1, 1, 1}, extra});
  ExpectNear(skeleton.CurrentFrame()->Position()[0], {2, 4, 7});
  ExpectNear(skeleton.CurrentFrame()->Rotation()[0], {0.25f, 0, quarter});
  EXPECT_THROW(skeleton.BlendFrames({}), EAssertionFailed);
  EXPECT_THROW(skeleton.LerpFrames(0, 3, 0.5f), EListError);
}

// The current frame is rebuilt in place pose after pose: each pose must still replace the last
// one whole (name, kind, lists and matrices), and a pose that fails must leave the last one.
TEST(Skeleton, EachPoseReplacesTheLastWholeAndAFailedOneNone) {
  TSkeleton skeleton;
  const float quarter = std::numbers::pi_v<float> / 2;
  AddEulerFrame(skeleton, {{{1, 0, 0}, {}}})->SetName("rest");
  AddEulerFrame(skeleton, {{{3, 0, 0}, {0, 0, quarter}}});
  const float s = std::sin(quarter / 2), c = std::cos(quarter / 2);
  for (const TQuaternion4f& q : {TQuaternion4f{0, 0, 0, 1}, TQuaternion4f{0, 0, s, c}}) {
    auto* frame = new TSkeletonFrame(&skeleton.Frames());
    frame->SetTransformKind(sfkQuaternions);
    frame->Position().AppendXYZ(0, 5, 0);
    frame->Quaternion().AppendQuaternion(q);
  }
  AddEulerFrame(skeleton, {{{}, {}}, {{}, {}}});  // of two entries: interpolating towards it fails
  auto xAxis = [&] {
    const TMatrix& m = skeleton.CurrentFrame()->LocalMatrices().at(0);
    return TAffineVector3f{m[0].x, m[0].y, m[0].z};
  };
  for (int round = 0; round < 2; ++round) {
    skeleton.SetCurrentFrame(*skeleton.Frames().FrameAt(0));
    EXPECT_EQ(skeleton.CurrentFrame()->Name(), "rest");
    ExpectNear(xAxis(), {1, 0, 0});
    skeleton.LerpFrames(2, 3, 1);
    const TSkeletonFrame& quaternions = *skeleton.CurrentFrame();
    EXPECT_EQ(quaternions.Name(), "");
    EXPECT_EQ(quaternions.TransformKind(), sfkQuaternions);
    EXPECT_EQ(quaternions.Rotation().Count(), 0);
    ExpectNear(quaternions.Position()[0], {0, 5, 0});
    ExpectNear(xAxis(), {0, 1, 0});
    skeleton.BlendFrames({{0, 1, 0.5f, 1}, {0, 0, 0, 1}});
    const TSkeletonFrame& blended = *skeleton.CurrentFrame();
    EXPECT_EQ(blended.TransformKind(), sfkEulerAngles);
    EXPECT_EQ(blended.Quaternion().Count(), 0);
    ExpectNear(blended.Position()[0], {3, 0, 0});
    ExpectNear(xAxis(), {std::cos(quarter / 2), std::sin(quarter / 2), 0});
    EXPECT_THROW(skeleton.LerpFrames(0, 4, 0.5f), EAssertionFailed);
    ExpectNear(skeleton.CurrentFrame()->Position()[0], {3, 0, 0});
    ExpectNear(xAxis(), {std::cos(quarter / 2), std::sin(quarter / 2), 0});
  }
}

TEST(Skeleton, QuaternionFramesBlendByProduct) {
  TSkeleton skeleton;
  const float s = std::sin(std::numbers::pi_v<float> / 8), c = std::cos(std::numbers::pi_v<float> / 8);
  for (int i = 0; i < 2; ++i) {
    auto* frame = new TSkeletonFrame(&skeleton.Frames());
    frame->SetTransformKind(sfkQuaternions);
    frame->Position().AppendXYZ(0, 0, 0);
    frame->Quaternion().AppendQuaternion({0, 0, s, c});  // a quarter turn about z over two frames
  }
  skeleton.BlendFrames({{0, 0, 0, 1}, {1, 1, 0, 1}});
  const TMatrix m = skeleton.CurrentFrame()->LocalMatrices()[0];
  ExpectNear({m[0].x, m[0].y, m[0].z}, {0, 1, 0});
}

// A mesh whose skeleton has two bones, 0 at the origin and 1 at (0, 2, 0), posed with frame 0
// (the rest frame); frame 1 moves bone 1 up by 1 and turns bone 0 a quarter about z.
struct SkinnedMesh {
  SkinnedMesh() {
    AddBone(*AddBone(mesh.Skeleton().RootBones(), 0, "base"), 1, "tip");
    const float quarter = std::numbers::pi_v<float> / 2;
    AddEulerFrame(mesh.Skeleton(), {{{0, 0, 0}, {}}, {{0, 2, 0}, {}}});
    AddEulerFrame(mesh.Skeleton(), {{{0, 0, 0}, {0, 0, quarter}}, {{0, 3, 0}, {0, 0, -quarter}}});
    mesh.Skeleton().RootBones().PrepareGlobalMatrices();
  }
  TGLFreeForm mesh;
  TSkeletonMeshObject* object = new TSkeletonMeshObject(&mesh.MeshObjects());
};

TEST(SkeletalMesh, RestPoseRoundTripsAndFramesMoveTheVertices) {
  SkinnedMesh skinned;
  TSkeletonMeshObject& object = *skinned.object;
  EXPECT_EQ(object.FindOrAddVertex(0, {1, 0, 0}, {1, 0, 0}), 0);
  EXPECT_EQ(object.FindOrAddVertex(1, {1, 2, 0}, {1, 0, 0}), 1);
  EXPECT_EQ(object.FindOrAddVertex(1, {1, 2, 0}, {1, 0, 0}), 1);  // found again
  object.PrepareReferenceMeshes();
  ExpectNear(object.ReferenceMesh(0).Vertices()[1], {1, 0, 0});  // in the tip's rest space
  TSkeleton& skeleton = skinned.mesh.Skeleton();
  skeleton.DeformMeshes(true);
  ExpectNear(object.Vertices()[0], {1, 0, 0});
  ExpectNear(object.Vertices()[1], {1, 2, 0});
  skeleton.SetCurrentFrame(*skeleton.Frames().FrameAt(1));
  skeleton.DeformMeshes(true);
  ExpectNear(object.Vertices()[0], {0, 1, 0});  // turned with the base
  ExpectNear(object.Normals()[0], {0, 1, 0});
  // The tip is turned back by its own frame: translated along the base's turned y axis only.
  ExpectNear(object.Vertices()[1], {-2, 0, 0});
  ExpectNear(object.Normals()[1], {1, 0, 0});
}

TEST(SkeletalMesh, WeightedSlotsBlendTheirBones) {
  SkinnedMesh skinned;
  TSkeletonMeshObject& object = *skinned.object;
  object.FindOrAddVertexWeighted({{0, 0.5f}, {1, 0.5f}}, {0, 1, 0}, {0, 0, 1});
  EXPECT_EQ(object.BoneSlotsPerVertex(), 2);
  // With two slots a single bone goes through the weighted search: (1, 1.0) then zero.
  EXPECT_EQ(object.FindOrAddVertex(1, {0, 1, 0}, {0, 0, 1}), 1);
  EXPECT_EQ(object.VertexBoneWeights(1)[1], (TVertexBoneWeight{0, 0}));
  object.PrepareReferenceMeshes();
  TSkeleton& skeleton = skinned.mesh.Skeleton();
  TSkeletonFrame moved;
  moved.Assign(skeleton.Frames().FrameAt(0));
  moved.Position()[1] = {0, 4, 0};  // the tip two units higher
  skeleton.SetCurrentFrame(moved);
  skeleton.DeformMeshes(false);
  ExpectNear(object.Vertices()[0], {0, 2, 0});  // half of the tip's move
  ExpectNear(object.Vertices()[1], {0, 3, 0});
}

// Keys beyond the floats (each bone 3e38 from its parent, so the tip lies at infinity) or not
// numbers leave the vertices where the last finite pose put them, in one slot or blended.
TEST(SkeletalMesh, PosesBeyondTheFloatsLeaveTheVerticesFinite) {
  constexpr float kHuge = 3e38f, kNaN = std::numeric_limits<float>::quiet_NaN();
  for (const int slots : {1, 2}) {
    SkinnedMesh skinned;
    TSkeletonMeshObject& object = *skinned.object;
    if (slots == 1) object.FindOrAddVertex(1, {1, 2, 0}, {1, 0, 0});
    else object.FindOrAddVertexWeighted({{0, 0.5f}, {1, 0.5f}}, {1, 2, 0}, {1, 0, 0});
    object.PrepareReferenceMeshes();
    TSkeleton& skeleton = skinned.mesh.Skeleton();
    for (const std::vector<std::pair<TAffineVector3f, TAffineVector3f>>& keys :
         {std::vector<std::pair<TAffineVector3f, TAffineVector3f>>{{{0, kHuge, 0}, {}}, {{0, kHuge, 0}, {}}},
          {{{0, 0, 0}, {kNaN, 0, 0}}, {{0, 2, 0}, {}}},
          {{{kNaN, 0, 0}, {}}, {{0, 2, 0}, {}}}}) {
      TSkeletonFrame hostile;
      for (const auto& [position, rotation] : keys) hostile.Position().AppendVector(position), hostile.Rotation().AppendVector(rotation);
      skeleton.SetCurrentFrame(hostile);
      skeleton.DeformMeshes(true);
      ExpectNear(object.Vertices()[0], {1, 2, 0});
      ExpectNear(object.Normals()[0], {1, 0, 0});
      const TVector4f half = skinned.mesh.HalfExtentsUnscaled();
      EXPECT_TRUE(std::isfinite(half.x) && std::isfinite(half.y) && std::isfinite(half.z)) << slots;
    }
  }
}

// A frame copied over one with longer lists (and from an empty list) holds the source's lists
// exactly: no item of the frame it was before is left, and the block is sized to the items.
TEST(SkeletonFrame, CopiedOverAnotherItTakesTheSourceListsWhole) {
  TSkeletonFrame source, copy;
  source.Position().AppendXYZ(1, 2, 3);
  source.Quaternion().AppendQuaternion({0, 0, 1, 0});
  source.Quaternion().AppendQuaternion({1, 0, 0, 0});
  source.Position().SetGrowthDelta(7);
  for (int i = 0; i < 5; ++i) copy.Position().AppendXYZ(9, 9, float(i));
  copy.Rotation().AppendXYZ(4, 5, 6);
  copy.Assign(&source);
  ASSERT_EQ(copy.Position().Count(), 1);
  EXPECT_EQ(copy.Position()[0], (TAffineVector3f{1, 2, 3}));
  EXPECT_EQ(copy.Position().Capacity(), 1);
  EXPECT_EQ(copy.Position().GrowthDelta(), 7);
  EXPECT_EQ(copy.Rotation().Count(), 0);
  ASSERT_EQ(copy.Quaternion().Count(), 2);
  EXPECT_EQ(copy.Quaternion()[1], (TQuaternion4f{1, 0, 0, 0}));
}

TEST(SkeletalMesh, WeightStorageKeepsEntriesWhenSlotsChange) {
  TSkeletonMeshObject object;
  object.FindOrAddVertex(3, {1, 1, 1}, {0, 0, 1});
  EXPECT_EQ(object.FindOrAddVertex(3, {1, 1, 1}, {0, 1, 0}), 1);  // another normal: a new vertex
  EXPECT_EQ(object.WeightedVertexCount(), 2);
  EXPECT_EQ(object.WeightCapacity(), 17);
  object.SetBoneSlotsPerVertex(3);
  EXPECT_EQ(object.VertexBoneWeights(1)[0], (TVertexBoneWeight{3, 1}));
  EXPECT_EQ(object.VertexBoneWeights(1)[2], (TVertexBoneWeight{}));
  object.Clear();
  EXPECT_EQ(object.WeightedVertexCount() + object.BoneSlotsPerVertex() + object.Vertices().Count(), 0);
}

// Archives record the weight capacity, so a block append must leave what as many single appends leave.
TEST(SkeletalMesh, BlockAppendGrowsLikeSingleAppends) {
  struct TCase { int before, capacity, count; };
  for (const TCase c : {TCase{0, 0, 1}, TCase{0, 0, 17}, TCase{0, 0, 18}, TCase{0, 0, 1000}, TCase{5, 2, 40},
                        TCase{20, 100, 90}, TCase{3, 0, 0}}) {
    TSkeletonMeshObject singles, block;
    for (TSkeletonMeshObject* object : {&singles, &block}) {
      for (int i = 0; i < c.before; ++i) object->AppendVertexBone(7, 0.5f);
      object->SetWeightCapacity(c.capacity);
    }
    for (int i = 0; i < c.count; ++i) singles.AppendVertexBone(i, 1);
    TVertexBoneWeight* filled = block.AppendVertexBonesForFilling(c.count);
    for (int i = 0; i < c.count; ++i) filled[i] = {i, 1};
    SCOPED_TRACE(testing::Message() << c.before << " then " << c.count << " at capacity " << c.capacity);
    EXPECT_EQ(block.WeightedVertexCount(), singles.WeightedVertexCount());
    EXPECT_EQ(block.WeightCapacity(), singles.WeightCapacity());
    for (int i = 0; i < singles.WeightedVertexCount(); ++i)
      ASSERT_EQ(block.VertexBoneWeights(i)[0], singles.VertexBoneWeights(i)[0]) << i;
  }
}

// Entry lists of a vertex: fewer than the slots leave the rest zero, more widen every vertex's
// slots; the capacity figure moves as single appends move it.
TEST(SkeletalMesh, AppendedEntryListsFillTheirSlotsAndZeroTheRest) {
  TSkeletonMeshObject object, singles;
  const TVertexBoneWeight a{4, 0.25f}, b{6, 0.75f}, c{8, 1};
  object.SetBoneSlotsPerVertex(2);
  const std::vector<std::vector<TVertexBoneWeight>> lists = {{a, b}, {c}, {}, {b, c, a}};
  for (int i = 0; i < 20; ++i) {
    object.AppendVertexBones(lists[size_t(i) % lists.size()]);
    singles.AppendVertexBone(0, 1);
  }
  ASSERT_EQ(object.WeightedVertexCount(), 20);
  EXPECT_EQ(object.WeightCapacity(), singles.WeightCapacity());
  EXPECT_EQ(object.BoneSlotsPerVertex(), 3);
  const std::vector<std::vector<TVertexBoneWeight>> expected = {{a, b, {}}, {c, {}, {}}, {{}, {}, {}}, {b, c, a}};
  for (int i = 0; i < 20; ++i) {
    const std::vector<TVertexBoneWeight> slots(object.VertexBoneWeights(i), object.VertexBoneWeights(i) + 3);
    EXPECT_EQ(slots, expected[size_t(i) % expected.size()]) << "vertex " << i;
  }
}

TEST(SkeletalMesh, BonesTheSkeletonLacksLeaveTheirVerticesInPlace) {
  SkinnedMesh skinned;
  TSkeletonMeshObject& object = *skinned.object;
  object.FindOrAddVertex(9, {5, 5, 5}, {0, 0, 1});  // no bone 9 (beyond the largest)
  object.FindOrAddVertex(0, {1, 0, 0}, {0, 0, 1});
  object.PrepareReferenceMeshes();
  TSkeleton& skeleton = skinned.mesh.Skeleton();
  skeleton.SetCurrentFrame(*skeleton.Frames().FrameAt(1));
  skeleton.DeformMeshes(true);
  ExpectNear(object.Vertices()[0], {5, 5, 5});
  ExpectNear(object.Vertices()[1], {0, 1, 0});
  // Weights for fewer vertices than the object has: the rest are left alone.
  object.Vertices().AppendXYZ(7, 7, 7);
  skeleton.DeformMeshes(true);
  ExpectNear(object.Vertices()[2], {7, 7, 7});
}

// A skin of several bone slots whose vertices carry no weights (a model file's surface without
// any, or an archive of one): its reference meshes are its vertices, read from no weight at all.
TEST(SkeletalMesh, SlotsWithoutWeightedVerticesLeaveTheVerticesInPlace) {
  SkinnedMesh skinned;
  TSkeletonMeshObject& object = *skinned.object;
  object.SetBoneSlotsPerVertex(2);
  object.Vertices().AppendXYZ(4, 5, 6);
  object.PrepareReferenceMeshes();
  ExpectNear(object.ReferenceMesh(1).Vertices()[0], {4, 5, 6});
  skinned.mesh.Skeleton().DeformMeshes(true);
  ExpectNear(object.Vertices()[0], {4, 5, 6});
}

// Bones numbered far past the bone count, numbers that repeat (the first bone depth first counts) and
// negative numbers all find the bone a search by number finds.
TEST(SkeletalMesh, ReferenceMeshesFindBonesOfAnyNumbering) {
  TGLFreeForm mesh;
  TSkeleton& skeleton = mesh.Skeleton();
  TSkeletonBone* base = AddBone(skeleton.RootBones(), 0, "base");
  AddBone(*base, 50, "far");  // beyond the frame: posed as its parent
  AddBone(*base, 1, "tip");
  AddBone(skeleton.RootBones(), 1, "twin");  // a second bone 1, after the first depth first
  AddEulerFrame(skeleton, {{{0, 2, 0}, {}}, {{0, 3, 0}, {}}});
  skeleton.RootBones().PrepareGlobalMatrices();
  auto* object = new TSkeletonMeshObject(&mesh.MeshObjects());
  object->FindOrAddVertex(50, {1, 2, 0}, {0, 0, 1});
  object->FindOrAddVertex(1, {1, 5, 0}, {0, 0, 1});
  object->FindOrAddVertex(-3, {4, 4, 4}, {0, 0, 1});
  object->FindOrAddVertex(0, {0, 2, 1}, {0, 0, 1});
  object->FindOrAddVertex(50, {2, 2, 0}, {0, 0, 1});
  object->PrepareReferenceMeshes();
  const TBaseMeshObject& reference = object->ReferenceMesh(0);
  ExpectNear(reference.Vertices()[0], {1, 0, 0});
  ExpectNear(reference.Vertices()[1], {1, 0, 0});  // the tip at (0, 5, 0), not the twin at (0, 3, 0)
  ExpectNear(reference.Vertices()[2], {4, 4, 4});  // no such bone
  ExpectNear(reference.Vertices()[3], {0, 0, 1});
  ExpectNear(reference.Vertices()[4], {2, 0, 0});
  ExpectNear(reference.Normals()[3], {0, 0, 1});
}

TEST(SkeletonArchive, BonesFramesAndCollidersRoundTrip) {
  TSkeleton skeleton;
  TSkeletonBone* arm = AddBone(skeleton.RootBones(), 0, "arm");
  AddBone(*arm, 1, "hand")->SetDrawColor(0xFF0000FF);
  AddEulerFrame(skeleton, {{{1, 2, 3}, {}}, {{0, 1, 0}, {0, 0, 0.5f}}})->SetName("walk");
  auto* quaternions = new TSkeletonFrame(&skeleton.Frames());
  quaternions->SetTransformKind(sfkQuaternions);
  quaternions->Quaternion().AppendQuaternion({0, 0, 0, 1});
  auto* collider = new TSkeletonCollider(&skeleton.Colliders());
  collider->SetBone(arm->BoneByName("hand"));
  TMatrix offset = IdentityHmgMatrix;
  offset[3] = {0, 0, 2, 1};
  collider->SetLocalMatrix(offset);
  new TSkeletonCollider(&skeleton.Colliders());  // follows no bone

  const std::string saved = skeleton.SaveArchiveToString();
  TSkeleton copy;
  copy.LoadArchiveFromString(saved);
  EXPECT_EQ(copy.SaveArchiveToString(), saved);
  EXPECT_EQ(copy.RootBones().BoneCount(), 3);
  TSkeletonBone* hand = copy.BoneByName("hand");
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(hand->Skeleton(), &copy);
  EXPECT_EQ(hand->Owner(), copy.BoneByName("arm"));
  EXPECT_EQ(hand->DrawColor(), 0xFF0000FFu);
  EXPECT_EQ(copy.Frames().FrameAt(0)->Name(), "walk");
  EXPECT_EQ(copy.Frames().FrameAt(0)->Owner(), &copy.Frames());
  EXPECT_EQ(copy.Frames().FrameAt(1)->TransformKind(), sfkQuaternions);
  ASSERT_EQ(copy.Colliders().Count(), 2);
  EXPECT_EQ(copy.Colliders().ColliderAt(0)->Bone(), hand);
  EXPECT_EQ(copy.Colliders().ColliderAt(0)->LocalMatrix(), offset);
  EXPECT_EQ(copy.Colliders().ColliderAt(1)->Bone(), nullptr);
  // Colliders follow their bones when the meshes deform.
  copy.RootBones().PrepareGlobalMatrices();
  copy.Colliders().AlignColliders();
  EXPECT_EQ(copy.Colliders().ColliderAt(0)->GlobalMatrix()[3], (TVector4f{1, 3, 5, 1}));

  // Without colliders the skeleton is written as version 0; every truncation is an error.
  copy.Colliders().Clear();
  const std::string plain = copy.SaveArchiveToString();
  for (size_t n = 0; n < plain.size(); ++n) EXPECT_THROW(TSkeleton().LoadArchiveFromString(plain.substr(0, n)), Exception) << n;
}

// A bone's record holds its children's: a chain as long as a model file makes it is written and
// read back bone by bone, with no level of recursion (nor of the reader's nesting limit) per bone
// (on a small stack, where one would overflow in any build).
TEST(SkeletonArchive, AChainOfAHundredThousandBonesRoundTrips) {
  test::RunOnSmallStack([] {
    constexpr int kBones = 100000;
    TSkeleton skeleton;
    TSkeletonBoneList* parent = &skeleton.RootBones();
    for (int i = 0; i < kBones; ++i) parent = AddBone(*parent, i, "b" + std::to_string(i));
    AddBone(skeleton.RootBones(), kBones, "second root");
    const std::string saved = skeleton.SaveArchiveToString();
    TSkeleton copy;
    copy.LoadArchiveFromString(saved);
    EXPECT_EQ(copy.RootBones().BoneCount(), kBones + 2);
    ASSERT_EQ(copy.RootBones().Count(), 2);
    EXPECT_EQ(copy.BoneByName("b" + std::to_string(kBones - 1))->Owner(), copy.BoneByName("b" + std::to_string(kBones - 2)));
    EXPECT_EQ(copy.BoneByName("second root")->BoneNumber(), kBones);
    EXPECT_EQ(copy.BoneByNumber(kBones - 1)->Skeleton(), &copy);
    EXPECT_EQ(copy.SaveArchiveToString(), saved);
    // Cut short deep inside the chain, it is refused with a message.
    EXPECT_THROW(TSkeleton().LoadArchiveFromString(saved.substr(0, saved.size() / 2)), EReadError);
  });
}

TEST(SkeletonArchive, FrameAssignCopiesWhatTheArchiveHoldsAndRebuildsMatrices) {
  TSkeleton skeleton;
  AddEulerFrame(skeleton, {{{1, 2, 3}, {}}, {{0, 1, 0}, {0, 0, 0.5f}}})->SetName("walk");
  auto* quaternions = new TSkeletonFrame(&skeleton.Frames());
  quaternions->SetTransformKind(sfkQuaternions);
  quaternions->Position().AppendVector({4, 5, 6});
  quaternions->Quaternion().AppendQuaternion({0, 0.6f, 0, 0.8f});
  for (int i = 0; i < skeleton.Frames().Count(); ++i) {
    TSkeletonFrame& source = *skeleton.Frames().FrameAt(i);
    TSkeletonFrame copy;
    copy.SetName("stale");
    copy.Position().AppendVector({9, 9, 9});
    copy.Rotation().AppendVector({1, 1, 1});
    ASSERT_EQ(copy.LocalMatrices().size(), 1u);
    copy.Assign(&source);
    EXPECT_EQ(copy.SaveArchiveToString(), source.SaveArchiveToString()) << i;
    EXPECT_EQ(copy.Owner(), nullptr);
    ASSERT_EQ(copy.LocalMatrices().size(), source.LocalMatrices().size()) << i;
    for (size_t m = 0; m < copy.LocalMatrices().size(); ++m)
      EXPECT_EQ(std::memcmp(&copy.LocalMatrices()[m], &source.LocalMatrices()[m], sizeof(TMatrix)), 0) << i;
  }
}

TEST(SkeletonArchive, SkeletalMeshObjectsRoundTripAndRefuseImpossibleCounts) {
  SkinnedMesh skinned;
  skinned.object->SetName("body");
  skinned.object->FindOrAddVertexWeighted({{0, 0.25f}, {1, 0.75f}}, {0, 1, 0}, {0, 0, 1});
  const std::string saved = skinned.mesh.MeshObjects().SaveArchiveToString();
  SkinnedMesh read;
  read.mesh.MeshObjects().LoadArchiveFromString(saved);
  EXPECT_EQ(read.mesh.MeshObjects().SaveArchiveToString(), saved);
  auto* object = dynamic_cast<TSkeletonMeshObject*>(read.mesh.MeshObjects()[0]);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->VertexBoneWeights(0)[1], (TVertexBoneWeight{1, 0.75f}));
  EXPECT_EQ(object->ReferenceMeshCount(), 2);  // rebuilt against the mesh's skeleton
  ExpectNear(object->ReferenceMesh(1).Vertices()[0], {0, -1, 0});

  // A weighted-vertex count far beyond the data is refused before anything is allocated.
  std::string hostile = saved;
  const std::string counts("\x02\x01\x02\x02", 4);  // integer 1 (count), integer 2 (slots)
  const size_t at = hostile.rfind(counts);
  ASSERT_NE(at, std::string::npos);
  hostile.replace(at, 2, std::string("\x04\xFF\xFF\xFF\x3F", 5));
  TMeshObjectList list;
  EXPECT_THROW(list.LoadArchiveFromString(hostile), EReadError);
  for (size_t n = 0; n < saved.size(); ++n) EXPECT_THROW(TMeshObjectList().LoadArchiveFromString(saved.substr(0, n)), Exception) << n;
}

TEST(SkeletonInMesh, AssignCopiesAndPosesTheSkeleton) {
  SkinnedMesh source;
  source.object->FindOrAddVertex(1, {0, 3, 0}, {0, 0, 1});
  TGLFreeForm copy;
  copy.Assign(&source.mesh);
  EXPECT_EQ(copy.Skeleton().Owner(), &copy);
  EXPECT_EQ(copy.Skeleton().RootBones().BoneCount(), 3);
  EXPECT_EQ(copy.Skeleton().BoneByName("tip")->GlobalMatrix()[3], (TVector4f{0, 2, 0, 1}));
  auto* object = dynamic_cast<TSkeletonMeshObject*>(copy.MeshObjects()[0]);
  ASSERT_NE(object, nullptr);
  ExpectNear(object->ReferenceMesh(0).Vertices()[0], {0, 1, 0});
  // A load replaces the skeleton with what the file holds (a glsm file holds none).
  TStringStream file;
  copy.SaveModelStream("body.glsm", file);
  file.SetPosition(0);
  copy.LoadModelStream("body.glsm", file);
  EXPECT_EQ(copy.Skeleton().RootBones().Count(), 0);
  EXPECT_EQ(copy.MeshObjects().Count(), 1);
}

}  // namespace
}  // namespace kv

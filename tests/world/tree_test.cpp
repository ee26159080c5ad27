// The procedural tree: its growth from the seed, the mesh it builds and when it regrows.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "core/material/material_library.h"
#include "platform/assertion.h"
#include "platform/random_seed.h"
#include "world/tree.h"

namespace kv {
namespace {

std::vector<float> Floats(const TAffineVectorList& list) {
  return std::vector<float>(&list[0].x, &list[0].x + 3 * list.Count());
}

// The angle in degrees between a frame's z row and the z axis.
float LeanDegrees(const TMatrix& frame) {
  const TVector4f z = frame[2];
  return std::acos(z.z / VectorMagnitudeXYZ(z)) * 180 / std::numbers::pi_v<float>;
}

TAffineVector3f Sub(const TAffineVector3f& a, const TAffineVector3f& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

struct TreeTest : ::testing::Test {
  TComponent owner;
  TGLTree* Grown(int32_t seed) {
    auto* tree = new TGLTree(&owner);
    tree->SetSeed(seed);
    return tree;
  }
};

TEST_F(TreeTest, DefaultTreeOfDepthSevenIsAFullBinaryTreeOfTubesJointsAndLeaves) {
  TGLTree& tree = *Grown(3);
  TGLTreeBranches& branches = tree.Branches();
  // With the default sizes no child falls below the leaf threshold: 2^7 - 1 branches, 2^7 leaves.
  EXPECT_EQ(branches.BranchCount(), 127);
  EXPECT_EQ(tree.Leaves().LeafCount(), 128);
  EXPECT_EQ(tree.Leaves().LeafVertices().Count(), 4 * 128);
  EXPECT_EQ(tree.Leaves().LeafNormals().Count(), 128);
  // Six facets: rings of 7 vertices (the seam repeated), strips of 14 indices, one per tube and
  // one per joint to a child branch.
  EXPECT_EQ(branches.BranchVertices().Count(), 127 * 2 * 7);
  EXPECT_EQ(branches.BranchNormals().Count(), 127 * 2 * 7);
  EXPECT_EQ(branches.StripIndices().Count(), (127 + 126) * 14);
  EXPECT_EQ(branches.SinTable().Count(), 7);
  EXPECT_NEAR(branches.SinTable()[0], branches.SinTable()[6], 1e-6);
  EXPECT_FALSE(tree.RebuildPending());
  // The trunk's base ring sits at the origin after the move down by the branch radius, and the
  // crown reaches well above the trunk's length.
  TAffineVector3f min, max;
  tree.MeshExtents(min, max);
  EXPECT_NEAR(min.z, 0, 1e-6);
  EXPECT_GT(max.z, 2.5f);
  EXPECT_LT(max.z, 6.0f);
  const TIntegerList& base = branches.Root()->LowerRing();
  EXPECT_NEAR(branches.BranchVertices()[base[0]].z, 0, 1e-6);
}

TEST_F(TreeTest, DepthOneIsOneTubeEndingInTwoLeaves) {
  auto* tree = new TGLTree(&owner);
  tree->SetDepth(1);
  EXPECT_TRUE(tree->RebuildPending());
  EXPECT_EQ(tree->Branches().BranchVertices().Count(), 0);  // grown only when needed
  TAffineVector3f min, max;
  tree->MeshExtents(min, max);
  EXPECT_FALSE(tree->RebuildPending());
  EXPECT_EQ(tree->Branches().BranchCount(), 1);
  EXPECT_EQ(tree->Branches().StripIndices().Count(), 14);
  EXPECT_EQ(tree->Leaves().LeafVertices().Count(), 8);
  EXPECT_EQ(tree->Branches().Root()->FirstChild(), nullptr);
}

TEST_F(TreeTest, SameSeedGivesTheSameTreeWhateverTheGeneratorDidBefore) {
  TGLTree& a = *Grown(42);
  RandSeed = 12345;  // other users of the generator in between
  TGLTree& b = *Grown(42);
  EXPECT_EQ(Floats(a.Branches().BranchVertices()), Floats(b.Branches().BranchVertices()));
  EXPECT_EQ(Floats(a.Leaves().LeafVertices()), Floats(b.Leaves().LeafVertices()));
  TGLTree& c = *Grown(43);
  EXPECT_NE(Floats(a.Leaves().LeafVertices()), Floats(c.Leaves().LeafVertices()));
}

TEST_F(TreeTest, ShapeChangesKeepTheNoiseWhileANewSeedReplacesIt) {
  TGLTree& tree = *Grown(7);
  TGLTreeBranchNoise* noise = &tree.Noise();
  const float left = noise->LeftNoise().Value(), deep = noise->RightNoise().LeftNoise().RightNoise().Value();
  const std::vector<float> before = Floats(tree.Leaves().LeafVertices());

  tree.SetBranchAngle(0.3f);
  EXPECT_TRUE(tree.RebuildPending());
  EXPECT_EQ(tree.Leaves().LeafCount(), 0);  // the request empties the mesh
  TAffineVector3f min, max;
  tree.MeshExtents(min, max);
  EXPECT_EQ(&tree.Noise(), noise);
  EXPECT_EQ(noise->LeftNoise().Value(), left);
  EXPECT_EQ(noise->RightNoise().LeftNoise().RightNoise().Value(), deep);
  EXPECT_NE(Floats(tree.Leaves().LeafVertices()), before);
  // Back to the old angle: the old tree exactly.
  tree.SetBranchAngle(0.4f);
  tree.MeshExtents(min, max);
  EXPECT_EQ(Floats(tree.Leaves().LeafVertices()), before);

  tree.SetSeed(8);  // regrows at once with new noise
  EXPECT_FALSE(tree.RebuildPending());
  EXPECT_EQ(tree.Leaves().LeafCount(), 128);
  EXPECT_NE(tree.Noise().LeftNoise().Value(), left);
}

TEST_F(TreeTest, WritesOfEqualValuesLeaveANewTreeWithoutMeshUntilItsExtentsAreAsked) {
  auto* tree = new TGLTree(&owner);
  tree->SetDepth(7);
  tree->SetBranchAngle(0.4f);
  tree->SetSeed(0);
  tree->SetCentralLeader(false);
  tree->SetLeafMaterialName("");
  EXPECT_FALSE(tree->RebuildPending());
  EXPECT_EQ(tree->Leaves().LeafCount(), 0);
  const TVector4f half = tree->HalfExtentsUnscaled();
  EXPECT_EQ(tree->Leaves().LeafCount(), 128);
  TAffineVector3f min, max;
  tree->MeshExtents(min, max);
  // Symmetric about the object's origin, per axis the larger side.
  EXPECT_FLOAT_EQ(half.x, std::max(std::fabs(min.x), std::fabs(max.x)));
  EXPECT_FLOAT_EQ(half.z, max.z);
  // A change forgets the cached extents.
  tree->SetBranchSize(2);
  EXPECT_GT(tree->HalfExtentsUnscaled().z, half.z * 1.5f);
}

TEST_F(TreeTest, WithoutNoiseTheChildrenTakeTheSizesAndLeansOfTheBranchAngle) {
  auto* tree = new TGLTree(&owner);
  tree->SetBranchNoise(0);
  TAffineVector3f min, max;
  tree->MeshExtents(min, max);
  const TGLTreeBranch& root = *tree->Branches().Root();
  const TMatrix& first = root.FirstChild()->BranchMatrix();
  const TMatrix& second = root.SecondChild()->BranchMatrix();
  EXPECT_NEAR(VectorMagnitudeXYZ(first[0]), std::sqrt(0.6f), 1e-5);
  EXPECT_NEAR(VectorMagnitudeXYZ(second[0]), std::sqrt(0.4f), 1e-5);
  EXPECT_NEAR(LeanDegrees(first), 0.4 * 90 * 0.6, 1e-3);
  EXPECT_NEAR(LeanDegrees(second), 0.6 * 90 * 0.6, 1e-3);
  // Both start at the top of the trunk, one branch size up.
  EXPECT_NEAR(first[3].z, 1, 1e-6);
  EXPECT_NEAR(second[3].z, 1, 1e-6);
}

TEST_F(TreeTest, CentralLeaderGrowsTheLargerChildrenStraightUpWithABiasOfZero) {
  for (const bool leader : {false, true}) {
    auto* tree = new TGLTree(&owner);
    tree->SetCentralLeader(leader);
    tree->SetBranchNoise(0);
    TAffineVector3f min, max;
    tree->MeshExtents(min, max);
    const TGLTreeBranch& root = *tree->Branches().Root();
    EXPECT_EQ(root.OnCentralLeader(), leader);
    const TGLTreeBranch& top = *root.FirstChild()->FirstChild();
    EXPECT_EQ(top.OnCentralLeader(), leader);
    EXPECT_FALSE(root.SecondChild()->OnCentralLeader());
    if (leader)
      EXPECT_NEAR(LeanDegrees(top.BranchMatrix()), 0, 1e-3);
    else
      EXPECT_GT(LeanDegrees(top.BranchMatrix()), 10);
  }
}

TEST_F(TreeTest, LeavesKeepTheirSizeOnEveryBranchAndChildrenBelowTheThresholdBecomeLeaves) {
  auto* tree = new TGLTree(&owner);
  tree->SetLeafSize(0.25f);
  // A share so small that the first child of every split is under the threshold: a leaf even
  // above the depth, so only the chain of second children branches.
  tree->SetBranchAngle(0.999f);
  tree->SetBranchNoise(0);
  tree->SetLeafThreshold(0.05f);
  TAffineVector3f min, max;
  tree->MeshExtents(min, max);
  EXPECT_EQ(tree->Branches().BranchCount(), 7);
  EXPECT_EQ(tree->Leaves().LeafCount(), 8);
  const TAffineVectorList& corners = tree->Leaves().LeafVertices();
  for (int k = 0; k < tree->Leaves().LeafCount(); ++k) {
    EXPECT_NEAR(VectorMagnitudeAffine(Sub(corners[4 * k + 1], corners[4 * k])), 0.5f, 1e-4) << "leaf " << k;
    EXPECT_NEAR(VectorMagnitudeAffine(Sub(corners[4 * k + 2], corners[4 * k + 1])), 0.5f, 1e-4) << "leaf " << k;
    EXPECT_NEAR(VectorMagnitudeAffine(tree->Leaves().LeafNormals()[k]), 1, 1e-4);
  }
}

TEST_F(TreeTest, DegenerateShapesGiveFiniteExtentsRatherThanNotANumber) {
  // A first child's share of 0 (a leaf on a zero frame); no facets, as a tree row selecting no
  // shape row reads (rings of one point).
  for (const bool noFacets : {false, true}) {
    auto* tree = new TGLTree(&owner);
    tree->SetBranchNoise(0);
    if (noFacets) {
      tree->SetBranchFacets(0);
      tree->SetDepth(0);
    } else {
      tree->SetBranchAngle(1);
    }
    TAffineVector3f min, max;
    tree->MeshExtents(min, max);
    for (float v : {min.x, min.y, min.z, max.x, max.y, max.z}) EXPECT_TRUE(std::isfinite(v)) << noFacets;
    for (int i = 0; i < tree->Branches().BranchTexCoords().Count(); ++i)
      EXPECT_TRUE(std::isfinite(tree->Branches().BranchTexCoords()[i].x));
  }
}

TEST_F(TreeTest, DepthAndBranchFacetsStopAtTheirLimits) {
  auto* tree = new TGLTree(&owner);
  tree->SetDepth(40);
  EXPECT_EQ(tree->Depth(), TGLTree::kMaxDepth);
  tree->SetDepth(3);
  EXPECT_EQ(tree->Depth(), 3);
  tree->SetBranchFacets(2147483647);
  EXPECT_EQ(tree->BranchFacets(), TGLTree::kMaxBranchFacets);
  tree->SetSeed(1);  // grows it
  TGLTreeBranches& branches = tree->Branches();
  EXPECT_EQ(branches.SinTable().Count(), TGLTree::kMaxBranchFacets + 1);
  EXPECT_EQ(branches.BranchVertices().Count(), branches.BranchCount() * 2 * (TGLTree::kMaxBranchFacets + 1));
  tree->SetBranchFacets(5);
  EXPECT_EQ(tree->BranchFacets(), 5);
}

TEST_F(TreeTest, AutoCenterCentresTheBoxOnTheOrigin) {
  TGLTree& tree = *Grown(5);
  tree.SetAutoCenter(true);
  TAffineVector3f min, max;
  tree.MeshExtents(min, max);
  EXPECT_NEAR(min.x + max.x, 0, 1e-5);
  EXPECT_NEAR(min.y + max.y, 0, 1e-5);
  EXPECT_NEAR(min.z + max.z, 0, 1e-5);
}

TEST_F(TreeTest, GrowingAgainAfterLoadingDoesNotDoubleTheMesh) {
  TGLTree& tree = *Grown(5);
  tree.Loaded();
  EXPECT_EQ(tree.Leaves().LeafCount(), 128);
  EXPECT_EQ(tree.Branches().BranchVertices().Count(), 127 * 14);
}

TEST_F(TreeTest, MisusedBranchesFailTheirAssertions) {
  TGLTreeBranchNoise noise;
  TGLTreeBranch orphan(nullptr, nullptr);
  TGLTreeBranches treeless(nullptr);
  TGLTreeBranch ofTreeless(&treeless, nullptr);
  const std::pair<TGLTreeBranch*, const char*> cases[] = {{&orphan, "Incorrect use of TGLTreeBranch ("},
                                                          {&ofTreeless, "Incorrect use of TGLTreeBranches"}};
  for (auto [branch, message] : cases) {
    try {
      branch->Grow(noise, IdentityHmgMatrix, 0, 0, 0);
      ADD_FAILURE() << "no assertion for " << message;
    } catch (const EAssertionFailed& error) {
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
  }
}

TEST_F(TreeTest, FreeingTheMaterialLibraryLeavesTheTreeWithoutOne) {
  auto* library = new TGLMaterialLibrary(&owner);
  auto* tree = new TGLTree(&owner);
  tree->SetMaterialLibrary(library);
  delete library;
  EXPECT_EQ(tree->MaterialLibrary(), nullptr);
}

}  // namespace
}  // namespace kv

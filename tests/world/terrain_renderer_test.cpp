// The terrain renderer without a context: settings, heights, rays, the tile cache and its sources,
// and the ROAM patches' trees, refinement and emission.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "core/material/material_library.h"
#include "platform/exceptions.h"
#include "terrain_test_source.h"
#include "world/roam_patch.h"
#include "world/terrain_renderer.h"

namespace kv {
namespace {

int Plane(int x, int y) { return 100 * x + 10 * y; }

TEST(TerrainRenderer, SettingsKeepTheirLimits) {
  TGLTerrainRenderer terrain;
  for (const auto& [in, out] : std::vector<std::pair<int, int>>{{20, 32}, {5, 8}, {16, 16}, {64, 64}, {-3, 8}, {1024, 1024}, {1025, 1024}, {100000, 1024}}) {
    terrain.SetTileSize(in);
    EXPECT_EQ(terrain.TileSize(), out) << in;
    EXPECT_FLOAT_EQ(terrain.InvTileSize(), 1.0f / float(out));
  }
  terrain.SetOcclusionFrameSkip(-1);
  EXPECT_EQ(terrain.OcclusionFrameSkip(), 0);
  terrain.SetCLODPrecision(0);
  EXPECT_EQ(terrain.CLODPrecision(), 1);
  terrain.SetCLODPrecision(-50);
  EXPECT_EQ(terrain.CLODPrecision(), 1);
}

TEST(TerrainRenderer, HeightsFollowTheSamplesThroughThePlacementAndAreZeroWithoutData) {
  TFunctionHDS source(Plane, 64);
  TGLTerrainRenderer terrain;
  EXPECT_EQ(terrain.HeightAtPoint({3, 2, 0}), 0);  // no source yet
  terrain.SetHeightDataSource(&source);
  struct Case {
    TAffineVector3f point;
    float raw;
  };
  for (const Case& c : {Case{{0, 0, 7}, 0}, Case{{3, 2, 0}, 320}, Case{{3.5f, 2.25f, 0}, 372.5f},
                        Case{{16, 16, 0}, 1760}, Case{{-4.5f, 1, 0}, -440}, Case{{70, 3, 0}, 0}}) {
    EXPECT_NEAR(terrain.HeightAtPoint(c.point), c.raw / 128, 1e-4f) << c.point.x << "," << c.point.y;
  }
  // Scale and position: the point is taken into the samples' frame, the height scaled by Z only.
  terrain.SetScale({2, 2, 3, 0});
  terrain.SetPositionXYZ(10, 0, 50);
  EXPECT_NEAR(terrain.HeightAtPoint({10 + 2 * 3, 2 * 2, 0}), 320.0f * 3 / 128, 1e-4f);

  TFunctionHDS flat([](int, int) { return 12800; });
  TGLTerrainRenderer high;
  high.SetHeightDataSource(&flat);
  high.SetScale({1, 1, 2, 0});
  EXPECT_FLOAT_EQ(high.HeightAtPoint({5, 5, 0}), 200);
}

TEST(TerrainRenderer, RaysHitTheSurfaceFromAboveAndMissUpwards) {
  TFunctionHDS flat([](int, int) { return 12800; });  // local z = 100
  TGLTerrainRenderer terrain;
  EXPECT_FALSE(terrain.IntersectRay({5, 5, 300, 1}, {0, 0, -1, 0}));
  terrain.SetHeightDataSource(&flat);
  TVector4f point{}, normal{};
  ASSERT_TRUE(terrain.IntersectRay({5, 5, 300, 1}, {0, 0, -1, 0}, &point, &normal));
  EXPECT_NEAR(point.z, 100, 1e-3f);
  EXPECT_NEAR(point.x, 5, 1e-3f);
  EXPECT_NEAR(normal.z, 1, 1e-4f);
  EXPECT_FALSE(terrain.IntersectRay({5, 5, 300, 1}, {0, 0, 1, 0}));

  TFunctionHDS slope([](int x, int) { return 128 * x; });  // z = x: a 45 degree slope
  terrain.SetHeightDataSource(&slope);
  ASSERT_TRUE(terrain.IntersectRay({20, 4, 200, 1}, {0, 0, -1, 0}, &point, &normal));
  EXPECT_NEAR(point.z, 20, 0.1f);
  EXPECT_NEAR(normal.x, -normal.z, 1e-3f);
}

TEST(TerrainRenderer, TilesAreHeldOnceAndLetGoWhenTheTileSizeOrSourceChanges) {
  TFunctionHDS source(Plane);
  TGLTerrainRenderer terrain;
  terrain.SetHeightDataSource(&source);
  THeightData* tile = terrain.TileAtCorner(16, 32, true);
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(terrain.TileAtCorner(16, 32, true), tile);
  EXPECT_EQ(tile->Size(), 17);  // neighbours share their edge samples
  EXPECT_EQ(tile->UseCount(), 1);
  EXPECT_EQ(tile->SmallIntSample(16, 0), Plane(32, 32));
  EXPECT_EQ(terrain.TileAtCorner(0, 0, false), nullptr);

  terrain.SetCLODPrecision(7);  // patches go, tiles stay
  EXPECT_EQ(terrain.HeldTileCount(), 1);
  terrain.SetTileSize(32);
  EXPECT_EQ(terrain.HeldTileCount(), 0);
  EXPECT_EQ(tile->UseCount(), 0);

  terrain.TileAtCorner(0, 0, true);
  TFunctionHDS other(Plane);
  terrain.SetHeightDataSource(&other);
  EXPECT_EQ(terrain.HeldTileCount(), 0);
  EXPECT_EQ(source.TileCount(), 0);  // the old source's cache is cleared
}

TEST(TerrainRenderer, SharedSourceIsNotClearedUnderAnotherTerrain) {
  TFunctionHDS source(Plane);
  TGLTerrainRenderer first, second;
  first.SetHeightDataSource(&source);
  second.SetHeightDataSource(&source);
  first.TileAtCorner(0, 0, true);
  THeightData* held = second.TileAtCorner(16, 0, true);
  // Changing the source while another terrain holds tiles of it is refused...
  EXPECT_THROW(first.SetHeightDataSource(nullptr), Exception);
  // ...but letting go of the display lists (a context going away) must not fail.
  EXPECT_NO_THROW(first.FreeDisplayList());
  EXPECT_EQ(first.HeldTileCount(), 0);
  EXPECT_EQ(second.TileAtCorner(16, 0, false), held);
  EXPECT_EQ(held->UseCount(), 1);
}

TEST(TerrainRenderer, FreeingTheSourceOrTheLibraryClearsTheProperty) {
  TGLTerrainRenderer terrain;
  auto source = std::make_unique<TFunctionHDS>(Plane);
  terrain.SetHeightDataSource(source.get());
  terrain.TileAtCorner(0, 0, true);
  source.reset();
  EXPECT_EQ(terrain.HeightDataSource(), nullptr);
  EXPECT_EQ(terrain.HeldTileCount(), 0);
  EXPECT_EQ(terrain.HeightAtPoint({1, 1, 0}), 0);

  auto library = std::make_unique<TGLMaterialLibrary>();
  terrain.SetMaterialLibrary(library.get());
  library.reset();
  EXPECT_EQ(terrain.MaterialLibrary(), nullptr);
}

// ---- ROAM patches ----

class ROAMPatches : public ::testing::Test {
protected:
  void SetUp() override { ResetROAMNodePool(64); }
  // A patch over the 17 x 17 samples from (left, 0).
  std::unique_ptr<TGLROAMPatch> Patch(int left, int precision = 1) {
    THeightData* tile = source.AcquireTile(left, 0, 17, hstSmallInt);
    auto patch = std::make_unique<TGLROAMPatch>();
    patch->SetTile(tile);
    patch->BuildVarianceTrees(precision);
    patch->ClearTessellation();
    return patch;
  }
  std::function<int(int, int)> height = [](int, int) { return 0; };
  TFunctionHDS source{[this](int x, int y) { return height(x, y); }};
};

TEST_F(ROAMPatches, FlatTileKeepsTwoVariancesAndEmitsTwoTriangles) {
  auto patch = Patch(0);
  EXPECT_EQ(patch->TreeSize(), 256u);
  EXPECT_EQ(patch->FirstVariances().size(), 2u);
  EXPECT_EQ(patch->SecondVariances().size(), 2u);
  patch->EyeOffset = {0, 0, 0};
  patch->Refine();
  TROAMFrameLists lists;
  patch->EmitTessellation(lists);
  EXPECT_EQ(lists.Vertices.size(), 4u);
  EXPECT_EQ(lists.Indices.size(), 6u);
}

TEST_F(ROAMPatches, HiddenErrorsAreScaledByDepthAndRefinedByDistance) {
  height = [](int x, int y) { return x == 8 && y == 8 ? 100 : 0; };
  auto patch = Patch(0);
  // The root hides the whole spike (100 x 256), shifted down by 2 at the root of a 16-sample tile.
  EXPECT_EQ(patch->FirstVariances()[1], 25600u >> 2);
  EXPECT_EQ(patch->SecondVariances()[1], 25600u >> 2);

  TROAMFrameLists far, near;
  patch->EyeOffset = {10000, 10000, 0};
  patch->Refine();
  patch->EmitTessellation(far);
  patch->ClearTessellation();
  patch->EyeOffset = {0, 0, 0};  // above the centre
  patch->Refine();
  patch->EmitTessellation(near);
  EXPECT_EQ(far.Indices.size(), 6u);
  EXPECT_GT(near.Indices.size(), 6u);
  // The spike's sample is a vertex of the near tessellation, at its height.
  EXPECT_TRUE(std::any_of(near.Vertices.begin(), near.Vertices.end(),
                          [](const TAffineVector3f& v) { return v.x == 8 && v.y == 8 && v.z == 100; }));
}

TEST_F(ROAMPatches, FullGridIsOneStripOverPairsOfRows) {
  TFunctionHDS tiny([](int, int) { return 0; });
  THeightData* tile = tiny.AcquireTile(0, 0, 3, hstSmallInt);
  TGLROAMPatch patch;
  patch.SetTile(tile);
  TROAMFrameLists lists;
  patch.EmitFullGrid(lists);
  EXPECT_EQ(lists.Indices, (std::vector<uint32_t>{2, 5, 1, 4, 0, 3, 3, 6, 6, 3, 7, 4, 8, 5}));
  EXPECT_EQ(lists.Vertices.size(), 9u);
  EXPECT_EQ(lists.Vertices[5], (TAffineVector3f{2, 1, 0}));
}

// The y of every vertex of the lists that lies on the line x = at.
std::set<float> EdgeVertices(const TROAMFrameLists& lists, float at) {
  std::set<float> ys;
  for (const TAffineVector3f& v : lists.Vertices)
    if (v.x == at) ys.insert(v.y);
  return ys;
}

TEST_F(ROAMPatches, NeighboursShareEveryVertexOfTheirCommonEdge) {
  height = [](int x, int y) { return (x * 37 + y * 91) % 200 * (x % 3 + 1); };  // rough ground
  // A coarse precision leaves the trees partly split, so unlinked edges would differ.
  auto left = Patch(0, 100), right = Patch(16, 100);
  TGLROAMPatch::LinkLowerX(right.get(), left.get());
  left->EyeOffset = {0, 0, 0};  // the viewer stands on the left tile: it splits much more
  right->EyeOffset = {-16, 0, 0};
  left->Refine();
  right->Refine();
  TROAMFrameLists a, b;
  left->EmitTessellation(a);
  right->EmitTessellation(b);
  EXPECT_GT(a.Indices.size(), 2 * b.Indices.size());
  EXPECT_EQ(EdgeVertices(a, 16), EdgeVertices(b, 0));

  // Beside a full-detail neighbour the shared edge is split down to every sample.
  auto full = Patch(16);
  auto varying = Patch(0);
  full->FullDetail = true;
  TGLROAMPatch::LinkLowerX(full.get(), varying.get());
  varying->EyeOffset = {1e4f, 1e4f, 0};
  varying->Refine();
  TROAMFrameLists c;
  varying->EmitTessellation(c);
  EXPECT_EQ(EdgeVertices(c, 16).size(), 17u);
  EXPECT_LE(EdgeVertices(c, 0).size(), 2u);  // the far edge stays coarse
}

TEST_F(ROAMPatches, PoolGrowsFromNothingAndKeepsLinks) {
  ResetROAMNodePool(0);
  const int32_t a = AllocROAMNode(), b = AllocROAMNode();
  ROAMNode(a).Base = b;
  ROAMNode(b).Base = a;
  SplitROAMNode(a);  // splits both halves of the diamond
  EXPECT_NE(ROAMNode(a).LeftChild, TROAMNode::kNoNode);
  EXPECT_NE(ROAMNode(b).LeftChild, TROAMNode::kNoNode);
  EXPECT_EQ(ROAMNodeCount(), 6);
  EXPECT_GE(ROAMNodeCapacity(), 6);
  // Children are linked within their parent and across the diamond.
  const TROAMNode &na = ROAMNode(a), &nb = ROAMNode(b);
  EXPECT_EQ(ROAMNode(na.LeftChild).LeftNeighbour, na.RightChild);
  EXPECT_EQ(ROAMNode(na.LeftChild).RightNeighbour, nb.RightChild);
  EXPECT_EQ(ROAMNode(nb.LeftChild).RightNeighbour, na.RightChild);
}

}  // namespace
}  // namespace kv

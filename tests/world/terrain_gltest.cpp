// The terrain drawn in a real context and read back: lit slopes, the texture's repetition over
// tiles, height changes and the tiles kept from frame to frame.
#include <gtest/gtest.h>

#include "core/material/material_library.h"
#include "core/material/texture.h"
#include "core/scene/light_source.h"
#include "terrain_test_source.h"
#include "world/terrain_renderer.h"
#include "world_scene_fixture.h"
#include "support/rgb_colours.h"

namespace kv {
namespace {

// One sample is 0.04 units, 3 pixels at the camera's distance; sample (0, 0) is at the centre.
class TerrainScene : public WorldScene {
protected:
  static constexpr float kUnit = 0.04f;
  static constexpr float kPixelsPerUnit = 75;
  void SetUp() override {
    WorldScene::SetUp();
    if (IsSkipped()) return;
    camera->SetDepthOfView(6);  // a few hundred tiles in range
    terrain = Add<TGLTerrainRenderer>();
    terrain->SetScale({kUnit, kUnit, kUnit, 0});
    terrain->SetHeightDataSource(&source);
    terrain->Material()->FrontProperties()->Diffuse()->SetRGBA(1, 1, 1, 1);
  }
  // The pixel over sample (x, y) of flat ground; samples -21 to 21 are in view.
  Rgb3 OverSample(float x, float y) {
    return Rgb(kSize / 2 + int(x * kUnit * kPixelsPerUnit), kSize / 2 + int(y * kUnit * kPixelsPerUnit));
  }
  static int Brightness(const Rgb3& c) { return c[0] + c[1] + c[2]; }

  TFunctionHDS source{[](int, int) { return 0; }};
  TGLTerrainRenderer* terrain = nullptr;
};

// Flat left of sample 8, rising at 45 degrees right of it.
int FlatThenSlope(int x, int) { return x < 8 ? 0 : (x - 8) * 128; }

TEST_F(TerrainScene, LitSlopeIsDarkerThanFlatGroundFacingTheLight) {
  viewer->Buffer().SetLighting(true);
  auto* light = Add<TGLLightSource>();
  light->SetPositionXYZ(0, 0, 1000);
  light->SetLightStyle(lsOmni);
  source.SetHeight(FlatThenSlope);
  viewer->Render();
  const Rgb3 flat = OverSample(-6, 0), slope = OverSample(14, 0);
  EXPECT_GT(Brightness(flat), 600) << flat[0];
  EXPECT_GT(Brightness(slope), 150) << slope[0];
  EXPECT_GT(Brightness(flat) - Brightness(slope), 90) << flat[0] << " vs " << slope[0];
  EXPECT_GT(terrain->TrianglesLastFrame(), 0);
}

TEST_F(TerrainScene, TextureRepeatsEveryTilesPerTextureTiles) {
  TGLMaterialLibrary library;
  TBitmap checker(4, 4, TPixelFormat::pf32bit);  // quadrants red, green (top), blue, white (bottom)
  const uint8_t colours[4][4] = {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}, {255, 255, 255, 255}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) std::copy(colours[(y / 2) * 2 + x / 2], colours[(y / 2) * 2 + x / 2] + 4, checker.ScanLine(y) + x * 4);
  TGLTexture* texture = library.NewTextureMaterialFromGraphic("Checker", &checker)->Material()->Texture();
  texture->SetMinFilter(miNearest);
  texture->SetMagFilter(maNearest);
  texture->SetTextureMode(tmReplace);
  terrain->Material()->SetMaterialLibrary(&library);
  terrain->Material()->SetLibMaterialName("Checker");
  viewer->Render();
  // One repetition over one tile of 16 samples; t runs opposite to y.
  EXPECT_EQ(OverSample(4, 4), (Rgb3{255, 0, 0}));
  EXPECT_EQ(OverSample(12, 4), (Rgb3{0, 255, 0}));
  EXPECT_EQ(OverSample(4, 12), (Rgb3{0, 0, 255}));
  EXPECT_EQ(OverSample(-4, 4), (Rgb3{0, 255, 0}));  // the next repetition to the left
  // Two tiles a repetition: sample 12 is still in the first quarter.
  terrain->SetTilesPerTexture(2);
  terrain->SetTileSize(8);  // new patches take the new mapping
  terrain->SetTileSize(16);
  viewer->Render();
  EXPECT_EQ(OverSample(12, 4), (Rgb3{255, 0, 0}));
}

TEST_F(TerrainScene, HeightChangesOfTheSourceAreDrawn) {
  terrain->Material()->FrontProperties()->Diffuse()->SetRGBA(1, 1, 0, 1);
  // Flat ground at height 0 fills the view...
  viewer->Render();
  EXPECT_EQ(OverSample(-4, 0), (Rgb3{255, 255, 0}));
  // ...then sinks beyond the camera's depth of view: only background is left.
  source.SetHeight([](int, int) { return -32000; });
  viewer->Render();  // the frame that meets the changed tiles lets them go
  viewer->Render();
  EXPECT_EQ(OverSample(-4, 0), (Rgb3{0, 0, 255}));
}

TEST_F(TerrainScene, TilesDrawWithTheirLibraryMaterialsAndTheRestWithTheOwnMaterial) {
  TGLMaterialLibrary library;
  auto add = [&](const char* name, float r, float g, float b) {
    library.Materials()->NewMaterial()->SetName(name);
    library.FindMaterial(name)->Material()->FrontProperties()->Diffuse()->SetRGBA(r, g, b, 1);
  };
  add("Red", 1, 0, 0);
  add("Green", 0, 1, 0);
  // Tiles left of x = 0 are red, those from x = 16 on green, the one between keeps the own white.
  TGLCustomHDS named;
  named.OnStartPreparingData = [](THeightData& tile) {
    tile.AllocateStorage(hstSmallInt);
    std::fill(tile.SmallIntRow(0), tile.SmallIntRow(0) + tile.Size() * tile.Size(), int16_t(0));
    tile.TileMaterialName = tile.Left() < 0 ? "Red" : tile.Left() >= 16 ? "Green" : "";
  };
  terrain->SetHeightDataSource(&named);
  terrain->SetMaterialLibrary(&library);
  for (int frame = 0; frame < 2; ++frame) {  // the second frame starts from the last tile's material
    viewer->Render();
    EXPECT_EQ(OverSample(-8, 3), (Rgb3{255, 0, 0})) << frame;
    EXPECT_EQ(OverSample(8, 3), (Rgb3{255, 255, 255})) << frame;
    EXPECT_EQ(OverSample(18, -5), (Rgb3{0, 255, 0})) << frame;
  }
  terrain->SetHeightDataSource(&source);
}

TEST_F(TerrainScene, BoundsEventLimitsTheDrawnTiles) {
  terrain->Material()->FrontProperties()->Diffuse()->SetRGBA(0, 1, 1, 1);
  // Snapped to tile centres 8..24 both ways: two tiles a row, and one row (the area's rows are
  // counted between the centres).
  terrain->OnGetTerrainBounds = [](float& l, float& t, float& r, float& b) { l = 0, t = 32, r = 32, b = 0; };
  viewer->Render();
  const Rgb3 ground{0, 255, 255}, background{0, 0, 255};
  EXPECT_EQ(OverSample(4, 4), ground);
  EXPECT_EQ(OverSample(18, 4), ground);
  EXPECT_EQ(OverSample(-4, 4), background);
  EXPECT_EQ(OverSample(4, 19), background);
  EXPECT_EQ(OverSample(4, -4), background);
}

TEST_F(TerrainScene, PatchesTestedByOcclusionQueriesStayDrawnWhileVisible) {
  terrain->Material()->FrontProperties()->Diffuse()->SetRGBA(1, 0, 1, 1);
  terrain->SetOcclusionFrameSkip(3);
  for (int frame = 0; frame < 5; ++frame) {
    viewer->Render();
    EXPECT_EQ(OverSample(-3, 2), (Rgb3{255, 0, 255})) << frame;
    EXPECT_EQ(OverSample(5, -7), (Rgb3{255, 0, 255})) << frame;
  }
}

TEST_F(TerrainScene, TilesAreDrawnWhateverWayTheCameraLooksAlongTheGround) {
  // Rows and columns are walked from the side the camera looks from: looking towards -x or -y
  // starts each row or column at its far end, where the first patch has no neighbour yet.
  terrain->Material()->FrontProperties()->Diffuse()->SetRGBA(1, 1, 0, 1);
  for (const TVector4f direction : {TVector4f{0.1f, 0.1f, -1, 0}, TVector4f{-0.1f, 0.1f, -1, 0},
                                    TVector4f{0.1f, -0.1f, -1, 0}, TVector4f{-0.1f, -0.1f, -1, 0}}) {
    camera->SetDirection(direction);
    viewer->Render();
    EXPECT_EQ(Rgb(kSize / 2, kSize / 2), (Rgb3{255, 255, 0})) << direction.x << "," << direction.y;
    EXPECT_GT(terrain->TrianglesLastFrame(), 0);
  }
}

TEST_F(TerrainScene, TilesOutOfRangeAreLetGoAndFullDetailTilesAreDrawnToo) {
  viewer->Render();
  const int held = terrain->HeldTileCount();
  EXPECT_GT(held, 0);
  camera->SetPositionXYZ(5000, 0, 5);  // far away: all earlier tiles leave the area
  viewer->Render();
  EXPECT_EQ(terrain->TileAtCorner(0, 0, false), nullptr);
  camera->SetPositionXYZ(0, 0, 5);
  terrain->SetQualityDistance(100);
  terrain->Material()->FrontProperties()->Diffuse()->SetRGBA(0, 1, 0, 1);
  for (TTerrainHighResStyle style : {hrsFullGeometry, hrsTesselated}) {
    terrain->SetQualityStyle(style);
    terrain->SetTileSize(8);  // fresh patches for the style
    terrain->SetTileSize(16);
    viewer->Render();
    EXPECT_EQ(OverSample(3, 3), (Rgb3{0, 255, 0})) << int(style);
    EXPECT_GT(terrain->TrianglesLastFrame(), 0);
  }
}

}  // namespace
}  // namespace kv

// The height field and the XYZ grid drawn in a real context: a known surface lit by its normals,
// colours from the height function, grid lines at their sample values.
#include <gtest/gtest.h>

#include "core/scene/light_source.h"
#include "projection.h"
#include "world/height_field.h"
#include "world/xyz_grid.h"
#include "world_scene_fixture.h"
#include "support/rgb_colours.h"

namespace kv {
namespace {

class Graphs : public WorldScene {
protected:
  Rgb3 At(float x, float y, float z = 0) {
    const auto p = ProjectToPixel(*camera, kSize, x, y, z);
    return Rgb(p[0], p[1]);
  }
  static void Sample(TGLSamplingScale* scale, float min, float max, float step) {
    scale->SetMin(min);
    scale->SetMax(max);
    scale->SetStep(step);
  }
};

TEST_F(Graphs, HeightFieldIsLitByItsNormals) {
  viewer->Buffer().SetLighting(true);
  auto* light = Add<TGLLightSource>();
  light->SetLightStyle(lsOmni);
  light->SetPositionXYZ(0, 0, 100);
  auto* field = Add<TGLHeightField>();
  field->Material()->FrontProperties()->Diffuse()->SetRGBA(1, 1, 1, 1);
  Sample(field->XSamplingScale(), -0.5f, 0.5f, 0.125f);
  Sample(field->YSamplingScale(), -0.5f, 0.5f, 0.125f);
  field->SetOnGetHeight([](float, float, float& z, TVector4f&, TTexPoint&) { z = 0; });
  viewer->Render();
  const int flat = At(0.2f, 0.2f)[0];
  EXPECT_GT(flat, 200);  // faces the light
  // A slope z = x / 2 turns its normals away from the light, the same on both sides of the centre.
  field->SetOnGetHeight([](float x, float, float& z, TVector4f&, TTexPoint&) { z = x / 2; });
  viewer->Render();
  const int left = At(-0.2f, 0.2f, -0.1f)[0], right = At(0.2f, 0.2f, 0.1f)[0];
  EXPECT_LT(left, flat - 30);
  EXPECT_NEAR(left, right, 3);
  EXPECT_EQ(field->TriangleCount(), 8 * 16);
  EXPECT_EQ(Rgb(2, 2), kBlue);  // outside the sampled square
}

TEST_F(Graphs, HeightFieldColoursComeFromTheHeightFunction) {
  auto* field = Add<TGLHeightField>();
  Sample(field->XSamplingScale(), -0.5f, 0.5f, 0.25f);
  Sample(field->YSamplingScale(), -0.5f, 0.5f, 0.25f);
  field->SetColorMode(hfcmEmission);
  field->SetOnGetHeight([](float x, float, float& z, TVector4f& color, TTexPoint&) {
    z = 0;
    color = x < 0 ? TVector4f{1, 0, 0, 1} : TVector4f{0, 1, 0, 1};
  });
  viewer->Render();
  EXPECT_EQ(field->TriangleCount(), 32);  // 5 x 5 points
  EXPECT_EQ(At(-0.4f, 0.1f), (Rgb3{255, 0, 0}));
  EXPECT_EQ(At(0.4f, 0.1f), (Rgb3{0, 255, 0}));
  // An empty range draws nothing and keeps the count.
  field->XSamplingScale()->SetMax(-0.5f);
  viewer->Render();
  EXPECT_EQ(At(0.4f, 0.1f), kBlue);
  EXPECT_EQ(field->TriangleCount(), 32);
}

TEST_F(Graphs, HeightFieldSamplesAgainOnlyAfterAChange) {
  auto* field = Add<TGLHeightField>();
  Sample(field->XSamplingScale(), -0.5f, 0.5f, 0.25f);
  Sample(field->YSamplingScale(), -0.5f, 0.5f, 0.25f);
  int calls = 0;
  field->SetOnGetHeight([&calls](float, float, float& z, TVector4f& color, TTexPoint&) {
    ++calls;
    z = 0;
    color = {1, 1, 0, 1};
  });
  viewer->Render();
  viewer->Render();
  EXPECT_EQ(calls, 25);  // 5 x 5 points, sampled once for both drawings
  const Rgb3 plain = At(0.1f, 0.1f);
  EXPECT_NE(plain, kBlue);
  EXPECT_NE(plain, (Rgb3{255, 255, 0}));  // the handler's colours unused without a colour mode
  // Turning the colours on after a drawing samples again and shows them.
  field->SetColorMode(hfcmEmission);
  viewer->Render();
  EXPECT_EQ(calls, 50);
  EXPECT_EQ(At(0.1f, 0.1f), (Rgb3{255, 255, 0}));
}

TEST_F(Graphs, GridDrawsLinesAtTheSampleValuesOnly) {
  auto* grid = Add<TGLXYZGrid>();
  grid->SetLineWidth(3);
  Sample(grid->XSamplingScale(), -0.5f, 0.5f, 0.5f);
  Sample(grid->YSamplingScale(), -0.5f, 0.5f, 0.5f);
  viewer->Render();
  const Rgb3 white{255, 255, 255};
  for (float v : {-0.5f, 0.0f, 0.5f}) {
    EXPECT_EQ(At(v, 0.25f), white) << v;  // vertical lines at x = -0.5, 0, 0.5
    EXPECT_EQ(At(0.25f, v), white) << v;  // horizontal lines at y = -0.5, 0, 0.5
  }
  EXPECT_EQ(At(0.25f, 0.25f), kBlue);
  EXPECT_EQ(At(0.25f, 0.7f), kBlue);
  // Lines along x only: one line at the y and z origins.
  grid->SetParts(gpX);
  grid->YSamplingScale()->SetOrigin(0.25f);
  viewer->Render();
  EXPECT_EQ(At(0.3f, 0.25f), white);
  EXPECT_EQ(At(0.3f, 0), kBlue);
  EXPECT_EQ(At(0, 0.4f), kBlue);
}

TEST_F(Graphs, FineSamplingIsCutInsteadOfExhaustingMemory) {
  auto* field = Add<TGLHeightField>();
  Sample(field->XSamplingScale(), -1, 1, 1e-7f);
  Sample(field->YSamplingScale(), -1, 1, 0.5f);
  viewer->Render();
  EXPECT_EQ(field->TriangleCount(), (TGLHeightField::kMaxSamplesPerAxis - 1) * 8);
  auto* grid = Add<TGLXYZGrid>();
  grid->SetParts(gpX | gpY | gpZ);
  for (TGLSamplingScale* scale : {grid->XSamplingScale(), grid->YSamplingScale(), grid->ZSamplingScale()})
    Sample(scale, -1, 1, 1e-6f);
  viewer->Render();  // returns: at most kMaxVertices vertices are sent
}

}  // namespace
}  // namespace kv

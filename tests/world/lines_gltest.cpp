// Points and lines drawn in a real context: sizes and colours of points, a polyline straight and
// smoothed through its nodes; and the state cache, true after objects that push their own states.
#include <gtest/gtest.h>

#include <string>

#include "core/gl/state_cache.h"
#include "core/scene/light_source.h"
#include "core/scene/scene_buffer.h"
#include "projection.h"
#include "state_cache_checks.h"
#include "world/dummy_cube.h"
#include "world/lines.h"
#include "world/points.h"
#include "world/sky_dome.h"
#include "world/sphere.h"
#include "world_scene_fixture.h"
#include "support/rgb_colours.h"

namespace kv {
namespace {

class LinesScene : public WorldScene {
protected:
  Rgb3 At(float x, float y, int dx = 0, int dy = 0) {
    const auto p = ProjectToPixel(*camera, kSize, x, y, 0);
    return Rgb(p[0] + dx, p[1] + dy);
  }
};

TEST_F(LinesScene, PointsTakeTheirColoursAndSizesAndNoMoreThanTheColoursGiven) {
  auto* big = Add<TGLPoints>();
  big->SetSize(9);
  big->Positions().AppendXYZ(-0.5f, 0, 0);
  big->Positions().AppendXYZ(0.5f, 0, 0);
  big->Positions().AppendXYZ(0, -0.5f, 0);  // a third position but two colours: not drawn
  big->Colors().AppendVector({1, 0, 0, 1});
  big->Colors().AppendVector({0, 1, 0, 1});
  auto* small = Add<TGLPoints>();
  small->SetSize(2);
  small->Positions().AppendXYZ(0, 0.5f, 0);
  small->Colors().AppendVector({1, 1, 0, 1});
  viewer->Render();
  EXPECT_EQ(At(-0.5f, 0), (Rgb3{255, 0, 0}));
  EXPECT_EQ(At(-0.5f, 0, 3, 3), (Rgb3{255, 0, 0}));  // 9 pixels wide
  EXPECT_EQ(At(0.5f, 0, -3, -3), (Rgb3{0, 255, 0}));
  EXPECT_EQ(At(0, -0.5f), kBlue);
  EXPECT_EQ(At(0, 0.5f), (Rgb3{255, 255, 0}));
  EXPECT_EQ(At(0, 0.5f, 3, 3), kBlue);  // 2 pixels wide
}

TEST_F(LinesScene, PointsWithoutPositionsDrawOneWhitePointAtTheOrigin) {
  Add<TGLPoints>()->SetSize(5);
  viewer->Render();
  EXPECT_EQ(Rgb(kSize / 2, kSize / 2), (Rgb3{255, 255, 255}));
  EXPECT_EQ(Rgb(kSize / 2 + 6, kSize / 2), kBlue);
}

TEST_F(LinesScene, CubicSplineBendsThroughTheNodesWhereStraightLinesDoNot) {
  auto* lines = Add<TGLLines>();
  lines->SetNodesAspect(lnaInvisible);
  lines->SetLineWidth(5);
  for (const auto& [x, y] : {std::pair{-0.6f, -0.6f}, {0.0f, 0.6f}, {0.6f, -0.6f}}) lines->AddNode(x, y, 0);
  viewer->Render();
  const Rgb3 white{255, 255, 255};
  EXPECT_EQ(At(-0.3f, 0), white);  // halfway along the straight segment
  EXPECT_EQ(At(0, 0.6f, 0, -2), white);
  // The natural spline through (-0.6, -0.6), (0, 0.6), (0.6, -0.6) passes x = -0.3 at y = 0.225.
  lines->SetSplineMode(lsmCubicSpline);
  viewer->Render();
  EXPECT_EQ(At(-0.3f, 0.225f), white);
  EXPECT_EQ(At(-0.3f, 0), kBlue);
  EXPECT_EQ(At(0, 0.6f, 0, -2), white);  // still through the middle node
  // One division is the straight polyline again.
  lines->SetDivision(0);
  EXPECT_EQ(lines->Division(), 1);
  viewer->Render();
  EXPECT_EQ(At(-0.3f, 0), white);
}

TEST_F(LinesScene, NodeColoursColourTheLineWhenAsked) {
  auto* lines = Add<TGLLines>();
  lines->SetNodesAspect(lnaInvisible);
  lines->SetLineWidth(5);
  lines->AddNode(-0.6f, 0, 0)->Color()->SetRGBA(1, 0, 0, 1);
  lines->AddNode(0.6f, 0, 0)->Color()->SetRGBA(0, 1, 0, 1);
  lines->LineColor()->SetRGBA(1, 1, 1, 1);
  viewer->Render();
  EXPECT_EQ(At(-0.55f, 0), (Rgb3{255, 255, 255}));
  lines->SetOptions(loUseNodeColorForLines);
  viewer->Render();
  const Rgb3 nearRed = At(-0.55f, 0), nearGreen = At(0.55f, 0);
  EXPECT_GT(nearRed[0], 200);
  EXPECT_LT(nearRed[1], 55);
  EXPECT_GT(nearGreen[1], 200);
  EXPECT_LT(nearGreen[0], 55);
}

TEST_F(LinesScene, CubeMarkersAreDrawnAtTheNodesInTheirColour) {
  auto* lines = Add<TGLLines>();
  lines->SetNodesAspect(lnaCube);
  lines->SetNodeSize(0.5f);
  lines->LineColor()->SetRGBA(0, 0, 0, 0);  // an invisible line: only the markers show
  lines->SetLinePattern(0);
  lines->AddNode(-0.4f, 0, 0)->Color()->SetRGBA(1, 1, 0, 1);
  lines->AddNode(0.4f, 0, 0);
  viewer->Render();
  // The cube's front bottom edge, at y = -0.25 and z = 0.25, crosses below the node.
  const auto p = ProjectToPixel(*camera, kSize, -0.4f, -0.25f, 0.25f);
  bool found = false;
  // A smoothed line: its pixels blend yellow into the background.
  for (int dy = -1; dy <= 1; ++dy) found = found || Rgb(p[0], p[1] + dy)[0] > 100;
  EXPECT_TRUE(found);
  EXPECT_EQ(At(-0.4f, 0), kBlue);  // a wire cube: hollow
}

// After a lit frame of objects that set states of their own inside attribute pushes (lines,
// points, node cubes, a sky dome, an inside-out sphere), the state cache holds
// what OpenGL holds.
TEST_F(LinesScene, StateCacheHoldsWhatOpenGLHoldsAfterObjectsThatPushAndPopTheirStates) {
  viewer->Buffer().SetLighting(true);
  auto* light = Add<TGLLightSource>();
  light->SetPositionXYZ(2, 0, 3);
  auto* lines = Add<TGLLines>();
  lines->SetNodesAspect(lnaCube);
  lines->SetAntiAliased(true);
  lines->SetLinePattern(0xF0F0);
  lines->SetSplineMode(lsmBezierSpline);
  for (float x : {-0.6f, 0.0f, 0.6f}) lines->AddNode(x, x, 0);
  auto* points = Add<TGLPoints>();
  points->SetStyle(psRound);
  points->SetSize(4);
  Add<TGLSkyDome>()->Stars()->AddStar(0, 5, 0, 0xFFFFFF);
  Add<TGLDummyCube>()->SetVisibleAtRunTime(true);
  Add<TGLSphere>()->SetNormalDirection(ndInside);

  std::string mismatches = "not drawn";
  viewer->Buffer().WrapUpRendering = [&](TObject*, TRenderContextInfo& rci) {
    mismatches = CacheMismatches(*rci.glStates);
  };
  viewer->Render();
  EXPECT_EQ(mismatches, "");
  viewer->Render();  // the second frame runs the display lists the first one compiled
  EXPECT_EQ(mismatches, "");
}

}  // namespace
}  // namespace kv

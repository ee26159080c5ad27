// The water plane's simulation, clock, mask, strips and draw calls, without a context.
#include "world/water_plane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "core/gl/gl_recording.h"
#include "core/gl/tex_coord_routing.h"
#include "core/persist/persistent_object.h"
#include "platform/random_seed.h"

namespace kv {
namespace {

// Cells lie row by row: i counts along x, j along z, and a row holds Resolution() cells. At
// resolution 64, cell (32, 32) is 32 + 32 * 64 = 2080. The heights, velocities, grid vertices and
// normals are all read with this index.
int CellOf(const TGLWaterPlane& plane, int i, int j) { return i + j * plane.Resolution(); }
float HeightOf(const TGLWaterPlane& plane, int i, int j) { return plane.Heights()[size_t(CellOf(plane, i, j))]; }
float VelocityOf(const TGLWaterPlane& plane, int i, int j) { return plane.Velocities()[size_t(CellOf(plane, i, j))]; }
// Cells whose velocity is not 0.
std::set<int> MovingCellsOf(const TGLWaterPlane& plane) {
  std::set<int> cells;
  for (size_t c = 0; c < plane.Velocities().size(); ++c)
    if (plane.Velocities()[c] != 0) cells.insert(int(c));
  return cells;
}

// Each test gets a fresh plane with the default settings, 64 x 64 cells, to change as it likes.
// Tests that loop over cases build a local plane per case instead, so that no velocity or timer
// carries over.
class WaterPlane : public ::testing::Test {
protected:
  int Cell(int i, int j) const { return CellOf(*water, i, j); }
  float H(int i, int j) const { return HeightOf(*water, i, j); }
  float V(int i, int j) const { return VelocityOf(*water, i, j); }
  std::set<int> MovingCells() const { return MovingCellsOf(*water); }
  // A picture of w x h pixels, white where `water(x, y)` (y counted from the top) and black elsewhere.
  template <class Predicate>
  static TPicture MaskPicture(int w, int h, Predicate water) {
    TBitmap bitmap(w, h, TPixelFormat::pf24bit);
    // Only the white pixels are written, three bytes of 255 each, so pixel x = 1 fills bytes 3 to
    // 5 of its row. The rest rely on a new bitmap being black.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (water(x, y)) std::fill_n(bitmap.ScanLine(y) + x * 3, 3, uint8_t(255));
    TPicture picture;
    picture.SetGraphic(&bitmap);
    return picture;
  }

  // Must stay declared before the plane, whose initialiser passes its address.
  TComponent owner;
  TGLWaterPlane* water = new TGLWaterPlane(&owner);
};

TEST_F(WaterPlane, SettersKeepTheirLimits) {
  EXPECT_EQ(water->Resolution(), 64);
  EXPECT_EQ(water->Heights().size(), 64u * 64u);
  water->SetResolution(8);
  EXPECT_EQ(water->Resolution(), 16);
  EXPECT_EQ(water->GridVertices().Count(), 16 * 16);
  water->SetResolution(1 << 30);  // would overflow the cell indices and exhaust memory
  EXPECT_EQ(water->Resolution(), TGLWaterPlane::kMaxResolution);
  water->SetResolution(16);

  // Out-of-range viscosities are ignored, not clamped: neither 1.5 nor -0.1 moves the value from
  // 0.99. The limit 1 itself is accepted. Rain force and interval follow the same rule, whereas
  // resolution and frequency are pulled to the nearest limit.
  water->SetViscosity(1.5f);
  water->SetViscosity(-0.1f);
  EXPECT_FLOAT_EQ(water->Viscosity(), 0.99f);
  water->SetViscosity(1);
  EXPECT_FLOAT_EQ(water->Viscosity(), 1);
  water->SetRainForce(-1);
  water->SetRainForce(1000001);
  EXPECT_FLOAT_EQ(water->RainForce(), 5000);
  water->SetRainTimeInterval(-1);
  water->SetRainTimeInterval(1000001);
  EXPECT_EQ(water->RainTimeInterval(), 500);
  water->SetRainTimeInterval(0);
  EXPECT_EQ(water->RainTimeInterval(), 0);
  water->SetSimulationFrequency(0.5f);
  EXPECT_FLOAT_EQ(water->SimulationFrequency(), 1);
  // Negative values are stored as they are; only the upper end of the catch-up count is limited.
  water->SetElastic(-3);
  water->SetMaximumCatchupIterations(-2);
  EXPECT_FLOAT_EQ(water->Elastic(), -3);
  EXPECT_EQ(water->MaximumCatchupIterations(), -2);
  water->SetMaximumCatchupIterations(100000000);
  EXPECT_EQ(water->MaximumCatchupIterations(), TGLWaterPlane::kMaxCatchupIterations);
}

TEST_F(WaterPlane, AKickedCellSinksAndItsVelocityFadesOnTheFirstStep) {
  water->KickCell(32, 32);
  EXPECT_FLOAT_EQ(V(32, 32), 5000);
  water->SimulateStep();
  // The height moves by -1.28 times the velocity before damping: -1.28 * 5000 = -6400. Only then
  // does the viscosity of 0.99 take the velocity to 4950. The wave forces were worked out while
  // the water was still flat, so they add nothing on this first step.
  EXPECT_FLOAT_EQ(H(32, 32), -6400);
  EXPECT_FLOAT_EQ(water->GridVertices()[Cell(32, 32)].y, -0.01f);
  EXPECT_FLOAT_EQ(V(32, 32), 4950);
  // Flat water around it: the neighbours did not move yet, and the normals next to it tilt away.
  EXPECT_EQ(H(31, 32), 0);
  EXPECT_EQ(H(33, 33), 0);
  // The x part is the height on the right less the height on the left, here -6400 - 0. The z part
  // does the same along j: cell (32, 33) has 0 ahead and -6400 behind, which gives 6400.
  EXPECT_FLOAT_EQ(water->GridNormals()[Cell(31, 32)].x, -6400);
  EXPECT_FLOAT_EQ(water->GridNormals()[Cell(32, 33)].z, 6400);
  EXPECT_FLOAT_EQ(water->GridNormals()[Cell(32, 33)].y, 2048);
}

TEST_F(WaterPlane, ADropSpreadsSymmetricallyAndStaysOffTheBorder) {
  water->SetResolution(32);
  water->KickCell(16, 16);
  for (int step = 0; step < 12; ++step) water->SimulateStep();
  float spread = 0;
  // One eighth of the square around the kick is enough, because the mirror images below cover the
  // rest, out to 6 cells each way.
  for (int d = 1; d <= 6; ++d)
    for (int e = 0; e <= d; ++e) {
      const float h = H(16 + d, 16 + e);
      spread = std::max(spread, std::fabs(h));
      // Relative for high waves and absolute near zero: a height of 1000 may differ by 1.001, a
      // height of 0 by 0.001.
      const float tolerance = 1e-3f * std::fabs(h) + 1e-3f;
      // The eight mirror images of (d, e) around the kicked cell.
      for (auto [di, dj] : {std::pair{d, e}, {-d, e}, {d, -e}, {-d, -e}, {e, d}, {-e, d}, {e, -d}, {-e, -d}})
        EXPECT_NEAR(H(16 + di, 16 + dj), h, tolerance) << "offset " << di << ", " << dj;
    }
  EXPECT_GT(spread, 1.0f);  // the wave reached the neighbours
  for (int k = 0; k < 32; ++k) EXPECT_EQ(V(0, k), 0) << "border cells never gain velocity";
}

TEST_F(WaterPlane, ViscosityScalesTheVelocityEachStep) {
  for (float viscosity : {1.0f, 0.5f, 0.0f}) {
    SCOPED_TRACE(viscosity);
    TGLWaterPlane plane;
    plane.SetElastic(0);  // no waves: only the surface moves
    plane.SetViscosity(viscosity);
    plane.KickCell(5, 5);
    for (int step = 0; step < 3; ++step) plane.SimulateStep();
    EXPECT_FLOAT_EQ(VelocityOf(plane, 5, 5), 5000 * viscosity * viscosity * viscosity);
    // Each step moves the surface by the velocity it had before damping, so three steps add up 1,
    // v and v squared. At 0.5 that is -6400 * 1.75 = -11200; at 0 the cell still sinks once, to
    // -6400.
    EXPECT_NEAR(HeightOf(plane, 5, 5), -1.28f * 5000 * (1 + viscosity + viscosity * viscosity), 0.01f);
  }
}

TEST_F(WaterPlane, DisturbancesFindTheirCellThroughTheObjectsTransform) {
  struct Case {
    float localX, localZ;
    int i, j;  // -1: nothing kicked
  };
  // The plane spans -0.5 to 0.5 in local units, and a cell index is (local + 0.5) * 64, rounded.
  // So 0.25 gives 48 and -0.25 gives 16, while 0.484375 gives 63, the border.
  for (const Case& c : {Case{0, 0, 32, 32}, {0.25f, -0.25f, 48, 16},
                        {-0.1171875f, 0, 24, 32},   // 24.5 rounds to even
                        {-0.1015625f, 0, 26, 32},   // 25.5 rounds to even
                        {-0.5f, 0, -1, -1},         // border column 0
                        {0.484375f, 0, -1, -1},     // border column 63
                        {0.6f, 0, -1, -1}, {0, -3, -1, -1}}) {
    SCOPED_TRACE(testing::Message() << c.localX << ", " << c.localZ);
    TGLWaterPlane plane;
    plane.SetPositionXYZ(10, 0, 0);
    plane.SetScale({2, 1, 2, 0});
    // Undoes nothing but position and scale: local 0.25 becomes world 10.5. The height of 7 has no
    // influence on the cell.
    plane.DisturbAtWorldPoint(10 + 2 * c.localX, 7, 2 * c.localZ);
    const std::set<int> moving = MovingCellsOf(plane);
    if (c.i < 0) EXPECT_TRUE(moving.empty());
    else EXPECT_EQ(moving, std::set<int>{CellOf(plane, c.i, c.j)});
  }
  // Neither value fits an int, and converting one would be undefined behaviour, so both have to be
  // turned away while still floating point.
  water->DisturbAtWorldPoint(NAN, 0, 1e30f);
  EXPECT_TRUE(MovingCells().empty());
}

TEST_F(WaterPlane, RandomRipplesFallOnInnerCellsTwoAwayFromTheBorder) {
  water->SetResolution(16);
  RandSeed = 12345;
  int low = 99, high = -1;
  for (int drop = 0; drop < 400; ++drop) {
    water->RandomRipple();
    // No step runs between the drops, so the set of moving cells keeps growing and the extremes
    // cover all drops so far. The division and remainder undo CellOf: cell 35 is column 3, row 2.
    for (int c : MovingCells()) {
      const int i = c % 16, j = c / 16;
      low = std::min({low, i, j});
      high = std::max({high, i, j});
    }
  }
  EXPECT_EQ(low, 2);
  EXPECT_EQ(high, 14);
}

TEST_F(WaterPlane, SimulationStepsCatchUpAtMostTheAllowedNumberOfTimes) {
  struct Case {
    int catchup;
    std::vector<double> deltas;
    int steps;
    float timer;
  };
  // 100 steps a second; each step halves the kicked velocity.
  for (const Case& c : {Case{1, {1.0}, 2, 0.01f}, {3, {1.0}, 4, 0.01f}, {0, {0.015}, 1, 0.01f},
                        {1, {0.015}, 2, 0.005f}, {1, {0.005, 0.004}, 1, 0.001f},
                        {1, {0.005, 0.004, 0.002}, 2, 0.009f}, {-5, {1.0}, 1, 0.01f}}) {
    SCOPED_TRACE(testing::Message() << "catch-up " << c.catchup << ", " << c.deltas.size() << " deltas");
    TGLWaterPlane plane;
    plane.SetRainTimeInterval(0);
    plane.SetElastic(0);
    plane.SetViscosity(0.5f);
    plane.SetMaximumCatchupIterations(c.catchup);
    plane.KickCell(5, 5);
    for (double delta : c.deltas) plane.AdvanceTime(delta, 0);
    EXPECT_FLOAT_EQ(VelocityOf(plane, 5, 5), 5000 * std::pow(0.5f, float(c.steps)));
    EXPECT_NEAR(plane.SimulationTimer(), c.timer, 1e-6f);
  }
}

TEST_F(WaterPlane, RainCatchesUpLikeTheSimulation) {
  // Two drops on one cell would count as one below, so the seed fixes where they fall.
  RandSeed = 7;
  struct Case {
    double delta;
    size_t drops;
    float timer;
  };
  // The interval is 0.5 seconds with one catch-up. A delta of 1.0 is paid off exactly by two drops
  // and leaves 0; 2.0 is still behind after two, so the timer restarts at 0.5.
  for (const Case& c : {Case{2.0, 2, 0.5f}, {1.0, 2, 0}, {0.3, 1, 0.2f}, {0.1, 1, 0.4f}}) {
    SCOPED_TRACE(c.delta);
    TGLWaterPlane plane;
    // Without waves or damping, a cell moves exactly when a drop has hit it, so moving cells count
    // the drops.
    plane.SetElastic(0);
    plane.SetViscosity(1);
    plane.AdvanceTime(c.delta, 0);
    EXPECT_EQ(MovingCellsOf(plane).size(), c.drops);
    EXPECT_NEAR(plane.RainTimer(), c.timer, 1e-6f);
  }
}

TEST_F(WaterPlane, AnInactiveOrHiddenPlaneStandsStill) {
  water->SetElastic(0);
  water->KickCell(9, 9);
  water->SetActive(false);
  water->AdvanceTime(1, 0);
  water->SetActive(true);
  water->SetVisible(false);
  water->AdvanceTime(1, 0);
  // The plane is active again but still hidden, so this shows that a direct step also does
  // nothing, not just the clock.
  water->SimulateStep();
  EXPECT_EQ(water->RainTimer(), 0);
  EXPECT_EQ(water->SimulationTimer(), 0);
  EXPECT_EQ(H(9, 9), 0);
  EXPECT_EQ(MovingCells().size(), 1u);
}

TEST_F(WaterPlane, MaskedCellsStayDryAndStripsBreakOverThemAfterAnEvenCount) {
  water->SetResolution(16);
  // Columns 3 to 11 are land.
  water->SetMask(MaskPicture(16, 16, [](int x, int) { return x < 3 || x > 11; }));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(water->Frozen(Cell(i, 5)), i >= 3 && i <= 11) << i;
  // Column 3 closes the 3-column run on the left (the run needs an even count before it breaks).
  ASSERT_EQ(water->StripList().size(), 2u * 15u);
  for (int j = 0; j < 15; ++j) {
    const auto& left = water->StripList()[size_t(2 * j)];
    const auto& right = water->StripList()[size_t(2 * j + 1)];
    ASSERT_EQ(left.size(), 8u);
    EXPECT_EQ(left.front(), uint32_t(Cell(0, j)));
    EXPECT_EQ(left[6], uint32_t(Cell(3, j)));
    EXPECT_EQ(left[7], uint32_t(Cell(3, j + 1)));
    // The right strip begins on land column 11, so that the quad between 11 and 12 is drawn:
    // columns 11 to 15 with two indices each make 10.
    ASSERT_EQ(right.size(), 10u);
    EXPECT_EQ(right.front(), uint32_t(Cell(11, j)));
  }
  // Of the kicked cells only column 12 is water; the kicks on columns 4 to 11 must leave no trace.
  for (int k = 4; k < 13; ++k) water->KickCell(k, 7);
  for (int step = 0; step < 20; ++step) water->SimulateStep();
  for (int j = 0; j < 16; ++j)
    for (int i = 3; i <= 11; ++i) {
      EXPECT_EQ(H(i, j), 0) << i << ", " << j;
      EXPECT_EQ(water->GridVertices()[Cell(i, j)].y, 0);
    }
  EXPECT_NE(H(12, 7), 0);

  // An empty mask gives the whole sea back, flat.
  water->Mask().SetGraphic(nullptr);
  EXPECT_FALSE(water->Frozen(Cell(5, 5)));
  EXPECT_EQ(H(12, 7), 0);
  EXPECT_EQ(water->StripList().size(), 15u);
}

TEST_F(WaterPlane, MaskIsStretchedWithItsBottomRowAtTheNearEdge) {
  water->SetResolution(16);
  // 2 x 2 pixels: only the top-left one is land.
  water->SetMask(MaskPicture(2, 2, [](int x, int y) { return x == 1 || y == 1; }));
  // Each pixel covers 8 x 8 cells, and row j = 0 takes the bottom of the picture. Cell (3, 12)
  // falls on the black top-left pixel, cell (3, 2) on the white one below it.
  for (int j = 0; j < 16; ++j)
    for (int i = 0; i < 16; ++i) EXPECT_EQ(water->Frozen(Cell(i, j)), i < 8 && j >= 8) << i << ", " << j;
  // A new resolution keeps the mask.
  water->SetResolution(32);
  EXPECT_TRUE(water->Frozen(Cell(0, 31)));
  EXPECT_FALSE(water->Frozen(Cell(16, 31)));
}

TEST_F(WaterPlane, AssignCopiesTheRainAndDampingSettings) {
  TGLWaterPlane source;
  source.SetActive(false);
  source.SetRainTimeInterval(250);
  source.SetRainForce(10);
  source.SetViscosity(0.5f);
  source.SetElastic(3);
  water->Assign(&source);
  EXPECT_FALSE(water->Active());
  EXPECT_EQ(water->RainTimeInterval(), 250);
  EXPECT_FLOAT_EQ(water->RainForce(), 10);
  EXPECT_FLOAT_EQ(water->Viscosity(), 0.5f);
  // Elastic is not copied: 10 is the value this plane already had, not the source's 3.
  EXPECT_FLOAT_EQ(water->Elastic(), 10);
  const TVector4f half = water->HalfExtentsUnscaled();
  EXPECT_EQ(half.x, 32);
  EXPECT_EQ(half.y, 0);
  EXPECT_EQ(half.z, 32);
}

TEST_F(WaterPlane, DrawsEachStripFromArraysWithTextureCoordinatesOnlyWhenTextured) {
  water->SetResolution(16);
  TGLCallRecorder gl;
  // The routing is shared state outside the plane, so it is set before drawing and put back to
  // null at the end for the tests that follow.
  RouteTexCoordsToMainUnit();
  TRenderContextInfo rci;
  // A strip across 16 columns takes two indices per column, hence 32.
  const std::string strip = TGLCallRecorder::Text("glDrawElements", GLenum(GL_QUAD_STRIP), GLsizei(32),
                                                  GLenum(GL_UNSIGNED_INT), static_cast<const void*>(nullptr));
  auto count = [](const std::vector<std::string>& calls, const std::string& prefix) {
    return std::count_if(calls.begin(), calls.end(), [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
  };
  water->EmitGeometry(rci);
  std::vector<std::string> calls = gl.Take();
  EXPECT_EQ(count(calls, strip), 15);
  EXPECT_EQ(count(calls, "glTexCoordPointer"), 1);
  // The push comes first and the pop last, so the array state set in between does not leak to the
  // caller.
  EXPECT_EQ(calls.front().rfind("glPushClientAttrib", 0), 0u);
  EXPECT_EQ(calls.back().rfind("glPopClientAttrib", 0), 0u);

  water->SetOptions(0);
  water->EmitGeometry(rci);
  // Take also clears the record, so these counts cover the second drawing alone.
  calls = gl.Take();
  EXPECT_EQ(count(calls, "glTexCoordPointer"), 0);
  EXPECT_EQ(count(calls, TGLCallRecorder::Text("glDisableClientState", GLenum(GL_TEXTURE_COORD_ARRAY))), 1);
  RouteTexCoordsToNull();
}

}  // namespace
}  // namespace kv

// The GLU-drawn and polyhedral primitives without a context: defaults and property rules, ray
// casts, silhouettes, what they draw (on the recording table) and the frustum's streamed size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/binary_properties.h"
#include "world/annulus.h"
#include "world/arrow_line.h"
#include "world/cone.h"
#include "world/cylinder.h"
#include "world/disk.h"
#include "world/frustrum.h"
#include "world/polygon.h"
#include "world/polyhedra.h"
#include "world/torus.h"
#include "primitive_checks.h"

namespace kv {
namespace {

// ---- Defaults and property rules

struct DefaultCase {
  // Printed when a row fails, since all rows share one comparison and its line alone would not
  // tell which default is wrong.
  const char* what;
  // Floats, counts, enums and part sets all widen to double. A float default of 0.3 is therefore
  // expected as 0.3f: widened, it differs from the double 0.3, while 0.5 is exact in both types.
  double actual, expected;
};

TEST(RoundPrimitives, DefaultsAreTheDocumentedOnes) {
  TGLDisk disk;
  TGLCone cone;
  TGLCylinder cylinder;
  TGLAnnulus annulus;
  TGLTorus torus;
  TGLArrowLine arrow;
  TGLFrustrum frustrum;
  TGLPolygon polygon;
  for (const DefaultCase& c : std::initializer_list<DefaultCase>{
           {"disk inner", disk.InnerRadius(), 0}, {"disk outer", disk.OuterRadius(), 0.5},
           {"disk slices", double(disk.Slices()), 16}, {"disk loops", double(disk.Loops()), 2},
           {"disk start", disk.StartAngle(), 0}, {"disk sweep", disk.SweepAngle(), 360},
           {"cone radius", cone.BottomRadius(), 0.5}, {"cone height", cone.Height(), 1},
           {"cone slices", double(cone.Slices()), 16}, {"cone stacks", double(cone.Stacks()), 4},
           {"cone loops", double(cone.Loops()), 1}, {"cone parts", double(cone.Parts()), coSides | coBottom},
           {"cylinder top", cylinder.TopRadius(), 0.5},
           {"cylinder parts", double(cylinder.Parts()), cySides | cyBottom | cyTop},
           {"cylinder alignment", double(cylinder.Alignment()), caCenter},
           {"annulus bottom inner", annulus.BottomInnerRadius(), 0.3f},
           {"annulus top inner", annulus.TopInnerRadius(), 0.3f}, {"annulus top", annulus.TopRadius(), 0.5},
           {"annulus outer bottom", annulus.BottomRadius(), 0.5}, {"annulus parts", double(annulus.Parts()), 15},
           {"torus major", torus.MajorRadius(), 0.4f}, {"torus minor", torus.MinorRadius(), 0.1f},
           {"torus rings", double(torus.Rings()), 25}, {"torus sides", double(torus.Sides()), 15},
           {"arrow bottom radius", arrow.BottomRadius(), 0.1f}, {"arrow top radius", arrow.TopRadius(), 0.1f},
           {"arrow top head", arrow.TopArrowHeadHeight(), 0.5}, {"arrow top head radius", arrow.TopArrowHeadRadius(), 0.2f},
           {"arrow bottom head", arrow.BottomArrowHeadHeight(), 0.5},
           {"arrow bottom head radius", arrow.BottomArrowHeadRadius(), 0.2f},
           {"arrow style", double(arrow.HeadStackingStyle()), ahssStacked},
           {"arrow parts", double(arrow.Parts()), alLine | alTopArrow}, {"arrow height", arrow.Height(), 1},
           {"frustrum apex", frustrum.ApexHeight(), 1}, {"frustrum depth", frustrum.BaseDepth(), 1},
           {"frustrum width", frustrum.BaseWidth(), 1}, {"frustrum height", frustrum.Height(), 0.5},
           {"frustrum parts", double(frustrum.Parts()), kAllFrustrumParts},
           {"frustrum normals", double(frustrum.NormalDirection()), ndOutside},
           {"polygon division", double(polygon.Division()), 10},
           {"polygon spline", double(polygon.SplineMode()), lsmLines},
           {"polygon parts", double(polygon.Parts()), ppTop | ppBottom},
       })
    EXPECT_EQ(c.actual, c.expected) << c.what;
  EXPECT_EQ(cone.Normals(), nsSmooth);
  EXPECT_EQ(cone.NormalDirection(), ndOutside);
}

TEST(RoundPrimitives, WritesClampOrAreRefusedAsEachPropertyAsks) {
  TGLCylinder cylinder;
  // Starts from a built state, so ocStructure can only come from the writes that follow: the
  // refused loop counts leave it clear and the stored slice count sets it.
  cylinder.MarkGeometryBuilt();
  cylinder.SetLoops(0);  // refused
  cylinder.SetLoops(-3);
  EXPECT_EQ(cylinder.Loops(), 1);
  EXPECT_FALSE(cylinder.Changes() & ocStructure);
  cylinder.SetSlices(0);  // stored as written
  EXPECT_EQ(cylinder.Slices(), 0);
  EXPECT_TRUE(cylinder.Changes() & ocStructure);

  TGLTorus torus;
  // Both counts are raised to the least allowed rather than refused: 1 ring becomes 2, and 0 sides
  // become 3, the fewest that enclose a tube.
  torus.SetRings(1);
  torus.SetSides(0);
  EXPECT_EQ(torus.Rings(), 2u);
  EXPECT_EQ(torus.Sides(), 3u);

  TGLFrustrum frustrum;
  // A negative width is dropped and the default of 1 stays. Height and apex height instead push
  // each other so that the height does not pass the apex: height 2 lifts the apex from 1 to 2,
  // then apex 0.2 pulls the height down to 0.2.
  frustrum.SetBaseWidth(-1);
  EXPECT_EQ(frustrum.BaseWidth(), 1);
  frustrum.SetHeight(2);
  EXPECT_EQ(frustrum.ApexHeight(), 2);
  frustrum.SetApexHeight(0.2f);
  EXPECT_EQ(frustrum.Height(), 0.2f);

  TGLPolygon polygon;
  polygon.SetDivision(0);
  EXPECT_EQ(polygon.Division(), 1);
}

TEST(RoundPrimitives, AssignCopiesWhatEachClassOwnsAndTheBase) {
  // The source gets values that differ from the defaults, so a property that Assign leaves out
  // shows up as the target's default.
  TGLCylinder source, target;
  source.SetTopRadius(2);
  source.SetAlignment(caBottom);
  source.SetParts(cySides);
  source.SetHeight(3);
  source.SetNormalDirection(ndInside);
  target.Assign(&source);
  EXPECT_EQ(target.TopRadius(), 2);
  EXPECT_EQ(target.Parts(), cySides);
  EXPECT_EQ(target.Height(), 3);
  EXPECT_EQ(target.NormalDirection(), ndInside);
  EXPECT_EQ(target.Alignment(), caCenter);  // not copied

  TGLArrowLine arrow, arrowCopy;
  arrow.SetHeadStackingStyle(ahssIncluded);
  arrow.SetBottomArrowHeadRadius(0.7f);
  arrowCopy.Assign(&arrow);
  EXPECT_EQ(arrowCopy.HeadStackingStyle(), ahssIncluded);
  EXPECT_EQ(arrowCopy.BottomArrowHeadRadius(), 0.7f);

  TGLPolygon polygon, polygonCopy;
  polygon.Nodes().AddNode(1, 2, 3);
  polygon.SetSplineMode(lsmCubicSpline);
  polygonCopy.Assign(&polygon);
  // Stops the test here if no node was copied, because the next line reads node 0.
  ASSERT_EQ(polygonCopy.Nodes().Count(), 1);
  EXPECT_EQ(polygonCopy.Nodes().NodeAt(0)->Z(), 3);
  EXPECT_EQ(polygonCopy.SplineMode(), lsmCubicSpline);
}

TEST(RoundPrimitives, BoundingHalfExtents) {
  TGLCylinder cylinder;
  // The sign of a radius does not matter to the box, and the wider end decides: the larger of 0.8
  // and the bottom's 0.5 gives 0.8 in x and z, with half the height of 1 in y.
  cylinder.SetTopRadius(-0.8f);
  cylinder.SetAlignment(caBottom);  // the box stays centred
  EXPECT_EQ(cylinder.HalfExtentsUnscaled(), (TVector4f{0.8f, 0.5f, 0.8f, 0}));
  TGLTorus torus;
  // The ring lies in the XY plane, so x and y reach 0.4 + 0.1 = 0.5 from the centre while z
  // reaches just the tube's radius of 0.1.
  EXPECT_EQ(torus.HalfExtentsUnscaled(), (TVector4f{0.5f, 0.5f, 0.1f, 0}));
  TGLDisk disk;
  EXPECT_EQ(disk.HalfExtentsUnscaled(), (TVector4f{0.5f, 0.5f, 0, 0}));
  TGLFrustrum frustrum;
  frustrum.SetBaseWidth(3);
  // Half of width 3, height 0.5 and depth 1. The height is that of the cut body, not the apex
  // height.
  EXPECT_EQ(frustrum.HalfExtentsUnscaled(), (TVector4f{1.5f, 0.25f, 0.5f, 0}));
  TGLArrowLine arrow;  // the scene object's default box
  EXPECT_EQ(arrow.HalfExtentsUnscaled(), (TVector4f{0.5f, 0.5f, 0.5f, 0}));
}

// ---- Ray casts

TEST(RoundRayCasts, CylinderTakesTheCapMetFirstElseTheSide) {
  TGLCylinder cylinder;
  // Each row gives a label, the ray's start and direction, whether it hits, then the point and
  // normal. The slanted ray falls 4.5 to the top and drifts 0.45, still inside the radius of 0.5.
  // The rising one meets the wall at y = 0.45, before it could reach the cap's height at x = 0.
  // Side normals are the offset from the axis, so they are 0.5 long and not unit vectors.
  ExpectRays(cylinder, {
      {"down onto the top", {0, 5, 0, 1}, {0, -1, 0, 0}, true, {0, 0.5f, 0, 1}, {0, 1, 0, 0}},
      {"up onto the bottom", {0, -5, 0, 1}, {0, 3, 0, 0}, true, {0, -0.5f, 0, 1}, {0, -1, 0, 0}},
      {"slanted through the top", {0, 5, 0, 1}, {0.1f, -1, 0, 0}, true, {0.45f, 0.5f, 0, 1}, {0, 1, 0, 0}},
      {"side", {-5, 0.2f, 0, 1}, {1, 0, 0, 0}, true, {-0.5f, 0.2f, 0, 1}, {-0.5f, 0, 0, 0}},
      {"above the top", {-5, 0.7f, 0, 1}, {1, 0, 0, 0}, false, {}, {}},
      {"side before the far cap", {-5, 0, 0, 1}, {1, 0.1f, 0, 0}, true, {-0.5f, 0.45f, 0, 1}, {-0.5f, 0, 0, 0}},
      {"away from it", {0, 5, 0, 1}, {0, 1, 0, 0}, false, {}, {}},
      {"beside it, vertical", {0.6f, 5, 0, 1}, {0, -1, 0, 0}, false, {}, {}},
  });
  // With the top gone the ray enters through the opening and meets the bottom from within. The
  // normal still points out of the solid, along the ray.
  cylinder.SetParts(cySides | cyBottom);
  ExpectRays(cylinder, {
      {"no top: the bottom from inside", {0, 5, 0, 1}, {0, -1, 0, 0}, true, {0, -0.5f, 0, 1}, {0, -1, 0, 0}},
  });
  // A ray on the axis runs parallel to the wall and never crosses it, so without caps nothing is
  // left to hit.
  cylinder.SetParts(cySides);
  ExpectRays(cylinder, {{"no caps: along the axis", {0, 5, 0, 1}, {0, -1, 0, 0}, false, {}, {}}});
  cylinder.SetParts(cySides | cyTop | cyBottom);
  // The origin moves to the bottom, so the body spans y from 0 to 1. A ray at y = 0.7, which
  // passed above the centred cylinder, now meets the wall at x = 10 - 0.5 = 9.5.
  cylinder.SetAlignment(caBottom);
  cylinder.SetPositionXYZ(10, 0, 0);
  ExpectRays(cylinder, {
      {"moved, origin at the bottom", {10, 5, 0, 1}, {0, -1, 0, 0}, true, {10, 1, 0, 1}, {0, 1, 0, 0}},
      {"side above the old top", {5, 0.7f, 0, 1}, {1, 0, 0, 0}, true, {9.5f, 0.7f, 0, 1}, {-0.5f, 0, 0, 0}},
  });
}

TEST(RoundRayCasts, AnnulusRingsAndWallsButNotItsHole) {
  TGLAnnulus annulus;
  // The rings lie between radius 0.3 and 0.5, so rays at 0.4 meet them and a ray on the axis
  // passes. On the inner wall the normal is again the offset from the axis: it points away from
  // the hole, the same way as the ray that hits it.
  ExpectRays(annulus, {
      {"through the hole", {0, -5, 0, 1}, {0, 1, 0, 0}, false, {}, {}},
      {"up into the bottom ring", {0.4f, -5, 0, 1}, {0, 1, 0, 0}, true, {0.4f, -0.5f, 0, 1}, {0, -1, 0, 0}},
      {"down onto the top ring", {0, 5, -0.4f, 1}, {0, -1, 0, 0}, true, {0, 0.5f, -0.4f, 1}, {0, 1, 0, 0}},
      {"outer wall", {-5, 0, 0, 1}, {1, 0, 0, 0}, true, {-0.5f, 0, 0, 1}, {-0.5f, 0, 0, 0}},
      {"inner wall from the hole", {0, 0, 0, 1}, {1, 0, 0, 0}, true, {0.3f, 0, 0, 1}, {0.3f, 0, 0, 0}},
      {"level with it, above", {-5, 0.6f, 0, 1}, {1, 0, 0, 0}, false, {}, {}},
  });
  // The ray now enters between the two walls through the open bottom and meets the top ring from
  // below, whose normal keeps pointing up.
  annulus.SetParts(anOuterSides | anInnerSides | anTop);
  ExpectRays(annulus, {
      {"no bottom ring: out through the top", {0.4f, -5, 0, 1}, {0, 1, 0, 0}, true, {0.4f, 0.5f, 0, 1}, {0, 1, 0, 0}},
  });
}

TEST(RoundRayCasts, DiskIsHitOnItsRingFromEitherSide) {
  TGLDisk disk;
  disk.SetSweepAngle(90);  // the sector does not matter
  // Both sides report the same +Z normal, so a caller cannot tell from it which face was struck.
  // The back ray's direction has length 2, which must not shift the hit point.
  ExpectRays(disk, {
      {"front", {0.3f, 0, 5, 1}, {0, 0, -1, 0}, true, {0.3f, 0, 0, 1}, {0, 0, 1, 0}},
      {"back", {0, -0.3f, -5, 1}, {0, 0, 2, 0}, true, {0, -0.3f, 0, 1}, {0, 0, 1, 0}},
      {"beyond the rim", {0.6f, 0, 5, 1}, {0, 0, -1, 0}, false, {}, {}},
      {"parallel", {0, 0, 0.5f, 1}, {1, 0, 0, 0}, false, {}, {}},
  });
  disk.SetInnerRadius(0.2f);
  ExpectRays(disk, {{"in the hole", {0.1f, 0, 5, 1}, {0, 0, -1, 0}, false, {}, {}}});
  disk.SetPositionXYZ(0, 0, -2);
  // Turned, the disk lies in the plane x = 0. The old front ray travels along Z at x = 0.3,
  // parallel to that plane, and so misses.
  disk.SetDirection({1, 0, 0, 0});  // now facing +X
  ExpectRays(disk, {
      {"moved and turned", {5, 0.3f, -2, 1}, {-1, 0, 0, 0}, true, {0, 0.3f, -2, 1}, {1, 0, 0, 0}},
      {"where it was", {0.3f, 0, 5, 1}, {0, 0, -1, 0}, false, {}, {}},
  });
}

TEST(RoundRayCasts, TorusIsSolvedExactly) {
  TGLTorus torus;
  TVector4f point, normal;
  // The ray sinks 0.1 for each unit of x. After 4.513 units it is at x = -0.487 and z = 0.5 -
  // 0.451 = 0.049, on the tube around the centre line at x = -0.4.
  ASSERT_TRUE(torus.IntersectRay({-5, 0, 0.5f, 1}, {1, 0, -0.1f, 0}, &point, &normal));
  EXPECT_NEAR(point.x, -0.487f, 1e-3f);
  EXPECT_NEAR(point.y, 0, 1e-5f);
  EXPECT_NEAR(point.z, 0.049f, 1e-3f);
  // From the centre line to the hit: the tube's radius long.
  EXPECT_NEAR(std::hypot(normal.x, normal.z), 0.1f, 1e-3f);
  EXPECT_LT(normal.x, 0);
  // Normals run from the tube's centre line to the hit, so they are 0.1 long. From the hole the
  // first wall is at 0.4 - 0.1 = 0.3 and its normal points back at the start.
  ExpectRays(torus, {
      {"through the hole", {0, 0, 5, 1}, {0, 0, -1, 0}, false, {}, {}},
      {"behind the start", {0, 0, 5, 1}, {0, 0, 1, 0}, false, {}, {}},
      {"down onto the ring", {0.4f, 0, 5, 1}, {0, 0, -2, 0}, true, {0.4f, 0, 0.1f, 1}, {0, 0, 0.1f, 0}},
      {"along the ring's plane", {-5, 0, 0, 1}, {1, 0, 0, 0}, true, {-0.5f, 0, 0, 1}, {-0.1f, 0, 0, 0}},
      {"from the hole outwards", {0, 0, 0, 1}, {0, 1, 0, 0}, true, {0, 0.3f, 0, 1}, {0, -0.1f, 0, 0}},
  }, 1e-4f);
  torus.SetPositionXYZ(0, 3, 0);
  // Scaling by 2 puts the centre line at radius 0.8 and makes the tube 0.2 thick, and the normal
  // grows with it to 0.2.
  torus.SetScale({2, 2, 2, 0});
  ExpectRays(torus, {
      {"moved and scaled", {0.8f, 3, 5, 1}, {0, 0, -1, 0}, true, {0.8f, 3, 0.2f, 1}, {0, 0, 0.2f, 0}},
  }, 1e-4f);
}

// ---- Silhouettes

// Every silhouette edge joins two outline vertices, and the outline is closed: each vertex used
// by the edges starts exactly one and ends exactly one.
void ExpectClosedOutline(const TGLSilhouette& outline, size_t edges) {
  // Indices come in pairs, start then end. A wrong count leaves this helper at once, but the
  // calling test carries on.
  ASSERT_EQ(outline.Indices.size(), edges * 2);
  std::vector<int> starts(outline.Vertices.size()), ends(outline.Vertices.size());
  for (size_t i = 0; i < outline.Indices.size(); i += 2) {
    ++starts[size_t(outline.Indices[i])];
    ++ends[size_t(outline.Indices[i + 1])];
  }
  // Direction counts as well. Edges 0-1, 1-2, 2-0 give one start and one end at each vertex;
  // turning the middle one round to 2-1 gives starts 1, 0, 2 against ends 1, 2, 0. Unused vertices
  // have zero in both and pass.
  EXPECT_EQ(starts, ends);
  for (int count : starts) EXPECT_LE(count, 1);
}

TEST(RoundSilhouettes, SolidsOfRevolutionOutlineAClosedSolid) {
  TGLSilhouetteParameters fromAbove;
  fromAbove.SeenFrom = {0, 10, 0};
  fromAbove.CappingRequired = true;
  TGLCylinder cylinder;
  // The outline is built with at least five segments, but that minimum must not be written back:
  // the property still reads 3 afterwards.
  cylinder.SetSlices(3);  // five segments at least
  ExpectClosedOutline(*cylinder.BuildSilhouette(fromAbove), 5);
  EXPECT_EQ(cylinder.Slices(), 3);

  TGLCone cone;  // seen from the side: the base's far half and both flanks
  TGLSilhouetteParameters fromSide;
  fromSide.SeenFrom = {10, 0, 0.5f};
  auto coneOutline = cone.BuildSilhouette(fromSide);
  // The edge count depends on the view, so the helper is given the outline's own count. An empty
  // outline would then pass unnoticed, which this line rules out.
  ASSERT_FALSE(coneOutline->Indices.empty());
  ExpectClosedOutline(*coneOutline, coneOutline->Indices.size() / 2);

  TGLAnnulus annulus;  // the inner wall does not count: the outline is the outer solid's
  // Sixteen edges are one loop of sixteen segments. An inner wall that took part would add its own
  // edges to the count.
  ExpectClosedOutline(*annulus.BuildSilhouette(fromAbove), 16);
}

TEST(RoundSilhouettes, ArrowLineOutlineLiesAlongItsZAxis) {
  TGLArrowLine arrow;
  TGLSilhouetteParameters fromAbove;
  fromAbove.SeenFrom = {0, 10, 0};
  auto outline = arrow.BuildSilhouette(fromAbove);
  ASSERT_FALSE(outline->Indices.empty());
  ExpectClosedOutline(*outline, outline->Indices.size() / 2);
  // The head, 0.2 in radius, would break the limit of 0.1 in the loop, so it takes no part in the
  // outline. The farthest vertex along Z must be half the arrow's height of 1.
  float longest = 0;
  for (const TVector4f& v : outline->Vertices) {
    EXPECT_LE(std::hypot(v.x, v.y), 0.1f + 1e-6f);  // the shaft's radius about Z
    longest = std::max(longest, std::fabs(v.z));
  }
  EXPECT_EQ(longest, 0.5f);
}

// ---- Drawing

TEST_F(Emitted, TorusIsOneClosedQuadStripPerRing) {
  TGLTorus torus;
  torus.SetRings(4);
  torus.SetSides(3);
  const Calls calls = Emit(torus);
  EXPECT_EQ(Named(calls, "glBegin"), Calls(4, Call("glBegin", GL_QUAD_STRIP)));
  const Calls vertices = Named(calls, "glVertex3f");
  // Each of the 4 strips has 3 sides plus a repeated first column, at two vertices a column: 4 * 4
  // * 2 = 32. The repeat is column 3, which starts at index 6.
  ASSERT_EQ(vertices.size(), 4 * 4 * 2u);
  EXPECT_EQ(vertices[0], vertices[6]);  // the first and last columns coincide: the tube closes
  // Texture u runs along the ring, v around the tube from 1 down to 0.
  const Calls texCoords = Named(calls, "glTexCoord2f");
  EXPECT_EQ(texCoords[0], "glTexCoord2f(0.75, 1)");
  EXPECT_EQ(texCoords[1], "glTexCoord2f(1, 1)");
  EXPECT_EQ(texCoords[7], "glTexCoord2f(1, 0)");
}

TEST_F(Emitted, FrustrumFacesSlopeOutwardsAndAPyramidHasNoTop) {
  TGLFrustrum frustrum;
  Calls calls = Emit(frustrum);
  // Six faces of four corners each. The first corner is on the cut: at height 0.5 below an apex at
  // 1 the half width of 0.5 has shrunk by half, to 0.25.
  EXPECT_EQ(Named(calls, "glVertex3fv").size(), 24u);
  EXPECT_EQ(Named(calls, "glVertex3fv")[0], "glVertex3fv([0.25 0.5 0.25])");
  // The front face's normal leans up at arctan(1 / 0.5) from the horizontal.
  EXPECT_EQ(Named(calls, "glNormal3fv")[0], "glNormal3fv([0 0.447214 0.894427])");
  // A height equal to the apex height shrinks the cut to a point, so the top face is left out and
  // five of the six remain.
  frustrum.SetHeight(1);
  const std::vector<TGLFrustrum::TFace> faces = frustrum.Faces();
  EXPECT_EQ(faces.size(), 5u);
  for (const TGLFrustrum::TFace& face : faces) {
    EXPECT_NE(face.part, fpTop);
    for (const TAffineVector3f& corner : face.corners)
      if (corner.y == 1) {
        EXPECT_TRUE(corner.x == 0 && corner.z == 0);  // the sides meet at the apex
      }
  }
  frustrum.SetNormalDirection(ndInside);
  frustrum.SetParts(fpBottom);
  // Outwards the bottom's normal would be -Y; ndInside turns it to +Y.
  EXPECT_EQ(Named(Emit(frustrum), "glNormal3fv"), (Calls{"glNormal3fv([0 1 0])"}));
}

TEST_F(Emitted, PolyhedraAreRegularAndFaceOutwards) {
  TGLIcosahedron icosahedron;
  Calls calls = Emit(icosahedron);
  EXPECT_EQ(Named(calls, "glBegin"), Calls(20, Call("glBegin", GL_TRIANGLES)));
  for (const TAffineVector3f& v : kIcosahedronVertices)
    EXPECT_NEAR(VectorMagnitudeAffine(v), 0.587785f, 1e-5f);
  for (const TAffineVector3f& v : kDodecahedronVertices)
    EXPECT_NEAR(VectorMagnitudeAffine(v), 0.3f * std::sqrt(3.0f), 1e-5f);
  // Each face's normal points away from the centre, towards its own corners.
  auto expectOutwards = [](const auto& faces, const auto& vertices) {
    for (const auto& face : faces) {
      const TAffineVector3f& p = vertices[size_t(face[0])];
      // The normal follows the order of the face's first three corners. A face listed the other
      // way round flips it, and its product with a corner turns negative.
      const TAffineVector3f n = PlaneNormalFromPointsAffine(p, vertices[size_t(face[1])], vertices[size_t(face[2])]);
      EXPECT_GT(VectorDotProductAffine(n, p), 0.3f);
    }
  };
  expectOutwards(kIcosahedronFaces, kIcosahedronVertices);
  expectOutwards(kDodecahedronFaces, kDodecahedronVertices);
  TGLDodecahedron dodecahedron;
  calls = Emit(dodecahedron);
  EXPECT_EQ(Named(calls, "glBegin"), Calls(12, Call("glBegin", GL_TRIANGLE_FAN)));
  // Twelve pentagons drawn as fans of five corners make 60 vertices, with no extra centre vertex.
  EXPECT_EQ(Named(calls, "glVertex3fv").size(), 60u);
  EXPECT_TRUE(Named(calls, "glTexCoord").empty());
}

TEST_F(Emitted, PolygonDrawsItsTopAndItsReversedBottom) {
  TGLPolygon polygon;
  polygon.Nodes().AddNode(0, 0, 0);
  polygon.Nodes().AddNode(1, 0, 0);
  EXPECT_TRUE(Emit(polygon).empty());  // two nodes enclose nothing
  polygon.Nodes().AddNode(0, 1, 0);
  Calls calls = Emit(polygon);
  // Calls are compared as text. The bottom's normal is the top's negated, so its zeros print as
  // -0.
  EXPECT_EQ(Named(calls, "glNormal3fv"), (Calls{"glNormal3fv([0 0 1])", "glNormal3fv([-0 -0 -1])"}));
  const Calls vertices = Named(calls, "glVertex3fv");
  ASSERT_EQ(vertices.size(), 6u);
  // The bottom walks the nodes backwards: the same triangle, wound the other way.
  const Calls top(vertices.begin(), vertices.begin() + 3), bottom(vertices.begin() + 3, vertices.end());
  // Same corners in any order, but not in the same order: together these two checks show that the
  // bottom reuses the top's nodes with another winding.
  EXPECT_TRUE(std::is_permutation(top.begin(), top.end(), bottom.begin()));
  EXPECT_NE(top, bottom);

  // The nodes become (0, 0), (1, 0), (2, 0) and (0, 1). The outline still encloses an area and is
  // drawn, although its first three nodes give no direction for a normal.
  polygon.Nodes().NodeAt(2)->SetX(2);  // collinear with the first two: no normal
  polygon.Nodes().NodeAt(2)->SetY(0);
  polygon.Nodes().AddNode(0, 1, 0);
  calls = Emit(polygon);
  EXPECT_TRUE(Named(calls, "glNormal").empty());
  EXPECT_FALSE(Named(calls, "glVertex3fv").empty());
}

TEST(RoundPrimitives, ChangingAPolygonNodeRebuildsItsGeometry) {
  TGLPolygon polygon;
  polygon.Nodes().AddNode(0, 0, 0);
  // Clears the change left by adding the node, so the flag tested below can only come from moving
  // it.
  polygon.MarkGeometryBuilt();
  polygon.Nodes().NodeAt(0)->SetY(2);
  EXPECT_TRUE(polygon.Changes() & ocStructure);
}

// The z of every translation along the arrow's axis, in order.
TEST_F(Emitted, ArrowHeadsStackOnCentreOnOrFitInTheShaft) {
  TGLArrowLine arrow;
  // Draws the arrow afresh at each call, so every expectation sees the settings made just before
  // it.
  auto translations = [&] { return Named(Emit(arrow), "glTranslated"); };
  // Stacked: the head's base at the shaft's top end (0.5), the shaft from -0.5.
  EXPECT_EQ(translations(), (Calls{"glTranslated(0, 0, 0.5)", "glTranslated(0, 0, -0.5)"}));
  arrow.SetHeadStackingStyle(ahssCentered);
  // The head, 0.5 high, straddles the shaft's end at 0.5, so its base drops by half its height to
  // 0.25. The shaft stays where it was.
  EXPECT_EQ(translations(), (Calls{"glTranslated(0, 0, 0.25)", "glTranslated(0, 0, -0.5)"}));
  arrow.SetHeadStackingStyle(ahssIncluded);
  arrow.SetParts(alLine | alTopArrow | alBottomArrow);
  // Top head: base at 0.5 - 0.5 = 0. Bottom head: 0.5 - 0.25 = 0.25 in its turned frame, which is
  // -0.25 along the arrow. The shaft fills -0.25 to 0.
  arrow.SetBottomArrowHeadHeight(0.25f);
  // The bottom head is placed in a frame turned half round about X; the shaft fills the rest.
  EXPECT_EQ(translations(), (Calls{"glTranslated(0, 0, 0)", "glTranslated(0, 0, 0.25)", "glTranslated(0, 0, -0.25)"}));
  EXPECT_EQ(Named(Emit(arrow), "glRotated"), (Calls{"glRotated(180, 1, 0, 0)"}));
  arrow.SetParts(alLine);  // a plain shaft closed at both ends
  // The second move is relative to the first: from the foot at -0.5, 1 further on to the other end
  // at 0.5.
  EXPECT_EQ(translations(), (Calls{"glTranslated(0, 0, -0.5)", "glTranslated(0, 0, 1)"}));
  arrow.SetParts(alTopArrow | alLine);
  arrow.SetTopArrowHeadHeight(1);  // included and as high as the arrow: no shaft
  // The head's base is at 0.5 - 1 = -0.5, which leaves the shaft no length, so it is skipped
  // together with its move.
  EXPECT_EQ(translations(), (Calls{"glTranslated(0, 0, -0.5)"}));
}

// ---- Streaming

TEST(RoundPrimitives, FrustrumSizeIsStreamedOnlyWhenNotTheDefault) {
  TGLFrustrum frustrum;
  EXPECT_EQ(WriteBinaryProperties(frustrum).count("FrustrumSize"), 0u);
  frustrum.SetHeight(0.7f);
  const TBinaryProperties stored = WriteBinaryProperties(frustrum);
  // The block is four raw floats, 16 bytes, with the height last. They are compared byte for byte,
  // so the order and the float size are part of the stored format.
  const float expected[4] = {1, 1, 1, 0.7f};
  ASSERT_EQ(stored.at("FrustrumSize"), std::string(reinterpret_cast<const char*>(expected), 16));
  TGLFrustrum copy;
  ReadBinaryProperties(copy, stored);
  EXPECT_EQ(copy.Height(), 0.7f);
  TGLFrustrum damaged;
  // Twelve bytes hold three floats instead of four. The read must throw before it changes the
  // object, which keeps its default height of 0.5.
  EXPECT_THROW(ReadBinaryProperties(damaged, {{"FrustrumSize", std::string(12, '\0')}}), EReadError);
  EXPECT_EQ(damaged.Height(), 0.5f);
}

}  // namespace
}  // namespace kv

// The primitives without a context: what they draw (on the recording table), their ray casts,
// silhouettes, property rules and the cube's streamed size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/assertion.h"
#include "platform/binary_properties.h"
#include "world/cube.h"
#include "world/dummy_cube.h"
#include "world/plane.h"
#include "world/polyhedra.h"
#include "world/sphere.h"
#include "world/sprite.h"
#include "primitive_checks.h"

namespace kv {
namespace {

// Checks the primitives without a GL context. The drawing tests run an object through Emit and
// compare the recorded calls as text, so the order of the calls and even the sign of a zero
// matter. The ray tests pass tables to ExpectRays, the silhouette tests look at the vertex and
// index lists that BuildSilhouette returns, and the last group covers setters, copying and
// streaming. Several tests change one object step by step, so later checks depend on the settings
// made before them.
TEST_F(Emitted, CubeSendsTwentyFourTexturedVerticesFrontFaceFirst) {
  TGLCube cube;
  const Calls calls = Emit(cube);
  // One glBegin, six face normals, a texture coordinate and a vertex for each of 24 corners, and
  // one glEnd: 56 calls.
  ASSERT_EQ(calls.size(), 1 + 6 + 24 * 2 + 1u);
  EXPECT_EQ(calls.front(), Call("glBegin", GL_QUADS));
  EXPECT_EQ(calls.back(), Call("glEnd"));
  // Calls 1 to 9 are the first face: its normal, then four pairs of texture coordinate and vertex.
  const Calls front(calls.begin() + 1, calls.begin() + 10);
  EXPECT_EQ(front, (Calls{"glNormal3f(0, 0, 1)", "glTexCoord2fv([1 1])", "glVertex3fv([0.5 0.5 0.5])",
                          "glTexCoord2fv([0 1])", "glVertex3fv([-0.5 0.5 0.5])",
                          "glTexCoord2fv([0 0])", "glVertex3fv([-0.5 -0.5 0.5])",
                          "glTexCoord2fv([1 0])", "glVertex3fv([0.5 -0.5 0.5])"}));
  EXPECT_EQ(Named(calls, "glNormal3f"),
            (Calls{"glNormal3f(0, 0, 1)", "glNormal3f(0, 0, -1)", "glNormal3f(-1, 0, 0)",
                   "glNormal3f(1, 0, 0)", "glNormal3f(0, 1, 0)", "glNormal3f(0, -1, 0)"}));

  cube.SetNormalDirection(ndInside);
  const Calls inside = Emit(cube);
  // Negating a zero component gives minus zero, which the recorder prints as -0, so the expected
  // text must carry the sign.
  EXPECT_EQ(Named(inside, "glNormal3f"),
            (Calls{"glNormal3f(-0, -0, -1)", "glNormal3f(-0, -0, 1)", "glNormal3f(1, -0, -0)",
                   "glNormal3f(-1, -0, -0)", "glNormal3f(-0, -1, -0)", "glNormal3f(-0, 1, -0)"}));
  // Turning the cube inside out changes the normals alone; the corners keep their order.
  EXPECT_EQ(Named(inside, "glVertex"), Named(calls, "glVertex"));
  EXPECT_EQ(Named(inside, "glTexCoord"), Named(calls, "glTexCoord"));

  cube.SetParts(0);
  EXPECT_EQ(Emit(cube), (Calls{Call("glBegin", GL_QUADS), Call("glEnd")}));
  cube.SetParts(cpTop);
  // A width of 2 moves x to -1 and 1, while y and z stay at half of their size of 1.
  cube.SetCubeWidth(2);
  EXPECT_EQ(Named(Emit(cube), "glVertex"),
            (Calls{"glVertex3fv([-1 0.5 -0.5])", "glVertex3fv([-1 0.5 0.5])",
                   "glVertex3fv([1 0.5 0.5])", "glVertex3fv([1 0.5 -0.5])"}));
}

TEST_F(Emitted, FullSphereIsSixteenStripsAndCutSpheresCloseWithFans) {
  TGLSphere sphere;
  Calls calls = Emit(sphere);
  EXPECT_EQ(CountOf(calls, Call("glBegin", GL_TRIANGLE_STRIP)), 16);
  EXPECT_EQ(CountOf(calls, Call("glBegin", GL_TRIANGLE_FAN)), 0);
  // Each of the 16 strips has 17 pairs of vertices, since the seam is sent at both ends: 16 * 34 =
  // 544.
  EXPECT_EQ(Named(calls, "glVertex3fv").size(), 16 * 34u);
  EXPECT_EQ(calls[1], Call("glPushMatrix"));
  // The radius is applied by scaling the matrix, so the vertices themselves are those of a unit
  // sphere.
  EXPECT_EQ(calls[2], Call("glScalef", 0.5f, 0.5f, 0.5f));

  // A hemisphere closed flat: the fan after the strips faces down everywhere.
  sphere.SetBottom(0);
  sphere.SetBottomCap(ctFlat);
  calls = Emit(sphere);
  // The assertion after the search must come first: without a fan the iterator is the end, and the
  // list taken from it would be empty, with no element 0 to read.
  auto fan = std::find(calls.begin(), calls.end(), Call("glBegin", GL_TRIANGLE_FAN));
  ASSERT_NE(fan, calls.end());
  const Calls fanCalls = Named(Calls(fan, calls.end()), "glNormal3fv");
  // One normal for the centre and 17 for the rim, whose first point is repeated to close the
  // circle.
  EXPECT_EQ(fanCalls.size(), 1 + 17u);
  EXPECT_EQ(CountOf(fanCalls, "glNormal3fv([0 -1 0])"), 18);
  // The centre of a flat cap lies on the cut; its rim runs from Stop back to Start.
  EXPECT_EQ(Named(Calls(fan, calls.end()), "glVertex3fv")[0], "glVertex3fv([0 0 0])");

  // Inside: every normal negated, caps included, and the front face flipped around the drawing.
  const Calls outside = calls;
  sphere.SetNormalDirection(ndInside);
  calls = Emit(sphere);
  EXPECT_EQ(Named(calls, "glFrontFace"), (Calls{Call("glFrontFace", GL_CW), Call("glFrontFace", GL_CCW)}));
  const Calls normalsOut = Named(outside, "glNormal3fv"), normalsIn = Named(calls, "glNormal3fv");
  ASSERT_EQ(normalsOut.size(), normalsIn.size());
  // The bottom cap comes last, so its normal (0, -1, 0) ends the list and turns into (-0, 1, -0).
  EXPECT_EQ(normalsIn.back(), "glNormal3fv([-0 1 -0])");
  EXPECT_EQ(Named(calls, "glVertex3fv"), Named(outside, "glVertex3fv"));

  // A top cap with a centre point: a cone of normals, one fan before the strips.
  sphere.SetNormalDirection(ndOutside);
  sphere.SetTop(45);
  sphere.SetTopCap(ctCenter);
  calls = Emit(sphere);
  // The flat bottom cap set earlier is still in place, so the new top cap makes the second fan.
  EXPECT_EQ(CountOf(calls, Call("glBegin", GL_TRIANGLE_FAN)), 2);
  EXPECT_EQ(Named(calls, "glBegin").front(), Call("glBegin", GL_TRIANGLE_FAN));
}

TEST_F(Emitted, PlaneMapsTheTextureRangeAndTilesInStrips) {
  TGLPlane plane;
  EXPECT_EQ(Emit(plane),
            (Calls{"glNormal3f(0, 0, 1)", Call("glBegin", GL_QUADS), "glTexCoord2f(1, 1)",
                   "glVertex2f(0.5, 0.5)", "glTexCoord2f(0, 1)", "glVertex2f(-0.5, 0.5)",
                   "glTexCoord2f(0, 0)", "glVertex2f(-0.5, -0.5)", "glTexCoord2f(1, 0)",
                   "glVertex2f(0.5, -0.5)", "glEnd()"}));
  plane.SetStyle(psTileTexture);
  plane.SetXTiles(2);
  plane.SetXOffset(0.5f);
  const Calls calls = Emit(plane);
  EXPECT_EQ(CountOf(calls, Call("glBegin", GL_TRIANGLE_STRIP)), 1);
  // Two tiles across need three columns of two vertices. With the offset of 0.5 their U values are
  // 0.5, 1.5 and 2.5, one whole texture per tile.
  EXPECT_EQ(Named(calls, "glTexCoord2f"),
            (Calls{"glTexCoord2f(0.5, 1)", "glTexCoord2f(0.5, 0)", "glTexCoord2f(1.5, 1)",
                   "glTexCoord2f(1.5, 0)", "glTexCoord2f(2.5, 1)", "glTexCoord2f(2.5, 0)"}));
  plane.SetYTiles(0);  // nothing to divide into: no strip, no division by zero
  EXPECT_EQ(Emit(plane), (Calls{"glNormal3f(0, 0, 1)"}));
}

TEST_F(Emitted, SpriteFacesTheEyeAndMirrorsItsTexture) {
  // Answers each matrix query with the identity, so the eye's right and up are plain x and y and
  // the corners can be written down exactly: a width of 2 gives x = 1 and -1.
  gl.Table().glGetFloatv = [](GLenum, GLfloat* m) {
    const GLfloat identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(m, identity, sizeof identity);
  };
  TGLSprite sprite;
  sprite.SetWidth(2);
  EXPECT_EQ(Named(Emit(sprite), "gl"),
            (Calls{Call("glBegin", GL_QUADS), "glTexCoord2f(1, 1)", "glVertex3f(1, 0.5, 0)",
                   "glTexCoord2f(0, 1)", "glVertex3f(-1, 0.5, 0)", "glTexCoord2f(0, 0)",
                   "glVertex3f(-1, -0.5, -0)", "glTexCoord2f(1, 0)", "glVertex3f(1, -0.5, 0)",
                   "glEnd()"}));
  sprite.SetMirrorU(true);
  sprite.SetMirrorV(true);
  // Mirroring replaces u by 1 - u and v by 1 - v, so (1, 1) becomes (0, 0) and (0, 1) becomes (1,
  // 0); the corners are not touched.
  EXPECT_EQ(Named(Emit(sprite), "glTexCoord2f"),
            (Calls{"glTexCoord2f(0, 0)", "glTexCoord2f(1, 0)", "glTexCoord2f(1, 1)",
                   "glTexCoord2f(0, 1)"}));
}

TEST_F(Emitted, DummyCubeWireframeOnlyWhenVisibleAtRunTime) {
  TGLDummyCube dummy;
  EXPECT_TRUE(Emit(dummy).empty());
  dummy.SetVisibleAtRunTime(true);
  const Calls calls = Emit(dummy);
  EXPECT_EQ(calls.front(), Call("glPushAttrib", 0x6045));
  EXPECT_EQ(Named(calls, "glVertex3f").size(), 10 + 6u);
  // The push is the first call and the pop the last, so changes to the attributes named by the
  // mask do not leak out of the drawing.
  EXPECT_EQ(calls.back(), Call("glPopAttrib"));
}

// ---- Ray casts

TEST(RayCasts, CubeHitsItsFacesWithinTheToleranceAndNeverFromInside) {
  TGLCube cube;
  // The cube reaches from -0.5 to 0.5. A ray at y = 0.50005 still hits and reports that y
  // unclamped, while one at 0.6 misses. The length of the vector does not change the hit point,
  // and a start inside gives no hit.
  ExpectRays(cube, {
      {"left face", {-5, 0, 0, 1}, {1, 0, 0, 0}, true, {-0.5f, 0, 0, 1}, {-1, 0, 0, 0}},
      {"not unit length", {-5, 0, 0, 1}, {7, 0, 0, 0}, true, {-0.5f, 0, 0, 1}, {-1, 0, 0, 0}},
      {"top face from above", {0.2f, 3, 0.1f, 1}, {0, -2, 0, 0}, true, {0.2f, 0.5f, 0.1f, 1}, {0, 1, 0, 0}},
      {"edge within tolerance", {-5, 0.50005f, 0, 1}, {1, 0, 0, 0}, true, {-0.5f, 0.50005f, 0, 1}, {-1, 0, 0, 0}},
      {"beside the edge", {-5, 0.6f, 0, 1}, {1, 0, 0, 0}, false, {}, {}},
      {"pointing away", {-5, 0, 0, 1}, {-1, 0, 0, 0}, false, {}, {}},
      {"from the centre", {0, 0, 0, 1}, {0.3f, 0.2f, 1, 0}, false, {}, {}},
      {"from inside", {0.2f, 0.1f, 0, 1}, {-1, 0, 0, 0}, false, {}, {}},
  });
  cube.SetParts(0);  // faces do not matter to the ray test
  cube.SetPositionXYZ(10, 0, 0);
  cube.SetCubeDepth(4);
  // A depth of 4 puts the front face at z = 2, and the point comes back in world space, at the
  // cube's x of 10.
  ExpectRays(cube, {
      {"moved and deeper", {10, 0, 9, 1}, {0, 0, -1, 0}, true, {10, 0, 2, 1}, {0, 0, 1, 0}},
  });
}

TEST(RayCasts, SphereHitsTheNearSideOrTheExitFromInside) {
  TGLSphere sphere;
  sphere.SetBottom(0);  // cuts do not matter either
  // The expected normal is the hit point relative to the centre, so its length is the radius of
  // 0.5 and not 1. A start inside reports the exit point, unlike the cube, which reports nothing.
  ExpectRays(sphere, {
      {"from behind", {0, 0, -5, 1}, {0, 0, 1, 0}, true, {0, 0, -0.5f, 1}, {0, 0, -0.5f, 0}},
      {"from inside", {0, 0, 0, 1}, {0, 3, 0, 0}, true, {0, 0.5f, 0, 1}, {0, 0.5f, 0, 0}},
      {"passing by", {0, 0.6f, -5, 1}, {0, 0, 1, 0}, false, {}, {}},
  });
}

TEST(RayCasts, PlaneIsHitFromBothSidesWithTheNormalFacingTheRay) {
  TGLPlane plane;
  // The plane has no back: from behind, the normal comes out as (0, 0, -1) to face the ray. A ray
  // at x = 0.6 passes the half width of 0.5.
  ExpectRays(plane, {
      {"from the front", {0, 0, 5, 1}, {0, 0, -1, 0}, true, {0, 0, 0, 1}, {0, 0, 1, 0}},
      {"from the back", {0, 0, -5, 1}, {0, 0, 1, 0}, true, {0, 0, 0, 1}, {0, 0, -1, 0}},
      {"away from it", {0, 0, 5, 1}, {0, 0, 1, 0}, false, {}, {}},
      {"parallel", {0, 0, 5, 1}, {1, 0, 0, 0}, false, {}, {}},
      {"beside it", {0.6f, 0, 5, 1}, {0, 0, -1, 0}, false, {}, {}},
  });
}

TEST(RayCasts, DummyCubeIsNeverHit) {
  TGLDummyCube dummy;
  dummy.SetCubeSize(100);
  EXPECT_FALSE(dummy.IntersectRay({0, 0, 5, 1}, {0, 0, -1, 0}));
}

// ---- Silhouettes

TEST(Silhouettes, SphereOutlineIsTheGreatCircleFacingTheViewer) {
  TGLSphere sphere;
  TGLSilhouetteParameters request;
  request.SeenFrom = {0, 0, 10};
  auto outline = sphere.BuildSilhouette(request);
  ASSERT_EQ(outline->Vertices.size(), 16u);
  // The circle lies across the line of sight, so seen along z each point is 0.5 from the axis at z
  // = 0.
  for (const TVector4f& v : outline->Vertices) {
    EXPECT_NEAR(std::hypot(v.x, v.y), 0.5f, 1e-5f);
    EXPECT_NEAR(v.z, 0, 1e-6f);
  }
  // The indices come in pairs, one pair per edge: 16 edges make 32, and the last one returns to
  // vertex 0 to close the outline.
  EXPECT_EQ(outline->Indices.size(), 32u);
  EXPECT_EQ(outline->Indices[31], 0);
  request.CappingRequired = true;
  outline = sphere.BuildSilhouette(request);
  // Capping adds one vertex, index 16, and one triangle for each of the 16 edges.
  EXPECT_EQ(outline->Vertices.size(), 17u);
  EXPECT_EQ(outline->CapIndices.size(), 16 * 3u);
  EXPECT_EQ(outline->CapIndices[0], 16);
}

// The turn of an outline's first two edges about the direction it is seen from: below 0 when it
// runs clockwise seen from there.
float OutlineTurn(const TGLSilhouette& outline, const TAffineVector3f& seenFrom) {
  // Indices holds two entries per edge, so entries 0 and 1 are the first edge and entry 3 is the
  // far end of the second. The outline needs at least two edges that follow each other.
  const TVector4f a = outline.Vertices[size_t(outline.Indices[0])], b = outline.Vertices[size_t(outline.Indices[1])],
                  c = outline.Vertices[size_t(outline.Indices[3])];
  const TAffineVector3f ab{b.x - a.x, b.y - a.y, b.z - a.z}, bc{c.x - b.x, c.y - b.y, c.z - b.z};
  // The cross product points towards the side from which the turn looks anticlockwise. For (1, 0),
  // (0, 1), (-1, 0) in the z = 0 plane it is (0, 0, 2), so seen from (0, 0, 10) the result is 20,
  // above 0.
  const TAffineVector3f turn = VectorCrossProductAffine(ab, bc);
  return turn.x * seenFrom.x + turn.y * seenFrom.y + turn.z * seenFrom.z;
}

TEST(Silhouettes, TheBoundingDiscRunsClockwiseSeenFromTheLightAsTheSpheresOutlineDoes) {
  // Shadow volumes count the sides of the extruded outline by the way they face: a disc run the
  // other way, as the default outline of polyhedra and tori was, cast no shadow but a stray spot.
  TGLSphere sphere;
  TGLDodecahedron dodecahedron;
  for (const TAffineVector3f seenFrom : {TAffineVector3f{0, 0, 10}, {0, 10, 0}, {-28, 32, 32}, {5, -3, 0.5f}}) {
    TGLSilhouetteParameters request;
    request.SeenFrom = seenFrom;
    request.CappingRequired = true;
    // Both solids sit at the origin, so the viewer's position also serves as the direction to look
    // from.
    EXPECT_LT(OutlineTurn(*sphere.BuildSilhouette(request), seenFrom), 0);
    EXPECT_LT(OutlineTurn(*dodecahedron.BuildSilhouette(request), seenFrom), 0);
  }
}

TEST(Silhouettes, PlaneOutlineIsItsRectangle) {
  TGLPlane plane;
  plane.SetWidth(4);
  TGLSilhouetteParameters request;
  request.CappingRequired = true;
  auto outline = plane.BuildSilhouette(request);
  EXPECT_EQ(outline->Vertices[0], (TVector4f{2, 0.5f, 0, 1}));
  // Four edges around the rectangle, each starting where the last one ended; the cap splits it
  // into two triangles along the diagonal from 0 to 2.
  EXPECT_EQ(outline->Indices, (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 0}));
  EXPECT_EQ(outline->CapIndices, (std::vector<int>{0, 1, 2, 2, 3, 0}));
}

TEST(Silhouettes, CubeSeenInFrontOfAFaceOutlinesThatFace) {
  TGLCube cube;
  TGLSilhouetteParameters request;
  request.SeenFrom = {0, 0, 5};
  request.CappingRequired = true;
  auto outline = cube.BuildSilhouette(request);
  ASSERT_EQ(outline->Indices.size(), 8u);  // the four edges around the front face
  for (int index : outline->Indices) EXPECT_EQ(outline->Vertices[size_t(index)].z, 0.5f);
  // The eye is in front of the face at z = 0.5 and behind the planes of the other five, so two of
  // the twelve triangles face it and ten do not. The front face's own diagonal is no outline edge,
  // since both triangles beside it face the eye.
  EXPECT_EQ(outline->CapIndices.size(), 10 * 3u);  // the ten triangles turned away
}

// ---- Property rules

TEST(Properties, WritesAreClampedOrRefusedAsEachPropertyAsks) {
  TGLPlane plane;
  // Scope is cut to 1 at the top, but a negative value down to -1 is kept as it is.
  plane.SetXScope(3);
  EXPECT_EQ(plane.XScope(), 1);
  plane.SetXScope(-1);
  EXPECT_EQ(plane.XScope(), -1);

  TGLSprite sprite;
  sprite.SetAlphaChannel(1.5f);
  EXPECT_EQ(sprite.AlphaChannel(), 1);
  sprite.SetAlphaChannel(-0.2f);
  EXPECT_EQ(sprite.AlphaChannel(), 0);

  TGLSphere sphere;
  for (int slices : {0, -5}) {
    sphere.SetSlices(slices);
    EXPECT_EQ(sphere.Slices(), 1);
  }
  // Stop has to come down first, so that a start of 200 lies beyond it. A refused write throws and
  // leaves the old angle: Start stays 0, and later Stop stays 180.
  sphere.SetStop(180);
  EXPECT_THROW(sphere.SetStart(200), EAssertionFailed);
  EXPECT_EQ(sphere.Start(), 0);
  sphere.SetStart(90);
  EXPECT_THROW(sphere.SetStop(45), EAssertionFailed);
  EXPECT_EQ(sphere.Stop(), 180);
}

TEST(Properties, SpriteCopyLeavesTheTargetsMirrorFlags) {
  TGLSprite source, target;
  source.SetWidth(3);
  source.SetRotation(30);
  source.SetMirrorU(true);
  target.SetMirrorV(true);
  target.Assign(&source);
  EXPECT_EQ(target.Width(), 3);
  EXPECT_EQ(target.Rotation(), 30);
  // The flags are neither copied nor reset: the source's MirrorU does not arrive, and the target's
  // own MirrorV survives.
  EXPECT_FALSE(target.MirrorU());
  EXPECT_TRUE(target.MirrorV());
}

TEST(Properties, DummyCubeCentreIsItsChildrensMean) {
  TGLDummyCube dummy;
  dummy.SetPositionXYZ(4, 5, 6);
  EXPECT_EQ(dummy.CenterAbsolutePosition(), (TVector4f{4, 5, 6, 1}));
  // Back to the origin, because the children's positions are relative to their parent. Their mean
  // is then that of x = 0 and x = 2, which is 1; without children the cube gave its own position.
  dummy.SetPositionXYZ(0, 0, 0);
  dummy.AddNewChild<TGLDummyCube>();
  dummy.AddNewChild<TGLDummyCube>()->SetPositionXYZ(2, 0, 0);
  EXPECT_EQ(dummy.CenterAbsolutePosition(), (TVector4f{1, 0, 0, 1}));
}

TEST(Properties, CubeSizeIsStreamedOnlyWhenNotOne) {
  TGLCube cube;
  EXPECT_EQ(WriteBinaryProperties(cube).count("CubeSize"), 0u);
  cube.SetCubeWidth(2);
  const TBinaryProperties stored = WriteBinaryProperties(cube);
  // One side other than 1 is enough to store all three, as 12 raw bytes of floats in the order
  // width, height, depth.
  const float expected[3] = {2, 1, 1};
  ASSERT_EQ(stored.at("CubeSize"), std::string(reinterpret_cast<const char*>(expected), 12));

  TGLCube copy;
  ReadBinaryProperties(copy, stored);
  EXPECT_EQ(copy.CubeWidth(), 2);
  EXPECT_EQ(copy.CubeHeight(), 1);
  // One block is shorter and one longer than the 12 bytes expected, so a check for a minimum
  // length alone would not pass.
  for (const std::string& bad : {std::string(8, '\0'), std::string(16, '\0')}) {
    TGLCube damaged;
    EXPECT_THROW(ReadBinaryProperties(damaged, {{"CubeSize", bad}}), EReadError);
    EXPECT_EQ(damaged.CubeWidth(), 1);  // a block of another length changes nothing
  }
}

}  // namespace
}  // namespace kv

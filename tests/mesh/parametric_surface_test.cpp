// Parametric surfaces: basis terms, knots, tessellated Bezier and B-spline patches, the weighted
// net, the archive record, and NURBS files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mesh/base_mesh.h"
#include "mesh/parametric_surface.h"
#include "mesh/spline_bases.h"
#include "platform/streams.h"
#include "support/expect_refused.h"

namespace kv {
namespace {

// Copies the list into a vector through its raw element pointer, so EXPECT_EQ can compare count
// and values at once and print both sides on failure.
std::vector<float> ValuesParametricSurface(const TSingleList& list) { return std::vector<float>(list.List(), list.List() + list.Count()); }

// A width x height net on the plane z = 0 with the heights `z` row after row: point (c, r) at (c, r, z).
void SetNet(TMOParametricSurface& surface, int width, int height, const std::vector<float>& z) {
  // The size and the points are set independently, and the points are appended, so the surface
  // must come in with an empty net. `z` needs width * height values: in a net 3 wide, point (1, 1)
  // takes z[1 + 3 * 1], the fifth value.
  surface.SetNetWidth(width);
  surface.SetNetHeight(height);
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) surface.ControlNet().AppendXYZ(float(c), float(r), z[size_t(c + width * r)]);
}

// Compares each component within an absolute 1e-5, enough slack for float rounding at the small
// coordinates used here; `what` tells apart the several calls made in one test.
void ExpectNearParametricSurface(const TAffineVector3f& a, const TAffineVector3f& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

TEST(SplineBases, BernsteinTermsAndTheFactorialLimit) {
  // The term is C(3, 1) * 0.5 * 0.5^2 = 3 * 0.125 = 0.375. The next two checks sit at the ends of
  // the range, where a zero base is raised to the power zero and has to count as 1.
  EXPECT_DOUBLE_EQ(BernsteinBasis(3, 1, 0.5), 0.375);
  EXPECT_DOUBLE_EQ(BernsteinBasis(2, 0, 0), 1);
  EXPECT_DOUBLE_EQ(BernsteinBasis(2, 2, 1), 1);
  EXPECT_DOUBLE_EQ(BernsteinBasis(2, 1, 1), 0);
  EXPECT_EQ(Factorial(32), Factorial(31) * 32);
  // The arguments just outside 0 to 32. ADD_FAILURE is reached only if Factorial returns instead
  // of throwing.
  for (int n : {-1, 33}) {
    try {
      Factorial(n);
      ADD_FAILURE() << n;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), ("Invalid factorial parameter: n = " + std::to_string(n)).c_str());
    }
  }
}

TEST(SplineBases, AutomaticKnotsClampedUniformOrNone) {
  TSingleList knots;
  // The list gets points + 3 + 1 = 8 knots, with each end value repeated 3 + 1 = 4 times. Four
  // points leave no inner knots; the five points with 2 below repeat the ends three times and
  // leave 1 and 2 between them.
  GenerateKnotVector(knots, 4, 3, ksClamped);
  EXPECT_EQ(ValuesParametricSurface(knots), (std::vector<float>{0, 0, 0, 0, 1, 1, 1, 1}));
  GenerateKnotVector(knots, 5, 2, ksClamped);
  EXPECT_EQ(ValuesParametricSurface(knots), (std::vector<float>{0, 0, 0, 1, 2, 3, 3, 3}));
  GenerateKnotVector(knots, 4, 3, ksUniform);
  ASSERT_EQ(knots.Count(), 8);
  // 28 is 0 + 1 + ... + 7, so the eight uniform knots add up to 1 and run from 0 to 0.25, not to
  // 1.
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(knots[i], float(i) / 28) << i;
  // Style 2 leaves the list empty although it still held eight knots from the call before, so old
  // knots do not survive.
  GenerateKnotVector(knots, 4, 3, 2);
  EXPECT_EQ(knots.Count(), 0);
}

// Over clamped knots of one span the cubic B-spline terms are the cubic Bernstein terms, the
// last one included at the very end of the range.
TEST(SplineBases, ClampedCubicTermsAreBernsteinTerms) {
  TSingleList knots;
  GenerateKnotVector(knots, 4, 3, ksClamped);
  // The order passed here is 4, one more than the 3 given to GenerateKnotVector for the same
  // cubic. At t = 1 the term i = 3 must be 1; a span test that left out its upper end would give 0
  // there.
  for (double t : {0.0, 0.2, 0.5, 0.75, 1.0})
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(CoxDeBoorBasis(i, 4, 4, knots, t), BernsteinBasis(3, i, t), 1e-12) << i << " " << t;
  // Too few knots for the order: every term 0, nothing read past the list.
  knots.SetCount(5);
  EXPECT_EQ(CoxDeBoorBasis(0, 4, 4, knots, 0.5), 0);
}

TEST(ParametricSurface, BezierPatchCornersCentreAndTriangles) {
  TMOParametricSurface flat;
  SetNet(flat, 2, 2, {0, 4, 8, 12});
  // The tessellation counts samples per direction, not cells: 2 gives 2 x 2 = 4 vertices, which
  // fall exactly on the patch corners.
  flat.SetTessellation(2);
  flat.Regenerate();
  ASSERT_EQ(flat.Vertices().Count(), 4);
  ExpectNearParametricSurface(flat.Vertices()[0], {0, 0, 0}, "corner 0");
  ExpectNearParametricSurface(flat.Vertices()[1], {1, 0, 4}, "corner 1");
  ExpectNearParametricSurface(flat.Vertices()[2], {0, 1, 8}, "corner 2");
  ExpectNearParametricSurface(flat.Vertices()[3], {1, 1, 12}, "corner 3");
  // At the middle each of the four points weighs 1/4, so the height is (0 + 4 + 8 + 12) / 4 = 6.
  ExpectNearParametricSurface(BezierPatchPoint(0.5, 0.5, 2, 2, flat.ControlNet()), {0.5f, 0.5f, 6}, "the average");
  ASSERT_EQ(flat.FaceGroups().Count(), 1);
  const auto* group = static_cast<TFGVertexIndexList*>(flat.FaceGroups().FaceGroupAt(0));
  EXPECT_EQ(group->Mode(), fgTriangles);
  ASSERT_EQ(group->VertexIndices().Count(), 6);
  // The one cell is split along the diagonal from vertex 1 to vertex 2. Both triangles run
  // counter-clockwise seen from +z; swapping two indices would turn a face over.
  const std::vector<int> expected{0, 1, 2, 2, 1, 3};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(group->VertexIndices()[i], expected[size_t(i)]);
  EXPECT_EQ(flat.Mode(), moFaceGroups);
  EXPECT_EQ(flat.Normals().Count(), 4);

  // A 3 x 3 net with a raised middle point: the centre is weighted (1/4, 1/2, 1/4) each way.
  TMOParametricSurface dome;
  SetNet(dome, 3, 3, {0, 0, 0, 0, 8, 0, 0, 0, 4});
  dome.SetTessellation(3);
  dome.Regenerate();
  ASSERT_EQ(dome.Vertices().Count(), 9);
  // The middle point weighs 1/2 * 1/2 = 1/4 and the far corner 1/4 * 1/4 = 1/16, giving 2 + 0.25 =
  // 2.25. The 3 x 3 samples make 2 x 2 cells, hence the eight triangles below.
  ExpectNearParametricSurface(dome.Vertices()[4], {1, 1, 8 * 0.25f + 4 * 0.0625f}, "centre");
  ExpectNearParametricSurface(dome.Vertices()[8], {2, 2, 4}, "far corner");
  EXPECT_EQ(dome.TriangleCount(), 8);
  // The normals face +z where the patch is flat at its near corner.
  EXPECT_NEAR(dome.Normals()[0].z, 1, 1e-5f);
}

TEST(ParametricSurface, ClampedCubicBSplineMatchesTheBezierPatchOfItsNet) {
  const std::vector<float> heights{0, 1, 2, 0, 3, 5, 1, 2, 0, 4, 4, 1, 2, 0, 1, 3};
  TMOParametricSurface bezier, bspline;
  SetNet(bezier, 4, 4, heights);
  SetNet(bspline, 4, 4, heights);
  // Four points a side with order 3 and clamped knots leave a single span, the one case where the
  // two bases describe the same surface. More points would add inner knots and the samples would
  // part.
  bspline.SetSurfaceBasis(psbBSpline);
  bspline.SetSplineOrderU(3);
  bspline.SetSplineOrderV(3);
  bspline.SetGenerateKnots(true);
  bezier.SetTessellation(5);
  bspline.SetTessellation(5);
  bezier.Regenerate();
  bspline.Regenerate();
  // The knots were never set by hand: Regenerate filled them in because GenerateKnots is on, so
  // they can be read only after that call.
  EXPECT_EQ(ValuesParametricSurface(bspline.KnotVectorU()), (std::vector<float>{0, 0, 0, 0, 1, 1, 1, 1}));
  ASSERT_EQ(bspline.Vertices().Count(), 25);
  for (int i = 0; i < 25; ++i) ExpectNearParametricSurface(bspline.Vertices()[i], bezier.Vertices()[i], "sample");
}

TEST(ParametricSurface, WeightsScaleTheNetOnlyWhenThereIsOnePerPoint) {
  TMOParametricSurface surface;
  SetNet(surface, 2, 1, {1, 1});
  surface.NetWeights().AppendValue(2);
  // Two points but one weight: the net is copied unscaled. WeightedNet is brought up to date by
  // Regenerate, so the call is repeated after the second weight is added.
  surface.Regenerate();
  ExpectNearParametricSurface(surface.WeightedNet()[1], {1, 0, 1}, "short weight list: a copy");
  surface.NetWeights().AppendValue(3);
  surface.Regenerate();
  ExpectNearParametricSurface(surface.WeightedNet()[0], {0, 0, 2}, "weighted point 0");
  // The weight multiplies x and y as well as z: (1, 0, 1) * 3 = (3, 0, 3).
  ExpectNearParametricSurface(surface.WeightedNet()[1], {3, 0, 3}, "weighted point 1");
}

// The net's size is the caller's word: a net or knots too short for it make no geometry rather
// than reading past the lists.
TEST(ParametricSurface, NetsOrKnotsTooShortMakeNoGeometry) {
  TMOParametricSurface bezier;
  SetNet(bezier, 2, 2, {0, 0, 0, 0});
  // The size now claims 2 x 3 = 6 points while the net still holds 4.
  bezier.SetNetHeight(3);
  bezier.Regenerate();
  EXPECT_EQ(bezier.Vertices().Count(), 0);
  EXPECT_EQ(bezier.TriangleCount(), 0);

  TMOParametricSurface bspline;
  SetNet(bspline, 4, 4, std::vector<float>(16, 0));
  bspline.SetSurfaceBasis(psbBSpline);
  bspline.SetSplineOrderU(3);
  bspline.SetSplineOrderV(3);
  // Four points with order 3 need 4 + 3 + 1 = 8 knots and get 5. GenerateKnots is left off, so
  // Regenerate does not replace the short list.
  for (float k : {0.f, 0.f, 0.f, 1.f, 1.f}) bspline.KnotVectorU().AppendValue(k);
  bspline.KnotVectorV().Assign(&bspline.KnotVectorU());
  bspline.Regenerate();
  EXPECT_EQ(bspline.Vertices().Count(), 0);

  // Beyond what the bases reach, or a grid of billions of samples: no geometry either.
  TMOParametricSurface wide, fine;
  // 34 points in a row call for Bernstein terms of degree 33, one past the largest factorial, 32.
  // The tessellation of 100000 further down would mean 10^10 samples, more than a 32-bit int can
  // count.
  SetNet(wide, 34, 1, std::vector<float>(34, 0));
  wide.Regenerate();
  EXPECT_EQ(wide.Vertices().Count(), 0);
  SetNet(fine, 2, 2, {0, 0, 0, 0});
  fine.SetTessellation(100000);
  fine.Regenerate();
  EXPECT_EQ(fine.Vertices().Count(), 0);
}

TEST(ParametricSurface, ChangingTheDrawMethodRegeneratesThroughTheOwnerMesh) {
  TGLFreeForm mesh;
  // Constructing the surface with the mesh's list as owner also enters it there. That link matters
  // here: after the first Regenerate the test only switches the draw method, and the vertices go
  // and come back by themselves.
  auto* surface = new TMOParametricSurface(&mesh.MeshObjects());
  SetNet(*surface, 2, 2, {0, 0, 0, 0});
  surface->SetTessellation(3);
  surface->Regenerate();
  EXPECT_EQ(surface->Vertices().Count(), 9);
  surface->SetDrawMethod(psdmEvaluators);
  EXPECT_EQ(surface->Vertices().Count(), 0);
  surface->SetDrawMethod(psdmTessellate);
  EXPECT_EQ(surface->Vertices().Count(), 9);
}

TEST(ParametricSurface, TheArchiveKeepsTheControlDataAndTheSurfaceIsRemade) {
  TMeshObjectList source;
  auto* surface = new TMOParametricSurface(&source);
  SetNet(*surface, 3, 2, {0, 1, 2, 3, 4, 5});
  surface->NetWeights().AppendValue(1);
  surface->SetSurfaceBasis(psbBSpline);
  surface->SetSplineOrderU(2);
  surface->SetSplineOrderV(1);
  surface->SetGenerateKnots(true);
  surface->SetKnotStyle(ksUniform);
  surface->SetTessellation(4);
  // Run before saving so that the knot lists compared later are not empty: 3 + 2 + 1 = 6 knots
  // along u and 2 + 1 + 1 = 4 along v.
  surface->Regenerate();
  TGLFreeForm target;
  TStringStream stream(source.SaveArchiveToString());
  target.LoadModelStream("surface.glsm", stream);
  ASSERT_EQ(target.MeshObjects().Count(), 1);
  // The cast checks that the archive brought back the surface class itself and not a plain mesh
  // object, which would have no control data to remake the samples from.
  auto* copy = dynamic_cast<TMOParametricSurface*>(target.MeshObjects()[0]);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->ControlNet().Count(), 6);
  EXPECT_EQ(ValuesParametricSurface(copy->NetWeights()), (std::vector<float>{1}));
  EXPECT_EQ(ValuesParametricSurface(copy->KnotVectorU()), ValuesParametricSurface(surface->KnotVectorU()));
  EXPECT_EQ(ValuesParametricSurface(copy->KnotVectorV()), ValuesParametricSurface(surface->KnotVectorV()));
  EXPECT_EQ((std::vector<int>{copy->SplineOrderU(), copy->SplineOrderV(), copy->NetWidth(), copy->NetHeight(),
                              copy->Tessellation()}),
            (std::vector<int>{2, 1, 3, 2, 4}));
  EXPECT_TRUE(copy->GenerateKnots());
  EXPECT_EQ(copy->KnotStyle(), ksUniform);
  EXPECT_EQ(copy->DrawMethod(), psdmTessellate);
  EXPECT_EQ(copy->SurfaceBasis(), psbBSpline);
  // 4 x 4 samples exist without a Regenerate call on the copy, so loading has rebuilt them from
  // the control data.
  EXPECT_EQ(copy->Vertices().Count(), 16);
  for (int i = 0; i < 16; ++i) ExpectNearParametricSurface(copy->Vertices()[i], surface->Vertices()[i], "remade sample");
}

// ---- NURBS files

void LoadNurbs(TGLBaseMesh& mesh, const std::string& text, const std::string& name = "surface.nurbs") {
  // The name matters as well as the text: its extension picks the reader, and it is the file name
  // expected in load errors.
  TStringStream stream(text);
  mesh.LoadModelStream(name, stream);
}

TMOParametricSurface& Surface(TGLBaseMesh& mesh) { return *dynamic_cast<TMOParametricSurface*>(mesh.MeshObjects()[0]); }

TEST(NurbsFile, KeywordsBlocksCommentsAndTurnedRows) {
  TGLFreeForm mesh;
  // The text mixes keyword case, line endings, comma and space separators, comments and an
  // indented closing bracket. An unreadable number such as "oops" becomes 0 and keeps its place,
  // so later weights do not shift, while the two-number point line is dropped whole, leaving 2 x 3
  // = 6 points.
  LoadNurbs(mesh,
            "# a 2 x 3 net\n"
            "UOrder 2\r\n"
            "vorder  3   # trailing comment\n"
            "udimension 2\n"
            "vdimension 3\n"
            "uknot [\n 0 0 1 1\n]\n"
            "vknot [\n0, 0, 0\n 1,1,1\n  ]  \n"
            "weight [\n1 2 1 1 oops 1\n]\n"
            "controlpoint [\n"
            "0 0 0\n1 0 0\n"
            "0 1 0 # middle row\n1 1 0\n"
            "7 7\n"  // too short for a point
            "0 2 1\n1 2 1\n"
            "]\n"
            "ccw false\n"
            "colour 1 2 3\n");
  ASSERT_EQ(mesh.MeshObjects().Count(), 1);
  TMOParametricSurface& s = Surface(mesh);
  EXPECT_EQ(s.Name(), "Nurbs0");
  EXPECT_EQ(s.SurfaceBasis(), psbBSpline);
  EXPECT_EQ(s.DrawMethod(), psdmEvaluators);
  EXPECT_FALSE(s.GenerateKnots());
  EXPECT_EQ(s.SplineOrderU(), 2);
  EXPECT_EQ(s.SplineOrderV(), 3);
  EXPECT_EQ(s.NetWidth(), 2);
  EXPECT_EQ(s.NetHeight(), 3);
  EXPECT_EQ(ValuesParametricSurface(s.KnotVectorU()), (std::vector<float>{0, 0, 1, 1}));
  EXPECT_EQ(ValuesParametricSurface(s.KnotVectorV()), (std::vector<float>{0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(ValuesParametricSurface(s.NetWeights()), (std::vector<float>{1, 2, 1, 1, 0, 1}));
  ASSERT_EQ(s.ControlNet().Count(), 6);
  // "ccw false": the last row first, each row in its order.
  EXPECT_EQ(s.ControlNet()[0], (TAffineVector3f{0, 2, 1}));
  // x still rises from 0 to 1 within the row, which shows that only the row order was turned;
  // reversing the whole list would have put (1, 2, 1) first.
  EXPECT_EQ(s.ControlNet()[1], (TAffineVector3f{1, 2, 1}));
  EXPECT_EQ(s.ControlNet()[2], (TAffineVector3f{0, 1, 0}));
  EXPECT_EQ(s.ControlNet()[5], (TAffineVector3f{1, 0, 0}));
  // Drawn by GLU: no tessellated geometry.
  EXPECT_EQ(s.Vertices().Count(), 0);
}

TEST(NurbsFile, DefaultsForWordsAndKeywordLinesWithoutASecondField) {
  TGLFreeForm mesh;
  LoadNurbs(mesh,
            "uorder many\nvorder 99999999999\nudimension x\n"
            "uknot\n"          // no second field: ignored, the lines after it read as ordinary lines
            "vdimension 4\n"
            "]\n"
            "controlpoint [\n1 2 3\n");  // a block may run to the end of the file
  TMOParametricSurface& s = Surface(mesh);
  // Orders fall back to 2, both for a word and for a number too large for a 32-bit int, while a
  // dimension given as a word becomes 0.
  EXPECT_EQ(s.SplineOrderU(), 2);
  EXPECT_EQ(s.SplineOrderV(), 2);
  EXPECT_EQ(s.NetWidth(), 0);
  EXPECT_EQ(s.NetHeight(), 4);
  EXPECT_EQ(s.KnotVectorU().Count(), 0);
  ASSERT_EQ(s.ControlNet().Count(), 1);
  EXPECT_EQ(s.ControlNet()[0], (TAffineVector3f{1, 2, 3}));
}

TEST(NurbsFile, NumbersBeyondAFloatAreRefusedNamingTheFileAndLine) {
  TGLFreeForm mesh;
  test::ExpectRefused([&] { LoadNurbs(mesh, "udimension 1\nuknot [\n0 1e99\n]\n", "big.nurbs"); }, "a huge knot",
                      "NURBS line 3: number 1e99 out of range", "big.nurbs");
  // The same limit holds for negative numbers and inside a point block, here one left open at the
  // end of the file.
  test::ExpectRefused([&] { LoadNurbs(mesh, "controlpoint [\n1 2 -1e40\n", "far.nurbs"); }, "a far point",
                      "line 2", "far.nurbs");
}

}  // namespace
}  // namespace kv

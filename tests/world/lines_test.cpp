// Points and lines without a context: what they emit, their clamps, node colours and copies.
#include <gtest/gtest.h>

#include "platform/binary_properties.h"
#include "platform/exceptions.h"
#include "primitive_checks.h"
#include "world/lines.h"
#include "world/points.h"

namespace kv {
namespace {

using LinesEmit = Emitted;

// A single node has no segment, and the markers are skipped along with the line. The second node
// brings both: the first node's coordinates then appear once as a strip vertex and once as the
// translation that places its marker.
TEST_F(LinesEmit, OneNodeDrawsNothingNotEvenItsMarker) {
  TGLLines lines;
  lines.AddNode(1, 2, 3);
  EXPECT_TRUE(Emit(lines).empty());
  lines.AddNode(0, 0, 0);
  const Calls calls = Emit(lines);
  EXPECT_EQ(CountOf(calls, Call("glBegin", GL_LINE_STRIP)), 1);
  EXPECT_EQ(CountOf(calls, Call("glVertex3f", 1.0f, 2.0f, 3.0f)), 1);
  EXPECT_EQ(CountOf(calls, Call("glTranslatef", 1.0f, 2.0f, 3.0f)), 1);  // its axes marker
}

// One object passes through the modes in turn, so the division of 4 set for the cubic spline still
// holds for the Bezier curve.
TEST_F(LinesEmit, SegmentsAndSplinesChooseTheirPrimitive) {
  TGLLines lines;
  lines.SetNodesAspect(lnaInvisible);
  for (int i = 0; i < 3; ++i) lines.AddNode(float(i), 0, 0);
  lines.SetSplineMode(lsmSegments);
  EXPECT_EQ(CountOf(Emit(lines), Call("glBegin", GL_LINES)), 1);
  lines.SetSplineMode(lsmCubicSpline);
  lines.SetDivision(4);
  EXPECT_EQ(Named(Emit(lines), "glVertex3f").size(), 9u);  // (3 - 1) x 4 + 1
  lines.SetSplineMode(lsmBezierSpline);
  // Division counts for the whole Bezier curve, not for each segment: 4 steps need 5 evaluations,
  // where the cubic spline needed 9 vertices.
  EXPECT_EQ(Named(Emit(lines), "glEvalCoord1f").size(), 5u);
  // A NURBS curve without order or knots draws nothing, nor with more control points than nodes.
  lines.SetSplineMode(lsmNURBSCurve);
  EXPECT_TRUE(Named(Emit(lines), "glVertex").empty());
  lines.SetNURBSOrder(2);
  // Control points are knots less order, 10 - 2 = 8. Drawing them would read past the 3 nodes, so
  // the curve is left out.
  for (int i = 0; i < 10; ++i) lines.NURBSKnots().AppendValue(float(i));  // 8 control points of 3 nodes
  EXPECT_TRUE(Named(Emit(lines), "glVertex").empty());
}

// Out-of-range values are replaced without an exception, and the floor differs: a division ends at
// 1, a minimum point size at 0.
TEST(Lines, SettersClampAsDocumented) {
  TGLLines lines;
  lines.SetNodeSize(-2);
  EXPECT_EQ(lines.NodeSize(), 1);
  lines.SetDivision(-5);
  EXPECT_EQ(lines.Division(), 1);
  TGLPoints points;
  points.PointParameters()->SetMinSize(-1);
  EXPECT_EQ(points.PointParameters()->MinSize(), 0);
}

// A node counts as having its own colour once it differs from the NodeColor of the lines. Such a
// node is reported as stored and keeps its colour when NodeColor changes, while the others follow,
// and nodes added later start with the new colour.
TEST(Lines, NodeColourChangeRecoloursOnlyTheNodesThatStillHadIt) {
  TGLLines lines;
  TGLLinesNode* plain = lines.AddNode(0, 0, 0);
  TGLLinesNode* own = lines.AddNode(1, 0, 0);
  own->Color()->SetRGBA(0, 1, 0, 1);
  EXPECT_FALSE(lines.IsNodeColorStored(*plain));
  EXPECT_TRUE(lines.IsNodeColorStored(*own));
  lines.NodeColor()->SetRGBA(1, 0, 0, 1);
  EXPECT_EQ(plain->Color()->Color(), (TVector4f{1, 0, 0, 1}));
  EXPECT_EQ(own->Color()->Color(), (TVector4f{0, 1, 0, 1}));
  EXPECT_EQ(lines.AddNode(2, 0, 0)->Color()->Color(), (TVector4f{1, 0, 0, 1}));
}

TEST(Lines, AssignCopiesNodesAndLineSettingsButNotThePosition) {
  TGLLines source, target;
  source.AddNode(1, 2, 3)->Color()->SetRGBA(0, 1, 0, 1);
  source.AddNode(-4, 0, 0);
  source.SetDivision(7);
  source.SetSplineMode(lsmCubicSpline);
  source.SetLineWidth(3);
  source.SetNodesAspect(lnaCube);
  source.SetPositionXYZ(5, 5, 5);
  target.Assign(&source);
  ASSERT_EQ(target.Nodes()->Count(), 2);
  // Nodes read back with w = 0, unlike the position below, whose w is 1.
  EXPECT_EQ(target.NodeAt(0)->ReadVector4(), (TVector4f{1, 2, 3, 0}));
  EXPECT_EQ(target.NodeAt(0)->Color()->Color(), (TVector4f{0, 1, 0, 1}));
  EXPECT_EQ(target.Division(), 7);
  EXPECT_EQ(target.SplineMode(), lsmCubicSpline);
  EXPECT_EQ(target.LineWidth(), 3);
  EXPECT_EQ(target.NodesAspect(), lnaCube);
  EXPECT_EQ(target.Position()->AsVector(), (TVector4f{0, 0, 0, 1}));
  // Half extents take the largest absolute coordinate on each axis over the nodes: x is 4 from the
  // node at -4, y and z are 2 and 3 from the first node.
  EXPECT_EQ(target.HalfExtentsUnscaled(), (TVector4f{4, 2, 3, 0}));
}

// The count is the smaller of positions and colours, here 4 of 10, so the colour array is not read
// past its end. The lone point at the origin is the exception: it is drawn although no colour is
// given.
TEST_F(LinesEmit, PointsDrawNoMorePointsThanColoursAndOneAtTheOriginWithoutPositions) {
  TGLPoints points;
  EXPECT_EQ(CountOf(Emit(points), Call("glDrawArrays", GL_POINTS, 0, 1)), 1);
  for (int i = 0; i < 10; ++i) points.Positions().AppendXYZ(float(i), 0, 0);
  for (int i = 0; i < 4; ++i) points.Colors().AppendVector({1, 0, 0, 1});
  EXPECT_EQ(CountOf(Emit(points), Call("glDrawArrays", GL_POINTS, 0, 4)), 1);
}

// Default sizes write no entry at all, so a reader has to accept its absence. Once one size
// differs the block is written, and MinSize comes back as 0 beside the changed MaxSize.
TEST(Lines, PointParamsStreamOnlyWhenASizeDiffersAndReadBack) {
  TGLPoints points;
  EXPECT_EQ(WriteBinaryProperties(points).count("PointParams"), 0u);
  points.PointParameters()->SetMaxSize(64);
  const TBinaryProperties stored = WriteBinaryProperties(points);
  ASSERT_EQ(stored.count("PointParams"), 1u);
  ASSERT_EQ(stored.at("PointParams").size(), 12u);
  TGLPoints copy;
  ReadBinaryProperties(copy, stored);
  EXPECT_EQ(copy.PointParameters()->MaxSize(), 64);
  EXPECT_EQ(copy.PointParameters()->MinSize(), 0);
  // A block cut to 5 of its 12 bytes is refused with an exception.
  EXPECT_THROW(ReadBinaryProperties(copy, {{"PointParams", std::string(5, '\0')}}), EReadError);
}

}  // namespace
}  // namespace kv

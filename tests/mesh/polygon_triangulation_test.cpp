// Polygons into triangles: convex ones as the fan from the first corner, concave ones by ear
// clipping covering exactly their area, and polygons without triangles refused.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "mesh/polygon_triangulation.h"

namespace kv {
namespace {

using TPoints = std::vector<TAffineVector3f>;

// A star of `tips` tips, radii 1 and `inner` alternating, in the plane z = 0 turned to face along
// `axis` (0: x, 1: y, 2: z), counter-clockwise seen from that axis when `forward`.
TPoints Star(int tips, float inner, int axis = 2, bool forward = true) {
  TPoints points;
  for (int i = 0; i < 2 * tips; ++i) {
    const double angle = (forward ? 1 : -1) * std::numbers::pi * i / tips;
    const float r = i % 2 ? inner : 1;
    const float u = r * float(std::cos(angle)), v = r * float(std::sin(angle));
    TAffineVector3f p;
    p[(axis + 1) % 3] = u, p[(axis + 2) % 3] = v;
    points.push_back(p);
  }
  return points;
}

// The area the triangles cover (each counted whole) and whether they all face one way.
struct TCover {
  double area = 0;
  bool oneWay = true;
};

TCover CoverOf(const TPoints& points, const std::vector<int>& triangles) {
  TCover cover;
  double first[3] = {0, 0, 0};
  for (size_t t = 0; t < triangles.size(); t += 3) {
    const TAffineVector3f &a = points[size_t(triangles[t])], &b = points[size_t(triangles[t + 1])],
                          &c = points[size_t(triangles[t + 2])];
    const double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    cover.area += std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
    if (t == 0) std::copy(n, n + 3, first);
    cover.oneWay &= n[0] * first[0] + n[1] * first[1] + n[2] * first[2] >= 0;
  }
  return cover;
}

// The area of a star's polygon: one triangle from the centre per edge.
double StarArea(int tips, double inner) { return 2 * tips * 0.5 * inner * std::sin(std::numbers::pi / tips); }

TEST(PolygonTriangulation, ConvexPolygonsGiveTheFanFromTheFirstCorner) {
  const TPoints hexagon = Star(3, 1);  // a regular hexagon
  const TPoints withStraightCorner = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 1, 0}};
  TPolygonTriangulator triangulator;
  for (const TPoints& polygon : {hexagon, withStraightCorner}) {
    ASSERT_EQ(triangulator.Split(polygon), TPolygonSplit::Fan);
    std::vector<int> fan;
    for (int k = 2; k < int(polygon.size()); ++k) fan.insert(fan.end(), {0, k - 1, k});
    EXPECT_EQ(triangulator.Triangles(), fan);
  }
}

TEST(PolygonTriangulation, ConcavePolygonsAreCutIntoEarsCoveringTheirArea) {
  struct TCase {
    std::string name;
    TPoints points;
    double area;
  };
  const TCase cases[] = {
      {"L shape", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}, 3},
      {"quad with its dent at the second corner", {{0, 0, 0}, {1, 0.2f, 0}, {2, 0, 0}, {1, 1, 0}}, 0.8},
      {"33-tip star", Star(33, 0.3f), StarArea(33, 0.3)},
      {"star facing along x, clockwise", Star(5, 0.4f, 0, false), StarArea(5, 0.4)},
      {"star facing along y", Star(7, 0.5f, 1), StarArea(7, 0.5)},
      // A square with a square hole, joined by a cut that visits two points twice.
      {"bridged hole",
       {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}, {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}, {1, 1, 0}},
       12},
  };
  TPolygonTriangulator triangulator;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(triangulator.Split(c.points), TPolygonSplit::Ears);
    EXPECT_EQ(triangulator.Triangles().size(), 3 * (c.points.size() - 2));
    const TCover cover = CoverOf(c.points, triangulator.Triangles());
    EXPECT_NEAR(cover.area, c.area, 1e-5 * c.area);
    EXPECT_TRUE(cover.oneWay);
  }
}

TEST(PolygonTriangulation, PolygonsWithoutProperTrianglesGiveNone) {
  const std::pair<std::string, TPoints> cases[] = {
      {"two corners", {{0, 0, 0}, {1, 0, 0}}},
      {"all on a line", {{0, 0, 0}, {1, 1, 1}, {3, 3, 3}, {2, 2, 2}, {0.5f, 0.5f, 0.5f}}},
      {"all at one point", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}},
      {"bow tie", {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}},
      {"pentagram", {{1, 0, 0}, {-0.809f, 0.588f, 0}, {0.309f, -0.951f, 0}, {0.309f, 0.951f, 0}, {-0.809f, -0.588f, 0}}},
      {"concave, one edge across another", {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {1, 1, 0}, {2, -1, 0}, {0, 2, 0}}},
  };
  TPolygonTriangulator triangulator;
  for (const auto& [name, points] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(triangulator.Split(points), TPolygonSplit::None);
    EXPECT_TRUE(triangulator.Triangles().empty());
  }
  // Corners named by index: one outside the points gives none.
  const TPoints square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  EXPECT_EQ(triangulator.SplitIndexed(square, std::vector<int>{0, 1, 2, 4}), TPolygonSplit::None);
  EXPECT_EQ(triangulator.SplitIndexed(square, std::vector<int>{3, 2, 1, 0}), TPolygonSplit::Fan);
}

}  // namespace
}  // namespace kv

// LWO2 corner normals against their definition, worked out pair by pair, bit for bit: on the shared
// model files and on fixtures with shared points, repeated points, degenerate polygons and
// surfaces of every kind of smoothing angle.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "mesh/formats/lwo_chunks.h"
#include "support/lwo_test_writer.h"

namespace kv {
namespace {

using namespace test::lwo;

TAffineVector3f Unit(const TAffineVector3f& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return length > 0 ? TAffineVector3f{v.x / length, v.y / length, v.z / length} : v;
}

// A polygon's normal: the unit cross product of its first two edges from its first corner; a
// polygon of one or two corners takes its first point's direction, an empty one nothing.
TAffineVector3f PolygonNormal(const TLWPols& pols, int p, std::span<const TAffineVector3f> points) {
  const int* v = pols.Vertices.data() + pols.PolygonStart(p);
  if (pols.VertexCount(p) == 0) return {};
  if (pols.VertexCount(p) < 3) return Unit(points[size_t(v[0])]);
  const TAffineVector3f &a = points[size_t(v[0])], &b = points[size_t(v[1])], &c = points[size_t(v[2])];
  const TAffineVector3f u{b.x - a.x, b.y - a.y, b.z - a.z}, w{c.x - a.x, c.y - a.y, c.z - a.z};
  return Unit({u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x});
}

bool UsesPoint(const TLWPols& pols, int p, int point) {
  for (int i = pols.PolygonStart(p); i < pols.PolygonStart(p) + pols.VertexCount(p); ++i)
    if (pols.Vertices[size_t(i)] == point) return true;
  return false;
}

// Every corner: its polygon's normal, plus, in polygon order, the normal of every other polygon
// using the corner's point whose angle to it is within the smoothing angle of the polygon's
// surface (a dot product rounded beyond +-1 counts as within), made unit length. A polygon whose
// surface has no smoothing angle keeps its own normal as it is.
std::vector<TAffineVector3f> ReferenceCornerNormals(const TLWObjectFile& file, const TLWPols& pols) {
  const std::span<const TAffineVector3f> points = ChunkAs<TLWLayr>(pols.ParentChunk)->FirstItem<TLWPnts>()->Points;
  const int count = pols.PolyCount();
  std::vector<TAffineVector3f> normals;
  for (int p = 0; p < count; ++p) normals.push_back(PolygonNormal(pols, p, points));
  const TLWSurf* first = file.FirstSurface();
  std::vector<float> angles(size_t(count), first ? first->SubchunkFloat(LWID("SMAN")) : 0.0f);
  for (const auto& item : pols.Items)
    if (auto* tags = ChunkAs<TLWPTag>(item.get()); tags && tags->TagType == LWID("SURF"))
      for (int i = 0; i < tags->TagCount(); ++i) {
        const TLWSurf* surface = file.SurfaceByTag(tags->Tags[size_t(i)]);
        angles[size_t(tags->Polygons[size_t(i)])] = surface ? surface->SubchunkFloat(LWID("SMAN")) : 0.0f;
      }
  std::vector<TAffineVector3f> corners;
  for (int p = 0; p < count; ++p) {
    const float angle = angles[size_t(p)];
    const float minDot = angle >= std::numbers::pi_v<float> ? -2.0f : std::cos(angle);
    const TAffineVector3f n = normals[size_t(p)];
    for (int k = 0; k < pols.VertexCount(p); ++k) {
      TAffineVector3f sum = n;
      if (angle > 0) {
        for (int g = 0; g < count; ++g) {
          if (g == p || !UsesPoint(pols, g, pols.Vertices[size_t(pols.PolygonStart(p) + k)])) continue;
          const TAffineVector3f& m = normals[size_t(g)];
          const float dot = n.x * m.x + n.y * m.y + n.z * m.z;
          if (!(dot >= -1 && dot <= 1) || dot >= minDot) sum = {sum.x + m.x, sum.y + m.y, sum.z + m.z};
        }
        sum = Unit(sum);
      }
      corners.push_back(sum);
    }
  }
  return corners;
}

std::string Bits(const TAffineVector3f& v) {
  char text[40];
  std::snprintf(text, sizeof text, "%08x %08x %08x", std::bit_cast<uint32_t>(v.x), std::bit_cast<uint32_t>(v.y),
                std::bit_cast<uint32_t>(v.z));
  return text;
}

// Reads the file and compares every polygon chunk's corner normals with the reference, bit for
// bit; or, with a tolerance, each coordinate to within it (NaN where the reference has NaN).
void ExpectReferenceNormals(const std::string& bytes, const std::string& what, float tolerance = 0) {
  TLWObjectFile file;
  file.ReadObject(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  int polygonChunks = 0;
  for (const auto& chunk : file.Chunks)
    if (auto* layer = ChunkAs<TLWLayr>(chunk.get()))
      for (const auto& item : layer->Items)
        if (auto* pols = ChunkAs<TLWPols>(item.get())) {
          ++polygonChunks;
          const std::vector<TAffineVector3f> expected = ReferenceCornerNormals(file, *pols);
          ASSERT_EQ(pols->CornerNormals.size(), expected.size()) << what;
          for (size_t i = 0; i < expected.size(); ++i) {
            const TAffineVector3f &got = pols->CornerNormals[i], &want = expected[i];
            if (tolerance == 0) {
              ASSERT_EQ(Bits(got), Bits(want)) << what << ", corner " << i;
              continue;
            }
            for (int k = 0; k < 3; ++k)
              if (std::isnan(want[k])) ASSERT_TRUE(std::isnan(got[k])) << what << ", corner " << i;
              else ASSERT_NEAR(got[k], want[k], tolerance) << what << ", corner " << i << " " << Bits(got) << " " << Bits(want);
          }
        }
  EXPECT_GT(polygonChunks, 0) << what;
}

TEST(LwoSmoothing, SharedModelsMatchTheDefinitionBitForBit) {
  const std::filesystem::path folder = std::filesystem::path(KV_SHARED_DIR) / "testdata" / "models" / "LWO" / "LWO2";
  if (!std::filesystem::exists(folder / "sphere_with_gradient.lwo")) GTEST_SKIP() << "no shared model files";
  for (const char* name : {"boxuv.lwo", "hierarchy.lwo", "sphere_with_gradient.lwo", "uvtest.lwo"})
    {
    std::ifstream in(folder / name, std::ios::binary);
    ExpectReferenceNormals(std::string(std::istreambuf_iterator<char>(in), {}), name);
  }
}

TEST(LwoSmoothing, FixturesMatchTheDefinitionBitForBit) {
  // A fan around point 0 over surfaces of every kind of angle: none, narrow, wide, a half turn and
  // more; with a polygon facing back, one using a point twice, a line, a lone point, an empty
  // polygon and a degenerate (zero normal) triangle.
  const std::string surfaces = Tags({"None", "Narrow", "Wide", "Turn", "Unknown"}) +
                               Surface("None", SubChunk("COLR", Vec(1, 1, 1))) +
                               Surface("Narrow", SubChunk("SMAN", F4(0.3f))) + Surface("Wide", SubChunk("SMAN", F4(1.6f))) +
                               Surface("Turn", SubChunk("SMAN", F4(4.0f)));
  const std::string fan =
      Form(surfaces + Layer("Fan") +
           Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0.2f}, {-1, 0, 0.5f}, {0, -1, -0.3f}, {1, 1, 1}, {2, 0, 0}, {3, 0, 0}}) +
           Faces({{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}, {0, 2, 1}, {0, 1, 0, 5}, {0, 5}, {0}, {}, {0, 6, 7},
                  {5, 2, 0, 3}}) +
           SurfTags({1, 2, 3, 0, 2, 1, 2, 2, 2, 2, 4}));
  ExpectReferenceNormals(fan, "fan");
  // Without tags every polygon takes the first surface's angle.
  ExpectReferenceNormals(Form(Surface("Wide", SubChunk("SMAN", F4(1.6f))) + Layer("L") +
                              Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}) + Faces({{0, 1, 2}, {1, 0, 3}, {0, 2, 3}})),
                         "untagged");
  // No smoothing angle at all: every corner takes its polygon's normal, whatever the polygon's size,
  // also where empty polygons follow the one holding the last corner.
  const std::string flat = Surface("Flat", SubChunk("COLR", Vec(1, 1, 1))) + Layer("Flat") +
                           Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}, {2, 0, 1}, {0, 2, 3}});
  ExpectReferenceNormals(Form(flat + Faces({{0, 1, 2}, {1}, {0, 1, 2, 3, 4}, {3, 4}, {}, {0, 1, 2, 3}, {2, 3, 4}, {5, 4, 3, 2}})),
                         "flat");
  ExpectReferenceNormals(Form(flat + Faces({{0, 1, 2, 3}, {4, 5}, {}, {}})), "flat, empty polygons last");
  // Normals holding -0 (a point of one polygon keeps it: no sum may turn it into +0) and points
  // that are NaN, one of them signalling, or infinite: polygons of one or two corners take such a
  // point as their normal, which its own corner keeps bit for bit, and others add it in.
  const float signalling = std::bit_cast<float>(0x7FA00001u), quiet = std::numeric_limits<float>::quiet_NaN();
  ExpectReferenceNormals(
      Form(Surface("Wide", SubChunk("SMAN", F4(1.6f))) + Layer("Odd") +
           Points({{0, 0, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {signalling, 1, 0}, {quiet, 0, 0}, {INFINITY, 0, 1},
                   {0, 0, -1}}) +
           Faces({{0, 1, 2}, {0, 2, 3}, {4}, {4, 0}, {5, 0, 2}, {6}, {6, 3, 7}, {4, 5}, {3, 7, 0}})),
      "signed zeros and NaN");
  // Many polygons over few points, some of them repeated, on surfaces of random angles: points
  // shared by dozens of polygons, equal and opposite normals.
  uint32_t seed = 12345;
  auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8 & 0xFFFFFF; };
  std::vector<std::vector<float>> points;
  for (int i = 0; i < 24; ++i)
    points.push_back({float(next()) / 16777216 * 4 - 2, float(int(next() % 5)) - 2, float(next()) / 16777216});
  std::vector<std::vector<int>> polygons;
  std::vector<int> tags;
  for (int p = 0; p < 400; ++p) {
    std::vector<int> polygon;
    for (uint32_t k = 0, n = 1 + next() % 5; k < n; ++k) polygon.push_back(int(next() % 24));
    polygons.push_back(polygon);
    tags.push_back(int(next() % 5));
  }
  std::string randomSurfaces = Tags({"A", "B", "C", "D", "E"});
  const float angles[] = {0.0f, 0.5f, 1.2f, 2.5f, 3.5f};
  for (int s = 0; s < 5; ++s) randomSurfaces += Surface(std::string(1, char('A' + s)), SubChunk("SMAN", F4(angles[s])));
  ExpectReferenceNormals(Form(randomSurfaces + Layer("R") + Points(points) + Faces(polygons) + SurfTags(tags)), "random");
}

// A point of more polygons than are summed corner by corner (a fan's centre) smooths class by
// class in time about its length, to within rounding of the definition. The fan's rim waves, so that the centre's polygons lean every way and each
// smooths towards some of the others only; some of them are degenerate, some repeat a normal, and
// some lie on a surface of another angle.
TEST(LwoSmoothing, APointOfManyPolygonsSmoothsAsTheDefinitionToWithinRounding) {
  constexpr int kRim = 700;
  std::vector<std::vector<float>> points{{0, 0, 0}};
  std::vector<std::vector<int>> polygons;
  std::vector<int> tags;
  for (int i = 0; i < kRim; ++i) {
    const double turn = 2 * std::numbers::pi * i / kRim;
    points.push_back({float(std::cos(turn)), float(std::sin(turn)), float(0.8 * std::sin(7 * turn))});
  }
  for (int i = 0; i < kRim; ++i) {
    polygons.push_back({0, 1 + i, 1 + (i + 1) % kRim});
    tags.push_back(i % 5 == 0 ? 1 : 0);
    if (i % 50 == 0) polygons.push_back({0, 0, 1 + i}), tags.push_back(0);  // degenerate: a zero normal
    if (i % 70 == 0) polygons.push_back({0, 1 + i, 1 + (i + 1) % kRim}), tags.push_back(0);  // the same normal again
  }
  const std::string surfaces =
      Tags({"Wide", "Narrow"}) + Surface("Wide", SubChunk("SMAN", F4(1.0f))) + Surface("Narrow", SubChunk("SMAN", F4(0.3f)));
  ExpectReferenceNormals(Form(surfaces + Layer("Fan") + Points(points) + Faces(polygons) + SurfTags(tags)), "long fan", 1e-5f);
}

}  // namespace
}  // namespace kv

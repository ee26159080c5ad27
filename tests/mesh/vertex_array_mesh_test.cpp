// The vertex-array mesh without a display: its records, their growth, change signals and copies.
#include <gtest/gtest.h>

#include "mesh/vertex_array_mesh.h"

namespace kv {
namespace {

TEST(VertexArrayMesh, StartsWithThreeVerticesAndGrowsByWholeSteps) {
  TGLMesh mesh;
  ASSERT_EQ(mesh.Vertices().Count(), 3);
  EXPECT_EQ(mesh.Vertices()[2].Position, (TAffineVector3f{0, 0, 1}));
  EXPECT_EQ(mesh.Vertices()[2].Normal, (TAffineVector3f{0, 0, 1}));
  EXPECT_EQ(mesh.Mode(), mmTriangleStrip);
  EXPECT_EQ(mesh.VertexMode(), vmVNCT);
  TVertexList empty(nullptr);
  // Assigning an empty list drops the three starting records and their storage, so the appends
  // below grow the list from nothing.
  mesh.Vertices().Assign(&empty);
  EXPECT_EQ(mesh.Vertices().Capacity(), 0);
  // The last append is one past 256, so capacity must reach 512 and the record at index 256 must
  // hold x = 256.
  for (int i = 0; i < 257; ++i) mesh.Vertices().AppendVertex({float(i), 0, 0, 1}, {}, {}, {});
  EXPECT_EQ(mesh.Vertices().Capacity(), 512);
  EXPECT_EQ(mesh.Vertices()[256].Position.x, 256);
}

TEST(VertexArrayMesh, ChangesInvalidateTheGeometryOnlyWhenTheyChangeSomething) {
  TGLMesh mesh;
  unsigned version = mesh.StructureVersion();
  // Both values are the ones a new mesh starts with, so the version must stay put.
  mesh.SetMode(mmTriangleStrip);
  mesh.SetVertexMode(vmVNCT);
  EXPECT_EQ(mesh.StructureVersion(), version);
  mesh.SetMode(mmQuads);
  EXPECT_GT(mesh.StructureVersion(), version);
  // Read again because SetMode already raised it; against the older value the append check would
  // pass even if appending signalled nothing.
  version = mesh.StructureVersion();
  mesh.Vertices().AppendVertex({0, 0, 0, 1}, {}, {}, {});
  EXPECT_GT(mesh.StructureVersion(), version);
}

TEST(VertexArrayMesh, AssignCopiesRecordsAndModes) {
  TGLMesh source;
  source.Vertices().AppendVertex({1, 2, 3, 1}, {0, 1, 0}, {1, 0, 0, 1}, {0.5f, 0.25f});
  // Neither mode is a starting value, so a copy that skipped them would fail below.
  source.SetMode(mmPolygon);
  source.SetVertexMode(vmVT);
  TGLMesh copy;
  copy.Assign(&source);
  ASSERT_EQ(copy.Vertices().Count(), 4);
  // Three starting records plus one appended: the copy's storage fits the count exactly, not a
  // growth step.
  EXPECT_EQ(copy.Vertices().Capacity(), 4);
  EXPECT_EQ(copy.Vertices()[3].TexCoord.s, 0.5f);
  EXPECT_EQ(copy.Vertices()[3].Color, (TVector4f{1, 0, 0, 1}));
  EXPECT_EQ(copy.Mode(), mmPolygon);
  EXPECT_EQ(copy.VertexMode(), vmVT);
}

}  // namespace
}  // namespace kv

// Connectivity and silhouettes: a closed cube, a lone triangle, extrusion to infinity, and the
// silhouettes of meshes with their cached connectivity.
#include <gtest/gtest.h>

#include <vector>

#include "mesh/base_mesh.h"
#include "mesh/connectivity.h"

namespace kv {
namespace {

using V3Connectivity = TAffineVector3f;

// The unit cube around the origin, six outward quads.
void AddCube(TConnectivity& c) {
  auto p = [](int i) { return V3Connectivity{(i & 1) ? 1.f : -1.f, (i & 2) ? 1.f : -1.f, (i & 4) ? 1.f : -1.f}; };
  const int quads[6][4] = {{4, 5, 7, 6}, {1, 0, 2, 3}, {5, 1, 3, 7}, {0, 4, 6, 2}, {6, 7, 3, 2}, {0, 1, 5, 4}};
  for (const auto& q : quads) c.AddQuadByPositions(p(q[0]), p(q[1]), p(q[2]), p(q[3]));
}

TGLSilhouetteParameters SeenFrom(V3Connectivity point, bool caps) {
  TGLSilhouetteParameters parameters;
  parameters.SeenFrom = point;
  parameters.CappingRequired = caps;
  return parameters;
}

TEST(Connectivity, ClosedCubeHasTwelveFacesAndEighteenEdges) {
  TConnectivity cube(true);
  AddCube(cube);
  EXPECT_EQ(cube.FaceTotal(), 12);
  EXPECT_EQ(cube.EdgeTotal(), 18);
  EXPECT_EQ(cube.Positions().Count(), 8);
  for (int e = 0; e < cube.EdgeTotal(); ++e) EXPECT_GE(cube.EdgeSides()[size_t(e) * 2 + 1], 0) << e;
}

TEST(Connectivity, CubeSeenInFrontOfOneFaceOutlinesThatFace) {
  TConnectivity cube(true);
  AddCube(cube);
  std::unique_ptr<TGLSilhouette> silhouette;
  cube.MakeSilhouette(SeenFrom({0, 0, 5}, true), silhouette, false);
  ASSERT_TRUE(silhouette);
  EXPECT_EQ(cube.FaceLit()[0] + cube.FaceLit()[1], 2);  // the +z face's two triangles
  for (size_t f = 2; f < 12; ++f) EXPECT_FALSE(cube.FaceLit()[f]);
  ASSERT_EQ(silhouette->Indices.size(), 8u);  // the 4 edges around the +z face
  for (size_t i = 0; i < silhouette->Indices.size(); i += 2) {
    const TVector4f a = silhouette->Vertices[size_t(silhouette->Indices[i])];
    const TVector4f b = silhouette->Vertices[size_t(silhouette->Indices[i + 1])];
    EXPECT_EQ(a.z, 1);
    EXPECT_EQ(b.z, 1);
    EXPECT_EQ(a.w, 1);
    // Each edge runs clockwise seen from the light (the unlit side's winding), so the volume's
    // side quads face outwards.
    EXPECT_LT(a.x * b.y - a.y * b.x, 0);
  }
  EXPECT_EQ(silhouette->CapIndices.size(), 30u);  // 10 unlit triangles
  EXPECT_EQ(silhouette->Vertices.size(), 8u);     // each vertex once
}

TEST(Connectivity, LoneTriangleFromBehindGivesOneCapAndItsOpenEdges) {
  TConnectivity triangle(false);
  triangle.AddTriangleByPositions({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  std::unique_ptr<TGLSilhouette> silhouette;
  triangle.MakeSilhouette(SeenFrom({0, 0, -1}, true), silhouette, false);
  // Mapped third, second, first; the cap keeps the face's winding (first, second, third).
  EXPECT_EQ(silhouette->Vertices[0], (TVector4f{0, 1, 0, 1}));
  EXPECT_EQ(silhouette->Vertices[2], (TVector4f{0, 0, 0, 1}));
  EXPECT_EQ(silhouette->CapIndices, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(silhouette->Indices, (std::vector<int>{2, 1, 1, 0, 0, 2}));
  triangle.MakeSilhouette(SeenFrom({0, 0, 1}, true), silhouette, false);
  EXPECT_TRUE(silhouette->Indices.empty());
  EXPECT_TRUE(silhouette->CapIndices.empty());
}

TEST(Connectivity, ExtrusionDoublesPointsMakesQuadsAndFarCaps) {
  TGLSilhouette s;
  s.Vertices = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}};
  s.Indices = {0, 1, 2, 3};
  s.CapIndices = {0, 1, 2};
  ExtrudeSilhouetteToInfinity(s, {0, 0, 5});
  ASSERT_EQ(s.Vertices.size(), 8u);
  EXPECT_EQ(s.Vertices[5], (TVector4f{1, 0, -5, 0}));
  EXPECT_EQ(s.Indices, (std::vector<int>{0, 1, 5, 4, 2, 3, 7, 6}));
  EXPECT_EQ(s.CapIndices, (std::vector<int>{4, 5, 6, 2, 1, 0}));
}

// A mesh object in face-group mode holding the unit cube as triangles.
TMeshObject* CubeMesh(TGLBaseMesh& mesh, TFaceGroupMeshMode mode = fgTriangles) {
  TConnectivity cube(false);
  AddCube(cube);
  auto* object = new TMeshObject(&mesh.MeshObjects());
  object->Vertices().Assign(&cube.Positions());
  object->SetMode(moFaceGroups);
  auto* group = new TFGVertexIndexList(&object->FaceGroups());
  group->SetMode(mode);
  for (int corner : cube.FaceCorners()) group->AddIndex(corner);
  return object;
}

TEST(MeshSilhouette, BuiltFromTheCachedConnectivityUntilTheGeometryChanges) {
  TGLFreeForm form;
  TMeshObject* object = CubeMesh(form);
  TGLBaseMeshConnectivity& first = form.Connectivity();
  EXPECT_EQ(first.FaceTotal(), 12);
  EXPECT_EQ(first.EdgeTotal(), 18);
  auto silhouette = form.BuildSilhouette(SeenFrom({0, 0, 5}, false));
  EXPECT_EQ(silhouette->Indices.size(), 8u);
  EXPECT_EQ(&form.Connectivity(), &first);
  // A second cube object; the mesh is told of the change and rebuilds its connectivity.
  CubeMesh(form);
  object->TranslateVertices({0, 0, -10});
  form.StructureChanged();
  EXPECT_EQ(form.Connectivity().FaceTotal(), 24);
  silhouette = form.BuildSilhouette(SeenFrom({0, 0, 5}, false));
  EXPECT_EQ(silhouette->Indices.size(), 16u);
}

TEST(MeshSilhouette, AnExistingSilhouetteIsEmptiedFirst) {
  TGLFreeForm form;
  CubeMesh(form);
  std::unique_ptr<TGLSilhouette> silhouette = std::make_unique<TGLSilhouette>();
  silhouette->Indices = {9, 9};
  form.Connectivity().MakeSilhouette(SeenFrom({0, 0, 5}, false), silhouette, true);
  EXPECT_EQ(silhouette->Indices.size(), 8u);
}

TEST(MeshSilhouette, QuadGroupsAreNotSupported) {
  TGLFreeForm form;
  CubeMesh(form, fgQuads);
  EXPECT_THROW(form.Connectivity(), EAssertionFailed);
}

}  // namespace
}  // namespace kv

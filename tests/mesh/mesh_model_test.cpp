// The mesh data model: triangle counts and collected triangles per mode and face-group kind, strips,
// generated normals, morph targets, extents and ownership.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/material/material_library.h"
#include "mesh/base_mesh.h"
#include "mesh/morph_target.h"

namespace kv {
namespace {

// Builds small meshes in code and compares what their counting, collecting, normal, extent and
// morph calls give with values worked out by hand. Meshes, face groups and morph targets are
// constructed with their container, which takes them in. A mesh draws its triangles from its
// groups only once its mode is moFaceGroups; the tests without groups read the vertices in order.
// Since a fixture vertex carries its index in x, collected triangles can be turned back into the
// indices they came from, and texture coordinates use the same trick with offsets such as 10 and
// 20.
TAffineVector3f VMeshModel(float x, float y, float z = 0) { return {x, y, z}; }

// Vertex i of the fixtures is (i, i * i, 0): every vertex distinct, so collected triangles show
// which indices were taken.
TMeshObject* MeshWithVertices(TMeshObjectList& list, int n) {
  // Constructing with the list enters the mesh in it; deleting the mesh takes it out again, as
  // DestroyingAGroupTakesItOutOfItsList checks.
  auto* mesh = new TMeshObject(&list);
  for (int i = 0; i < n; ++i) mesh->Vertices().AppendVector(VMeshModel(float(i), float(i * i)));
  return mesh;
}

// Reads each entry's x back as an int, so it suits only lists whose x values are whole numbers:
// fixture vertices, or a texture coordinate (13, 0), which gives 13.
std::vector<int> IndicesOf(const TAffineVectorList& collected) {
  std::vector<int> result;
  for (int i = 0; i < collected.Count(); ++i) result.push_back(int(collected[i].x));
  return result;
}

struct FaceGroupCase {
  const char* name;
  TFaceGroupMeshMode mode;
  std::vector<int> indices;
  int triangles;
  // Vertex indices in collecting order, three per triangle. The length need not be three times
  // `triangles`: the quad case counts 3 but collects 6 corners.
  std::vector<int> collected;
};

TEST(FaceGroups, CountAndCollectTrianglesByMode) {
  // Seven indices as triangles give 7 / 3 = 2, the last index left over. The strip of five gives
  // (0, 1, 2), (3, 2, 1) and (2, 3, 4); the fan starts both of its triangles at index 0.
  const FaceGroupCase cases[] = {
      {"triangles", fgTriangles, {0, 1, 2, 3, 4, 5, 6}, 2, {0, 1, 2, 3, 4, 5}},
      {"flat triangles", fgFlatTriangles, {2, 1, 0}, 1, {2, 1, 0}},
      {"strip flips odd triangles", fgTriangleStrip, {0, 1, 2, 3, 4}, 3, {0, 1, 2, 3, 2, 1, 2, 3, 4}},
      {"fan", fgTriangleFan, {0, 1, 2, 3}, 2, {0, 1, 2, 0, 2, 3}},
      {"quads count index div 2 but collect whole quads", fgQuads, {0, 1, 2, 3, 4, 5}, 3, {0, 1, 2, 0, 2, 3}},
      {"two indices make nothing", fgTriangleStrip, {0, 1}, 0, {}},
      {"two fan indices make nothing", fgTriangleFan, {0, 1}, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMeshObjectList list;
    TMeshObject* mesh = MeshWithVertices(list, 7);
    // In its default mode the mesh takes triangles straight from its vertices, and the group's
    // indices would go unread.
    mesh->SetMode(moFaceGroups);
    auto* group = new TFGVertexIndexList(&mesh->FaceGroups());
    group->SetMode(c.mode);
    for (int i : c.indices) group->AddIndex(i);
    EXPECT_EQ(mesh->TriangleCount(), c.triangles);
    TAffineVectorList texCoords;
    auto collected = mesh->CollectTriangles(&texCoords, nullptr);
    EXPECT_EQ(IndicesOf(*collected), c.collected);
    // Without texture coordinates the group still appends one zero per corner, so lists stay aligned.
    EXPECT_EQ(texCoords.Count(), collected->Count());
  }
}

TEST(FaceGroups, SeparateIndexListsPickTheirOwnPools) {
  TMeshObjectList list;
  TMeshObject* mesh = MeshWithVertices(list, 3);
  mesh->SetMode(moFaceGroups);
  // The x values 10 to 13 tell which texture index was used and cannot be mistaken for vertex
  // indices.
  for (int i = 0; i < 4; ++i) mesh->TexCoords().AppendXY(10.0f + float(i), 0);
  auto* group = new TFGVertexNormalTexIndexList(&mesh->FaceGroups());
  // Texture indices fall 3, 2, 1 while vertex indices rise 0, 1, 2. A collector using the vertex
  // index for both would give 10, 11, 12 instead of 13, 12, 11.
  group->AddCorner(0, 0, 3);
  group->AddCorner(1, 0, 2);
  group->AddCorner(2, 0, 1);
  group->NormalIndices().Clear();  // an empty normal list gives no normals at all
  TAffineVectorList texCoords, normals;
  auto triangles = mesh->CollectTriangles(&texCoords, &normals);
  EXPECT_EQ(IndicesOf(*triangles), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(IndicesOf(texCoords), (std::vector<int>{13, 12, 11}));
  EXPECT_EQ(normals.Count(), 0);
}

TEST(FaceGroups, OwnTextureCoordinatesFollowTheStripRule) {
  TMeshObjectList list;
  TMeshObject* mesh = MeshWithVertices(list, 4);
  mesh->SetMode(moFaceGroups);
  auto* group = new TFGIndexTexCoordList(&mesh->FaceGroups());
  group->SetMode(fgTriangleStrip);
  // The coordinates live in the group, the mesh having none. The odd triangle must swap both lists
  // alike, so vertices 3, 2, 1 go with 23, 22, 21.
  for (int i = 0; i < 4; ++i) group->AddCorner(i, float(20 + i), 0);
  TAffineVectorList texCoords;
  auto triangles = mesh->CollectTriangles(&texCoords, nullptr);
  EXPECT_EQ(IndicesOf(*triangles), (std::vector<int>{0, 1, 2, 3, 2, 1}));
  EXPECT_EQ(IndicesOf(texCoords), (std::vector<int>{20, 21, 22, 23, 22, 21}));
  // Quads are refused for this kind of group: the collect call that worked for the strip must now
  // throw.
  group->SetMode(fgQuads);
  EXPECT_THROW(mesh->CollectTriangles(&texCoords, nullptr), EAssertionFailed);
}

TEST(FaceGroups, DestroyingAGroupTakesItOutOfItsList) {
  TMeshObjectList list;
  TMeshObject* mesh = MeshWithVertices(list, 3);
  auto* first = new TFGVertexIndexList(&mesh->FaceGroups());
  new TFGVertexIndexList(&mesh->FaceGroups());
  // Nothing else touches the list here, so the drop from two groups to one comes from the deletion
  // itself.
  delete first;
  EXPECT_EQ(mesh->FaceGroups().Count(), 1);
  // The mesh goes while it still holds the second group, and has to leave the mesh list in the
  // same way.
  delete mesh;
  EXPECT_EQ(list.Count(), 0);
}

TEST(FaceGroups, SortByMaterialPutsBlendingMaterialsLastThenOrdersByNameAndLightmap) {
  // Declared before the form and so destroyed after it, which keeps the address given to the form
  // valid for the form's whole life.
  TGLMaterialLibrary library;
  for (const char* name : {"wood", "glass", "brick"}) library.Materials()->NewMaterial()->SetName(name);
  library.Materials()->FindByName("glass")->Material()->SetBlendingMode(bmTransparency);
  TGLFreeForm form;
  form.SetMaterialLibrary(&library);
  TMeshObject* mesh = MeshWithVertices(form.MeshObjects(), 3);
  // The names "" and "none" match no material in the library, and the two wood groups arrive with
  // their lightmaps in falling order.
  const std::pair<const char*, int> groups[] = {{"glass", 0}, {"wood", 2}, {"brick", 0}, {"wood", 1}, {"", 0}, {"none", 0}};
  for (auto [name, lightmap] : groups) {
    auto* group = new TFGVertexIndexList(&mesh->FaceGroups());
    group->SetMaterialName(name);
    group->SetLightmapIndex(lightmap);
  }
  mesh->FaceGroups().SortByMaterial();
  std::vector<std::string> order;
  for (int i = 0; i < mesh->FaceGroups().Count(); ++i) {
    const TFaceGroup* group = mesh->FaceGroups().FaceGroupAt(i);
    order.push_back(group->MaterialName() + "/" + std::to_string(group->LightmapIndex()));
  }
  // By name alone glass would stand between brick and none; its last place shows that blending is
  // compared first. Names without a material sort among the opaque ones.
  EXPECT_EQ(order, (std::vector<std::string>{"/0", "brick/0", "none/0", "wood/1", "wood/2", "glass/0"}));
}

TEST(MeshObjects, VertexModesCountAndCollect) {
  TMeshObjectList list;
  TMeshObject* mesh = MeshWithVertices(list, 7);
  EXPECT_EQ(mesh->TriangleCount(), 2);
  EXPECT_EQ(mesh->CollectTriangles(nullptr, nullptr)->Count(), 0);  // 7 is no multiple of 3
  mesh->SetMode(moTriangleStrip);
  EXPECT_EQ(mesh->TriangleCount(), 5);
  // Seven strip vertices make 7 - 2 = 5 triangles of three corners each.
  EXPECT_EQ(IndicesOf(*mesh->CollectTriangles(nullptr, nullptr)).size(), 15u);
  // Entry 3 opens the second triangle, (3, 2, 1); in plain order it would be 1.
  EXPECT_EQ(IndicesOf(*mesh->CollectTriangles(nullptr, nullptr))[3], 3);  // the second triangle reversed
  // For one vertex n - 2 is -1, so the count has to be held at 0.
  for (int n : {1, 2}) {
    TMeshObject* tiny = MeshWithVertices(list, n);
    tiny->SetMode(moTriangleStrip);
    EXPECT_EQ(tiny->TriangleCount(), 0);
  }
}

TEST(MeshObjects, ExtentsOfEmptyObjectAndList) {
  TMeshObjectList list;
  TAffineVector3f min, max;
  list.Extents(min, max);
  // With nothing to enclose, min lies above max. The list uses the finite limit 1e30 for this, a
  // single object infinities.
  EXPECT_EQ(min, VMeshModel(1e30f, 1e30f, 1e30f));
  EXPECT_EQ(max, VMeshModel(-1e30f, -1e30f, -1e30f));
  auto* mesh = new TMeshObject(&list);
  mesh->Extents(min, max);
  EXPECT_TRUE(std::isinf(min.x) && min.x > 0 && std::isinf(max.z) && max.z < 0);
  // The two points span the box from (-1, 2, 0) to (1, 5, 3). The point (1, 5, 3) is its far
  // corner, so the boundary counts as inside.
  mesh->Vertices().AppendVector(VMeshModel(1, 2, 3));
  mesh->Vertices().AppendVector(VMeshModel(-1, 5, 0));
  EXPECT_TRUE(mesh->ContainsPoint(VMeshModel(1, 5, 3)));
  EXPECT_FALSE(mesh->ContainsPoint(VMeshModel(1.01f, 5, 3)));
}

TEST(MeshObjects, FindByNameIsExactAndFirst) {
  TMeshObjectList list;
  auto* a = new TMeshObject(&list);
  a->SetName("Body");
  auto* b = new TMeshObject(&list);
  b->SetName("Body");
  EXPECT_EQ(list.FindByName("Body"), a);
  EXPECT_EQ(list.FindByName("body"), nullptr);
}

TEST(MeshObjects, SharedNormalsOfATriangleAndOfAStripFaceTheSameWay) {
  TMeshObjectList list;
  auto* mesh = new TMeshObject(&list);
  // A flat strip in z = 0: every triangle, odd ones corner-swapped, faces +z.
  for (auto p : {VMeshModel(0, 0), VMeshModel(1, 0), VMeshModel(0, 1), VMeshModel(1, 1), VMeshModel(0, 2)}) mesh->Vertices().AppendVector(p);
  TIntegerList indices;
  indices.AppendSequence(0, 5, 1);
  // With no index list to fill, the normals line up with the vertices. Taken in plain order the
  // second triangle (1, 2, 3) would face -z and work against its neighbours at the shared
  // vertices; as (3, 2, 1) it faces +z.
  mesh->GenerateNormals(indices, moTriangleStrip, nullptr);
  ASSERT_EQ(mesh->Normals().Count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(mesh->Normals()[i], VMeshModel(0, 0, 1)) << i;
}

TEST(MeshObjects, AppendedNormalsLeaveOldOnesAndShareOnePerVertex) {
  TMeshObjectList list;
  auto* mesh = new TMeshObject(&list);
  for (auto p : {VMeshModel(0, 0), VMeshModel(1, 0), VMeshModel(0, 1), VMeshModel(1, 1)}) mesh->Vertices().AppendVector(p);
  // This one occupies index 0, so generated normals start at 1.
  mesh->Normals().AppendVector(VMeshModel(7, 7, 7));
  TIntegerList indices, normalIndices;
  for (int i : {0, 1, 2, 2, 1, 3}) indices.AppendValue(i);
  mesh->GenerateNormals(indices, moTriangles, &normalIndices);
  EXPECT_EQ(mesh->Normals()[0], VMeshModel(7, 7, 7));
  EXPECT_EQ(mesh->Normals().Count(), 5);  // the old one and one per distinct vertex
  std::vector<int> got(normalIndices.List(), normalIndices.List() + normalIndices.Count());
  // Numbers follow first use: vertices 0, 1, 2 get normals 1, 2, 3, the second face reuses 3 and
  // 2, and vertex 3 gets 4.
  EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 3, 2, 4}));
  EXPECT_EQ(mesh->Normals()[4], VMeshModel(0, 0, 1));
}

// A vertex of no face, or only of a face without area, has no direction: its normal is zero, not
// NaN, and a face without area leaves the normals of its other corners as the real faces make them.
TEST(MeshObjects, VerticesWithoutAFaceOfAreaGetZeroNormalsNotNaN) {
  TMeshObjectList list;
  auto* mesh = new TMeshObject(&list);
  // A triangle in z = 0 (0, 1, 2), a face without area (2, 3, 3) and vertex 4 of no face.
  for (auto p : {VMeshModel(0, 0), VMeshModel(1, 0), VMeshModel(0, 1), VMeshModel(5, 5), VMeshModel(9, 9)})
    mesh->Vertices().AppendVector(p);
  TIntegerList indices;
  for (int i : {0, 1, 2, 2, 3, 3}) indices.AppendValue(i);
  mesh->GenerateNormals(indices, moTriangles, nullptr);
  ASSERT_EQ(mesh->Normals().Count(), 5);
  // Vertex 2 also belongs to the face without area, yet keeps the full (0, 0, 1); the empty braces
  // are the zero normals of vertices 3 and 4.
  const TAffineVector3f shared[] = {VMeshModel(0, 0, 1), VMeshModel(0, 0, 1), VMeshModel(0, 0, 1), {}, {}};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(mesh->Normals()[i], shared[i]) << i;
  TIntegerList normalIndices;
  // Given an index list, the call appends after the five normals already there and skips unused
  // vertex 4, so entries 5 to 8 match shared[0] to shared[3].
  mesh->GenerateNormals(indices, moTriangles, &normalIndices);
  ASSERT_EQ(mesh->Normals().Count(), 5 + 4);  // one per distinct vertex used
  for (int i = 5; i < 9; ++i) EXPECT_EQ(mesh->Normals()[i], shared[i - 5]) << i;
}

TEST(MorphTargets, MorphAndLerp) {
  TMeshObjectList list;
  auto* mesh = new TMorphableMeshObject(&list);
  mesh->Vertices().AppendVector(VMeshModel(9, 9, 9));
  mesh->MorphTo(0);  // no targets: nothing happens
  EXPECT_EQ(mesh->Vertices()[0], VMeshModel(9, 9, 9));
  auto* a = new TMeshMorphTarget(&mesh->MorphTargets());
  a->Vertices().AppendVector(VMeshModel(0, 0, 0));
  a->Normals().AppendVector(VMeshModel(1, 0, 0));
  auto* b = new TMeshMorphTarget(&mesh->MorphTargets());
  b->Vertices().AppendVector(VMeshModel(2, 4, 6));
  b->Normals().AppendVector(VMeshModel(0, 2, 0));  // not unit: factor 1 copies it as it is
  // Halfway between the targets the normals blend to (0.5, 1, 0), of length sqrt(1.25), so they
  // need scaling back to unit length.
  mesh->Lerp(0, 1, 0.5f);
  EXPECT_EQ(mesh->Vertices()[0], VMeshModel(1, 2, 3));
  EXPECT_NEAR(mesh->Normals()[0].x, 0.5f / std::sqrt(1.25f), 1e-6f);  // (0.5, 1, 0) normalised
  EXPECT_NEAR(VectorMagnitudeAffine(mesh->Normals()[0]), 1, 1e-6f);
  mesh->Lerp(0, 1, 1);
  EXPECT_EQ(mesh->Normals()[0], VMeshModel(0, 2, 0));
  // Two targets allow the indices 0 and 1 only.
  EXPECT_THROW(mesh->MorphTo(2), EAssertionFailed);
  // A target without normals leaves the object's normals alone; translation moves every frame.
  b->Normals().Clear();
  mesh->MorphTo(1);
  EXPECT_EQ(mesh->Normals()[0], VMeshModel(0, 2, 0));
  // The object stands at b's (2, 4, 6) and moves to (3, 4, 6). Were the targets left behind, the
  // next morph would undo the shift.
  list.TranslateAll(VMeshModel(1, 0, 0));
  EXPECT_EQ(a->Vertices()[0], VMeshModel(1, 0, 0));
  EXPECT_EQ(mesh->Vertices()[0], VMeshModel(3, 4, 6));
  EXPECT_EQ(list.MorphTargetCount(), 2);
}

}  // namespace
}  // namespace kv

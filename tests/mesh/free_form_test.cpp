// The free form's geometry queries: auto-scaling and centring after a load, barycentre, ray casts
// and the octree sphere sweep, without a display.
#include <gtest/gtest.h>

#include <cstring>

#include "mesh/base_mesh.h"
#include "mesh/morph_target.h"
#include "mesh/octree.h"
#include "platform/streams.h"

namespace kv {
namespace {

// These tests build small meshes by hand and check the free form's numbers against values worked
// out from the coordinates. The centring and scaling tests go through LoadThroughFile, because
// those options take effect while a model is loaded and must therefore be set before it. The query
// tests add triangles straight to the form's own mesh list, then ask for extents, ray hits or
// sphere sweeps.
TAffineVector3f VFreeForm(float x, float y, float z) { return {x, y, z}; }

// A triangle in the plane z = `z`, facing +z, covering the origin's column.
void AddTriangle(TMeshObject& mesh, float z) {
  mesh.Vertices().AppendVector(VFreeForm(-1, -1, z));
  mesh.Vertices().AppendVector(VFreeForm(1, -1, z));
  mesh.Vertices().AppendVector(VFreeForm(0, 1, z));
}

// Loads `source`'s mesh objects into `target` through the glsm format.
void LoadThroughFile(const TMeshObjectList& source, TGLBaseMesh& target) {
  TStringStream stream(source.SaveArchiveToString());
  target.LoadModelStream("model.glsm", stream);
}

TEST(FreeForm, AutoCentringMovesOnlyTheFlaggedAxesAndTheMorphTargets) {
  TMeshObjectList source;
  auto* mesh = new TMorphableMeshObject(&source);
  mesh->Vertices().AppendVector(VFreeForm(1, 2, 5));
  mesh->Vertices().AppendVector(VFreeForm(3, 4, 7));
  auto* target = new TMeshMorphTarget(&mesh->MorphTargets());
  target->Vertices().AppendVector(VFreeForm(0, 3, 0));
  TGLFreeForm form;
  // The y extents run from 2 to 4, so loading subtracts their middle, 3, giving -1 and 1, while x
  // and z stay as saved. The morph target gets the same shift, taking its y from 3 to 0; otherwise
  // morphing would pull the mesh off centre.
  form.SetAutoCentering(macCenterY);
  LoadThroughFile(source, form);
  TAffineVector3f min, max;
  form.MeshExtents(min, max);
  EXPECT_EQ(min, VFreeForm(1, -1, 5));
  EXPECT_EQ(max, VFreeForm(3, 1, 7));
  auto* loaded = static_cast<TMorphableMeshObject*>(form.MeshObjects()[0]);
  EXPECT_EQ(loaded->MorphTargets().TargetAt(0)->Vertices()[0], VFreeForm(0, 0, 0));

  form.SetAutoCentering(macUseBarycenter);
  LoadThroughFile(source, form);
  EXPECT_EQ(form.MeshBarycenter(), VFreeForm(0, 0, 0));
}

TEST(FreeForm, AutoScalingScalesVerticesOnly) {
  TMeshObjectList source;
  auto* mesh = new TMeshObject(&source);
  mesh->Vertices().AppendVector(VFreeForm(0.1f, 0.2f, 0.3f));
  mesh->Normals().AppendVector(VFreeForm(0, 0, 1));
  TGLFreeForm form;
  LoadThroughFile(source, form);
  // Compares the raw 12 bytes of three floats, so a load with default scaling must leave each
  // coordinate bit for bit as saved, not merely close.
  EXPECT_EQ(std::memcmp(&form.MeshObjects()[0]->Vertices()[0], &mesh->Vertices()[0], 12), 0);
  form.AutoScaling().SetAsVector({2, 1, 1, 0});
  LoadThroughFile(source, form);
  EXPECT_EQ(form.MeshObjects()[0]->Vertices()[0], VFreeForm(0.2f, 0.2f, 0.3f));
  EXPECT_EQ(form.MeshObjects()[0]->Normals()[0], VFreeForm(0, 0, 1));
}

TEST(FreeForm, BarycenterAndHalfExtents) {
  TGLFreeForm form;
  // A form without vertices answers with the origin instead of dividing by a zero count.
  EXPECT_EQ(form.MeshBarycenter(), VFreeForm(0, 0, 0));
  auto* mesh = new TMeshObject(&form.MeshObjects());
  AddTriangle(*mesh, 2);
  form.StructureChanged();
  // Half extents measure size, not place: x and y span -1 to 1, and the flat triangle has no depth
  // although it lies at z = 2.
  EXPECT_EQ(form.HalfExtentsUnscaled(), (TVector4f{1, 1, 0, 0}));
  EXPECT_NEAR(form.MeshBarycenter().y, -1.0f / 3, 1e-6f);
}

TEST(FreeForm, RayCastReturnsTheNearerOfTwoStackedTriangles) {
  TGLFreeForm form;
  auto* mesh = new TMeshObject(&form.MeshObjects());
  AddTriangle(*mesh, 0);
  AddTriangle(*mesh, 2);  // listed second, nearer to the ray's start
  form.SetPositionXYZ(10, 0, 0);
  TVector4f point, normal;
  // The ray starts at world x = 10 to match the moved form, and the hit comes back in world space
  // too.
  ASSERT_TRUE(form.IntersectRay({10, 0, 5, 1}, {0, 0, -1, 0}, &point, &normal));
  EXPECT_EQ(point, (TVector4f{10, 0, 2, 1}));
  EXPECT_GT(normal.z, 0);
  form.SetNormalsOrientation(mnoInvert);
  ASSERT_TRUE(form.IntersectRay({10, 0, 5, 1}, {0, 0, -1, 0}, &point, &normal));
  EXPECT_LT(normal.z, 0);
  EXPECT_FALSE(form.IntersectRay({10, 0, 5, 1}, {0, 0, 1, 0}));  // pointing away
}

TEST(FreeForm, OctreeSweepNeedsAPreparedOctreeAndWorksInWorldSpace) {
  TGLFreeForm form;
  auto* mesh = new TMeshObject(&form.MeshObjects());
  AddTriangle(*mesh, 0);
  try {
    form.OctreeSweepSphere({0, 0, 1, 1}, {0, 0, -1, 0}, 1, 0.5f);
    FAIL() << "sweep without octree";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find("Octree must have been prepared and setup before use."), std::string::npos);
  }
  form.SetPositionXYZ(0, 0, -3);
  form.PrepareOctree(3);
  TVector4f point, normal;
  // The plane lies one unit from the start, within the reach of 1 + 0.25. Starting from z = -1
  // below, it is two units away and out of reach.
  ASSERT_TRUE(form.OctreeSweepSphere({0, 0, -2, 1}, {0, 0, -1, 0}, 1, 0.25f, &point, &normal));
  EXPECT_NEAR(point.z, -3, 1e-5f);
  EXPECT_GT(normal.z, 0);
  EXPECT_FALSE(form.OctreeSweepSphere({0, 0, -1, 1}, {0, 0, -1, 0}, 1, 0.25f));  // two units away
}

}  // namespace
}  // namespace kv

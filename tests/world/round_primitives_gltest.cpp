// The GLU-drawn, polyhedral and node primitives drawn in a real context and read back. The camera
// looks down -Z from z = 5; one unit at the origin covers about 68 pixels.
#include <gtest/gtest.h>

#include "world/annulus.h"
#include "world/arrow_line.h"
#include "world/cone.h"
#include "world/cylinder.h"
#include "world/disk.h"
#include "world/frustrum.h"
#include "world/polygon.h"
#include "world/polyhedra.h"
#include "world/torus.h"
#include "world_scene_fixture.h"
#include "support/rgb_colours.h"

namespace kv {
namespace {

class RoundPrimitives : public WorldScene {
protected:
  template <class T>
  T* AddRed() {
    T* object = Add<T>();
    object->Material()->FrontProperties()->Diffuse()->SetRGBA(1, 0, 0, 1);
    return object;
  }
  // The pixel at (x, y) in scene units from the centre of the view, in the plane z = 0.
  Rgb3 At(float x, float y) {
    constexpr float kPixelsPerUnit = 68;
    return Rgb(kSize / 2 + int(x * kPixelsPerUnit), kSize / 2 + int(y * kPixelsPerUnit));
  }
  // Turns an object so that its local +Y axis points at the camera.
  static void FaceTheCameraWithY(TGLBaseSceneObject* object) {
    object->SetDirection({0, -1, 0, 0});
    object->SetUp({0, 0, 1, 0});
  }
};

TEST_F(RoundPrimitives, DiskSectorCoversOnlyItsSweep) {
  auto* disk = AddRed<TGLDisk>();
  disk->SetOuterRadius(1);
  disk->SetSweepAngle(90);  // from +Y round to +X
  viewer->Render();
  EXPECT_EQ(At(0.4f, 0.4f), kRed);
  EXPECT_EQ(At(-0.4f, 0.4f), kBlue);
  EXPECT_EQ(At(0.4f, -0.4f), kBlue);
  disk->SetSweepAngle(360);
  disk->SetInnerRadius(0.5f);
  viewer->Render();
  EXPECT_EQ(At(-0.7f, -0.2f), kRed);
  EXPECT_EQ(At(0.2f, 0.2f), kBlue);  // the ring's hole
}

TEST_F(RoundPrimitives, CylinderTopCapFacesUpAndItsBottomDown) {
  auto* cylinder = AddRed<TGLCylinder>();
  FaceTheCameraWithY(cylinder);
  viewer->Render();
  EXPECT_EQ(At(0, 0), kRed);
  EXPECT_EQ(At(0.75f, 0), kBlue);
  // Without its top, the inside of the walls and the bottom face away and are culled.
  cylinder->SetParts(cySides | cyBottom);
  viewer->Render();
  EXPECT_EQ(At(0, 0), kBlue);
  cylinder->SetNormalDirection(ndInside);  // now the bottom faces in, towards the camera
  viewer->Render();
  EXPECT_EQ(At(0, 0), kRed);
}

TEST_F(RoundPrimitives, ConeNarrowsToItsApexUpwards) {
  AddRed<TGLCone>();
  viewer->Render();
  EXPECT_EQ(At(0.35f, -0.4f), kRed);
  EXPECT_EQ(At(0.35f, 0.4f), kBlue);
  EXPECT_EQ(At(0, 0.45f), kRed);
}

TEST_F(RoundPrimitives, TorusAndAnnulusLeaveTheirHolesOpen) {
  auto* torus = AddRed<TGLTorus>();
  torus->SetScale({2, 2, 2, 0});
  viewer->Render();
  EXPECT_EQ(At(0, 0), kBlue);
  EXPECT_EQ(At(0.8f, 0), kRed);
  EXPECT_EQ(At(0, -0.8f), kRed);
  EXPECT_EQ(At(0.55f, 0), kBlue);
  torus->SetVisible(false);

  auto* annulus = AddRed<TGLAnnulus>();
  FaceTheCameraWithY(annulus);
  annulus->SetScale({2, 2, 2, 0});
  viewer->Render();
  EXPECT_EQ(At(0, 0), kBlue);
  EXPECT_EQ(At(0.8f, 0), kRed);
}

TEST_F(RoundPrimitives, ArrowLineShaftAndHeadAlongZ) {
  AddRed<TGLArrowLine>()->SetTopArrowHeadRadius(0.4f);
  // Seen from +X the arrow's +Z axis runs to the left of the view.
  camera->SetPositionXYZ(5, 0, 0);
  camera->SetDirection({-1, 0, 0, 0});
  viewer->Render();
  EXPECT_EQ(At(0, 0.05f), kRed);     // the shaft, radius 0.1
  EXPECT_EQ(At(0, 0.2f), kBlue);
  EXPECT_EQ(At(-0.6f, 0.2f), kRed);  // the head, radius 0.4 at its base z = 0.5
  EXPECT_EQ(At(0.4f, 0), kRed);
  EXPECT_EQ(At(0.7f, 0), kBlue);       // nothing beyond the shaft's foot at z = -0.5
}

TEST_F(RoundPrimitives, FrustrumIsATrapeziumFromTheFront) {
  AddRed<TGLFrustrum>();
  viewer->Render();
  EXPECT_EQ(At(0.4f, 0.05f), kRed);
  EXPECT_EQ(At(0.4f, 0.42f), kBlue);  // the cut is 0.5 wide at y = 0.5
  EXPECT_EQ(At(0, 0.42f), kRed);
  EXPECT_EQ(At(0, -0.1f), kBlue);     // it stands on y = 0
}

TEST_F(RoundPrimitives, PolyhedraAndPolygonsFillTheirOutlines) {
  auto* icosahedron = AddRed<TGLIcosahedron>();
  icosahedron->SetPositionXYZ(-0.5f, 0, 0);
  icosahedron->SetScale({0.6f, 0.6f, 0.6f, 0});
  auto* dodecahedron = AddRed<TGLDodecahedron>();
  dodecahedron->SetPositionXYZ(0.5f, 0, 0);
  dodecahedron->SetScale({0.6f, 0.6f, 0.6f, 0});
  viewer->Render();
  EXPECT_EQ(At(-0.5f, 0), kRed);
  EXPECT_EQ(At(0.5f, 0), kRed);
  EXPECT_EQ(At(0, 0), kBlue);
  icosahedron->SetVisible(false);
  dodecahedron->SetVisible(false);

  auto* polygon = AddRed<TGLPolygon>();
  polygon->Nodes().AddNode(0, 0, 0);
  polygon->Nodes().AddNode(1, 0, 0);
  polygon->Nodes().AddNode(0, 1, 0);
  viewer->Render();
  EXPECT_EQ(At(0.2f, 0.2f), kRed);
  EXPECT_EQ(At(0.7f, 0.7f), kBlue);
  polygon->Nodes().NodeAt(1)->SetX(-1);  // mirrored: rebuilt from the moved node
  viewer->Render();
  EXPECT_EQ(At(-0.2f, 0.2f), kRed);
  EXPECT_EQ(At(0.2f, 0.2f), kBlue);
}

}  // namespace
}  // namespace kv

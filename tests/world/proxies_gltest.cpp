// Multi proxies and colour proxies drawn in a real context: the master chosen by camera distance,
// ray casts through the first master, repainted masters.
#include <gtest/gtest.h>

#include "world/color_proxy.h"
#include "world/cube.h"
#include "world/sphere.h"
#include "world/multi_proxy.h"
#include "world_scene_fixture.h"
#include "support/rgb_colours.h"

namespace kv {
namespace {

class ProxyScene : public WorldScene {
protected:
  Rgb3 Centre() { return Rgb(kSize / 2, kSize / 2); }
  // A hidden master: drawn only through proxies.
  template <class T>
  T* Master(float r, float g, float b) {
    T* master = Add<T>();
    master->SetVisible(false);
    master->Material()->FrontProperties()->Diffuse()->SetRGBA(r, g, b, 1);
    return master;
  }
};

TEST_F(ProxyScene, MultiProxyDrawsTheMasterOfTheCameraDistanceSwitchingAtTheBandEdges) {
  auto* cube = Master<TGLCube>(1, 0, 0);
  auto* sphere = Master<TGLSphere>(0, 1, 0);
  sphere->SetRadius(2);
  auto* proxy = Add<TGLMultiProxy>();
  TGLMultiProxyMaster* near = proxy->MasterObjects()->AddMaster();
  near->SetMasterObject(cube);
  viewer->Render();
  EXPECT_EQ(Centre(), kBlue);  // the default range [0, 0[ is empty
  near->SetDistanceMax(10);
  TGLMultiProxyMaster* far = proxy->MasterObjects()->AddMaster();
  far->SetMasterObject(sphere);
  far->SetDistanceMin(10);
  far->SetDistanceMax(100);
  const struct {
    float z;
    Rgb3 centre;
  } views[] = {{5, kRed}, {9.99f, kRed}, {10, kGreen}, {99.9f, kGreen}, {100, kBlue}};
  for (const auto& v : views) {
    camera->SetPositionXYZ(0, 0, v.z);
    viewer->Render();
    EXPECT_EQ(Centre(), v.centre) << v.z;
  }
  far->SetVisible(false);
  camera->SetPositionXYZ(0, 0, 20);
  viewer->Render();
  EXPECT_EQ(Centre(), kBlue);
  // Ray casts go to the first master (the unit cube) whichever master is drawn, at the proxy's place.
  proxy->SetPositionXYZ(3, 0, 0);
  TVector4f point, normal;
  ASSERT_TRUE(proxy->IntersectRay({-5, 0, 0, 1}, {1, 0, 0, 0}, &point, &normal));
  EXPECT_NEAR(point.x, 2.5f, 1e-5);
  EXPECT_NEAR(normal.x, -1, 1e-5);
  EXPECT_FALSE(proxy->IntersectRay({-5, 1.5f, 0, 1}, {1, 0, 0, 0}));  // within the sphere, outside the cube
  EXPECT_EQ(proxy->HalfExtentsUnscaled(), cube->HalfExtentsUnscaled());
}

TEST_F(ProxyScene, FreedMasterLeavesItsItemWithoutMaster) {
  auto* cube = Master<TGLCube>(1, 0, 0);
  auto* proxy = Add<TGLMultiProxy>();
  TGLMultiProxyMaster* item = proxy->MasterObjects()->AddMaster();
  item->SetMasterObject(cube);
  item->SetDistanceMax(100);
  proxy->MasterObjects()->AddMaster()->SetMasterObject(cube);  // the same object twice
  proxy->MasterObjects()->MasterAt(0)->SetMasterObject(nullptr);
  proxy->MasterObjects()->MasterAt(0)->SetMasterObject(cube);
  delete cube;
  ASSERT_EQ(proxy->MasterObjects()->Count(), 2);
  EXPECT_EQ(proxy->MasterObjects()->MasterAt(0)->MasterObject(), nullptr);
  EXPECT_EQ(proxy->MasterObjects()->MasterAt(1)->MasterObject(), nullptr);
  EXPECT_EQ(proxy->PrimaryMaster(), nullptr);
  EXPECT_FALSE(proxy->IntersectRay({-5, 0, 0, 1}, {1, 0, 0, 0}));
  viewer->Render();
  EXPECT_EQ(Centre(), kBlue);
  EXPECT_EQ(item->DisplayName(), "??? [0.00; 100.00[");
}

TEST_F(ProxyScene, ColorProxyPaintsItsMasterWithItsOwnColour) {
  auto* cube = Master<TGLCube>(1, 0, 0);
  auto* proxy = Add<TGLColorProxy>();
  proxy->SetMasterObject(cube);
  proxy->FrontColor()->Diffuse()->SetRGBA(0, 1, 0, 1);
  viewer->Render();
  EXPECT_EQ(Centre(), kGreen);
  EXPECT_EQ(cube->Material()->FrontProperties()->Diffuse()->Color(), (TVector4f{0, 1, 0, 1}));
}

}  // namespace
}  // namespace kv

// The scene, its lights and cameras without OpenGL: names across the roots, light slots, ray casts,
// progress, and the camera's lens, target and projection values.
#include <gtest/gtest.h>

#include <cmath>

#include "core/scene/camera.h"
#include "core/scene/light_source.h"
#include "core/scene/proxy_object.h"
#include "core/scene/scene_object_kinds.h"
#include "core/scene/scene_graph.h"

namespace kv {
namespace {

// Each test gets a fresh fixture. The scene and the nodes belong to `owner`, which frees what a
// test leaves behind; it is declared before `scene` because the scene's initializer already uses
// it.
struct SceneFixture : ::testing::Test {
  TComponent owner;
  TGLSceneGraph* scene = new TGLSceneGraph(&owner);
  // Names the node before attaching it, so it enters the tree with its name set. Without a type
  // argument it makes a plain base object.
  template <class T = TGLBaseSceneObject>
  T* Add(TGLBaseSceneObject* parent, const std::string& name = {}) {
    T* node = new T(&owner);
    node->SetName(name);
    parent->AddChild(node);
    return node;
  }
};

using Scene = SceneFixture;

TEST_F(Scene, FindObjectNamedSearchesObjectsThenCameras) {
  auto* inObjects = Add(scene->Objects(), "Target");
  auto* camera = Add<TGLCamera>(scene->Cameras(), "Eye");
  EXPECT_EQ(scene->FindObjectNamed("TARGET"), inObjects);
  EXPECT_EQ(scene->FindObjectNamed("eye"), camera);
  EXPECT_EQ(scene->FindObjectNamed("Nobody"), nullptr);
  EXPECT_EQ(inObjects->Scene(), scene);
  // A node moved under nothing leaves the scene but still exists, so the test frees it itself.
  inObjects->MoveUnder(nullptr);
  EXPECT_EQ(inObjects->Scene(), nullptr);
  inObjects->Free();
}

// There are eight slots, 0 to 7, and the light in slot i has the ID cLight0 + i. An ID of 0 means
// the light has no slot.
TEST_F(Scene, TheNinthLightGetsNoSlotUntilOneIsFreed) {
  std::vector<TGLLightSource*> lights;
  for (int i = 0; i < 9; ++i) lights.push_back(Add<TGLLightSource>(scene->Objects()));
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(scene->Light(i), lights[size_t(i)]);
    EXPECT_EQ(lights[size_t(i)]->LightID(), cLight0 + unsigned(i));
  }
  EXPECT_EQ(lights[8]->LightID(), 0u);
  lights[3]->Free();
  // Freeing a light empties its slot without moving the others up: the ninth light does not take
  // slot 3, which stays null until another light enters.
  EXPECT_EQ(scene->Light(3), nullptr);
  // A light entering later (here inside a subtree) takes the first free slot.
  auto* group = new TGLBaseSceneObject(&owner);
  auto* late = Add<TGLLightSource>(group);
  // The light joined its group while the group was outside the scene, so it gets its slot here,
  // when the whole subtree enters.
  scene->Objects()->AddChild(group);
  EXPECT_EQ(late->LightID(), cLight0 + 3);
}

TEST_F(Scene, LightSettingsFollowTheirRules) {
  auto* light = Add<TGLLightSource>(scene->Objects());
  // OpenGL takes a spot cutoff from 0 to 90 degrees, or exactly 180 for no cone. 120 lies between
  // the two and becomes 180.
  light->SetSpotCutOff(120);
  EXPECT_EQ(light->SpotCutOff(), 180);
  light->SetSpotCutOff(45);
  EXPECT_EQ(light->SpotCutOff(), 45);
  light->SetSpotCutOff(180);
  EXPECT_EQ(light->SpotCutOff(), 180);
  EXPECT_FALSE(light->HasAttenuation());
  light->SetLinearAttenuation(0.5f);
  EXPECT_TRUE(light->HasAttenuation());
  // The linear factor of 0.5 is still set, but a parallel light reports no attenuation whatever
  // its factors are.
  light->SetLightStyle(lsParallel);
  EXPECT_FALSE(light->HasAttenuation());
  // The ray runs straight through the light's position at the origin, yet a light is not hit by
  // rays.
  EXPECT_FALSE(light->IntersectRay({0, 0, 5, 1}, {0, 0, -1, 0}));
}

TEST_F(Scene, FirstObjectOnRayReturnsTheNearestVisibleHit) {
  auto* far = Add(scene->Objects(), "Far");
  far->SetPositionXYZ(0, 0, -20);
  auto* near = Add(far, "Near");  // nested: the walk goes depth first
  // The position is relative to the parent: -20 + 10 puts "Near" at z = -10, in front of the
  // parent that holds it.
  near->SetPositionXYZ(0, 0, 10);
  auto* hidden = Add(scene->Objects(), "Hidden");
  hidden->SetPositionXYZ(0, 0, -2);
  hidden->SetVisible(false);
  TVector4f point;
  EXPECT_EQ(scene->FirstObjectOnRay({0, 0, 0, 1}, {0, 0, -1, 0}, &point), near);
  // An unscaled object is hit on its bounding sphere of radius sqrt(0.75), about 0.866, so the
  // front lies at z = -9.134. "Hidden" at z = -2 would be nearer but is skipped as invisible.
  EXPECT_NEAR(point.z, -10 + std::sqrt(0.75f), 1e-4f);
  EXPECT_EQ(scene->FirstObjectOnRay({0, 5, 0, 1}, {0, 0, -1, 0}), nullptr);
}

TEST_F(Scene, OptionsAndProgressOfBothRoots) {
  // The inherited settings are not kept by the scene: each is replaced by a concrete value, which
  // is what reads back.
  scene->SetObjectsSorting(osInherited);
  EXPECT_EQ(scene->ObjectsSorting(), osRenderBlendedLast);
  scene->SetVisibilityCulling(vcInherited);
  EXPECT_EQ(scene->VisibilityCulling(), vcNone);
  int objects = 0, cameras = 0;
  Add(scene->Objects())->SetOnProgress([&](TObject*, double, double) { ++objects; });
  Add<TGLCamera>(scene->Cameras())->SetOnProgress([&](TObject*, double, double) { ++cameras; });
  // One call steps both roots, each handler once.
  scene->AdvanceScene(0.1, 1.0);
  EXPECT_EQ(objects, 1);
  EXPECT_EQ(cameras, 1);
  // No suspension is open at this point, so resuming breaks the pairing and asserts.
  EXPECT_THROW(scene->ResumeUpdates(), EAssertionFailed);
}

TEST_F(Scene, FreeingANodeFreesItsCamerasFirstAndTheirChildrenMoveUp) {
  auto* holder = Add(scene->Objects(), "Holder");
  auto* camera = Add<TGLCamera>(holder, "Cam");
  auto* mounted = Add(camera, "Mounted");
  // "Cam" goes first and hands "Mounted" up to the holder, which then frees it in the same call.
  // Both names must therefore be gone from the owner.
  holder->FreeChildren();
  EXPECT_EQ(owner.FindComponent("Cam"), nullptr);
  EXPECT_EQ(owner.FindComponent("Mounted"), nullptr);
  (void)mounted;
  // Freeing cameras first keeps a camera's children for the parent until it frees them.
  auto* cam2 = Add<TGLCamera>(holder, "Cam2");
  Add(cam2, "Kept");
  auto* keeper = Add(scene->Objects(), "Keeper");
  keeper->AddChild(cam2);
  // With true, the children of the removed camera move up to "Keeper". The camera itself is only
  // detached, so it is freed below.
  keeper->RemoveChild(cam2, true);
  EXPECT_EQ(keeper->FindChildNamed("Kept"), keeper->ChildAt(0));
  cam2->Free();
}

TEST_F(Scene, ProxyRayTestsGoThroughTheMastersFrame) {
  auto* master = Add(scene->Objects(), "Master");
  master->SetPositionXYZ(50, 0, 0);
  master->SetScale({4, 4, 4, 0});
  auto* proxy = Add<TGLProxyObject>(scene->Objects(), "Proxy");
  // Without a master there is nothing to test the ray against, so the answer is no hit.
  EXPECT_FALSE(proxy->IntersectRay({0, 0, 10, 1}, {0, 0, -1, 0}));
  proxy->SetMasterObject(master);
  proxy->SetPositionXYZ(0, 0, -5);
  TVector4f point;
  // The hit on the master's sphere, brought from the master's frame into the proxy's: the
  // master's unscaled sphere (radius sqrt 0.75) in the proxy's place.
  ASSERT_TRUE(proxy->IntersectRay({0, 0, 10, 1}, {0, 0, -1, 0}, &point));
  // The front lies at -5 + 0.866 = -4.134. The master's place at x = 50 and its scale of 4 must
  // not show in the result.
  EXPECT_NEAR(point.z, -5 + std::sqrt(0.75f), 1e-3f);
  // The master is no rival here: its sphere around x = 50 has a radius of about 3.5, far off this
  // ray.
  EXPECT_EQ(scene->FirstObjectOnRay({0, 0, 10, 1}, {0, 0, -1, 0}), proxy);
  EXPECT_NEAR(proxy->HalfExtentsUnscaled().x, 0.5f, 1e-6f);
}

TEST_F(Scene, MaterialsDecideBlendingAndColoursSignalTheScene) {
  auto* object = Add<TGLSceneObject>(scene->Objects(), "Glass");
  EXPECT_FALSE(object->NeedsBlending());
  object->Material()->SetBlendingMode(bmTransparency);
  EXPECT_TRUE(object->NeedsBlending());
  auto* copy = Add<TGLSceneObject>(scene->Objects(), "Copy");
  // Assign carries the material over, so the copy needs blending without its own material being
  // touched.
  copy->Assign(object);
  EXPECT_TRUE(copy->NeedsBlending());
  auto* light = Add<TGLLightSource>(scene->Objects());
  EXPECT_EQ(light->Diffuse()->Color(), (TVector4f{1, 1, 1, 1}));
  light->SetAmbient({0.5f, 0, 0, 1});
  EXPECT_EQ(light->Ambient()->Red(), 0.5f);
}

using Camera = SceneFixture;

TEST_F(Camera, LensValuesAreReplacedNotRejected) {
  auto* camera = Add<TGLCamera>(scene->Cameras());
  // A focal length or scene scale of zero or less, or a negative near plane bias, would break the
  // projection. Here the setters store 1 in its place and do not throw.
  camera->SetFocalLength(-5);
  EXPECT_EQ(camera->FocalLength(), 1);
  camera->SetSceneScale(0);
  EXPECT_EQ(camera->SceneScale(), 1);
  camera->SetNearPlaneBias(-1);
  EXPECT_EQ(camera->NearPlaneBias(), 1);
  camera->SetFocalLength(300);
  // The angle is 2 atan(600 / (2 x 300)) = 2 atan(1) = 90 degrees. The next write goes the other
  // way and must return to 300.
  EXPECT_NEAR(camera->FieldOfViewFor(600), 90, 1e-3f);
  camera->SetFieldOfViewFor(90, 600);
  EXPECT_NEAR(camera->FocalLength(), 300, 1e-3f);
  // A camera starts out looking along -Z, unlike a plain node, whose direction starts as +Z.
  EXPECT_EQ(camera->Direction()->AsVector(), (TVector4f{0, 0, -1, 0}));
}

TEST_F(Camera, DefaultPerspectiveOnAnEightHundredBySixHundredViewport) {
  auto* camera = Add<TGLCamera>(scene->Cameras());
  const TMatrix p = camera->PerspectiveMatrix({0, 0, 800, 600}, 800, 600, 96);
  // The near plane is worked out while the matrix is built, so PerspectiveMatrix has to run before
  // it is read.
  EXPECT_NEAR(camera->NearPlane(), 0.4724f, 1e-4f);
  // glFrustum's m[0][0] is 2 near / (right - left): the horizontal field of view follows.
  const float halfWidthAtNear = camera->NearPlane() / p[0].x;
  // 0.5 / 0.4724 is about 1.058, whose arctangent is 46.6 degrees; doubled, that is 93.3.
  EXPECT_NEAR(RadiansToDegrees(2 * std::atan(halfWidthAtNear / camera->NearPlane())), 93, 0.5f);
  EXPECT_NEAR(halfWidthAtNear, 0.5f, 1e-5f);  // right = w x bias / (2 max(w, h) scale)
  // In a fresh camera the far plane lies 100 units beyond the near one.
  const float zNear = camera->NearPlane(), zFar = zNear + 100;
  EXPECT_NEAR(p[2].z, -(zFar + zNear) / (zFar - zNear), 1e-5f);
  EXPECT_EQ(p[2].w, -1);
  camera->SetCameraStyle(csOrtho2D);
  camera->PerspectiveMatrix({0, 0, 800, 600}, 800, 600, 96);
  EXPECT_EQ(camera->NearPlane(), -1);
  // The radius is half the viewport's diagonal: sqrt(400² + 300²) = 500.
  EXPECT_FLOAT_EQ(camera->ViewPortRadius(), 500);
  // The setter takes a style outside the enum; the assertion comes when a projection is asked for.
  camera->SetCameraStyle(TGLCameraStyle(9));
  EXPECT_THROW(camera->PerspectiveMatrix({0, 0, 8, 6}, 8, 6, 96), EAssertionFailed);
}

TEST_F(Camera, TargetDistanceScalingAndView) {
  auto* camera = Add<TGLCamera>(scene->Cameras());
  // Without a target the distance reads 1, not 0.
  EXPECT_EQ(camera->TargetDistance(), 1);
  auto* target = Add(scene->Objects(), "T");
  target->SetPositionXYZ(0, 0, -10);
  camera->SetPositionXYZ(0, 0, 10);
  camera->SetTargetObject(target);
  EXPECT_NEAR(camera->TargetDistance(), 20, 1e-4f);
  // Halving the 20 units between z = 10 and z = -10 leaves 10, which puts the camera at z = 0.
  camera->ScaleDistanceToTarget(0.5f);
  EXPECT_NEAR(camera->AbsolutePosition().z, 0, 1e-4f);
  // With a target the camera's own direction is ignored for viewing; its Up is kept.
  camera->SetDirection({1, 0, 0, 0});
  const TMatrix view = camera->ViewMatrix();
  const TVector4f targetInEye = VectorTransform(target->AbsolutePosition(), view);
  EXPECT_NEAR(targetInEye.x, 0, 1e-4f);
  // The eye looks down -Z, so a target 10 units ahead has z = -10 in eye space.
  EXPECT_NEAR(targetInEye.z, -10, 1e-4f);
  camera->OrbitTarget(0, 90);
  EXPECT_NEAR(camera->TargetDistance(), 10, 1e-3f);
  target->Free();
  // Freeing the target clears the camera's reference, so no pointer to the dead node remains.
  EXPECT_EQ(camera->TargetObject(), nullptr);
}

}  // namespace
}  // namespace kv

// Free-form colliders: octree leaves gathered in the mesh's frame and swept through its matrix.
#include <gtest/gtest.h>

#include <memory>

#include "collision/dce_colliders.h"
#include "collision/dce_manager.h"
#include "core/scene/base_scene_object.h"
#include "core/scene/proxy_object.h"
#include "mesh/base_mesh.h"
#include "mesh/mesh_object.h"
#include "platform/exceptions.h"
#include "world/multi_proxy.h"

namespace kv {
namespace {

// A square wall in the plane x = `x` of the mesh's frame, facing -x, and a small triangle far
// behind it so that the octree's box has depth on every axis.
void AddWall(TMeshObject& mesh, float x, float h, float backX = -100) {
  for (const TAffineVector3f& v : {TAffineVector3f{x, -h, -h}, {x, h, h}, {x, h, -h}, {x, -h, -h}, {x, -h, h}, {x, h, h},
                                   {backX, -h, -h}, {backX, -h + 1, -h}, {backX, -h, -h + 1}})
    mesh.Vertices().AppendVector(v);
}

class DCEFreeForm : public ::testing::Test {
protected:
  DCEFreeForm() : root_(std::make_unique<TGLBaseSceneObject>()) {
    form_ = TGLBaseSceneObject::CreateAsChild<TGLFreeForm>(root_.get());
    form_->SetName("Rock");
    body_ = FindOrAddDCEDynamicOfObject(TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(root_.get()));
    body_->SetSize({0.5f, 0.5f, 0.5f, 0});
    body_->SetManager(&manager_);
    collider_ = FindOrAddDCEStatic(form_->Behaviours());
    collider_->SetShape(csFreeform);
    collider_->SetManager(&manager_);
  }
  float BodyX() { return body_->OwnerObject()->AbsolutePosition().x; }
  // The wall at the mesh's x = 0 seen only through `proxy`, standing at world x = 2; the body
  // moved towards it stops in front of it.
  void ExpectWallThroughProxyAtTwo(TGLBaseSceneObject* proxy) {
    proxy->SetPositionXYZ(2, 0, 0);
    TGLDCEStatic* proxyCollider = FindOrAddDCEStatic(proxy->Behaviours());
    proxyCollider->SetShape(csFreeform);
    proxyCollider->SetManager(&manager_);
    manager_.MoveBodyBy(body_, {3, 0, 0}, {});
    EXPECT_NEAR(BodyX(), 2 - 0.5f - 0.5f * 0.005f, 1e-4);
  }

  TGLDCEManager manager_;
  std::unique_ptr<TGLBaseSceneObject> root_;
  TGLFreeForm* form_;
  TGLDCEDynamic* body_;
  TGLDCEStatic* collider_;
};

TEST_F(DCEFreeForm, ScaledDownMeshStopsTheBodyInsteadOfLettingItTunnel) {
  AddWall(*new TMeshObject(&form_->MeshObjects()), 20, 100);
  form_->SetScale({0.1f, 0.1f, 0.1f, 0});  // the wall stands at world x = 2
  form_->PrepareOctree(5);                  // leaves 3.75 units deep, 0.375 in the world
  manager_.MoveBodyBy(body_, {3, 0, 0}, {});
  EXPECT_NEAR(BodyX(), 2 - 0.5f - 0.5f * 0.005f, 1e-4);
}

TEST_F(DCEFreeForm, MeshFarFromItsObjectsOriginStillCollides) {
  AddWall(*new TMeshObject(&form_->MeshObjects()), 200, 2, 205);
  form_->SetPositionXYZ(-198, 0, 0);  // the wall stands at world x = 2, its origin 200 away
  form_->PrepareOctree(3);
  manager_.MoveBodyBy(body_, {3, 0, 0}, {});
  EXPECT_NEAR(BodyX(), 2 - 0.5f - 0.5f * 0.005f, 1e-4);
}

TEST_F(DCEFreeForm, InvertedNormalsTurnTheWallAround) {
  AddWall(*new TMeshObject(&form_->MeshObjects()), 2, 10);
  form_->SetNormalsOrientation(mnoInvert);
  form_->PrepareOctree(2);
  manager_.MoveBodyBy(body_, {3, 0, 0}, {});
  EXPECT_NEAR(BodyX(), 3, 1e-5);  // its back faces the body
}

TEST_F(DCEFreeForm, ProxyOfAFreeFormCollidesAtTheProxysPlace) {
  AddWall(*new TMeshObject(&form_->MeshObjects()), 0, 10);
  form_->PrepareOctree(2);
  collider_->SetManager(nullptr);
  auto* proxy = TGLBaseSceneObject::CreateAsChild<TGLProxyObject>(root_.get());
  proxy->SetMasterObject(form_);
  ExpectWallThroughProxyAtTwo(proxy);
}

TEST_F(DCEFreeForm, MultiProxyCollidesAsItsFirstMasterAtTheProxysPlace) {
  AddWall(*new TMeshObject(&form_->MeshObjects()), 0, 10);
  form_->PrepareOctree(2);
  collider_->SetManager(nullptr);
  auto* proxy = TGLBaseSceneObject::CreateAsChild<TGLMultiProxy>(root_.get());
  // The first master is the free form even when a later one (or none) is the one drawn.
  TGLMultiProxyMaster* first = proxy->MasterObjects()->AddMaster();
  first->SetMasterObject(form_);
  proxy->MasterObjects()->AddMaster()->SetMasterObject(TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(root_.get()));
  ExpectWallThroughProxyAtTwo(proxy);
  // A multi proxy whose first master is no free form is refused like any other object.
  first->SetMasterObject(nullptr);
  EXPECT_THROW(manager_.MoveBodyBy(body_, {3, 0, 0}, {}), EAssertionFailed);
}

TEST_F(DCEFreeForm, MisuseFailsItsAssertions) {
  AddWall(*new TMeshObject(&form_->MeshObjects()), 2, 10);
  try {
    manager_.MoveBodyBy(body_, {3, 0, 0}, {});
    FAIL() << "moved past a free form without octree";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find("Octree must have been prepared and setup before use."), std::string::npos);
  }
  collider_->SetManager(nullptr);
  TGLDCEStatic* plain = FindOrAddDCEStatic(TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(root_.get())->Behaviours());
  plain->SetShape(csFreeform);
  plain->SetManager(&manager_);
  try {
    manager_.MoveBodyBy(body_, {3, 0, 0}, {});
    FAIL() << "a plain object passed as a free form";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find("Object must be freeform, freeformproxy or freeformbased Multiproxy."),
              std::string::npos);
  }
}

}  // namespace
}  // namespace kv

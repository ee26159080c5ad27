// Render passes under a real GL context through the memory viewer: pixels read back for the
// camera, fog and lights, picking through the selection buffer, and the drawing order of
// blended objects.
#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "core/scene/behaviours.h"
#include "core/gl/gl_binding.h"
#include "core/scene/light_source.h"
#include "core/view/non_visual_viewer.h"
#include "core/scene/proxy_object.h"
#include "core/scene/scene_graph.h"
#include "core/scene/scene_object_kinds.h"
#include "core/view/scene_viewer.h"
#include "platform/glx_display.h"
#include "support/offscreen_scene.h"
#include "support/run_loop_until.h"

namespace kv {
namespace {

// The unit quad in a colour.
void DrawQuad(const TVector4f& color) {
  GL->glColor4f(color.x, color.y, color.z, color.w);
  EmitUnitQuad();
}

// The quad as a scene object, drawn every frame.
class TestQuad : public TGLBaseSceneObject {
public:
  explicit TestQuad(TComponent* owner) : TGLBaseSceneObject(owner) { SetObjectStyle(osDirectDraw); }
  void EmitGeometry(TRenderContextInfo&) override {
    if (drawLog) drawLog->push_back(Name());
    DrawQuad(color);
  }
  TVector4f HalfExtentsUnscaled() override { return {0.5f, 0.5f, 0.05f, 0}; }
  bool NeedsBlending() override { return blended; }
  TVector4f color{1, 0, 0, 1};
  bool blended = false;
  std::vector<std::string>* drawLog = nullptr;
};

constexpr int kSceneRenderSize = 256;

class SceneRender : public OffscreenScene {
protected:
  SceneRender() : OffscreenScene(kSceneRenderSize) {}
  TestQuad* Quad(const std::string& name, float z) {
    auto* quad = new TestQuad(&owner);
    quad->SetName(name);
    quad->SetPositionXYZ(0, 0, z);
    scene->Objects()->AddChild(quad);
    return quad;
  }
};

TEST_F(SceneRender, RedQuadSeenByTheCameraFillsTheCentreNotTheCorner) {
  Quad("Red", 0);
  viewer->Render();
  const auto centre = Pixel(kSceneRenderSize / 2, kSceneRenderSize / 2), corner = Pixel(2, 2);
  EXPECT_EQ(centre[0], 255);
  EXPECT_EQ(centre[1], 0);
  EXPECT_EQ(centre[2], 0);
  EXPECT_EQ(corner[0], 0);
  EXPECT_EQ(corner[2], 255);
  EXPECT_EQ(scene->CurrentCamera(), camera);
}

TEST_F(SceneRender, ProjectionFollowsTheCameraLens) {
  viewer->SetWidth(800);
  viewer->SetHeight(600);
  viewer->Render();
  EXPECT_NEAR(camera->NearPlane(), 0.4724f, 1e-4f);
  // glFrustum's m[0][0] = 2 near / (right - left), right - left = w x bias / max(w, h) = 1.
  EXPECT_NEAR(viewer->Buffer().ProjectionMatrix()[0].x, 2 * 0.4724f, 1e-3f);
  EXPECT_NEAR(viewer->Buffer().ProjectionMatrix()[1].y, 2 * 0.4724f / 0.75f, 1e-3f);
}

TEST_F(SceneRender, PickingReturnsTheNearerOfTwoAndNothingOverEmptySpace) {
  Quad("Far", 0);
  TestQuad* nearer = Quad("Near", 1);
  Quad("Farther", -1);
  viewer->Render();
  EXPECT_EQ(viewer->Buffer().ObjectAtPixel(kSceneRenderSize / 2, kSceneRenderSize / 2), nearer);
  EXPECT_EQ(viewer->Buffer().ObjectAtPixel(3, 3), nullptr);
  const auto hits = viewer->Buffer().PickObjectsInRect({kSceneRenderSize / 2 - 2, kSceneRenderSize / 2 - 2, kSceneRenderSize / 2 + 2, kSceneRenderSize / 2 + 2}, 1);
  ASSERT_EQ(hits->Count(), 3);  // more hits than expected: the selection buffer grows
  EXPECT_EQ(hits->Hit(0), nearer);
  EXPECT_LT((*hits)[0].ZMin, (*hits)[2].ZMin);
}

TEST_F(SceneRender, LinearFogWhitensADistantObject) {
  TestQuad* quad = Quad("Distant", -3);  // 8 units from the camera
  viewer->Render();
  EXPECT_EQ(Pixel(kSceneRenderSize / 2, kSceneRenderSize / 2)[1], 0);
  TGLFogEnvironment& fog = viewer->Buffer().FogEnvironment();
  fog.SetFogColor({1, 1, 1, 1});
  fog.SetFogStart(1);
  fog.SetFogEnd(10);
  viewer->Buffer().SetFogEnable(true);
  viewer->Render();
  const auto fogged = Pixel(kSceneRenderSize / 2, kSceneRenderSize / 2);
  EXPECT_EQ(fogged[0], 255);
  EXPECT_GT(fogged[1], 150);  // (10 - 8) / 9 of red, the rest white
  EXPECT_GT(fogged[2], 150);
  (void)quad;
}

TEST_F(SceneRender, TheNinthLightGetsNoSlotAndLightsNothing) {
  viewer->Buffer().SetLighting(true);
  Quad("Lit", 0);
  std::vector<TGLLightSource*> lights;
  for (int i = 0; i < 9; ++i) {
    auto* light = TGLBaseSceneObject::CreateAsChild<TGLLightSource>(scene->Objects());
    light->SetPositionXYZ(0, 0, 10);
    light->SetLightStyle(lsOmni);
    light->SetShining(i == 8);  // only the ninth would shine
    lights.push_back(light);
  }
  viewer->Render();
  EXPECT_LT(Pixel(kSceneRenderSize / 2, kSceneRenderSize / 2)[0], 40);  // ambient light only
  lights[0]->SetShining(true);
  viewer->Render();
  EXPECT_GT(Pixel(kSceneRenderSize / 2, kSceneRenderSize / 2)[0], 150);
}

TEST_F(SceneRender, BlendedObjectsDrawLastFarthestFirst) {
  std::vector<std::string> log;
  for (auto [name, z, blended] : {std::tuple{"OpaqueA", 0.0f, false}, {"BlendedNear", 2.0f, true},
                                  {"BlendedFar", -2.0f, true}, {"OpaqueB", 1.0f, false}}) {
    TestQuad* quad = Quad(name, z);
    quad->blended = blended;
    quad->drawLog = &log;
  }
  viewer->Render();
  EXPECT_EQ(log, (std::vector<std::string>{"OpaqueA", "OpaqueB", "BlendedFar", "BlendedNear"}));
  log.clear();
  scene->Objects()->SetObjectsSorting(osRenderNearestFirst);
  viewer->Render();
  EXPECT_EQ(log, (std::vector<std::string>{"BlendedNear", "OpaqueB", "OpaqueA", "BlendedFar"}));
}

TEST_F(SceneRender, HiddenObjectsAndCameraLessBuffersDrawNothing) {
  Quad("Hidden", 0)->SetVisible(false);
  viewer->Render();
  EXPECT_EQ(Pixel(kSceneRenderSize / 2, kSceneRenderSize / 2)[2], 255);
  TGLCamera loose(&owner);  // not in a scene: the buffer keeps no camera
  viewer->SetCamera(&loose);
  EXPECT_EQ(viewer->Camera(), nullptr);
}

TEST_F(SceneRender, ProxiesDrawTheirMasterAndPickAsThemselves) {
  TestQuad* master = Quad("Master", 0);
  master->SetPositionXYZ(100, 0, 0);  // off screen: only the proxy shows it at the centre
  auto* proxy = TGLBaseSceneObject::CreateAsChild<TGLProxyObject>(scene->Objects());
  proxy->SetMasterObject(master);
  proxy->SetProxyOptions(pooObjects | pooEffects);
  viewer->Render();
  EXPECT_EQ(Pixel(kSceneRenderSize / 2, kSceneRenderSize / 2)[0], 255);
  EXPECT_EQ(viewer->Buffer().ObjectAtPixel(kSceneRenderSize / 2, kSceneRenderSize / 2), proxy);
  // A cycle of proxies draws each once and stops.
  auto* back = TGLBaseSceneObject::CreateAsChild<TGLProxyObject>(scene->Objects());
  back->SetMasterObject(proxy);
  proxy->SetMasterObject(back);
  viewer->Render();
  // A freed master leaves the proxy drawing only its children.
  proxy->SetMasterObject(master);
  master->Free();
  EXPECT_EQ(proxy->MasterObject(), nullptr);
  viewer->Render();
  EXPECT_EQ(Pixel(kSceneRenderSize / 2, kSceneRenderSize / 2)[2], 255);
}

// A render event drawing a red quad.
void DrawRedQuad(TObject*, TRenderContextInfo&) { DrawQuad({1, 0, 0, 1}); }

TEST_F(SceneRender, DirectOpenGLReplaysItsBuildListUntilInvalidated) {
  auto* direct = TGLBaseSceneObject::CreateAsChild<TGLDirectOpenGL>(scene->Objects());
  int calls = 0;
  direct->OnRender = [&](TObject* sender, TRenderContextInfo& rci) {
    ++calls;
    DrawRedQuad(sender, rci);
  };
  direct->SetUseBuildList(true);
  viewer->Render();
  viewer->Render();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Pixel(kSceneRenderSize / 2, kSceneRenderSize / 2)[0], 255);
  direct->InvalidateGeometry();
  viewer->Render();
  EXPECT_EQ(calls, 2);
  direct->SetUseBuildList(false);
  viewer->Render();
  viewer->Render();
  EXPECT_EQ(calls, 4);
}

TEST_F(SceneRender, CameraInvariantObjectsFollowTheCamera) {
  auto* invariant = TGLBaseSceneObject::CreateAsChild<TGLCameraInvariantObject>(scene->Objects());
  auto* child = TGLBaseSceneObject::CreateAsChild<TGLDirectOpenGL>(invariant);
  child->OnRender = DrawRedQuad;
  child->SetPositionXYZ(0, 0, -5);  // five units ahead of the camera, wherever it is
  invariant->SetCamInvarianceMode(cimPosition);
  camera->SetPositionXYZ(40, 0, 5);
  viewer->Render();
  EXPECT_EQ(Pixel(kSceneRenderSize / 2, kSceneRenderSize / 2)[0], 255);
  invariant->SetCamInvarianceMode(cimNone);
  viewer->Render();
  EXPECT_EQ(Pixel(kSceneRenderSize / 2, kSceneRenderSize / 2)[0], 0);
}

// Effects that log their drawing with the depth of the model-view stack.
std::vector<std::string>* effectLog = nullptr;
std::string StackDepth() {
  GLint depth = 0;
  GL->glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  return std::to_string(depth);
}
class LogPreEffect : public TGLObjectPreEffect {
  KV_XCOLLECTION_ITEM(LogPreEffect)
public:
  void DrawEffect(TGLSceneBuffer*, TRenderContextInfo&) override { effectLog->push_back("pre@" + StackDepth()); }
};
KV_REGISTER_XCOLLECTION_ITEM(LogPreEffect, TGLObjectPreEffect)
class LogPostEffect : public TGLObjectPostEffect {
  KV_XCOLLECTION_ITEM(LogPostEffect)
public:
  void DrawEffect(TGLSceneBuffer*, TRenderContextInfo&) override { effectLog->push_back("post@" + StackDepth()); }
};
KV_REGISTER_XCOLLECTION_ITEM(LogPostEffect, TGLObjectPostEffect)

TEST_F(SceneRender, EffectsDrawAroundTheContentInPushedMatrices) {
  std::vector<std::string> log;
  effectLog = &log;
  TestQuad* quad = Quad("WithEffects", 0);
  quad->drawLog = &log;
  quad->Effects().AddEffectOfClass(XCollectionItemClassOf<LogPostEffect>());
  viewer->Render();
  // Root and quad push one matrix each, the effects bracket one more.
  EXPECT_EQ(log, (std::vector<std::string>{"WithEffects", "post@4"}));
  log.clear();
  quad->Effects().AddEffectOfClass(XCollectionItemClassOf<LogPreEffect>());
  viewer->Render();
  EXPECT_EQ(log, (std::vector<std::string>{"pre@4", "WithEffects", "post@4"}));
  effectLog = nullptr;
}

// A quad that notes the OpenGL error pending when it draws.
class ErrorNotingQuad : public TestQuad {
public:
  using TestQuad::TestQuad;
  void EmitGeometry(TRenderContextInfo& rci) override {
    pendingError = GL->glGetError();
    TestQuad::EmitGeometry(rci);
  }
  GLenum pendingError = GL_NO_ERROR;
};

// A script may nest objects far deeper than OpenGL's matrix stack (32 at least), as deep as a tree
// may go: the deepest is drawn where its levels put it, and no push or pop of a frame fails.
TEST_F(SceneRender, ATreeDeeperThanTheMatrixStackDrawsItsDeepestNodeInPlaceWithoutAnOpenGLError) {
  TGLBaseSceneObject* parent = scene->Objects();  // a root
  const int levels = TGLBaseSceneObject::kMaxTreeDepth - 1;
  for (int level = 0; level < levels; ++level) {
    parent = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(parent);
    parent->SetPositionXYZ(1.5f / float(levels), 0, 0);  // 1.5 to the right at the bottom
  }
  auto* deepest = new ErrorNotingQuad(&owner);
  parent->AddChild(deepest);
  std::vector<std::string> log;
  effectLog = &log;
  deepest->Effects().AddEffectOfClass(XCollectionItemClassOf<LogPostEffect>());
  for (int frame = 0; frame < 2; ++frame) {  // the second frame sees what the first one's unwinding left
    viewer->Render();
    EXPECT_EQ(deepest->pendingError, GLenum(GL_NO_ERROR)) << "frame " << frame;
  }
  effectLog = nullptr;
  const int middle = kSceneRenderSize / 2;
  EXPECT_EQ(Rgb(middle, middle), (std::array<int, 3>{0, 0, 255})) << "nothing at the origin";
  int red = 0, rightmost = 0;
  for (int x = 0; x < kSceneRenderSize; ++x)
    if (Rgb(x, middle) == std::array<int, 3>{255, 0, 0}) ++red, rightmost = x;
  EXPECT_GT(red, 10);
  EXPECT_GT(rightmost, middle + kSceneRenderSize / 4) << "the quad stands 1.5 to the right";
}

// A quad that takes its colours from its material.
class MaterialQuad : public TGLSceneObject {
public:
  explicit MaterialQuad(TComponent* owner) : TGLSceneObject(owner) {}
  void EmitGeometry(TRenderContextInfo&) override { EmitUnitQuad(); }
};

TEST_F(SceneRender, ASceneObjectDrawsWithItsMaterial) {
  viewer->Buffer().SetLighting(true);
  auto* quad = TGLBaseSceneObject::CreateAsChild<MaterialQuad>(scene->Objects());
  quad->Material()->FrontProperties()->Diffuse()->SetColorVector({1, 0, 0, 1});
  auto* light = TGLBaseSceneObject::CreateAsChild<TGLLightSource>(scene->Objects());
  light->SetLightStyle(lsOmni);
  light->SetPositionXYZ(0, 0, 10);
  viewer->Render();
  const auto centre = Pixel(kSceneRenderSize / 2, kSceneRenderSize / 2);
  EXPECT_GT(centre[0], 150);
  EXPECT_LT(centre[1], 80);
  EXPECT_EQ(scene->RenderedObject(), quad);
}

TEST_F(SceneRender, AWindowedViewerShowsTheRedQuadOnEveryPaint) {
  Quad("Red", 0);
  auto* window = new TGLSceneViewer(&owner, 0, 0, kSceneRenderSize, kSceneRenderSize);
  window->SetCamera(camera);
  window->Buffer().SetBackgroundColor(OffscreenScene::kBlueBackground);
  window->Buffer().SetLighting(false);
  std::array<int, 4> centre{}, corner{};
  int paints = 0;
  // Read before the buffers swap, while the pass's context is current.
  window->Buffer().PostRender = [&](TObject*) {
    unsigned char rgba[4];
    GL->glReadPixels(kSceneRenderSize / 2, kSceneRenderSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    centre = {rgba[0], rgba[1], rgba[2], rgba[3]};
    GL->glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    corner = {rgba[0], rgba[1], rgba[2], rgba[3]};
    ++paints;
  };
  window->show();
  test::RunLoopUntil([&] { return paints > 0; });
  ASSERT_GT(paints, 0);
  EXPECT_EQ(centre[0], 255);
  EXPECT_EQ(centre[2], 0);
  EXPECT_EQ(corner[2], 255);
  EXPECT_EQ(window->Buffer().ObjectAtPixel(kSceneRenderSize / 2, kSceneRenderSize / 2), scene->FindObjectNamed("Red"));
  // A change of the scene asks for a new paint.
  const int before = paints;
  scene->FindObjectNamed("Red")->SetPositionXYZ(0, 0, 0.5f);
  test::RunLoopUntil([&] { return paints > before; });
  EXPECT_GT(paints, before);
  EXPECT_GT(window->FieldOfView(), 0);
  window->hide();
}

}  // namespace
}  // namespace kv

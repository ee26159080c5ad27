// Shadow volumes on the recording table: which casters cast, how they are counted, and the
// silhouette cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_binding.h"
#include "core/gl/gl_recording.h"
#include "core/gl/render_context_info.h"
#include "core/gl/state_cache.h"
#include "platform/assertion.h"
#include "world/cube.h"
#include "world/shadow_volume.h"

namespace kv {
namespace {

using Calls = std::vector<std::string>;
std::string Call(const char* name, auto... args) { return TGLCallRecorder::Text(name, args...); }

class ShadowVolume : public ::testing::Test {
protected:
  ShadowVolume() {
    light->SetPositionXYZ(0, 5, 0);
    light->SetLightID(cLight0);
    volume->Lights().RegisterCaster(light);
    for (float x : {-2.0f, 0.0f, 2.0f}) {
      auto* cube = new TGLCube(&owner);
      cube->SetPositionXYZ(x, 0, 0);
      cubes.push_back(cube);
      volume->Occluders().RegisterCaster(cube);
    }
    rci.glStates = &states;
    rci.modelViewMatrix = &IdentityHmgMatrix;
  }
  Calls Draw() {
    gl.Clear();
    volume->DrawContent(rci, false, true);  // the volume's own (empty) geometry needs a context
    return gl.Take();
  }
  static int CountOf(const Calls& calls, const std::string& call) {
    return int(std::count(calls.begin(), calls.end(), call));
  }
  const std::string depthFail = Call("glStencilOp", GL_KEEP, GL_INCR, GL_KEEP);
  const std::string depthPass = Call("glStencilOp", GL_KEEP, GL_KEEP, GL_INCR);

  TGLCallRecorder gl;
  TGLStateCache states;
  TRenderContextInfo rci;
  TComponent owner;
  TGLShadowVolume* volume = new TGLShadowVolume(&owner);
  TGLLightSource* light = new TGLLightSource(&owner);
  std::vector<TGLCube*> cubes;
};

TEST_F(ShadowVolume, CastsNothingWhenInactiveOffOrPicking) {
  volume->SetActive(false);
  EXPECT_EQ(CountOf(Draw(), Call("glEnable", GL_STENCIL_TEST)), 0);
  volume->SetActive(true);
  volume->SetMode(svmOff);
  EXPECT_EQ(CountOf(Draw(), Call("glEnable", GL_STENCIL_TEST)), 0);
  volume->SetMode(svmDarkening);
  rci.drawState = dsPicking;
  EXPECT_EQ(CountOf(Draw(), Call("glEnable", GL_STENCIL_TEST)), 0);
  rci.drawState = dsRendering;
  const Calls calls = Draw();
  EXPECT_EQ(CountOf(calls, Call("glEnable", GL_STENCIL_TEST)), 1);
  EXPECT_EQ(CountOf(calls, depthFail), 3);  // capped by default: one per caster
  EXPECT_FALSE(rci.ignoreDepthRequests);
}

TEST_F(ShadowVolume, CappingChoosesDepthFailOrDepthPassPerCaster) {
  volume->SetCapping(svcNever);
  volume->Occluders().CasterAt(2)->Capping = svcAlways;
  const Calls calls = Draw();
  EXPECT_EQ(CountOf(calls, depthPass), 2);
  EXPECT_EQ(CountOf(calls, depthFail), 1);
}

TEST_F(ShadowVolume, OnlyShiningLightsAndCastingOccludersCount) {
  cubes[0]->SetVisible(false);                           // hidden: does not cast
  volume->Occluders().CasterAt(1)->EffectiveRadius = 1;  // farther from the camera than that
  rci.cameraPosition = {0, 0, 10, 1};
  EXPECT_EQ(CountOf(Draw(), depthFail), 1);
  light->SetShining(false);
  const Calls dark = Draw();
  EXPECT_EQ(CountOf(dark, depthFail), 0);
  EXPECT_EQ(CountOf(dark, Call("glEnable", cLight0)), 0);
}

TEST_F(ShadowVolume, CachedSilhouettesAreReusedUntilTheirRequestOrGeometryChanges) {
  Draw();
  EXPECT_EQ(volume->SilhouettesBuilt(), 3u);
  Draw();
  EXPECT_EQ(volume->SilhouettesBuilt(), 3u);  // nothing moved: all three reused

  light->SetPositionXYZ(1, 5, 0);  // the light moved: every request changed
  Draw();
  EXPECT_EQ(volume->SilhouettesBuilt(), 6u);

  cubes[1]->SetCubeHeight(3);  // the caster's geometry changed in place
  Draw();
  EXPECT_EQ(volume->SilhouettesBuilt(), 7u);

  volume->Occluders().Delete(0);  // the others keep their own cached silhouettes
  Draw();
  EXPECT_EQ(volume->SilhouettesBuilt(), 7u);

  volume->Occluders().CasterAt(0)->SetCaster(cubes[2]);  // another caster in the same slot
  Draw();
  EXPECT_EQ(volume->SilhouettesBuilt(), 8u);

  auto& cache = volume->Lights().ItemAs<TGLShadowVolumeLight>(0)->SilhouetteCache();
  EXPECT_EQ(cache.size(), 2u);
  volume->SetOptions(svoScissorClips);
  EXPECT_TRUE(cache.empty());
  Draw();
  Draw();
  EXPECT_EQ(volume->SilhouettesBuilt(), 12u);
  EXPECT_TRUE(cache.empty());
}

// A caster with no silhouette edge towards the light, as an open mesh seen from its open side.
class TEdgelessCube : public TGLCube {
public:
  using TGLCube::TGLCube;
  std::unique_ptr<TGLSilhouette> BuildSilhouette(const TGLSilhouetteParameters&) override {
    return std::make_unique<TGLSilhouette>();
  }
};

TEST_F(ShadowVolume, ACasterWithAnEmptySilhouetteDrawsNoVolume) {
  // Locking zero vertices is a GL error, which the scene buffer raises after every frame.
  const bool lockable = GLCaps.EXT_compiled_vertex_array;
  GLCaps.EXT_compiled_vertex_array = true;
  volume->Occluders().RegisterCaster(new TEdgelessCube(&owner));
  const Calls calls = Draw();
  GLCaps.EXT_compiled_vertex_array = lockable;
  EXPECT_EQ(CountOf(calls, depthFail), 3);  // the three cubes only
  const auto locks = std::count_if(calls.begin(), calls.end(),
                                   [](const std::string& call) { return call.starts_with("glLockArraysEXT"); });
  EXPECT_EQ(locks, 3);
}

TEST_F(ShadowVolume, ItemsFollowTheirCastersAndNameThem) {
  EXPECT_EQ(volume->Occluders().CasterAt(1)->DisplayName(), "[Object] ");
  cubes[1]->SetName("Crate");
  volume->Occluders().CasterAt(1)->EffectiveRadius = 2.5f;
  EXPECT_EQ(volume->Occluders().CasterAt(1)->DisplayName(), "[Object] Crate (2.5)");
  light->SetName("Sun");
  EXPECT_EQ(volume->Lights().CasterAt(0)->DisplayName(), "[Light] Sun");

  delete cubes[0];  // its item goes with it
  EXPECT_EQ(volume->Occluders().Count(), 2);
  EXPECT_EQ(volume->Occluders().CasterAt(0)->Caster(), cubes[1]);
  volume->Occluders().Add();
  EXPECT_EQ(volume->Occluders().CasterAt(2)->DisplayName(), "nil");

  EXPECT_THROW(volume->SetLights(volume->Occluders()), EAssertionFailed);
  TGLShadowVolume copy;
  copy.Assign(volume);
  EXPECT_EQ(copy.Occluders().Count(), 3);
  EXPECT_EQ(copy.Occluders().CasterAt(0)->Caster(), cubes[1]);
  delete cubes[1];  // the copy follows the caster too
  EXPECT_EQ(copy.Occluders().Count(), 2);
}

TEST_F(ShadowVolume, ACasterNamedBySeveralItemsTakesThemAllWithItAndOnlyThem) {
  volume->Occluders().RegisterCaster(cubes[2]);
  volume->Occluders().CasterAt(0)->SetCaster(cubes[2]);  // the first cube's item moves to the third
  volume->Lights().RegisterCaster(cubes[2]);
  ASSERT_EQ(volume->Occluders().Count(), 4);
  volume->Occluders().CasterAt(3)->SetCaster(nullptr);  // one of its items lets it go again

  delete cubes[0];  // no longer named by any item
  EXPECT_EQ(volume->Occluders().Count(), 4);
  delete cubes[2];
  ASSERT_EQ(volume->Occluders().Count(), 2);
  EXPECT_EQ(volume->Occluders().CasterAt(0)->Caster(), cubes[1]);
  EXPECT_EQ(volume->Occluders().CasterAt(1)->Caster(), nullptr);
  ASSERT_EQ(volume->Lights().Count(), 1);
  EXPECT_EQ(volume->Lights().CasterAt(0)->Caster(), light);
  delete cubes[1];
  EXPECT_EQ(volume->Occluders().Count(), 1);
}

TEST_F(ShadowVolume, CastersDroppedAtOnceTakeAllTheirItemsAndNeitherSideFollowsTheOtherAfter) {
  volume->Occluders().RegisterCaster(cubes[2]);
  volume->Lights().RegisterCaster(cubes[2]);
  volume->Occluders().Add();  // an item without a caster is no caster's
  volume->DropCasters([&](const TGLBaseSceneObject* caster) { return caster == cubes[0] || caster == cubes[2]; });
  ASSERT_EQ(volume->Occluders().Count(), 2);
  EXPECT_EQ(volume->Occluders().CasterAt(0)->Caster(), cubes[1]);
  EXPECT_EQ(volume->Occluders().CasterAt(1)->Caster(), nullptr);
  ASSERT_EQ(volume->Lights().Count(), 1);
  EXPECT_EQ(volume->Lights().CasterAt(0)->Caster(), light);

  delete cubes[1];  // the one kept is still followed
  EXPECT_EQ(volume->Occluders().Count(), 1);
  delete volume;  // and the dropped ones, freed after the volume, do not tell it
  delete cubes[0];
  delete cubes[2];
}

}  // namespace
}  // namespace kv

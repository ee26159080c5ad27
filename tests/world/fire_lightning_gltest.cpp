// Fire and lightning effects drawn in a real context and read back. About 68 pixels to a unit at
// the scene's camera distance; the background is blue (0, 0, 255).
#include <gtest/gtest.h>

#include "world/dummy_cube.h"
#include "world/fire_fx.h"
#include "world/thor_fx.h"
#include "world_scene_fixture.h"
#include "support/rgb_colours.h"

namespace kv {
namespace {

// Steps an effect manager once, renders the viewer and compares single pixels with the blue
// background. Both fixtures hang an effect on a dummy cube, which itself leaves the background
// untouched, and connect it to the fixture's manager. Settings and simulation belong to the
// manager, so the tests change it first and then call StepAndRender, which advances it before
// drawing. Sample positions are offsets from the image centre, where world x and y are 0.
constexpr int kCentre = WorldScene::kSize / 2;

template <class Effect>
Effect* AddEffect(TGLBaseSceneObject* object) {
  // The cast is unchecked: it relies on AddEffectOfClass creating an object of the class it was
  // given.
  return static_cast<Effect*>(object->Effects().AddEffectOfClass(XCollectionItemClassOf<Effect>()));
}

class FireScene : public WorldScene {
protected:
  void SetUp() override {
    WorldScene::SetUp();
    // A skip inside the base SetUp leaves only that function, so without this test the scene would
    // still be built.
    if (IsSkipped()) return;
    burner = Add<TGLDummyCube>();
    burner->SetPositionXYZ(-0.6f, 0, 0);
    reference = Add<TGLDummyCube>();
    reference->SetPositionXYZ(0.6f, 0, 0);
    // A fixed seed repeats the same particles on each run, and the zero directions below keep them
    // near the point where they are emitted.
    fire->SetRandomSeed(3);
    fire->SetUseInterval(false);
    fire->SetMaxParticles(200);
    fire->SetFireRadius(0.15f);
    fire->SetParticleSize(0.15f);
    fire->SetFireDir({0, 0, 0, 0});
    fire->SetInitialDir({0, 0, 0, 0});
    AddEffect<TGLBFireFX>(burner)->SetManager(fire);
  }
  // The manager emits, then the viewer draws.
  void StepAndRender() {
    fire->AdvanceTime(0.01, 0);
    viewer->Render();
  }
  // Fire brightens red and green while blue stays at 255; bare background fails because its red
  // and green are 0.
  static bool Burning(const Rgb3& rgb) { return rgb[0] > 150 && rgb[1] > 60 && rgb[2] == 255; }
  TGLFireFXManager* fire = new TGLFireFXManager(&owner);
  TGLDummyCube* burner = nullptr;  // carries the effect
  TGLDummyCube* reference = nullptr;
};

constexpr int kLeft = kCentre - 41, kRight = kCentre + 41;  // x of -0.6 and 0.6

TEST_F(FireScene, WithAReferenceTheFireBurnsAroundItInWorldCoordinates) {
  fire->SetReference(reference);
  StepAndRender();
  EXPECT_TRUE(Burning(Rgb(kRight, kCentre))) << Rgb(kRight, kCentre)[0] << " " << Rgb(kRight, kCentre)[1];
  EXPECT_EQ(Rgb(kLeft, kCentre), kBlue);
  EXPECT_EQ(Rgb(2, 2), kBlue);
}

TEST_F(FireScene, WithoutReferenceTheFireBurnsAtItsOwnerInTheOwnersFrame) {
  StepAndRender();
  EXPECT_TRUE(Burning(Rgb(kLeft, kCentre)));
  EXPECT_EQ(Rgb(kRight, kCentre), kBlue);
}

TEST_F(FireScene, NothingBurnsWhenDisabledWithOneParticleOrWithoutManager) {
  const std::function<void()> cases[] = {
      [&] { fire->SetDisabled(true); },
      [&] { fire->SetMaxParticles(1); },
      [&] { static_cast<TGLBFireFX*>(burner->Effects().ItemAt(0))->SetManager(nullptr); },
  };
  for (const auto& setUp : cases) {
    // Undo what the previous case changed, so that each case differs from a burning scene by one
    // setting only.
    fire->ResetParticles();
    fire->SetDisabled(false);
    fire->SetMaxParticles(200);
    static_cast<TGLBFireFX*>(burner->Effects().ItemAt(0))->SetManager(fire);
    setUp();
    StepAndRender();
    EXPECT_EQ(Rgb(kLeft, kCentre), kBlue);
  }
}

class BoltScene : public WorldScene {
protected:
  void SetUp() override {
    WorldScene::SetUp();
    if (IsSkipped()) return;
    auto* object = Add<TGLDummyCube>();
    object->SetPositionXYZ(-0.5f, 0, 0);
    thor->SetTarget({1.2f, 0, 0, 0});  // in the object's frame: the bolt ends near x = 0.6
    thor->SetWildness(0);
    // One channel per part: red can only come from the core line and green only from the glow.
    thor->CoreColor()->SetRGBA(1, 0, 0, 1);
    thor->InnerColor()->SetRGBA(0, 1, 0, 1);
    thor->OuterColor()->SetRGBA(0, 0, 0, 0);
    AddEffect<TGLBThorFX>(object)->SetManager(thor);
  }
  void StepAndRender() {
    thor->AdvanceTime(0.01, 0);
    viewer->Render();
  }
  TGLThorFXManager* thor = new TGLThorFXManager(&owner);
};

TEST_F(BoltScene, TheCoreLineRunsFromTheObjectTowardsTheTarget) {
  thor->SetGlow(false);
  StepAndRender();
  // At 68 pixels to a unit the object sits 34 pixels left of the centre, so all three columns lie
  // on the bolt.
  for (const int x : {kCentre - 30, kCentre, kCentre + 30}) {
    const Rgb3 rgb = Rgb(x, kCentre);
    EXPECT_GT(rgb[0], 200) << "x " << x;
    EXPECT_EQ(rgb[1], 0) << "x " << x;
  }
  EXPECT_EQ(Rgb(kCentre - 50, kCentre), kBlue);  // before the object
  EXPECT_EQ(Rgb(kCentre + 56, kCentre), kBlue);  // beyond the last point
  EXPECT_EQ(Rgb(kCentre, kCentre + 20), kBlue);  // off the line
}

TEST_F(BoltScene, GlowDrawsInnerColourAtThePointsAndNothingIsDrawnWithoutBolt) {
  thor->SetCore(false);
  StepAndRender();
  EXPECT_GT(Rgb(kCentre, kCentre)[1], 100);
  EXPECT_EQ(Rgb(kCentre, kCentre)[0], 0);
  EXPECT_EQ(Rgb(kCentre, kCentre + 30), kBlue);

  // With the core back on, a blue centre shows that neither part is drawn.
  thor->SetCore(true);
  thor->SetMaxpoints(1);  // a bolt of one point draws nothing
  StepAndRender();
  EXPECT_EQ(Rgb(kCentre, kCentre), kBlue);
}

}  // namespace
}  // namespace kv

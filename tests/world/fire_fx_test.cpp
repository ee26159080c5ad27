// The fire manager's particle step and bursts, without drawing.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/vector_geometry.h"
#include "core/scene/base_scene_object.h"
#include "world/fire_fx.h"

namespace kv {
namespace {

class FireManager : public ::testing::Test {
protected:
  void SetUp() override { fire.SetRandomSeed(7); }
  // The largest distance of a particle from `centre`: at most sqrt(3) FireRadius for particles
  // emitted in the cube about it (the regular emission turns the cube about Y).
  float Spread(const TVector4f& centre) {
    // Starts at 0, which is also the result for an empty pool.
    float spread = 0;
    for (const TFireParticle& p : fire.Particles())
      spread = std::max(spread, VectorMagnitudeXYZ(VectorSubtract(p.Position, centre)));
    return spread;
  }
  // The square root of 3, rounded up a little so that a particle in a corner of the cube passes
  // despite rounding.
  static constexpr float kCubeReach = 1.7321f;
  TGLFireFXManager fire;
};

// The counts rest on the manager's default interval of 0.1: a step of 0.25 is 2.5 intervals.
TEST_F(FireManager, IntervalEmissionBearsAtMostOneParticleAStepAndKeepsTheFraction) {
  // dt / interval: 2.5 -> one particle, 0.5 kept; +0.5 = 1.0 -> none (not above 1); +0.1 -> one.
  fire.AdvanceTime(0.25, 0);
  EXPECT_EQ(fire.ParticleCount(), 1);
  fire.AdvanceTime(0.05, 0);
  EXPECT_EQ(fire.ParticleCount(), 1);
  fire.AdvanceTime(0.01, 0);
  EXPECT_EQ(fire.ParticleCount(), 2);
}

TEST_F(FireManager, WithoutIntervalEveryStepFillsThePool) {
  fire.SetUseInterval(false);
  fire.SetMaxParticles(40);
  // The step length plays no part in this mode: a single short step brings the pool up to
  // MaxParticles.
  fire.AdvanceTime(0.01, 0);
  EXPECT_EQ(fire.ParticleCount(), 40);
  for (const TFireParticle& p : fire.Particles()) {
    EXPECT_GE(p.LifeLength, 1.5f);  // (0.5 rnd + 0.5) x ParticleLife 3
    EXPECT_LE(p.LifeLength, 3.0f);
    EXPECT_EQ(p.Alpha, 1.0f);
  }
  EXPECT_LE(Spread({0, 0, 0, 1}), kCubeReach);  // FireRadius 1 about the origin
}

TEST_F(FireManager, ParticlesAccelerateMoveAgeAndDie) {
  fire.SetUseInterval(false);
  fire.SetMaxParticles(1);
  fire.SetFireDir({0, 2, 0, 0});
  fire.SetInitialDir({1, 0, 0, 0});
  fire.AdvanceTime(0.01, 0);  // born at the end of the step
  // Disabling stops the emission but not the motion. Otherwise the pool of one would be refilled
  // after the particle dies, and the final count of 0 could not be seen.
  fire.SetDisabled(true);
  // A copy, not a reference, as the next step changes the particle in the pool.
  const TFireParticle born = fire.Particles()[0];
  fire.AdvanceTime(0.5, 0);
  const TFireParticle& p = fire.Particles()[0];
  // FireDir acts as an acceleration: 2 x 0.5 s gives a speed of 1, and 1 x 0.5 s moves the
  // particle by 0.5 in y. Moving before accelerating would leave y unchanged.
  EXPECT_FLOAT_EQ(p.Speed.y, 1.0f);  // speed first, then the position with the new speed
  EXPECT_FLOAT_EQ(p.Position.x, born.Position.x + 0.5f);
  EXPECT_FLOAT_EQ(p.Position.y, born.Position.y + 0.5f);
  EXPECT_FLOAT_EQ(p.TimeToLive, born.TimeToLive - 0.5f);
  // Half a second of the life is already used, so this step overshoots its end by 0.5 s.
  fire.AdvanceTime(born.TimeToLive, 0);
  EXPECT_EQ(fire.ParticleCount(), 0);
}

TEST_F(FireManager, FireBurstSpeedsTimeUp) {
  fire.SetUseInterval(false);
  fire.SetMaxParticles(1);
  fire.AdvanceTime(0.01, 0);
  fire.SetDisabled(true);
  const float life = fire.Particles()[0].TimeToLive;
  fire.SetFireBurst(-1);  // |FireBurst| + 1 = 2
  fire.AdvanceTime(0.25, 0);
  // The step of 0.25 s counts twice, so 0.5 s of life is gone.
  EXPECT_FLOAT_EQ(fire.Particles()[0].TimeToLive, life - 0.5f);
}

TEST_F(FireManager, PausedOrNoIntervalFreezesEverythingButStillSignalsTheOwners) {
  struct TCounting : TGLBaseSceneObject {
    void SignalChange(TObject*) override { ++signals; }
    int signals = 0;
  } object;
  auto* effect = static_cast<TGLBFireFX*>(object.Effects().AddEffectOfClass(XCollectionItemClassOf<TGLBFireFX>()));
  effect->SetManager(&fire);
  fire.SetUseInterval(false);
  fire.AdvanceTime(0.01, 0);
  const TFireParticle before = fire.Particles()[0];
  const int count = fire.ParticleCount();
  // The first round pauses with a valid interval, the second runs unpaused with interval 0.
  // Interval 0 freezes the fire even though UseInterval is off.
  for (const bool paused : {true, false}) {
    fire.SetPaused(paused);
    fire.SetParticleInterval(paused ? 0.1f : 0);
    fire.AdvanceTime(1, 0);
    EXPECT_EQ(fire.ParticleCount(), count);
    EXPECT_EQ(fire.Particles()[0].TimeToLive, before.TimeToLive);
  }
  // One signal from the normal step and one from each of the two frozen steps.
  EXPECT_EQ(object.signals, 3);
}

TEST_F(FireManager, MaxParticlesStopsAtItsLimit) {
  for (int asked : {50000000, 2000000000}) {
    fire.SetMaxParticles(asked);
    // The limit is applied in the setter, so the value read back is already the one in force.
    EXPECT_EQ(fire.MaxParticles(), TGLFireFXManager::kMaxParticles);
  }
  fire.SetUseInterval(false);
  fire.AdvanceTime(0.01, 0);
  EXPECT_EQ(fire.ParticleCount(), TGLFireFXManager::kMaxParticles);
}

TEST_F(FireManager, MaxParticlesIsNeverNegativeAndCutsTheLiveParticles) {
  fire.SetUseInterval(false);
  fire.AdvanceTime(0.01, 0);
  EXPECT_EQ(fire.ParticleCount(), 256);
  // Lowering the limit drops the surplus at once, without waiting for a step.
  fire.SetMaxParticles(10);
  EXPECT_EQ(fire.ParticleCount(), 10);
  fire.SetMaxParticles(-5);
  EXPECT_EQ(fire.MaxParticles(), 0);
  EXPECT_EQ(fire.ParticleCount(), 0);
  fire.AdvanceTime(0.01, 0);
  // A count of -1 asks for as many particles as there is room for, which is none here. Neither way
  // of emitting may add to a pool of size 0.
  fire.EmitIsotropicBurst(1, 2, 1, -1);
  EXPECT_EQ(fire.ParticleCount(), 0);
}

TEST_F(FireManager, SettingAnotherColourObjectRemovesTheParticles) {
  fire.SetUseInterval(false);
  fire.AdvanceTime(0.01, 0);
  fire.SetInnerColor(fire.InnerColor());  // the own object: nothing happens
  EXPECT_EQ(fire.ParticleCount(), 256);
  const TGLColor red(nullptr, {1, 0, 0, 1});
  fire.SetOuterColor(&red);
  EXPECT_EQ(fire.OuterColor()->Color(), red.Color());
  EXPECT_EQ(fire.ParticleCount(), 0);
  // Refills the pool, since the outer colour has just emptied it and the check of the inner colour
  // would otherwise prove nothing.
  fire.AdvanceTime(0.01, 0);
  fire.SetInnerColor(&red);
  EXPECT_EQ(fire.ParticleCount(), 0);
}

TEST_F(FireManager, RegularEmissionStartsOnTheCrownAroundTheReference) {
  TGLBaseSceneObject reference;
  reference.SetPositionXYZ(10, 2, -3);
  fire.SetReference(&reference);
  fire.SetUseInterval(false);
  fire.SetFireCrown(5);
  fire.SetFireRadius(0.5f);
  fire.SetInitialDir({0, 0, 0, 0});
  // The particles are born at the end of the step, so they are looked at where they started.
  fire.AdvanceTime(0.01, 0);
  for (const TFireParticle& p : fire.Particles()) {
    // Horizontal distance from the vertical axis through the reference at x = 10, z = -3. The cube
    // of half-width 0.5 is turned about Y, so its corners reach 0.5 x sqrt(2) = 0.707 to either
    // side of the crown: from 4.293 to 5.707.
    const float ring = MagnitudeXY(p.Position.x - 10, p.Position.z + 3);
    EXPECT_GE(ring, 5 - 0.5f * std::sqrt(2.0f));
    EXPECT_LE(ring, 5 + 0.5f * std::sqrt(2.0f));
    // Turning about Y leaves the height alone, so the plain half-width bounds it.
    EXPECT_NEAR(p.Position.y, 2, 0.5f);
  }
}

TEST_F(FireManager, BurstsFillThePoolAroundTheCentreIgnoringDisabledAndPaused) {
  TGLBaseSceneObject reference;
  reference.SetPositionXYZ(0, 4, 0);
  fire.SetReference(&reference);
  fire.SetDisabled(true);
  fire.SetPaused(true);
  fire.SetFireCrown(5);  // bursts do not use the crown
  fire.SetFireRadius(0.25f);
  fire.SetMaxParticles(100);
  fire.EmitIsotropicBurst(2, 3, 2, 30);
  EXPECT_EQ(fire.ParticleCount(), 30);
  // The first burst made 30 of 100, and -1 fills the other 70. The two vectors span the horizontal
  // plane, which is why the speeds checked below have no y part.
  fire.EmitRingBurst({1, 0, 0}, {0, 0, 1}, 2, 3, 1, -1);
  EXPECT_EQ(fire.ParticleCount(), 100);
  EXPECT_LE(Spread({0, 4, 0, 1}), 0.25f * kCubeReach);
  int index = 0;
  for (const TFireParticle& p : fire.Particles()) {
    const float speed = VectorMagnitudeXYZ(p.Speed);
    EXPECT_GE(speed, 2 - 1e-4f);
    EXPECT_LE(speed, 3 + 1e-4f);
    // Relies on the particles staying in the order of their emission: the first 30 come from the
    // isotropic burst, the rest from the ring.
    if (index++ >= 30) {
      EXPECT_EQ(p.Speed.y, 0) << "ring particles fly in the ring's plane";
    }
    // The longest life is ParticleLife 3 times the first burst's factor of 2; the ring's factor of
    // 1 stays below that.
    EXPECT_LE(p.LifeLength, 3.0f * 2);
  }
}

TEST_F(FireManager, AFreedReferenceIsDropped) {
  // Made with new so that it can be freed while the manager still refers to it.
  auto* reference = new TGLBaseSceneObject;
  reference->SetPositionXYZ(5, 0, 0);
  fire.SetReference(reference);
  delete reference;
  EXPECT_EQ(fire.Reference(), nullptr);
  fire.SetUseInterval(false);
  fire.AdvanceTime(0.01, 0);
  // Emission falls back to the origin, not to the place (5, 0, 0) where the reference last stood.
  EXPECT_LE(Spread({0, 0, 0, 1}), kCubeReach);
}

TEST_F(FireManager, TheSameSeedGivesTheSameFire) {
  TGLFireFXManager other;
  other.SetRandomSeed(7);
  // SetUp gave `fire` the same seed. Both are seeded before either steps, so equal positions also
  // show that the managers do not draw from one shared sequence, in which `other` would get the
  // numbers following those of `fire`.
  for (TGLFireFXManager* m : {&fire, &other}) {
    m->SetUseInterval(false);
    m->AdvanceTime(0.01, 0);
  }
  for (int i = 0; i < fire.ParticleCount(); ++i)
    ASSERT_EQ(fire.Particles()[size_t(i)].Position, other.Particles()[size_t(i)].Position);
}

}  // namespace
}  // namespace kv

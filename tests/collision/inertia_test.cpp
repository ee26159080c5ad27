// The inertia behaviour: frame-rate independent turning, damping and its archive.
#include "collision/inertia.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "../core/archive_test_support.h"
#include "core/persist/binary_archive.h"
#include "core/scene/base_scene_object.h"
#include "platform/streams.h"

namespace kv {
namespace {

// Runs the inertia behaviour on bare scene objects and compares the turns, positions and speeds
// that come out with hand-worked values. The helper creates the behaviour inside an object's
// behaviour collection, which is how the object's AdvanceTime reaches it. The tests then set
// speeds and dampings, advance the clock and read both object and behaviour. The archive test
// leaves time alone and passes one behaviour's state to another through a memory stream.
TGLBInertia* AddInertia(TGLBaseSceneObject& object) {
  return static_cast<TGLBInertia*>(XCollectionItemClassOf<TGLBInertia>()->Create(&object.Behaviours()));
}

TEST(Inertia, TurnsAtTheSameRateWhateverTheFrameRate) {
  for (const int fps : {7, 144}) {
    SCOPED_TRACE(fps);
    TGLBaseSceneObject object;
    TGLBInertia* inertia = AddInertia(object);
    inertia->SetTurnSpeed(50);
    inertia->SetTranslationSpeed({1, 0, 0, 0});
    // Splits one second into fps equal steps, passing each step's length and the time at its end.
    // Speeds of 50 and 1 must therefore add up to 50 degrees and 1 unit for 7 long steps as for
    // 144 short ones.
    for (int i = 0; i < fps; ++i) object.AdvanceTime(1.0 / fps, double(i + 1) / fps);
    EXPECT_NEAR(object.TurnAngle(), 50, 1e-2);
    EXPECT_NEAR(object.Position()->X(), 1, 1e-4);
  }
}

TEST(Inertia, DampingSlowsSpeedsAndStopsThemAtZero) {
  TGLDamping linear;
  linear.SetLinear(1);
  // The expected value is 100 rounds that each take off 1 percent: 10 x 0.99^100 is about 3.66.
  EXPECT_NEAR(linear.ApplyDamping(1, 10), 10 * std::pow(0.99, 100), 1e-9);
  TGLDamping constant;
  constant.SetConstant(5);
  EXPECT_LT(constant.ApplyDamping(1, 2), 0);  // the raw formula overshoots; the behaviour clamps

  struct Case {
    float turn, translation;
  };
  // A constant damping of 5 over one second outweighs a speed of 2, so both signs must stop at
  // zero and not come out reversed. The second case also damps a translation that has no length to
  // begin with.
  for (const Case& c : {Case{2, 2}, Case{-2, 0}}) {
    SCOPED_TRACE(c.turn);
    TGLBaseSceneObject object;
    TGLBInertia* inertia = AddInertia(object);
    inertia->SetTurnSpeed(c.turn);
    inertia->SetPitchSpeed(c.turn);
    inertia->SetTranslationSpeed({c.translation, 0, 0, 0});
    inertia->RotationDamping()->SetConstant(5);
    inertia->TranslationDamping()->SetConstant(5);
    object.AdvanceTime(1, 1);
    EXPECT_EQ(inertia->TurnSpeed(), 0);
    EXPECT_EQ(inertia->PitchSpeed(), 0);
    EXPECT_EQ(inertia->TranslationSpeed()->Magnitude(), 0);
    // The damping acts before the turn: applying the speed first would leave the object at 2
    // degrees.
    EXPECT_EQ(object.TurnAngle(), 0);
  }
}

TEST(Inertia, OneInertiaPerObject) {
  TGLBaseSceneObject object;
  AddInertia(object);
  try {
    AddInertia(object);
    FAIL() << "a second inertia was accepted";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find("Addition of TGLBInertia to TGLBehaviours rejected."), std::string::npos);
  }
}

TEST(Inertia, ArchiveKeepsAZeroDampingAsItsFlagOnly) {
  TGLBaseSceneObject object;
  TGLBInertia* inertia = AddInertia(object);
  inertia->SetTurnSpeed(50);
  inertia->RotationDamping()->SetDamping(1, 2, 3);
  TMemoryStream stream;
  {
    TBinaryWriter writer(stream);
    inertia->SaveToWriter(writer);
  }
  const std::string bytes(stream.Memory(), size_t(stream.Size()));
  // The translation damping (all 0) ends as version 0 and false, followed by the rotation damping.
  const std::string rotation = "02 00 09 05";  // version 0, true, then the first float's tag
  const std::string text = Hex(bytes);
  EXPECT_NE(text.find("02 00 08 " + rotation), std::string::npos) << text;

  stream.SetPosition(0);
  TGLBaseSceneObject other;
  TGLBInertia* copy = AddInertia(other);
  // Values other than zero make sure that loading the bare flag clears the damping, which a fresh
  // copy could not show.
  copy->TranslationDamping()->SetDamping(7, 7, 7);
  TBinaryReader reader(stream);
  copy->LoadFromReader(reader);
  EXPECT_EQ(copy->TurnSpeed(), 50);
  EXPECT_EQ(copy->TranslationDamping()->Constant(), 0);
  EXPECT_EQ(copy->RotationDamping()->Quadratic(), 3);
}

}  // namespace
}  // namespace kv

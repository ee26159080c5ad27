// The cadencer's time rules on an injected clock (cmExternal, driven by the test).
#include "core/view/cadencer.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/scene/scene_graph.h"

namespace kv {
namespace {

// A manual cadencer on an outside clock that starts at 0, with a scene and a step log. The scaled
// time also holds the moments between construction and the switch to the outside clock (longer on a
// loaded machine): the clock is set that much behind, so scaled time equals the test's time.
struct ClockedCadencer : ::testing::Test {
  TComponent owner;
  TGLSceneGraph* scene = new TGLSceneGraph(&owner);
  TGLCadencer* cadencer = new TGLCadencer(&owner);
  std::vector<double> steps, times;
  double lead = 0;  // scaled time at outside-clock 0

  void SetUp() override {
    cadencer->SetMode(cmManual);
    cadencer->SetTimeReference(cmExternal);
    lead = cadencer->ScaledTime();
    cadencer->SetScene(scene);
    cadencer->OnProgress = [this](TObject*, double step, double newTime) {
      steps.push_back(step);
      times.push_back(newTime);
    };
  }
  void SetClock(double seconds) { cadencer->SetCurrentTime(seconds - lead); }
  void TickAt(double seconds) {
    SetClock(seconds);
    cadencer->Tick();
  }
};

TEST_F(ClockedCadencer, FixedDeltaTimeRunsWholeStepsAndCarriesTheRest) {
  cadencer->SetFixedDeltaTime(0.01);
  TickAt(0.035);
  ASSERT_EQ(steps.size(), 3u);
  for (double s : steps) EXPECT_DOUBLE_EQ(s, 0.01);
  TickAt(0.0375);  // 0.0075 since the last step: too short
  EXPECT_EQ(steps.size(), 3u);
  TickAt(0.041);  // the carried 0.005 makes one more step
  EXPECT_EQ(steps.size(), 4u);
}

TEST_F(ClockedCadencer, MaxDeltaTimeDropsTheStall) {
  cadencer->SetMaxDeltaTime(0.1);
  TickAt(0.05);
  TickAt(2.05);  // a 2 s stall
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_NEAR(steps[1], 0.1, 1e-9);
  EXPECT_NEAR(times[1], 0.15, 1e-3);
  EXPECT_NEAR(cadencer->ScaledTime(), 0.15, 1e-3);  // the lost time is gone for good
  TickAt(2.1);
  EXPECT_NEAR(steps[2], 0.05, 1e-3);
}

TEST_F(ClockedCadencer, MinDeltaTimeAccumulates) {
  cadencer->SetMinDeltaTime(0.02);
  TickAt(0.015);
  EXPECT_TRUE(steps.empty());
  TickAt(0.03);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_NEAR(steps[0], 0.03, 1e-3);
}

TEST_F(ClockedCadencer, DisablingHoldsTimeAndMultiplierZeroPauses) {
  TickAt(1);
  cadencer->SetEnabled(false);
  TickAt(11);  // a disabled cadencer's Tick does nothing
  EXPECT_EQ(steps.size(), 1u);
  cadencer->SetEnabled(true);
  TickAt(11.5);  // enabling after 10 s makes no 10 s step
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_NEAR(steps[1], 0.5, 1e-3);
  cadencer->SetTimeMultiplier(0);
  EXPECT_FALSE(cadencer->Enabled());
  SetClock(20);
  cadencer->SetTimeMultiplier(2);
  EXPECT_TRUE(cadencer->Enabled());
  EXPECT_NEAR(cadencer->ScaledTime(), 1.5, 1e-3);  // continues from where it stopped
  TickAt(21);
  EXPECT_NEAR(steps.back(), 2.0, 1e-3);  // twice as fast
}

// Counts its steps.
class CountingSubscriber : public TGLCadenceAbleComponent {
public:
  using TGLCadenceAbleComponent::TGLCadenceAbleComponent;
  void AdvanceTime(double, double newTime) override { seen.push_back(newTime); }
  std::vector<double> seen;
};

TEST_F(ClockedCadencer, StepOrderIsSceneThenSubscribersThenEvent) {
  std::vector<std::string> order;
  auto* node = new TGLBaseSceneObject(&owner);
  scene->Objects()->AddChild(node);
  node->SetOnProgress([&](TObject*, double, double) {
    order.push_back("scene");
    cadencer->Tick();  // nested: ignored while the scene advances
  });
  auto* subscriber = new CountingSubscriber(&owner);
  cadencer->AddSubscriber(subscriber);
  cadencer->AddSubscriber(subscriber);
  cadencer->OnProgress = [&](TObject*, double, double) { order.push_back("event"); };
  TickAt(0.5);
  EXPECT_EQ(order, (std::vector<std::string>{"scene", "event"}));
  ASSERT_EQ(subscriber->seen.size(), 1u);
  EXPECT_NEAR(subscriber->seen[0], 0.5, 1e-3);
  subscriber->Free();  // a freed subscriber leaves the list
  TickAt(1);
  EXPECT_EQ(order.size(), 4u);
  scene->Free();
  EXPECT_EQ(cadencer->Scene(), nullptr);
}

}  // namespace
}  // namespace kv

// The as-soon-as-possible cadencer on FLTK's loop under a real display: steps keep coming while
// window events and other timeouts still run, and a failing step disables its cadencer.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <string>

#include "core/view/cadencer.h"
#include "core/scene/scene_graph.h"
#include "platform/exceptions.h"
#include "support/run_loop_until.h"

namespace kv {
namespace {

// A window that counts its redraws.
class CountingWindow : public Fl_Window {
public:
  CountingWindow() : Fl_Window(64, 64, "cadencer") {}
  void draw() override {
    Fl_Window::draw();
    ++draws;
  }
  int draws = 0;
};

TEST(CadencerLoop, AsSoonAsPossibleStepsLeaveRoomForEventsAndTimeouts) {
  CountingWindow window;
  window.show();
  TComponent owner;
  auto* scene = new TGLSceneGraph(&owner);
  auto* cadencer = new TGLCadencer(&owner);
  int ticks = 0;
  cadencer->OnProgress = [&](TObject*, double, double) {
    if (++ticks % 20 == 0) window.redraw();
  };
  int timeouts = 0;
  struct Repeat {
    static void Fire(void* data) {
      ++*static_cast<int*>(data);
      Fl::repeat_timeout(0.05, &Repeat::Fire, data);
    }
  };
  Fl::add_timeout(0.05, &Repeat::Fire, &timeouts);
  cadencer->SetScene(scene);  // registers: enabled, cmASAP, with a scene
  // Steps that took the whole loop would starve the timeouts and the window's draws.
  EXPECT_TRUE(test::RunLoopUntil([&] { return ticks >= 100 && timeouts >= 10 && window.draws >= 2; }))
      << ticks << " ticks, " << timeouts << " timeouts, " << window.draws << " draws";
  Fl::remove_timeout(&Repeat::Fire, &timeouts);
  cadencer->SetEnabled(false);
  const int stopped = ticks;
  for (int i = 0; i < 2; ++i) Fl::wait(0.05);
  EXPECT_EQ(ticks, stopped);
  window.hide();
}

TEST(CadencerLoop, AFailingStepIsReportedAndDisablesOnlyItsCadencer) {
  TComponent owner;
  auto* scene = new TGLSceneGraph(&owner);
  auto* failing = new TGLCadencer(&owner);
  auto* healthy = new TGLCadencer(&owner);
  std::string reported;
  TGLCadencer::ASAPExceptionHandler = [&](const std::exception& e) { reported = e.what(); };
  failing->OnProgress = [](TObject*, double, double) { throw EInvalidOperation("step failed"); };
  int healthyTicks = 0;
  healthy->OnProgress = [&](TObject*, double, double) { ++healthyTicks; };
  failing->SetScene(scene);
  healthy->SetScene(scene);
  EXPECT_TRUE(test::RunLoopUntil([&] { return !reported.empty() && healthyTicks > 10; })) << healthyTicks << " ticks";
  EXPECT_EQ(reported, "step failed");
  EXPECT_FALSE(failing->Enabled());
  EXPECT_TRUE(healthy->Enabled());
  TGLCadencer::ASAPExceptionHandler = [](const std::exception&) {};
}

}  // namespace
}  // namespace kv

// Clicks in the shown game viewer, picked by the real object-at-pixel operation: which click
// scripts run for the left and the right button on a game object, on a part below it, and on
// nothing, and what keeps the focus.
#include <gtest/gtest.h>

#include <FL/Fl.H>

#include <map>

#include "game/game_classes.h"
#include "window_fixture.h"
#include "script/program.h"
#include "script/script_engine.h"
#include "support/run_loop_until.h"
#include "world/cube.h"

namespace kv::test {
namespace {

class ClickPicking : public ::testing::Test {
protected:
  ClickPicking() : under_(FreshFolder("game")), form_(under_.Form()) {
    form_.Session().Scripts().Runner = [this](const std::shared_ptr<TProgram>& program, const TScriptEvent&) { ran_ += names_[program.get()] + " "; };
    form_.State().MapScripts.OnClick = {"x", Program("map")};
    // The camera looks at the player at the origin from 10 units along z.
    form_.Parts().Player->SetPositionXYZ(0, 0, 0);
    form_.Parts().MainCamera->SetPositionXYZ(0, 0, 10);
    box_ = form_.Parts().Scene->AddNewChild<TGameCube>();
    box_->SetName("Box");
    box_->Game().OnClickSource = "x";
    box_->Game().OnClickProgram = Program("box");
    part_ = TGLBaseSceneObject::CreateAsChild<TGLCube>(box_);
    part_->SetPositionXYZ(0, 0, -50);  // out of sight until the test moves the box
    form_.Show();
    test::RunLoopUntil([this] { return form_.Parts().GameViewer->Buffer().HasRenderingContext(); });
  }
  std::shared_ptr<TProgram> Program(const std::string& name) {
    std::shared_ptr<TProgram> program = engine_.Compile("begin end.");
    names_[program.get()] = name;
    return program;
  }
  // Presses `button` at the viewer's centre; the scripts that ran.
  std::string ClickCentre(int button) {
    ran_.clear();
    form_.GameViewerMouseDown(button, form_.Parts().GameViewer->w() / 2, form_.Parts().GameViewer->h() / 2);
    return ran_;
  }

  TFormUnderTest under_;
  TMainForm& form_;
  TScriptEngine engine_;
  std::map<TProgram*, std::string> names_;
  std::string ran_;
  TGameCube* box_ = nullptr;
  TGLCube* part_ = nullptr;
};

TEST_F(ClickPicking, LeftRunsTheObjectsScriptRightOnlyTheMapsAPartOrNothingOnlyTheMaps) {
  ASSERT_TRUE(form_.Parts().GameViewer->Buffer().HasRenderingContext());
  struct TCase {
    const char* What;
    float BoxZ;  // the part sits 50 units behind the box: at z = 50 it is at the origin
    int Button;
    const char* Ran;
    const char* Focus;
  } cases[] = {
      {"left on the object", 0, 1, "map box ", "Box"},
      {"right on the object", 0, 3, "map ", ""},
      {"middle on the object", 0, 2, "map ", ""},
      {"left on its part", 50, 1, "map ", "part"},
      {"left on nothing", 500, 1, "map ", ""},
  };
  part_->SetName("part");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    box_->SetPositionXYZ(0, 0, c.BoxZ);
    form_.State().FocusedGuiObject.Set(form_.Parts().Player);
    EXPECT_EQ(ClickCentre(c.Button), c.Ran);
    TComponent* focus = form_.State().FocusedGuiObject.Get();
    EXPECT_EQ(focus ? focus->Name() : "", c.Focus);
  }
  // The picked object must run its own script: the part is no game object, and a box whose
  // script text is empty runs nothing of its own.
  box_->SetPositionXYZ(0, 0, 0);
  box_->Game().OnClickSource.clear();
  EXPECT_EQ(ClickCentre(1), "map ");
}

}  // namespace
}  // namespace kv::test

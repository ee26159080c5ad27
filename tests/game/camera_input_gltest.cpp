// The main window's wheel zoom, mouse-up push and drag orbit of the following camera.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "camera_table_row.h"
#include "core/scene/camera.h"
#include "window_fixture.h"

namespace kv::test {
namespace {

// A following camera at `distance` from the player along z.
void PlaceCamera(TMainForm& form, const char* projectType, float distance) {
  form.State().CurrentProjectType = projectType;
  form.Parts().Player->SetPositionXYZ(0, 0, 0);
  form.Parts().MainCamera->MoveUnder(form.Parts().Scene);
  form.Parts().MainCamera->SetPositionXYZ(0, 0, distance);
}

TEST(MainCameraInput, WheelMouseUpAndDragMoveOnlyAThirdPersonDynamicCamera) {
  TFormUnderTest under(GameWithCameraRow("game"));
  TMainForm& form = under.Form();
  form.Session().Character().LoadMainCamera();
  struct TCase {
    const char* ProjectType;
    float Distance;
    std::function<void(TMainForm&)> Act;
    float Expected;
  } cases[] = {
      {"Third Person Dynamic", 5, [](TMainForm& f) { f.FormMouseWheel(120); }, 5 * 1.0364f},
      {"Third Person Dynamic", 0.5f, [](TMainForm& f) { f.FormMouseWheel(120); }, 0.55f},
      {"Third Person Dynamic", 0.5f, [](TMainForm& f) { f.GameViewerMouseUp(1, 1, 1); }, 0.6f},
      {"Third Person Dynamic", 5, [](TMainForm& f) { f.GameViewerMouseUp(1, 1, 1); }, 5},
      {"First Person", 5, [](TMainForm& f) { f.FormMouseWheel(120); }, 5},
      {"First Person", 0.5f, [](TMainForm& f) { f.GameViewerMouseUp(1, 1, 1); }, 0.5f},
  };
  for (const TCase& c : cases) {
    PlaceCamera(form, c.ProjectType, c.Distance);
    c.Act(form);
    EXPECT_NEAR(form.Parts().MainCamera->TargetDistance(), c.Expected, 1e-3) << c.ProjectType << " at " << c.Distance;
  }
  // A left drag orbits by the mouse offsets; without the left button it only keeps the position.
  for (const char* type : {"Third Person Dynamic", "First Person"}) {
    PlaceCamera(form, type, 5);
    form.GameViewerMouseMove(0, 100, 100);
    form.GameViewerMouseMove(ssLeft, 130, 100);
    const bool orbited = std::abs(form.Parts().MainCamera->Position()->X()) > 0.5f;
    EXPECT_EQ(orbited, std::string(type) == "Third Person Dynamic") << type;
    EXPECT_NEAR(form.Parts().MainCamera->TargetDistance(), 5, 1e-3);
    EXPECT_EQ(form.State().LastMouseX, 130);
  }
}

}  // namespace
}  // namespace kv::test

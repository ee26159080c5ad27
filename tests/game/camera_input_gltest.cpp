// The camera table, zoom and orbit, and the key handlers on a main window made in this process.
#include <gtest/gtest.h>

#include "core/scene/camera.h"
#include "game/debug_form.h"
#include "window_fixture.h"
#include "platform/virtual_keys.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

const std::map<std::string, std::string> kCameraRow = {
    {"Cod", "1"}, {"Nome", "Main"}, {"CameraStyle", "Orthogonal"}, {"DepthOfView", "500"}, {"FocalLenght", "90"},
    {"NearPlane", "2"}, {"SceneScale", "3"}, {"DistanceToActor", "10"}, {"AdjustDistanceSpeed", "0.9"},
    {"Height", "4"}, {"AdjustHeightSpeed", "0.25"}, {"MouseMove", "true"}, {"IniPositionX", "1"},
    {"IniPositionY", "2"}, {"IniPositionZ", "-7"}};

// A game folder whose camera table holds kCameraRow.
fs::path GameWithCameraRow(const char* name) {
  const fs::path game = FreshFolder(name);
  WriteTable(game / "Data" / "MainCamera.zrd", "CDSMainCamera", {kCameraRow});
  return game;
}

TEST(MainCameraTable, RowSetsTheCameraAndTheFollowAMissingOrEmptyTableKeepsTheFormsCamera) {
  {
    TFormUnderTest under(GameWithCameraRow("full"));
    TMainForm& form = under.Form();
    form.Session().Character().LoadMainCamera();
    EXPECT_EQ(under.Boxes(), "");
    TGLCamera& camera = *form.Parts().MainCamera;
    EXPECT_EQ(camera.CameraStyle(), csOrthogonal);
    EXPECT_FLOAT_EQ(camera.DepthOfView(), 500);
    EXPECT_FLOAT_EQ(camera.FocalLength(), 90);
    EXPECT_FLOAT_EQ(camera.NearPlaneBias(), 2);
    EXPECT_FLOAT_EQ(camera.SceneScale(), 3);
    EXPECT_FLOAT_EQ(camera.Position()->Z(), -7);
    const TCameraFollow& follow = form.Session().Character().CameraFollow();
    EXPECT_DOUBLE_EQ(follow.DistanceToActor, 10);
    EXPECT_DOUBLE_EQ(follow.AdjustHeightSpeed, 0.25);
    EXPECT_TRUE(follow.MouseMove);
  }
  const std::pair<const char*, std::string> failures[] = {
      {"missing", "|18|File \"{game}/Data/MainCamera.zrd\" not found!\n"},
      {"empty", "ERROR|18|ERROR: Main Camera not found!\n"},
  };
  for (const auto& [name, box] : failures) {
    SCOPED_TRACE(name);
    const fs::path game = FreshFolder(name);
    if (std::string(name) == "empty") WriteTable(game / "Data" / "MainCamera.zrd", "CDSMainCamera", {});
    TFormUnderTest under(game);
    under.Form().Session().Character().LoadMainCamera();
    std::string expected = box;
    if (size_t at = expected.find("{game}"); at != std::string::npos) expected.replace(at, 6, game.string());
    EXPECT_EQ(under.Boxes(), expected);
    EXPECT_FLOAT_EQ(under.Form().Parts().MainCamera->DepthOfView(), 200);
    EXPECT_FLOAT_EQ(under.Form().Parts().MainCamera->FocalLength(), 60);
    EXPECT_DOUBLE_EQ(under.Form().Session().Character().CameraFollow().DistanceToActor, 0);
  }
}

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

TEST(MainCameraInput, KeyUpSetsTheWaitLatchOrOpensTheDebugWindowOnlyWhenAllowed) {
  TFormUnderTest under(FreshFolder("game"));
  TMainForm& form = under.Form();
  TFormDebug debug(nullptr, form.State());
  form.Session().Scripts().Debugger = &debug;
  struct TCase {
    bool DebugAllowed;
    int WaitKey;
    int Key;
    bool Latch;
    bool DebugShown;
  } cases[] = {
      {true, 0, VK_F12, false, true},    {false, 0, VK_F12, false, false}, {true, VK_F12, VK_F12, true, false},
      {true, 'A', 'A', true, false},     {true, 'A', 'B', false, false},   {true, 0, 0, false, false},
  };
  for (const TCase& c : cases) {
    form.State().ProjectDebugAllowed = c.DebugAllowed;
    form.State().WaitKeyCode = c.WaitKey;
    form.State().WaitKeyReleased = false;
    form.FormKeyUp(c.Key);
    EXPECT_EQ(form.State().WaitKeyReleased, c.Latch) << c.Key;
    EXPECT_EQ(debug.Visible(), c.DebugShown) << c.Key;
    EXPECT_EQ(form.State().DebugMode, c.DebugShown) << c.Key;
    debug.Close();
    EXPECT_FALSE(form.State().DebugMode);
  }
  form.Session().Scripts().Debugger = nullptr;
}

}  // namespace
}  // namespace kv::test

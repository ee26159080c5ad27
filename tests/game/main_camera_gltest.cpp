// The camera table read into the main camera and its follow, in a game session without a window.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "camera_table_row.h"
#include "core/scene/camera.h"
#include "session_fixture.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

TEST(MainCameraTable, RowSetsTheCameraAndTheFollowAMissingOrEmptyTableKeepsTheFormsCamera) {
  {
    // The inner block ends this session before the failure cases below create their own.
    TSessionUnderTest under(GameWithCameraRow("full"));
    TGameSession& session = under.Session();
    session.Character().LoadMainCamera();
    EXPECT_EQ(under.Boxes(), "");
    TGLCamera& camera = *session.Parts().MainCamera;
    EXPECT_EQ(camera.CameraStyle(), csOrthogonal);
    EXPECT_FLOAT_EQ(camera.DepthOfView(), 500);
    EXPECT_FLOAT_EQ(camera.FocalLength(), 90);
    EXPECT_FLOAT_EQ(camera.NearPlaneBias(), 2);
    EXPECT_FLOAT_EQ(camera.SceneScale(), 3);
    EXPECT_FLOAT_EQ(camera.Position()->Z(), -7);
    // One table row feeds two places: the lens and position values go to the camera object, the
    // follow values to the character's follow settings.
    const TCameraFollow& follow = session.Character().CameraFollow();
    EXPECT_DOUBLE_EQ(follow.DistanceToActor, 10);
    EXPECT_DOUBLE_EQ(follow.AdjustHeightSpeed, 0.25);
    EXPECT_TRUE(follow.MouseMove);
  }
  // The {game} mark stands in for the game folder, whose path is known only once the case has
  // created it.
  const std::pair<const char*, std::string> failures[] = {
      {"missing", "|18|File \"{game}/Data/MainCamera.zrd\" not found!\n"},
      {"empty", "ERROR|18|ERROR: Main Camera not found!\n"},
  };
  for (const auto& [name, box] : failures) {
    SCOPED_TRACE(name);
    const fs::path game = FreshFolder(name);
    // Writes a table without rows. The "missing" case writes no file at all, so the two cases
    // reach different boxes.
    if (std::string(name) == "empty") WriteTable(game / "Data" / "MainCamera.zrd", "CDSMainCamera", {});
    TSessionUnderTest under(game);
    under.Session().Character().LoadMainCamera();
    std::string expected = box;
    // 6 is the length of "{game}". The "empty" message has no such mark and stays as it is.
    if (size_t at = expected.find("{game}"); at != std::string::npos) expected.replace(at, 6, game.string());
    EXPECT_EQ(under.Boxes(), expected);
    // 200 and 60 differ from the 500 and 90 of the full row, so a camera changed despite the
    // failure would show here.
    EXPECT_FLOAT_EQ(under.Session().Parts().MainCamera->DepthOfView(), 200);
    EXPECT_FLOAT_EQ(under.Session().Parts().MainCamera->FocalLength(), 60);
    EXPECT_DOUBLE_EQ(under.Session().Character().CameraFollow().DistanceToActor, 0);
  }
}

}  // namespace
}  // namespace kv::test

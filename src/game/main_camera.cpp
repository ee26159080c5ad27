// The main camera's table, its follow and its zoom.
#include "game/main_camera.h"

#include <cmath>

#include "core/scene/camera.h"
#include "game/data_module.h"
#include "game/game_parts.h"
#include "game/game_state.h"
#include "game/player_character.h"
#include "platform/dialogs.h"
#include "world/dummy_cube.h"

namespace kv {

// Loads the main camera's settings from its table and moves the camera after the player.
// LoadMainCamera fills the camera and cameraFollow_; ThirdPersonCameraFollow passes those values
// to FollowPlayer, but only for the project type that CameraFollows accepts.
void FollowPlayer(TGLCamera& camera, const TGLBaseSceneObject& player, const TCameraFollow& follow) {
  if (camera.TargetDistance() > follow.DistanceToActor) camera.ScaleDistanceToTarget(float(follow.AdjustDistanceSpeed));
  const double aim = player.Position()->Y() + follow.Height;
  if (aim > camera.Position()->Y()) camera.Position()->SetY(float(camera.Position()->Y() + follow.AdjustHeightSpeed));
  // Tests the y just written, so an overshoot is taken back in the same call: with y 1, aim 1.25
  // and step 0.5, y goes to 1.5 and back to 1.
  if (aim < camera.Position()->Y()) camera.Position()->SetY(float(camera.Position()->Y() - follow.AdjustHeightSpeed));
}

float WheelZoomFactor(float targetDistance, int wheelDelta) {
  // Dividing by 320.0 keeps the fraction; in integers 120 / 320 would be 0 and the factor 1. A
  // negative turn gives less than 1: -120 gives about 0.965.
  return targetDistance >= 1 ? float(std::pow(1.1, wheelDelta / 320.0)) : 1.1f;
}

bool CameraStyleOfText(const std::string& text, TGLCameraStyle& style) {
  static constexpr std::pair<const char*, TGLCameraStyle> kStyles[] = {
      {"Perspective", csPerspective}, {"Orthogonal", csOrthogonal}, {"Ortho2D", csOrtho2D},
      {"Custom", csCustom},           {"InfinitePerspective", csInfinitePerspective}};
  for (auto [name, value] : kStyles)
    if (text == name) {
      style = value;
      return true;
    }
  return false;
}

void TPlayerCharacter::LoadMainCamera() {
  TGLCamera* camera = parts_.MainCamera;
  ReadTable(data_.CDSMainCamera, "Data\\MainCamera.zrd", "", [&](TClientDataSet& table) {
    if (table.IsEmpty()) {
      MessageBox("ERROR: Main Camera not found!", "ERROR", MB_ABORTRETRYIGNORE | MB_ICONERROR);
      // Whichever button is pressed, the camera and cameraFollow_ keep the values they had.
      return;
    }
    auto number = [&](const char* column) { return table.FieldByName(column).AsFloat(); };
    TGLCameraStyle style = camera->CameraStyle();
    if (CameraStyleOfText(table.FieldByName("CameraStyle").AsString(), style)) camera->SetCameraStyle(style);
    camera->SetDepthOfView(float(number("DepthOfView")));
    // The column name is spelled this way in the lookup and must match the table's.
    camera->SetFocalLength(float(number("FocalLenght")));
    camera->SetNearPlaneBias(float(number("NearPlane")));
    camera->SetSceneScale(float(number("SceneScale")));
    // The values fill TCameraFollow by position, so their order must match its fields; two swapped
    // numbers would still compile.
    cameraFollow_ = {number("DistanceToActor"), number("AdjustDistanceSpeed"), number("Height"),
                     number("AdjustHeightSpeed"), table.FieldByName("MouseMove").AsBoolean()};
    camera->SetPositionXYZ(float(number("IniPositionX")), float(number("IniPositionY")),
                           float(number("IniPositionZ")));
  });
}

bool TPlayerCharacter::CameraFollows() const { return state_.CurrentProjectType == kThirdPersonDynamic; }

void TPlayerCharacter::ThirdPersonCameraFollow() {
  if (CameraFollows()) FollowPlayer(*parts_.MainCamera, *parts_.Player, cameraFollow_);
}

}  // namespace kv

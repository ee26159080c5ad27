// The main camera's table, its follow and its zoom.
#include "game/main_camera.h"

#include <cmath>

#include "core/scene/camera.h"
#include "game/data_module.h"
#include "game/main_form.h"
#include "platform/dialogs.h"

namespace kv {

void FollowPlayer(TGLCamera& camera, const TGLBaseSceneObject& player, const TCameraFollow& follow) {
  if (camera.TargetDistance() > follow.DistanceToActor) camera.ScaleDistanceToTarget(float(follow.AdjustDistanceSpeed));
  const double aim = player.Position()->Y() + follow.Height;
  if (aim > camera.Position()->Y()) camera.Position()->SetY(float(camera.Position()->Y() + follow.AdjustHeightSpeed));
  if (aim < camera.Position()->Y()) camera.Position()->SetY(float(camera.Position()->Y() - follow.AdjustHeightSpeed));
}

float WheelZoomFactor(float targetDistance, int wheelDelta) {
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

void TMainForm::LoadMainCamera() {
  ReadTable(dataModule_.CDSMainCamera, "Data\\MainCamera.zrd", "", [&](TClientDataSet& table) {
    if (table.IsEmpty()) {
      MessageBox("ERROR: Main Camera not found!", "ERROR", MB_ABORTRETRYIGNORE | MB_ICONERROR);
      return;
    }
    auto number = [&](const char* column) { return table.FieldByName(column).AsFloat(); };
    TGLCameraStyle style = MainCamera->CameraStyle();
    if (CameraStyleOfText(table.FieldByName("CameraStyle").AsString(), style)) MainCamera->SetCameraStyle(style);
    MainCamera->SetDepthOfView(float(number("DepthOfView")));
    MainCamera->SetFocalLength(float(number("FocalLenght")));
    MainCamera->SetNearPlaneBias(float(number("NearPlane")));
    MainCamera->SetSceneScale(float(number("SceneScale")));
    cameraFollow_ = {number("DistanceToActor"), number("AdjustDistanceSpeed"), number("Height"),
                     number("AdjustHeightSpeed"), table.FieldByName("MouseMove").AsBoolean()};
    MainCamera->SetPositionXYZ(float(number("IniPositionX")), float(number("IniPositionY")),
                               float(number("IniPositionZ")));
  });
}

bool TMainForm::CameraFollows() const { return state_.CurrentProjectType == kThirdPersonDynamic; }

void TMainForm::ThirdPersonCameraFollow(double) {
  if (CameraFollows()) FollowPlayer(*MainCamera, *Player, cameraFollow_);
}

}  // namespace kv

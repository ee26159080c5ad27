// Camera, view and window functions: the viewers' camera, a camera's zoom and target, an immediate
// repaint, the picture's size, the window caption, the frame-rate text, the player character's
// rebuild and the full-screen effect.
#include "core/view/full_screen_viewer.h"
#include "core/view/scene_viewer.h"
#include "gameapi/basic_classes.h"
#include "gameapi/game_access.h"
#include "world/post_effect.h"

namespace kv {

namespace {

void ShowCameraNotFound(TProgramInfo& info) {
  ShowScriptError(info, "Camera \"" + StringParam(info, "CameraName") + "\" not found.");
}

// The object CameraName found, when it is a camera; nullptr after the not-compatible box.
TGLCamera* AsCamera(TProgramInfo& info, TGLBaseSceneObject& object) {
  if (auto* camera = dynamic_cast<TGLCamera*>(&object)) return camera;
  ShowNotCompatible(info, "CameraName");
  return nullptr;
}

// The camera CameraName names; nullptr after the camera's not-found or the not-compatible box.
TGLCamera* CameraParam(TProgramInfo& info) {
  TGLBaseSceneObject* object = LookupObjectParam(info, "CameraName");
  if (!object) ShowCameraNotFound(info);
  return object ? AsCamera(info, *object) : nullptr;
}

// The picture's size: the full-screen resolution while that viewer is on, else the window's; 0
// for a session that no window shows.
int ScreenSize(TProgramInfo& info, bool width) {
  const TGameParts& parts = GameSession(info).Parts();
  if (!parts.GameViewer) return 0;
  if (const TGLFullScreenViewer* full = parts.GLFullScreenViewer1; full && full->Active())
    return width ? full->Width() : full->Height();
  return width ? parts.GameViewer->w() : parts.GameViewer->h();
}

// The scene-effect words and their presets; any other word switches the effect off.
TGLPostEffectPreset ScenePreset(std::string_view word) {
  static constexpr std::pair<std::string_view, TGLPostEffectPreset> kPresets[] = {
      {"None", pepNone},       {"Gray", pepGray},   {"Negative", pepNegative},
      {"Distort", pepDistort}, {"Noise", pepNoise}, {"NightVision", pepNightVision},
      {"Blur", pepBlur}};
  for (const auto& [name, preset] : kPresets)
    if (word == name) return preset;
  return pepNone;
}

}  // namespace

void DeclareViewFunctions(TScrUnit& unit) {
  DeclareGameFunction(unit, "SetCamera", "const CameraName: String", "", [](TProgramInfo& info) {
    TGameSession& game = GameSession(info);
    TGLCamera* camera = StringParam(info, "CameraName") == "MainCamera" ? game.Parts().MainCamera : CameraParam(info);
    if (!camera) return;
    // The viewers are the window's: a session without one has none to point.
    if (game.Parts().GameViewer) game.Parts().GameViewer->SetCamera(camera);
    if (game.Parts().GLFullScreenViewer1) game.Parts().GLFullScreenViewer1->SetCamera(camera);
  });
  DeclareGameFunction(unit, "SetCameraZoom", "const CameraName: String; const Zoom: Float", "", [](TProgramInfo& info) {
    if (TGLCamera* camera = CameraParam(info)) camera->SetFocalLength(SingleParam(info, "Zoom"));
  });
  DeclareGameFunction(unit, "SetCameraTarget", "const CameraName, ObjectName: String", "", [](TProgramInfo& info) {
    // The camera's existence, the target's, then the camera's class, in this order.
    TGLBaseSceneObject* cameraObject = LookupObjectParam(info, "CameraName");
    if (!cameraObject) return ShowCameraNotFound(info);
    TGLBaseSceneObject* target = FindObjectParam(info, "ObjectName");
    if (!target) return;
    if (TGLCamera* camera = AsCamera(info, *cameraObject)) camera->SetTargetObject(target);
  });
  DeclareGameFunction(unit, "RemoveCameraTarget", "const CameraName: String", "", [](TProgramInfo& info) {
    if (TGLCamera* camera = CameraParam(info)) camera->SetTargetObject(nullptr);
  });
  DeclareGameFunction(unit, "DrawScene", "", "", [](TProgramInfo& info) {
    if (TGLSceneViewer* viewer = GameSession(info).Parts().GameViewer) viewer->PaintPendingNow();
  });
  DeclareGameFunction(unit, "GetScreenWidth", "", "Integer",
                      [](TProgramInfo& info) { info.WriteResult(ScreenSize(info, true)); });
  DeclareGameFunction(unit, "GetScreenHeight", "", "Integer",
                      [](TProgramInfo& info) { info.WriteResult(ScreenSize(info, false)); });
  DeclareGameFunction(unit, "SetWindowCaption", "const Text: String", "",
                      [](TProgramInfo& info) { GameSession(info).View().SetCaption(StringParam(info, "Text")); });
  DeclareGameFunction(unit, "ShowFPS", "", "", [](TProgramInfo& info) { GameSession(info).View().ShowFPS(); });
  DeclareGameFunction(unit, "HideFPS", "", "", [](TProgramInfo& info) { GameSession(info).View().HideFPS(); });
  DeclareGameFunction(unit, "ReloadMainActor", "", "",
                      [](TProgramInfo& info) { GameSession(info).Character().Load(); });
  DeclareGameFunction(unit, "SetSceneEffect", "EffectType: String", "", [](TProgramInfo& info) {
    if (auto* effect = dynamic_cast<TGLPostEffect*>(GameSession(info).State().ScenePostEffect))
      effect->SetPreset(ScenePreset(StringParam(info, "EffectType")));
  });
}

}  // namespace kv

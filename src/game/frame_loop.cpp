// The frame loop: what the game does on every cadencer tick, and the frame-rate text.
#include "game/frame_loop.h"

#include "core/view/keyboard.h"
#include "game/main_form.h"
#include "game/md3_set.h"
#include "game/test_run.h"
#include "platform/text_utils.h"
#include "platform/virtual_keys.h"

namespace kv {

TMatrix InterpolateMatrix(const TMatrix& a, const TMatrix& b, float t) {
  TMatrix result;
  const float *pa = a.Data(), *pb = b.Data();
  float* out = result.Data();
  for (int i = 0; i < 16; ++i) out[i] = pa[i] + (pb[i] - pa[i]) * t;
  return result;
}

TObjectScripts* TMainForm::ScriptsOf(TGLBaseSceneObject& object) {
  auto* game = dynamic_cast<IScriptedGameObject*>(&object);
  return game ? &game->Scripts() : nullptr;
}

void TMainForm::GLCadencer1Progress(TObject*, double deltaTime, double newTime) {
  movers_.Advance(deltaTime);
  if (state_.MainActorControlEnabled) KeyboardMoveStep(deltaTime);
  if (state_.AutoMoveState != 0) ScriptedMoveStep(deltaTime);
  // F10 is tested after F11: holding both ends the tick windowed.
  if (IsVirtualKeyHeld(VK_F11) && !GLFullScreenViewer1->Active()) GLFullScreenViewer1->SetFullScreenActive(true);
  if (IsVirtualKeyHeld(VK_F10) && GLFullScreenViewer1->Active()) GLFullScreenViewer1->SetFullScreenActive(false);
  ThirdPersonCameraFollow(deltaTime);
  scripts_.Run(state_.MapScripts.MainLoop.Text, state_.MapScripts.MainLoop.Program, {state_.CurrentMapFile, "MainLoop"});
  if (state_.ProjectActorFormat == "MD3") UpdateMD3Tags();
  GLUserInterface1->ApplyMouseSteering();
  GLUserInterface1->SampleCursor();
  GameViewer->redraw();
  if (testRun_) testRun_->AfterTick(session_, deltaTime, newTime);
}

void TMainForm::UpdateMD3Tags() {
  if (LegsTagList && TorsoTagList) AttachMD3Parts({Legs, Torso, Head, Weapon}, *LegsTagList, *TorsoTagList);
}

void TMainForm::TimerFPSTimer() {
  if (!state_.ShowFPSEnabled) return;
  FPSText->SetText(Format("%.1f FPS", double(GameViewer->CurrentFrameRate())));
  GameViewer->RestartFrameRateCount();
}

void TMainForm::ShowFPS() {
  state_.ShowFPSEnabled = true;
  FPSText->SetVisible(true);
}

void TMainForm::HideFPS() {
  state_.ShowFPSEnabled = false;
  FPSText->SetVisible(false);
}

}  // namespace kv

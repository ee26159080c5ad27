// The game dialog: a window, a text and a face shown over the view, and hidden again.
#include "gameapi/basic_classes.h"
#include "gameapi/game_access.h"
#include "gui/gui_controls.h"
#include "gui/hud_sprite.h"
#include "gui/hud_text.h"
#include "platform/exceptions.h"

namespace kv {

namespace {
// The game state with its dialog objects; before the game start makes them (a map's OnCreate
// script runs earlier) the call ends the script run with a message instead of reaching nothing.
TGameState& DialogState(TProgramInfo& info) {
  TGameState& state = GameSession(info).State();
  if (!state.GameDialogForm || !state.GameDialogText || !state.GameDialogFace)
    throw Exception("The game dialog does not exist before the game has started");
  return state;
}

// Steps 1-3 of ShowGameDialog, which ShowGameMessage shares: the window and the text.
void ShowDialogWindowAndText(TProgramInfo& info) {
  TGameState& state = DialogState(info);
  state.GameDialogForm->SetHeight(SingleParam(info, "dHeight"));
  state.GameDialogForm->SetWidth(SingleParam(info, "dWidth"));
  state.GameDialogForm->Position()->SetX(SingleParam(info, "dX"));
  state.GameDialogForm->Position()->SetY(SingleParam(info, "dY"));
  state.GameDialogForm->SetVisible(true);
  const std::string text = StringParam(info, "Texto");
  const bool autoLine = info.ReadVarValue("AutoLine").AsBoolean();
  const int lineSize = int(info.ReadVarValue("LineSize").AsInteger());
  state.GameDialogText->SetText(autoLine ? RunningGame(info).WrapDialogText(text, lineSize) : text);
  state.GameDialogText->Position()->SetX(SingleParam(info, "TextX"));
  state.GameDialogText->Position()->SetY(SingleParam(info, "TextY"));
  state.GameDialogText->SetVisible(true);
}
}  // namespace

void DeclareDialogFunctions(TScrUnit& unit) {
  DeclareGameFunction(unit, "ShowGameDialog",
                      "const FaceMaterial, Texto: String; const dHeight, dWidth, dX, dY, FaceHeight, FaceWidth, FaceX, "
                      "FaceY, TextX, TextY: Float; const LineSize: Integer; const AutoLine: Boolean",
                      "", [](TProgramInfo& info) {
                        ShowDialogWindowAndText(info);
                        TGLHUDSprite& face = *DialogState(info).GameDialogFace;
                        face.SetHeight(SingleParam(info, "FaceHeight"));
                        face.SetWidth(SingleParam(info, "FaceWidth"));
                        face.Position()->SetX(SingleParam(info, "FaceX"));
                        face.Position()->SetY(SingleParam(info, "FaceY"));
                        face.Material()->SetLibMaterialName(StringParam(info, "FaceMaterial"));
                        face.SetVisible(true);
                      });
  DeclareGameFunction(
      unit, "ShowGameMessage",
      "Texto: String; dHeight, dWidth, dX, dY, TextX, TextY: Float; LineSize: Integer; AutoLine: Boolean", "",
      &ShowDialogWindowAndText);
  DeclareGameFunction(unit, "HideGameDialog", "", "", [](TProgramInfo& info) {
    TGameState& state = DialogState(info);
    state.GameDialogForm->SetVisible(false);
    state.GameDialogText->SetVisible(false);
    state.GameDialogFace->SetVisible(false);
  });
}

}  // namespace kv

// The game start: reads the project table, prepares the GUI skin, the script host and the dialog
// objects, loads the start map with the player character and sets the game going.
#include <cstdio>

#include "core/view/cadencer.h"
#include "game/data_module.h"
#include "game/event_host.h"
#include "game/game_session.h"
#include "game/launch.h"
#include "game/start_faults.h"
#include "gui/gui_controls.h"
#include "gui/gui_layout.h"
#include "gui/hud_sprite.h"
#include "gui/hud_text.h"
#include "gui/windows_bitmap_font.h"
#include "platform/content_path.h"
#include "platform/dialogs.h"
#include "world/dummy_cube.h"
#include "world/post_effect.h"
#include "world/shadow_volume.h"

namespace kv {

bool TGameSession::Start() {
  // 1-2: fresh game state. A session starts once: its light count, destroy list and the FPS,
  // debug and animation flags are as new; their own writers change them later.
  state_.ScenePostEffect = TGLBaseSceneObject::CreateAsChild<TGLPostEffect>(parts_.ShadowVolume);
  character_.EnableMove(true);
  // A copy of the runtime in a folder without its game lacks everything: the project table is
  // named first, as the real fault, before the skin or anything else the folder lacks.
  if (!paths_.Exists(ProjectFileName(state_.ExecutableName))) {
    FailMissingProject();
    return false;
  }
  // 3-5: the game folder was set from the command line; the skin; the script host.
  LoadGuiSkin();
  if (!scripts_.Host()) new TFormEventos(*this);  // owned by the session's owner; it becomes the host
  // 24 comes first: the start map's on-create script may show the game dialog.
  CreateDialogObjects();
  // 6-22
  return ReadProjectAndLoadStartMap() && !state_.GameClosing;
}

void TGameSession::Play() {
  parts_.GLCadencer1->SetEnabled(true);
  state_.GameStarted = true;
  SetKeyReleased(false);
  character_.EnableKeyControl(true);
  character_.SetAutoMove(0);
}

void TGameSession::LoadGuiSkin() {
  parts_.GLGuiLayout1->SetFileName(GameFilePath(paths_, "Data\\Default.layout"));
  parts_.GLGuiLayout1->Material()->Texture()->Image()->LoadFromFile("Data\\DefaultSkin.bmp");
}

void TGameSession::FailStart(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  MessageBox(text, "ERROR", MB_ABORTRETRYIGNORE | MB_ICONERROR);
  view_.FailAndClose();
}

bool TGameSession::ReadProjectAndLoadStartMap() {
  bool started = false;
  ReadTable(
      data_.CDSProjeto, ProjectFileName(state_.ExecutableName), "",
      [&](TClientDataSet& project) {
        // The start map lies inside Mapas\; a name that leaves it is as missing as an absent file.
        const std::string mapName = project.FieldByName("MapaInicial").AsString();
        const std::optional<std::string> mapFile = MapFilePath(mapName);
        SetCurrentMap(mapFile.value_or("Mapas\\" + mapName));
        if (!mapFile || !paths_.Exists(*mapFile)) {
          FailStart("ERROR: Start map \"" + state_.CurrentMapPath + "\" no found!");
          return;
        }
        ApplyProjectRow(project);
        if (!RequiredGameTablesPresent(paths_, state_.ProjectActorFormat)) return view_.FailAndClose();
        LoadMap(*mapFile, TCharacterLoad::Load);
        started = true;
      },
      [&](const std::string&) { FailMissingProject(); });
  return started;
}

void TGameSession::FailMissingProject() {
  std::fprintf(stderr, "%s\n", MissingTableLine(GameFilePath(paths_, ProjectFileName(state_.ExecutableName)), "CDSProjeto").c_str());
  FailStart("ERROR: Project file not found!");
}

void TGameSession::ApplyProjectRow(TClientDataSet& project) {
  auto text = [&](const char* column) { return project.FieldByName(column).AsString(); };
  state_.CurrentProjectType = text("ProjectType");
  if (state_.CurrentProjectType == kThirdPersonDynamic) parts_.MainCamera->MoveUnder(parts_.Scene);
  state_.ProjectActorFormat = text("ActorFormat");
  parts_.Player->SetPositionXYZ(float(project.FieldByName("InitPlayerPosX").AsFloat()),
                                float(project.FieldByName("InitPlayerPosY").AsFloat()),
                                float(project.FieldByName("InitPlayerPosZ").AsFloat()));
  const char* keys[6] = {"KeyUp", "KeyDown", "KeyLeft", "KeyRight", "KeyJump", "KeyAction"};
  for (int i = 0; i < 6; ++i) state_.KeyCodes[i] = CellInteger(project, keys[i]);
  state_.ProjectClipping = project.FieldByName("EnableClipping").AsBoolean();
  state_.ProjectClippingDistance = project.FieldByName("ClippingDistance").AsInteger();
  ApplyProjectFont(project);
  state_.ProjectDebugAllowed = project.FieldByName("Debug").AsBoolean();
  view_.ApplyProject(project);
}

void TGameSession::ApplyProjectFont(TClientDataSet& project) {
  TFont& font = parts_.GLWindowsBitmapFont1->Font();
  font.SetName(project.FieldByName("FontName").AsString());
  font.SetSize(project.FieldByName("FontSize").AsInteger());
  font.SetColor(CellColor(project, "FontColor"));
  font.SetStyle((project.FieldByName("FontBold").AsBoolean() ? unsigned(fsBold) : 0u) |
                (project.FieldByName("FontItalic").AsBoolean() ? unsigned(fsItalic) : 0u) |
                (project.FieldByName("FontUnderline").AsBoolean() ? unsigned(fsUnderline) : 0u));
  if (const std::string standIn = FontStandInText(font); !standIn.empty())
    std::fprintf(stderr, "%s: %s\n", CurrentCellText(project, "FontName").c_str(), standIn.c_str());
  parts_.GLWindowsBitmapFont2->SetFont(font);
}

void TGameSession::CreateDialogObjects() {
  state_.GameDialogForm = TGLBaseSceneObject::CreateAsChild<TGLForm>(parts_.ShadowVolume);
  state_.GameDialogForm->SetVisible(false);
  state_.GameDialogForm->SetBitmapFont(parts_.GLWindowsBitmapFont1);
  state_.GameDialogForm->SetGuiLayout(parts_.GLGuiLayout1);
  state_.GameDialogForm->SetGuiLayoutName("form");
  state_.GameDialogText = TGLBaseSceneObject::CreateAsChild<TGLHUDText>(parts_.ShadowVolume);
  state_.GameDialogText->SetBitmapFont(parts_.GLWindowsBitmapFont1);
  state_.GameDialogText->SetVisible(false);
  state_.GameDialogFace = TGLBaseSceneObject::CreateAsChild<TGLHUDSprite>(parts_.ShadowVolume);
  state_.GameDialogFace->Material()->SetMaterialLibrary(parts_.MaterialLibrary);
  state_.GameDialogFace->SetVisible(false);
}

}  // namespace kv

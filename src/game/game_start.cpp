// The game start: the one-shot step that reads the project table, prepares input, fonts, cursor
// and display, loads the start map and starts the cadencer.
#include <FL/Fl_RGB_Image.H>

#include <cstdio>

#include "core/image/platform_helpers.h"
#include "game/color_text.h"
#include "game/cursor_file.h"
#include "game/data_module.h"
#include "game/event_host.h"
#include "game/launch.h"
#include "game/main_form.h"
#include "game/start_faults.h"
#include "game/test_run.h"
#include "world/post_effect.h"
#include "platform/dialogs.h"
#include "platform/test_hooks.h"

namespace kv {

void TMainForm::InitGameTimer() {
  // 1-2: fresh game state; the timer fires once.
  state_.MapLightCount = 0;
  state_.ScenePostEffect = TGLBaseSceneObject::CreateAsChild<TGLPostEffect>(ShadowVolume);
  state_.PendingDestroyNames.clear();
  state_.ShowFPSEnabled = state_.DebugMode = state_.ScriptAnimationOverride = state_.DebugStepRequested = false;
  initGameArmed_ = false;
  state_.PlayerMoveEnabled = true;
  // A copy of the runtime in a folder without its game lacks everything: the project table is
  // named first, as the real fault, before the skin or anything else the folder lacks.
  if (!GameContentPaths().Exists(ProjectFileName(state_.ExecutableName))) return FailMissingProject();
  // 3-5: the game folder was set from the command line; the skin; the script host.
  LoadGuiSkin();
  if (!scripts_.Host()) new TFormEventos(session_);  // owned by the window; it becomes the session's host
  // 24 comes first: the start map's on-create script may show the game dialog.
  CreateDialogObjects();
  // 6-22
  if (!ReadProjectAndLoadStartMap() || state_.GameClosing) return;
  // 23, 25-26
  SleepMilliseconds(TestHooks().StartPauseMilliseconds);
  GLCadencer1->SetEnabled(true);
  state_.GameStarted = true;
  if (testRun_) testRun_->CadencerStarted(*GLCadencer1);
  state_.WaitKeyReleased = false;
  state_.MainActorControlEnabled = true;
  state_.AutoMoveState = 0;
}

void TMainForm::LoadGuiSkin() {
  GLGuiLayout1->SetFileName(GameFilePath("Data\\Default.layout"));
  GLGuiLayout1->Material()->Texture()->Image()->LoadFromFile("Data\\DefaultSkin.bmp");
}

void TMainForm::FailStart(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  MessageBox(text, "ERROR", MB_ABORTRETRYIGNORE | MB_ICONERROR);
  FailAndClose();
}

bool TMainForm::ReadProjectAndLoadStartMap() {
  bool started = false;
  ReadTable(
      dataModule_.CDSProjeto, ProjectFileName(state_.ExecutableName), "",
      [&](TClientDataSet& project) {
        // The start map lies inside Mapas\; a name that leaves it is as missing as an absent file.
        const std::string mapName = project.FieldByName("MapaInicial").AsString();
        const std::optional<std::string> mapFile = MapFilePath(mapName);
        state_.CurrentMapFile = mapFile.value_or("Mapas\\" + mapName);
        state_.CurrentMapPath = GameFilePath(state_.CurrentMapFile);
        if (!mapFile || !GameContentPaths().Exists(*mapFile)) {
          FailStart("ERROR: Start map \"" + state_.CurrentMapPath + "\" no found!");
          return;
        }
        ApplyProjectRow(project);
        if (!RequiredGameTablesPresent(state_.ProjectActorFormat)) return FailAndClose();
        LoadStartMap();
        started = true;
      },
      [&](const std::string&) { FailMissingProject(); });
  return started;
}

void TMainForm::FailMissingProject() {
  std::fprintf(stderr, "%s\n", MissingTableLine(GameFilePath(ProjectFileName(state_.ExecutableName)), "CDSProjeto").c_str());
  FailStart("ERROR: Project file not found!");
}

void TMainForm::ApplyProjectRow(TClientDataSet& project) {
  auto text = [&](const char* column) { return project.FieldByName(column).AsString(); };
  auto flag = [&](const char* column) { return project.FieldByName(column).AsBoolean(); };
  state_.CurrentProjectType = text("ProjectType");
  if (state_.CurrentProjectType == "Third Person Dynamic") MainCamera->MoveUnder(Scene);
  state_.ProjectActorFormat = text("ActorFormat");
  Player->SetPositionXYZ(float(project.FieldByName("InitPlayerPosX").AsFloat()),
                         float(project.FieldByName("InitPlayerPosY").AsFloat()),
                         float(project.FieldByName("InitPlayerPosZ").AsFloat()));
  const char* keys[6] = {"KeyUp", "KeyDown", "KeyLeft", "KeyRight", "KeyJump", "KeyAction"};
  for (int i = 0; i < 6; ++i) state_.KeyCodes[i] = CellInteger(project, keys[i]);
  state_.ProjectClipping = flag("EnableClipping");
  state_.ProjectClippingDistance = project.FieldByName("ClippingDistance").AsInteger();
  ApplyProjectFont(project);
  LoadGameCursor();
  if (flag("MouseVisible")) ShowMouseCursor(true);
  if (flag("MouseLock")) GLUserInterface1->BeginMouseSteering();
  GLUserInterface1->SetMouseSpeed(float(project.FieldByName("MouseSpeed").AsInteger()));
  const std::string resolution = text("Resolucao");
  const bool small = resolution == "640x480", large = resolution == "1024x768";
  GLFullScreenViewer1->SetWidth(small ? 640 : large ? 1024 : 800);
  GLFullScreenViewer1->SetHeight(small ? 480 : large ? 768 : 600);
  state_.ProjectDebugAllowed = flag("Debug");
  if (flag("FullScreen")) GLFullScreenViewer1->SetFullScreenActive(true);
}

void TMainForm::ApplyProjectFont(TClientDataSet& project) {
  TFont& font = GLWindowsBitmapFont1->Font();
  font.SetName(project.FieldByName("FontName").AsString());
  font.SetSize(project.FieldByName("FontSize").AsInteger());
  font.SetColor(CellColor(project, "FontColor"));
  font.SetStyle((project.FieldByName("FontBold").AsBoolean() ? unsigned(fsBold) : 0u) |
                (project.FieldByName("FontItalic").AsBoolean() ? unsigned(fsItalic) : 0u) |
                (project.FieldByName("FontUnderline").AsBoolean() ? unsigned(fsUnderline) : 0u));
  GLWindowsBitmapFont2->SetFont(font);
}

void TMainForm::LoadGameCursor() {
  const std::optional<std::string> file = GameContentPaths().TryResolve("Data\\Cursos.cur");
  if (!file) return;
  try {
    const TCursorImage cursor = LoadCursorFile(*file);
    Fl_RGB_Image image(cursor.Rgba.data(), cursor.Width, cursor.Height, 4);
    GameViewer->cursor(&image, cursor.HotSpotX, cursor.HotSpotY);
    state_.CustomCursor = true;
  } catch (const Exception& error) {
    // An unreadable cursor file keeps the default cursor.
    std::fprintf(stderr, "%s\n", error.what());
  }
}

void TMainForm::LoadStartMap() {
  // The map loader, the child and effect lists, the environment, the materials, the player
  // character with its camera and the material assignment, in this order.
  session_.MapLoader().LoadMapScene(state_.CurrentMapFile);
  session_.ApplyMapPasses();
  session_.LoadMaterials();
  LoadMainCharacter();
  session_.ApplyMapMaterials(state_.CurrentMapFile);
}

void TMainForm::CreateDialogObjects() {
  state_.GameDialogForm = TGLBaseSceneObject::CreateAsChild<TGLForm>(ShadowVolume);
  state_.GameDialogForm->SetVisible(false);
  state_.GameDialogForm->SetBitmapFont(GLWindowsBitmapFont1);
  state_.GameDialogForm->SetGuiLayout(GLGuiLayout1);
  state_.GameDialogForm->SetGuiLayoutName("form");
  state_.GameDialogText = TGLBaseSceneObject::CreateAsChild<TGLHUDText>(ShadowVolume);
  state_.GameDialogText->SetBitmapFont(GLWindowsBitmapFont1);
  state_.GameDialogText->SetVisible(false);
  state_.GameDialogFace = TGLBaseSceneObject::CreateAsChild<TGLHUDSprite>(ShadowVolume);
  state_.GameDialogFace->Material()->SetMaterialLibrary(MaterialLibrary);
  state_.GameDialogFace->SetVisible(false);
}

}  // namespace kv

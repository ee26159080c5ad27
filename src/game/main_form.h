// TMainForm: the game's main window ("Game", 792 x 568) with every component it owns, the fixed
// scene tree below the scene root, the game state of the running game, and the game start: a
// one-shot timer that reads the project table, prepares fonts, cursor and input, loads the start
// map and finally starts the cadencer. Closing the window ends the program.
#pragma once
#include <FL/Fl_Window.H>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/material/material_library.h"
#include "core/scene/camera.h"
#include "core/scene/scene_graph.h"
#include "core/view/cadencer.h"
#include "core/view/full_screen_viewer.h"
#include "core/view/scene_viewer.h"
#include "collision/dce_manager.h"
#include "collision/navigator.h"
#include "collision/user_interface.h"
#include "game/game_mover.h"
#include "game/event_host.h"
#include "game/game_object.h"
#include "game/material_assignment.h"
#include "game/shader_step.h"
#include "game/map_loader.h"
#include "game/map_scripts.h"
#include "game/map_switch.h"
#include "game/script_calls.h"
#include "game/stand_ins/stand_ins.h"
#include "gui/hud_sprite.h"
#include "gui/hud_text.h"
#include "gui/windows_bitmap_font.h"
#include "platform/component.h"
#include "world/cube.h"
#include "world/dummy_cube.h"
#include "world/height_data.h"
#include "world/shadow_volume.h"

namespace kv {

class TDataModule1;
class TClientDataSet;
class TTestRun;

// The variables of the main window's module that the game start sets and the game uses.
struct TGameState {
  std::string GameFolder;          // the executable's folder, ending in '/'
  std::string ExecutableName;      // the executable's file name as the game sees it
  std::string CurrentMapPath;      // GameFolder + "Mapas\" + the start map, as boxes show it
  std::string CurrentMapFile;      // the same inside the game folder ("Mapas\Start.zrm")
  std::string CurrentProjectType;
  std::string ProjectActorFormat;  // "MD3": the three-part character
  int32_t KeyCodes[6] = {};        // virtual keys: up, down, left, right, jump, action
  bool ProjectClipping = false;
  int32_t ProjectClippingDistance = 0;
  bool ProjectDebugAllowed = false;
  bool PlayerMoveEnabled = false;
  bool MainActorControlEnabled = false;
  int32_t AutoMoveState = 0;
  bool WaitKeyReleased = false;
  bool ShowFPSEnabled = false, DebugMode = false, DebugStepRequested = false, ScriptAnimationOverride = false;
  // The current map: its own scripts, its light count and its first light (written by the map loader).
  TMapScripts MapScripts;
  int32_t MapLightCount = 0;
  TGLLightSource* MapShaderLight = nullptr;
  bool GameStarted = false;        // the game start finished: frames run
  bool GameClosing = false;        // set by FormClose
  bool CustomCursor = false;       // Data\Cursos.cur was loaded as cursor 1
  int VideoNotifyCount = 0;
  std::vector<std::string> PendingDestroyNames;
  std::string CollidedName1, CollidedName2;  // the two objects of the last collision
  TGLBaseSceneObject* ScenePostEffect = nullptr;
  TStandInForm* GameDialogForm = nullptr;
  TGLHUDText* GameDialogText = nullptr;
  TGLHUDSprite* GameDialogFace = nullptr;
};

// How the program ends: 0 when the window was closed, 1 when the game could not start or an
// error ended it.
enum class TGameExit { Closed = 0, Failed = 1 };

class TMainForm : public TComponent {
  KV_CLASS(TMainForm)
public:
  // Creates the window, its components and the fixed scene tree, then runs FormCreate.
  TMainForm(TComponent* owner, TDataModule1& dataModule, std::string gameFolder, std::string executableName);
  ~TMainForm() override;

  // Shows the window (the game start runs from the message loop once it is shown).
  void Show();
  // Closes the window, which ends the program (FormClose first); asked for while a script runs,
  // it happens once the run has ended.
  void Close();
  // Closes after a failure: the program then ends with TGameExit::Failed.
  void FailAndClose();
  TGameExit ExitStatus() const { return exit_; }
  Fl_Window& Window() { return *window_; }
  TGameState& State() { return state_; }
  const TGameState& State() const { return state_; }
  // The running object movers, advanced every frame.
  TGameMovers& Movers() { return movers_; }
  // What the game objects' per-frame handlers need of the game.
  TGameObjectContext ObjectContext() const;
  // The material table into MaterialLibrary, with shaders while the map has lights.
  void LoadMaterials();
  // Links the objects of a map file ("Mapas\Start.zrm") below Scene to their library materials.
  void ApplyMapMaterials(std::string_view mapFile);
  std::string GetMaterialNameByCode(int32_t code);
  // The shader objects of the run.
  TGameShaders& GameShaders() { return *gameShaders_; }
  // The game object classes the material assignment links, in the order it tests them.
  TMaterialLinkTable MaterialLinkClasses;
  // What the game asks of the script event host.
  TGameScriptCalls& ScriptCalls() { return scriptCalls_; }
  // The map loader over this window's scene, tables and game state.
  TMapLoader MapLoader();
  // The map switch (the script function LoadMap and its timer).
  TMapSwitch& MapSwitch() { return *mapSwitch_; }
  // Hooks of automated runs (ticks, dumps, screenshots); nullptr for none.
  void SetTestRun(TTestRun* run) { testRun_ = run; }

  // ---- Components ----
  TGLSceneViewer* GameViewer = nullptr;
  TGLFullScreenViewer* GLFullScreenViewer1 = nullptr;
  TGLSceneGraph* GameScene = nullptr;
  TGLCadencer* GLCadencer1 = nullptr;
  TGLNavigator* GLNavigator1 = nullptr;
  TGLUserInterface* GLUserInterface1 = nullptr;
  TGLDCEManager *GLDCEManager1 = nullptr, *GLDCEManager2 = nullptr, *GLDCEManager3 = nullptr;
  TGLMaterialLibrary *GLMaterialLibrary1 = nullptr, *MaterialLibrary = nullptr, *MatLib = nullptr;
  TGLBitmapHDS* GLBitmapHDS1 = nullptr;
  TStandInSoundLibrary* SoundLibrary = nullptr;
  TStandInSoundManager* GLSMFMOD1 = nullptr;
  TStandInGuiLayout* GLGuiLayout1 = nullptr;
  TGLWindowsBitmapFont *GLWindowsBitmapFont1 = nullptr, *GLWindowsBitmapFont2 = nullptr,
                       *GLWindowsBitmapFont3 = nullptr;
  TStandInMediaPlayer* MediaPlayer1 = nullptr;
  TFormEventos* FormEventos = nullptr;  // the script host window, made by the game start

  // ---- The fixed scene tree ----
  TGLShadowVolume* ShadowVolume = nullptr;
  TGLDummyCube* Player = nullptr;
  TStandInActor *Legs = nullptr, *Torso = nullptr, *Head = nullptr, *Weapon = nullptr, *MainActor = nullptr;
  TGLCube* PActor = nullptr;
  TGLCamera* MainCamera = nullptr;
  TGLDummyCube* Scene = nullptr;
  TGLHUDText *FPSText = nullptr, *GLHUDText1 = nullptr;

  // ---- Handlers ----
  void FormCreate();
  void FormClose();
  // The game start (see game_start.cpp).
  void InitGameTimer();
  void LoadGuiSkin();
  void VideoNotifyHandler(TStandInMediaPlayer* player);
  void GLCadencer1Progress(TObject* sender, double deltaTime, double newTime);

private:
  void CreateComponents();
  void CreateMovementComponents();
  void CreateFonts();
  void CreateSceneTree();
  void CreateScriptCalls();
  // Steps 6-22 of the game start: the project table's settings and the start map.
  bool ReadProjectAndLoadStartMap();
  void ApplyProjectRow(TClientDataSet& project);
  void ApplyProjectFont(TClientDataSet& project);
  void LoadGameCursor();
  // Step 21: the start map with everything that belongs to it.
  void LoadStartMap();
  void CreateDialogObjects();
  // The missing-project and missing-start-map boxes: caption "ERROR", also on stderr.
  void FailStart(const std::string& text);

  TDataModule1& dataModule_;
  TGameState state_;
  std::unique_ptr<Fl_Window> window_;
  TTestRun* testRun_ = nullptr;
  TGameMovers movers_;
  std::unique_ptr<TGameShaders> gameShaders_;
  TGameScriptCalls scriptCalls_;  // through FormEventos
  std::unique_ptr<TMapSwitch> mapSwitch_;
  TGameExit exit_ = TGameExit::Closed;
  bool initGameArmed_ = false;
};

// Shows an exception that escaped to the message loop as the application's default box (the
// application title as caption, the error icon, its message) and writes the message to stderr.
void ShowException(const std::exception& error);

}  // namespace kv

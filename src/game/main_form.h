// TMainForm: the game's main window ("Game", 792 x 568) with every component it owns, the fixed
// scene tree below the scene root, the game state of the running game, and the game start: a
// one-shot timer that reads the project table, prepares fonts, cursor and input, loads the start
// map and finally starts the cadencer. Closing the window ends the program.
#pragma once
#include <FL/Fl_Window.H>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/material/material_library.h"
#include "core/scene/camera.h"
#include "core/scene/scene_graph.h"
#include "core/view/cadencer.h"
#include "core/view/full_screen_viewer.h"
#include "core/view/scene_viewer.h"
#include "mesh/actor.h"
#include "mesh/formats/md3_file.h"
#include "collision/dce_manager.h"
#include "collision/navigator.h"
#include "collision/user_interface.h"
#include "game/game_mover.h"
#include "game/event_host.h"
#include "game/game_object.h"
#include "game/main_camera.h"
#include "game/material_assignment.h"
#include "game/object_watch.h"
#include "game/player_movement.h"
#include "game/shader_step.h"
#include "game/map_loader.h"
#include "game/map_name_index.h"
#include "game/map_scripts.h"
#include "game/map_switch.h"
#include "game/script_calls.h"
#include "game/stand_ins/stand_ins.h"
#include "gui/gui_control.h"
#include "gui/gui_controls.h"
#include "gui/gui_layout.h"
#include "gui/hud_sprite.h"
#include "gui/hud_text.h"
#include "gui/windows_bitmap_font.h"
#include "platform/component.h"
#include "platform/media_player.h"
#include "platform/panel.h"
#include "sound/sm_fmod.h"
#include "sound/sound_library.h"
#include "world/cube.h"
#include "world/dummy_cube.h"
#include "world/height_data.h"
#include "world/shadow_volume.h"

namespace kv {

class TDataModule1;
class TFormDebug;
class TClientDataSet;
class TTestRun;
class TProgram;

// The places of the project's keys in TGameState::KeyCodes.
enum TGameKey { gkUp, gkDown, gkLeft, gkRight, gkJump, gkAction };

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
  int32_t AutoMoveState = 0;       // 0 none, 1 walk, 2 run, 3 walk back, 4 turn left, 5 turn right
  int32_t WaitKeyCode = 0;         // the key a script waits for ...
  bool WaitKeyReleased = false;    // ... and the latch its release sets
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
  std::string CollidedName1, CollidedName2;  // the two objects of the last reported contact
  int32_t LastMouseX = 0, LastMouseY = 0;    // the previous mouse position in a viewer
  TObjectWatch FocusedGuiObject;             // picked by the last click; keys go to it when it is an edit
  TGLBaseSceneObject* ScenePostEffect = nullptr;
  TGLForm* GameDialogForm = nullptr;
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
  // The passes that follow the map loader on the current map: its child lists, its effect lists,
  // then its environment.
  void ApplyMapPasses();
  // The material table into MaterialLibrary, with shaders while the map has lights.
  void LoadMaterials();
  // Links the objects of a map file ("Mapas\Start.zrm") below Scene to their library materials.
  void ApplyMapMaterials(std::string_view mapFile);
  std::string GetMaterialNameByCode(int32_t code);
  // The Codigo of the fire (lightning) effect row of that name; -1 when none, or after the
  // missing-file box.
  int32_t FireEffectCodeByName(const std::string& name);
  int32_t RayEffectCodeByName(const std::string& name);
  // The shader objects of the run.
  TGameShaders& GameShaders() { return *gameShaders_; }
  // The game object classes the material assignment links, in the order it tests them.
  TMaterialLinkTable MaterialLinkClasses;
  // What the game asks of the script event host.
  TGameScriptCalls& ScriptCalls() { return scriptCalls_; }
  // The game's data tables.
  TDataModule1& DataModule() { return dataModule_; }
  // The map loader over this window's scene, tables and game state.
  TMapLoader MapLoader();
  // The parts of the window a map is built into.
  TMapWorld MapWorld();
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
  TGLSoundLibrary* SoundLibrary = nullptr;
  TGLSMFMOD* GLSMFMOD1 = nullptr;  // active from the window's creation on; listens at Player
  TGLGuiLayout* GLGuiLayout1 = nullptr;
  TGLWindowsBitmapFont *GLWindowsBitmapFont1 = nullptr, *GLWindowsBitmapFont2 = nullptr,
                       *GLWindowsBitmapFont3 = nullptr;
  TPanel* VideoPanel = nullptr;          // hidden; PlayVideo shows it centred on the view
  TMediaPlayer* MediaPlayer1 = nullptr;  // display VideoPanel
  TFormEventos* FormEventos = nullptr;  // the script host window, made by the game start
  TFormDebug* FormDebug = nullptr;  // the script debug window, shown by F12 in projects that allow debugging
  // Runs the game's compiled scripts in place of the event host when set (tests record runs).
  TRunGameScript ScriptRunner;

  // ---- The fixed scene tree ----
  TGLShadowVolume* ShadowVolume = nullptr;
  // The scripts' look-ups of objects by name below ShadowVolume.
  TSceneNameLookup ObjectNames;
  TGLDummyCube* Player = nullptr;
  TGLActor *Legs = nullptr, *Torso = nullptr, *Head = nullptr, *Weapon = nullptr, *MainActor = nullptr;
  TGLCube* PActor = nullptr;
  TGLCamera* MainCamera = nullptr;
  TGLDummyCube* Scene = nullptr;
  TGLHUDText *FPSText = nullptr, *GLHUDText1 = nullptr;

  // ---- Handlers ----
  void FormCreate();
  void FormClose();
  // ---- Frame loop (frame_loop.cpp) ----
  // The frame handler: movement, the full-screen keys, the camera follow, the map's every-frame
  // script, the MD3 tags, mouse look and the repaint request, in this order.
  void GLCadencer1Progress(TObject* sender, double deltaTime, double newTime);
  // Every second: "%.1f FPS" of the game viewer into FPSText while ShowFPSEnabled.
  void TimerFPSTimer();
  // The script functions ShowFPS and HideFPS: the flag first, then FPSText's visibility.
  void ShowFPS();
  void HideFPS();
  // Attaches Torso to the legs' "tag_torso", Head and Weapon to the torso's "tag_head" and
  // "tag_weapon", each blended between the current and following frame.
  void UpdateMD3Tags();
  // Runs a compiled game script through the script event host (ScriptRunner when set) when its
  // source text is not empty and it has a program.
  void RunGameScript(const std::string& source, std::shared_ptr<TProgram> program) const;
  void RunGameScript(const std::shared_ptr<TProgram>& program) const;
  // The scripts of a game object; nullptr for other scene objects.
  static TObjectScripts* ScriptsOf(TGLBaseSceneObject& object);
  // ---- Player movement (player_movement.cpp) ----
  void KeyboardMoveStep(double d) { kv::KeyboardMoveStep(PlayerBody(), moveValues_, state_, d); }
  void ScriptedMoveStep(double d) { kv::ScriptedMoveStep(PlayerBody(), moveValues_, state_, d); }
  TPlayerBody PlayerBody() const { return {Player, GLNavigator1, MainActor, Legs, Torso}; }
  TPlayerMoveValues& MoveValues() { return moveValues_; }
  // ---- Player character (player_character.cpp) ----
  // Reads Data\MainChar.zrd: the single mesh from the Modelo blob (its format by FileName's
  // extension), its material, placement, animations and forces, Player's collider; then the
  // camera. A missing table shows its box and loads nothing; an empty one shows
  // "ERROR: Main Actor no found!" and closes the window.
  // "MD3" projects read Data\MainCharMD3.zrd instead: MatLib emptied, the set of Data\Actor into
  // Legs, Torso and Head, Player's scale and angles, Legs' position, the ten animations, the
  // forces, the collider (friction 0.5); then the camera. A missing or damaged set file raises
  // the reader's error naming it (no camera then).
  void LoadMainCharacter();
  // The player's MD3 set from MainCharFolder: models, new tag lists, skins, animations.
  void LoadMD3CharacterSet();
  // The MD3 player's folder in the game folder.
  static constexpr const char* kMainCharFolder = "Data\\Actor";
  // The tag lists of the MD3 player's lower.md3 and upper.md3; none before its first load.
  std::unique_ptr<TMD3TagList> LegsTagList, TorsoTagList;
  // ---- Main camera (main_camera.cpp) ----
  // Reads Data\MainCamera.zrd: style, depth of view, focal length, near-plane bias, scene scale,
  // the follow values and the start position; a missing or empty table keeps the camera as it is.
  void LoadMainCamera();
  // The follow step, in "Third Person Dynamic" projects only.
  void ThirdPersonCameraFollow(double d);
  bool CameraFollows() const;
  const TCameraFollow& CameraFollow() const { return cameraFollow_; }
  // ---- Input (input_handlers.cpp) ----
  // The wheel of both viewers: zooms the following camera (WheelDelta 120 a notch).
  void FormMouseWheel(int wheelDelta);
  // Both viewers: a left drag orbits the following camera; the position is kept for the next move.
  void GameViewerMouseMove(TShiftState shift, int x, int y);
  // Buttons 1 left, 2 middle, 3 right; x, y in the viewer's pixels.
  void GameViewerMouseDown(int button, int x, int y);
  void GameViewerMouseUp(int button, int x, int y);
  void GLFullScreenViewer1MouseDown(int button, int x, int y);
  void GLFullScreenViewer1MouseUp(int button, int x, int y);
  // Keys of both windows by virtual-key code (0 for keys without one).
  void FormKeyDown(int virtualKey);
  void FormKeyPress(char key);
  void FormKeyUp(int virtualKey);
  // The main window's own events (wheel and keys); 1 when handled.
  int HandleWindowEvent(int event);
  // ---- Collisions (collision_handling.cpp) ----
  // Every contact of both managers: the names, the map's collision script, then the collision and
  // (while the action key is held) interaction scripts of the game object touching "Player".
  void GLDCEManager1Collision(TObject* sender, TGLBaseSceneObject* object1, TGLBaseSceneObject* object2);
  // ---- Loading screen (loading_screen.cpp) ----
  // Unless "LoadImg" exists below Scene: the HUD sprite "LoadImg" below Scene, centred on
  // GameViewer and as large as it, with the library material `materialName`, and its child HUD
  // text "LoadText" at `textPosition` (viewer pixels) in the second font with `textColor` (a
  // platform colour); then GameViewer paints at once.
  void CreateLoadingScreen(const std::string& materialName, const std::string& text, TAffineVector3f textPosition,
                           uint32_t textColor);
  // Frees "LoadImg" and its text when it exists below Scene.
  void FreeLoadingScreen();
  // The game start (see game_start.cpp).
  void InitGameTimer();
  void LoadGuiSkin();
  // Counts the media player's notifications: at the second (the video's Open, then the end of its
  // Play) it closes the player and hides VideoPanel; it asks for the next one every time.
  void VideoNotifyHandler(TMediaPlayer* player);

private:
  void ConnectInputHandlers();
  void LoadSingleMeshCharacter(TClientDataSet& table, std::string_view model);
  void LoadMD3Character();
  // MoveForce, RunForce, JumpForce, TurnForce, JumpHeight and JumpSpeed of the current row.
  void StoreForces(TClientDataSet& table);
  // Player's dynamic collider on GLDCEManager1 with the row's collision size; its contacts push.
  void SetUpPlayerCollider(TClientDataSet& table, float friction);
  void ConnectCollisionHandlers();
  static TShiftState EventShiftState();
  // The object's click script, when it has one.
  void RunClickScript(TGLBaseSceneObject& object);
  // A following camera closer than 1 to its target moves out by kMouseUpZoomFactor.
  void PushCameraOffTarget();
  void CreateComponents();
  void CreateMovementComponents();
  void CreateFonts();
  void CreateSceneTree();
  void StartSound();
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
  TPlayerMoveValues moveValues_;
  TCameraFollow cameraFollow_;
  // The GUI button whose click event the last full-screen press fired (its release runs no more).
  TObjectWatch fullScreenPressClicked_;
};

// Shows an exception that escaped to the message loop as the application's default box (the
// application title as caption, the error icon, its message) and writes the message to stderr.
void ShowException(const std::exception& error);

}  // namespace kv

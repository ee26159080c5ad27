// TMainForm: the game's main window ("Game", 792 x 568) with every component it owns, the fixed
// scene tree below the scene root (TGameParts), its handlers, and the game start: a one-shot timer
// that reads the project table, prepares fonts, cursor and input, loads the start map and finally
// starts the cadencer. It owns the running game (TGameSession) and shows it. Closing the window
// ends the program.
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
#include "game/game_parts.h"
#include "game/game_session.h"
#include "game/game_view.h"
#include "game/main_camera.h"
#include "game/player_movement.h"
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
class TClientDataSet;
class TTestRun;

// How the program ends: 0 when the window was closed, 1 when the game could not start or an
// error ended it.
enum class TGameExit { Closed = 0, Failed = 1 };

class TMainForm : public TComponent, public TGameParts, public IGameView {
  KV_CLASS(TMainForm)
public:
  // Creates the window, its components and the fixed scene tree, then runs FormCreate.
  TMainForm(TComponent* owner, TDataModule1& dataModule, std::string gameFolder, std::string executableName);
  ~TMainForm() override;

  // Shows the window (the game start runs from the message loop once it is shown).
  void Show();
  // Closes the window, which ends the program (FormClose first); asked for while a script runs,
  // it happens once the run has ended.
  void Close() override;
  // Closes after a failure: the program then ends with TGameExit::Failed.
  void FailAndClose() override;
  bool CloseAsked() override;
  void SetCaption(const std::string& text) override;
  TGameExit ExitStatus() const { return exit_; }
  Fl_Window& Window() { return *window_; }
  // The running game this window shows.
  TGameSession& Session() { return session_; }
  TGameState& State() { return state_; }
  const TGameState& State() const { return state_; }
  // Hooks of automated runs (ticks, dumps, screenshots); nullptr for none.
  void SetTestRun(TTestRun* run) { testRun_ = run; }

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
  void ShowFPS() override;
  void HideFPS() override;
  // Attaches Torso to the legs' "tag_torso", Head and Weapon to the torso's "tag_head" and
  // "tag_weapon", each blended between the current and following frame.
  void UpdateMD3Tags();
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
  void LoadMainCharacter() override;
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
                           uint32_t textColor) override;
  // Frees "LoadImg" and its text when it exists below Scene.
  void FreeLoadingScreen() override;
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
  // The project table's missing-file line on stderr, then FailStart's box.
  void FailMissingProject();

  TDataModule1& dataModule_;
  TGameSession session_;
  // The parts of the session the handlers use most.
  TGameState& state_ = session_.State();
  TGameMovers& movers_ = session_.Movers();
  TGameScripts& scripts_ = session_.Scripts();
  std::unique_ptr<Fl_Window> window_;
  TTestRun* testRun_ = nullptr;
  TGameExit exit_ = TGameExit::Closed;
  bool initGameArmed_ = false;
  TPlayerMoveValues moveValues_;
  TCameraFollow cameraFollow_;
  // The GUI button whose click event the last full-screen press fired (its release runs no more).
  TObjectWatch fullScreenPressClicked_;
};

}  // namespace kv

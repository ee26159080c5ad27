// TMainForm: the game's main window ("Game", 792 x 568) with the view's parts it owns (the viewers,
// the mouse steering, the sound manager, the video panel and its player) and its handlers: it
// shows the world of the running game (TGameSession), which it owns, forwards input and ticks to
// it, and arms the game start, a one-shot timer that runs the session's start and then sets the
// game going. Closing the window ends the program.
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

class TMainForm : public TComponent, public IGameView {
  KV_CLASS(TMainForm)
public:
  // Makes the session of the game in `gameFolder` (see TGameSession), then the window and the
  // view's parts, which it hands to the session's parts; then runs FormCreate.
  TMainForm(TComponent* owner, TDataModule1& dataModule, std::string gameFolder, std::string executableName,
            TWorkingFolder workingFolder = TWorkingFolder::Keep);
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
  // The world's parts and the window's.
  TGameParts& Parts() { return parts_; }
  TGameState& State() { return state_; }
  const TGameState& State() const { return state_; }
  // Hooks of automated runs (ticks, dumps, screenshots); nullptr for none.
  void SetTestRun(TTestRun* run) { testRun_ = run; }

  // ---- Handlers ----
  void FormCreate();
  void FormClose();
  // ---- Frame loop ----
  // The frame handler: the session's tick, then the full-screen keys, mouse look and the repaint
  // request.
  void GLCadencer1Progress(TObject* sender, double deltaTime, double newTime);
  // Every second: "%.1f FPS" of the game viewer into FPSText while ShowFPSEnabled.
  void TimerFPSTimer();
  // The script functions ShowFPS and HideFPS: the flag first, then FPSText's visibility.
  void ShowFPS() override;
  void HideFPS() override;
  // The project row's cursor, mouse, resolution and full screen.
  void ApplyProject(TClientDataSet& project) override;
  // ---- Input (main_form_input.cpp) ----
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
  // ---- Loading screen (main_form_loading_screen.cpp) ----
  // Unless "LoadImg" exists below Scene: the HUD sprite "LoadImg" below Scene, centred on
  // GameViewer and as large as it, with the library material `materialName`, and its child HUD
  // text "LoadText" at `textPosition` (viewer pixels) in the second font with `textColor` (a
  // platform colour); then GameViewer paints at once.
  void CreateLoadingScreen(const std::string& materialName, const std::string& text, TAffineVector3f textPosition,
                           uint32_t textColor) override;
  // Frees "LoadImg" and its text when it exists below Scene.
  void FreeLoadingScreen() override;
  void RestartVideoNotifyCount() override { videoNotifyCount_ = 0; }
  const TComponent* ViewComponents() const override { return this; }
  // The game start: the session's start, then the game goes.
  void InitGameTimer();
  // Counts the media player's notifications: at the second (the video's Open, then the end of its
  // Play) it closes the player and hides VideoPanel; it asks for the next one every time.
  void VideoNotifyHandler(TMediaPlayer* player);

private:
  void ConnectInputHandlers();
  static TShiftState EventShiftState();
  // A following camera closer than 1 to its target moves out by kMouseUpZoomFactor.
  void PushCameraOffTarget();
  void CreateViewComponents();
  void StartSound();
  void LoadGameCursor();

  TDataModule1& dataModule_;
  TGameSession session_;
  // The parts of the session the handlers use most.
  TGameParts& parts_ = session_.Parts();
  TGameState& state_ = session_.State();
  TGameMovers& movers_ = session_.Movers();
  TGameScripts& scripts_ = session_.Scripts();
  std::unique_ptr<Fl_Window> window_;
  TTestRun* testRun_ = nullptr;
  TGameExit exit_ = TGameExit::Closed;
  bool initGameArmed_ = false;
  int videoNotifyCount_ = 0;  // the media player's notifications since the video opened
  // The GUI button whose click event the last full-screen press fired (its release runs no more).
  TObjectWatch fullScreenPressClicked_;
};

}  // namespace kv

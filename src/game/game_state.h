// TGameState: the settings the project table gives the running game and the state the game keeps
// between events (the current map and its scripts, input latches, the last contact, the dialog).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/map_scripts.h"
#include "game/object_watch.h"

namespace kv {

class TGLBaseSceneObject;
class TGLForm;
class TGLHUDSprite;
class TGLHUDText;
class TGLLightSource;

// The places of the project's keys in TGameState::KeyCodes.
enum TGameKey { gkUp, gkDown, gkLeft, gkRight, gkJump, gkAction };

// The variables the game start sets and the game uses.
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
  std::vector<std::string> PendingDestroyNames;
  std::string CollidedName1, CollidedName2;  // the two objects of the last reported contact
  int32_t LastMouseX = 0, LastMouseY = 0;    // the previous mouse position in a viewer
  TObjectWatch FocusedGuiObject;             // picked by the last click; keys go to it when it is an edit
  TGLBaseSceneObject* ScenePostEffect = nullptr;
  TGLForm* GameDialogForm = nullptr;
  TGLHUDText* GameDialogText = nullptr;
  TGLHUDSprite* GameDialogFace = nullptr;
};

}  // namespace kv

// TGameSession: the running game. It owns the game folder's path resolver, the world the game is
// played in (TGameWorld), the game's state and services (the settings and state of the play, the
// running movers, the shader objects, the road of the scripts, the map switch and the name
// look-up of the scene) and the player character, and reaches the data tables. Loaders, handlers
// and the script functions take the session. A window (the main window) owns it and shows it, or
// it plays without one: an IGameView need not be a window.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_mover.h"
#include "game/game_object.h"
#include "game/game_parts.h"
#include "game/game_scripts.h"
#include "game/game_state.h"
#include "game/game_view.h"
#include "game/game_world.h"
#include "game/map_loader.h"
#include "game/map_name_index.h"
#include "game/map_switch.h"
#include "game/material_assignment.h"
#include "game/player_character.h"
#include "platform/content_path.h"
#include "platform/timer.h"

namespace kv {

class TClientDataSet;
class TComponent;
class TDataModule1;
class TGameShaders;
class TGLBaseSceneObject;

// Whether a session makes its game folder the working folder (the program's, once) or leaves the
// working folder alone (tests, benchmarks, tools).
enum class TWorkingFolder : uint8_t { Keep, EnterGameFolder };

// The game folder named as a working folder cannot be entered; the message is the line to show.
KV_EXCEPTION(EGameFolderError, Exception);

class TGameSession : public IMapBuilder {
public:
  // A session of the game in `gameFolder` (ending in '/'), whose project table is named after
  // `executableName`, over the tables `data`, shown by `view`. It makes its world and resolves the
  // game's paths below `gameFolder`: its resolver is handed to its tables (theirs come back at its
  // end), to the world's material libraries and actors and to every map object, model and library
  // it makes, so the engine's readers find a file of this game only through the objects they load
  // into. EGameFolderError when `workingFolder` asks to enter a folder that cannot be entered.
  TGameSession(TDataModule1& data, IGameView& view, std::string gameFolder, std::string executableName,
               TWorkingFolder workingFolder = TWorkingFolder::Keep);
  ~TGameSession() override;
  TGameSession(const TGameSession&) = delete;
  TGameSession& operator=(const TGameSession&) = delete;

  // The game's data tables.
  TDataModule1& Data() { return data_; }
  // The world's components and fixed scene tree, and the view's parts.
  TGameParts& Parts() { return world_->Parts(); }
  const TGameParts& Parts() const { return world_->Parts(); }
  // The world the game is played in.
  TGameWorld& World() { return *world_; }
  // The game folder's path resolver.
  const TContentPathResolver& Paths() const { return paths_; }
  // What shows the game.
  IGameView& View() { return view_; }
  // What owns the components and the map objects: the world.
  TComponent& Owner() { return *world_; }
  TGameState& State() { return state_; }
  const TGameState& State() const { return state_; }
  // The running object movers, advanced every frame.
  TGameMovers& Movers() { return movers_; }
  // Compiles, runs and reports every game script.
  TGameScripts& Scripts() { return scripts_; }
  // The shader objects of the run.
  TGameShaders& Shaders() { return *shaders_; }
  // The map switch (the script function LoadMap and its timer).
  TMapSwitch& MapSwitch() { return *mapSwitch_; }
  // The player's character, its movement and the main camera.
  TPlayerCharacter& Character() { return character_; }
  // The scripts' look-ups of objects by name below ShadowVolume.
  TSceneNameLookup ObjectNames;
  // The game object classes the material assignment links, in the order it tests them.
  TMaterialLinkTable MaterialLinkClasses;

  // The parts a map is built into.
  TMapWorld MapWorld();
  // True when a component of the world or of the window holds `name` (in any letter case).
  bool ComponentNameTaken(const std::string& name) const;
  // The map loader over the session's world and state.
  TMapLoader MapLoader() override;
  // The passes that follow the map loader on the current map: its child lists, its effect lists,
  // then its environment.
  void ApplyMapPasses();
  // The one map load of the game start and the map switch: `mapFile` (a game path,
  // "Mapas\Start.zrm") becomes the current map; then the map loader, the child and effect lists,
  // the environment, the materials, the player character with its camera when `character` says
  // so, and the material assignment, in this order.
  void LoadMap(const std::string& mapFile, TCharacterLoad character) override;
  // The frame's game steps: the movers, the player's movement, the camera follow, the map's
  // every-frame script and the MD3 tags, in this order.
  void Tick(double deltaTime);
  // Every contact of both managers: the names, the map's collision script, then the collision and
  // (while the action key is held) interaction scripts of the game object touching "Player".
  void Collision(TGLBaseSceneObject* object1, TGLBaseSceneObject* object2);

  // ---- The game start (game_start.cpp) ----
  // Steps 1-22: fresh state, the GUI skin, the script host, the dialog objects, the project
  // table's settings and the start map with the player character. False when the game cannot
  // start (after its box; the view is then closing).
  bool Start();
  // The game goes: the cadencer runs and the player takes the keys.
  void Play();

  // ---- Input the window passes on (game_input.cpp) ----
  // A press in the game view: the map's click script.
  void RunMapClickScript();
  // A left click on an object: its click script when its kind is clickable.
  void ObjectClicked(TGLBaseSceneObject& object);
  // The object's click script, when it has one.
  void RunClickScript(TGLBaseSceneObject& object);
  // A released key: the key a script waits for, else F12 shows the debug window where allowed.
  void KeyReleased(int virtualKey);
  // The script function SetWaitKeyUp: the latch is cleared and `virtualKey`'s release sets it.
  void WaitForKeyRelease(int32_t virtualKey);
  // The latch of the awaited key (SetKeyUpOK, and cleared when the game goes).
  void SetKeyReleased(bool released);
  // The material table into MaterialLibrary, with shaders while the map has lights.
  void LoadMaterials();
  // Links the objects of a map file ("Mapas\Start.zrm") below Scene to their library materials.
  void ApplyMapMaterials(std::string_view mapFile);
  std::string GetMaterialNameByCode(int32_t code);
  // The Codigo of the fire (lightning) effect row of that name; -1 when none, or after the
  // missing-file box.
  int32_t FireEffectCodeByName(const std::string& name);
  int32_t RayEffectCodeByName(const std::string& name);
  // What the game objects' per-frame handlers need of the game.
  std::shared_ptr<const TGameObjectContext> ObjectContext();

private:
  // The cadencer's ticks and both managers' contacts come to the session.
  void ConnectWorld();
  // CurrentMapFile and CurrentMapPath.
  void SetCurrentMap(const std::string& mapFile);
  void LoadGuiSkin();
  bool ReadProjectAndLoadStartMap();
  void ApplyProjectRow(TClientDataSet& project);
  void ApplyProjectFont(TClientDataSet& project);
  void CreateDialogObjects();
  // The missing-project and missing-start-map boxes: caption "ERROR", also on stderr.
  void FailStart(const std::string& text);
  // The project table's missing-file line on stderr, then FailStart's box.
  void FailMissingProject();

  TDataModule1& data_;
  IGameView& view_;
  TContentPathResolver paths_;
  std::vector<const TContentPathResolver*> tablePathsBefore_;  // the tables' resolvers, given back at the end
  std::unique_ptr<TGameWorld> world_;
  TGameParts& parts_ = world_->Parts();
  TGameState state_;
  TKeptSceneNameIndex mapNames_;  // the names below ShadowVolume, from one map load or unload to the next
  TGameMovers movers_;
  TGameScripts scripts_;
  TPlayerCharacter character_;
  std::unique_ptr<TGameShaders> shaders_;
  TTimer loadMapTimer_;  // the deferred map switch; disabled, 10 ms
  std::unique_ptr<TMapSwitch> mapSwitch_;
};

}  // namespace kv

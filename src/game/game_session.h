// TGameSession: the running game. It owns the game's state and services (the settings and state of
// the play, the running movers, the shader objects, the road of the scripts, the map switch and
// the name look-up of the scene) and reaches the data tables and the parts the main window shows.
// Loaders, handlers and the script functions take the session; the main window owns it and shows
// it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "game/game_mover.h"
#include "game/game_object.h"
#include "game/game_parts.h"
#include "game/game_scripts.h"
#include "game/game_state.h"
#include "game/game_view.h"
#include "game/map_loader.h"
#include "game/map_name_index.h"
#include "game/map_switch.h"
#include "game/material_assignment.h"
#include "platform/timer.h"

namespace kv {

class TComponent;
class TDataModule1;
class TGameShaders;

class TGameSession : public IMapBuilder {
public:
  // A session over the tables `data` and the parts of `view`, whose components `owner` owns (the
  // main window); every map object is owned by `owner` too.
  TGameSession(TComponent& owner, TDataModule1& data, TGameParts& parts, IGameView& view, std::string gameFolder,
               std::string executableName);
  ~TGameSession() override;
  TGameSession(const TGameSession&) = delete;
  TGameSession& operator=(const TGameSession&) = delete;

  // The game's data tables.
  TDataModule1& Data() { return data_; }
  // The components and the fixed scene tree.
  TGameParts& Parts() { return parts_; }
  const TGameParts& Parts() const { return parts_; }
  // The window that shows the game.
  IGameView& View() { return view_; }
  // What owns the components and the map objects.
  TComponent& Owner() { return owner_; }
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
  // The scripts' look-ups of objects by name below ShadowVolume.
  TSceneNameLookup ObjectNames;
  // The game object classes the material assignment links, in the order it tests them.
  TMaterialLinkTable MaterialLinkClasses;

  // The parts a map is built into.
  TMapWorld MapWorld();
  // The map loader over the session's world and state.
  TMapLoader MapLoader() override;
  // The passes that follow the map loader on the current map: its child lists, its effect lists,
  // then its environment.
  void ApplyMapPasses();
  // ApplyMapPasses, LoadMaterials and ApplyMapMaterials of the current map.
  void AfterMapLoad() override;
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
  TComponent& owner_;
  TDataModule1& data_;
  TGameParts& parts_;
  IGameView& view_;
  TGameState state_;
  TGameMovers movers_;
  TGameScripts scripts_;
  std::unique_ptr<TGameShaders> shaders_;
  TTimer loadMapTimer_;  // the deferred map switch; disabled, 10 ms
  std::unique_ptr<TMapSwitch> mapSwitch_;
};

}  // namespace kv

// The running game: its state, its services and the passes a map goes through.
#include "game/game_session.h"

#include <unistd.h>

#include "collision/dce_manager.h"
#include "core/view/cadencer.h"
#include "core/view/full_screen_viewer.h"
#include "core/view/scene_viewer.h"
#include "game/data_module.h"
#include "game/game_classes.h"
#include "game/map_effects.h"
#include "game/map_passes.h"
#include "game/material_loading.h"
#include "game/shader_step.h"
#include "gui/gui_controls.h"
#include "gui/hud_sprite.h"
#include "gui/hud_text.h"
#include "gui/windows_bitmap_font.h"
#include "mesh/actor.h"
#include "platform/cg_translator.h"
#include "world/dummy_cube.h"
#include "world/shadow_volume.h"

namespace kv {

namespace {

// `folder` as the working folder, for what the game's scripts and files take relative to it.
void EnterFolder(const std::string& folder) {
  if (chdir(folder.c_str()) != 0) throw EGameFolderError("cannot enter the game folder \"" + folder + "\"");
}

}  // namespace

TGameSession::TGameSession(TDataModule1& data, IGameView& view, std::string gameFolder, std::string executableName,
                           TWorkingFolder workingFolder)
    : data_(data),
      view_(view),
      paths_(gameFolder),
      world_(std::make_unique<TGameWorld>(paths_)),
      character_(data, world_->Parts(), state_, view) {
  // This can throw, so it comes before the tables are touched: a constructor that throws gets no
  // destructor call, and nothing would then give the tables their own resolvers back.
  if (workingFolder == TWorkingFolder::EnterGameFolder) EnterFolder(gameFolder);
  for (TClientDataSet* table : data_.Tables()) {
    // Saved in the order of Tables(); the destructor pairs the entries by index, so that order and
    // count must stay the same for the session's life.
    tablePathsBefore_.push_back(table->ContentPaths());
    table->SetContentPaths(&paths_);
  }
  state_.GameFolder = std::move(gameFolder);
  state_.ExecutableName = std::move(executableName);
  // Both callbacks look through the session when they are called, so the shaders get the light of
  // the map loaded by then, not the null MapShaderLight of this moment.
  shaders_ = std::make_unique<TGameShaders>(
      *world_, [this] { parts_.GLHUDText1->SetVisible(true); }, [this] { return state_.MapShaderLight; });
  MaterialLinkClasses = GameMaterialLinks();
  loadMapTimer_.SetName("LoadMapTimer");
  loadMapTimer_.SetInterval(10);
  // mapSwitch_ is still null here. The handler reads it at each tick, so the timer must not run
  // before the switch is made below; the switch in turn needs the timer's address.
  loadMapTimer_.OnTimer = [this](TObject*) { mapSwitch_->LoadMapTimerTimer(); };
  TMapSwitchParts switchParts;
  switchParts.Maps = this;
  switchParts.Timer = &loadMapTimer_;
  switchParts.Parts = &parts_;
  switchParts.Movers = &movers_;
  switchParts.State = &state_;
  switchParts.Scripts = &scripts_;
  switchParts.Paths = &paths_;
  mapSwitch_ = std::make_unique<TMapSwitch>(switchParts);
  ConnectWorld();
}

// Members are destroyed in reverse order of declaration, which would take the scripts, movers and
// state before world_, as they are declared after it. The explicit reset turns that round.
TGameSession::~TGameSession() {
  // The map objects and the script host go while the state and services they use still stand.
  world_.reset();
  // The tables outlive the session: they go back to the resolvers they had.
  const std::vector<TClientDataSet*> tables = data_.Tables();
  for (size_t i = 0; i < tables.size(); ++i) tables[i]->SetContentPaths(tablePathsBefore_[i]);
}

void TGameSession::ConnectWorld() {
  parts_.GLCadencer1->OnProgress = [this](TObject*, double deltaTime, double) { Tick(deltaTime); };
  auto contact = [this](TObject*, TGLBaseSceneObject* object1, TGLBaseSceneObject* object2, const TDCECollision&) {
    Collision(object1, object2);
  };
  parts_.GLDCEManager1->OnCollision = contact;
  parts_.GLDCEManager2->OnCollision = contact;
}

// Gathers the pointers afresh at each call, so a loader sees the parts as they are now. A result
// kept from before Start would lack the dialog objects and the post effect.
TMapWorld TGameSession::MapWorld() {
  TMapWorld world;
  world.Owner = world_.get();
  world.Paths = &paths_;
  world.ViewOwner = view_.ViewComponents();
  world.Scene = parts_.Scene;
  world.ShadowVolume = parts_.ShadowVolume;
  world.Colliders = parts_.GLDCEManager1;
  world.EventMaterials = parts_.GLMaterialLibrary1;
  world.Materials = parts_.MaterialLibrary;
  world.HeightSource = parts_.GLBitmapHDS1;
  world.GuiLayout = parts_.GLGuiLayout1;
  world.GuiFont = parts_.GLWindowsBitmapFont1;
  world.GuiFontColor = parts_.GLWindowsBitmapFont1 ? parts_.GLWindowsBitmapFont1->Font().Color() : 0;
  world.Player = parts_.Player;
  world.Sounds = parts_.SoundLibrary;
  world.FixedObjects = {parts_.Player,         parts_.FPSText,        parts_.GLHUDText1,   state_.ScenePostEffect,
                        state_.GameDialogForm, state_.GameDialogText, state_.GameDialogFace};
  // The four state_ entries are null until Start creates them, so before that at most three of the
  // seven remain; users of the list need no null test.
  std::erase(world.FixedObjects, nullptr);
  world.Data = &data_;
  world.Scripts = &scripts_;
  world.Names = &mapNames_;
  return world;
}

bool TGameSession::ComponentNameTaken(const std::string& name) const {
  const TComponent* view = view_.ViewComponents();
  return world_->FindComponent(name) || (view && view->FindComponent(name));
}

TMapLoader TGameSession::MapLoader() { return TMapLoader(MapWorld(), state_); }

// Each pass takes its rows by CurrentMapFile, so SetCurrentMap must have run, and the map loader
// must have built the scene they work on.
void TGameSession::ApplyMapPasses() {
  ApplyChildLists(data_, parts_.Scene, state_.CurrentMapFile);
  ApplyEffectLists(MapWorld(), parts_.GLCadencer1, state_.CurrentMapFile);
  TMapEnvironmentTargets environment;
  // Without a window no viewer's buffer takes the map's background.
  if (parts_.GameViewer) environment.Buffers.push_back(&parts_.GameViewer->Buffer());
  if (parts_.GLFullScreenViewer1) environment.Buffers.push_back(&parts_.GLFullScreenViewer1->Buffer());
  environment.Colliders = parts_.GLDCEManager1;
  environment.PlayerCharacter = {parts_.MainActor, parts_.Torso, parts_.Legs};
  ApplyMapEnvironment(data_, state_.CurrentMapFile, environment);
}

// Sets both forms of the name together so they cannot drift apart. The game start also calls it
// before it knows that the map exists, because its error box shows CurrentMapPath.
void TGameSession::SetCurrentMap(const std::string& mapFile) {
  state_.CurrentMapFile = mapFile;
  state_.CurrentMapPath = GameFilePath(paths_, mapFile);
}

void TGameSession::LoadMap(const std::string& mapFile, TCharacterLoad character) {
  // The map's Cg programs translate as its materials first draw; together they get one budget.
  StartCgTranslationBudget(kCgMapTranslationBudget);
  SetCurrentMap(mapFile);
  MapLoader().LoadMapScene(mapFile);
  ApplyMapPasses();
  // Follows the map loader, which writes the MapLightCount that this step passes on; run earlier,
  // it would use the previous map's count.
  LoadMaterials();
  if (character == TCharacterLoad::Load) character_.Load();
  // Comes last because it links scene objects to library materials: the objects and the materials
  // must both be there already.
  ApplyMapMaterials(mapFile);
}

void TGameSession::Tick(double deltaTime) {
  movers_.Advance(deltaTime);
  character_.MoveStep(deltaTime);
  // The camera follows after the movers and the player have moved, so it uses this frame's
  // positions and does not trail by one frame.
  character_.ThirdPersonCameraFollow();
  scripts_.Run(state_.MapScripts.MainLoop.Text, state_.MapScripts.MainLoop.Program, {state_.CurrentMapFile, "MainLoop"});
  if (state_.ProjectActorFormat == "MD3") character_.UpdateMD3Tags();
  // The switch hears of the tick only after the frame's other steps, so what it does here cannot
  // change the map in the middle of them.
  mapSwitch_->TickEnded();
}

void TGameSession::LoadMaterials() {
  // The kv:: prefix is needed: inside the class the plain name finds this member, which hides the
  // free function of the same name. The same holds for the forwarding methods below.
  kv::LoadMaterials(data_, *parts_.MaterialLibrary, *shaders_, state_.MapLightCount);
}

void TGameSession::ApplyMapMaterials(std::string_view mapFile) {
  kv::ApplyMapMaterials(data_, *parts_.MaterialLibrary, MaterialLinkClasses, mapFile, *parts_.Scene);
}

std::string TGameSession::GetMaterialNameByCode(int32_t code) { return kv::GetMaterialNameByCode(data_, code); }

int32_t TGameSession::FireEffectCodeByName(const std::string& name) { return kv::FireEffectCodeByName(data_, name); }

int32_t TGameSession::RayEffectCodeByName(const std::string& name) { return kv::RayEffectCodeByName(data_, name); }

std::shared_ptr<const TGameObjectContext> TGameSession::ObjectContext() {
  // Each call builds a new context from the present state; before the project row is read the
  // clipping distance is still 0. Sharing keeps the context alive but not the session, whose
  // scripts_ it points to, so no holder may use that pointer after the session ends.
  return std::make_shared<const TGameObjectContext>(
      TGameObjectContext{parts_.Player, state_.ProjectClippingDistance, &scripts_});
}

}  // namespace kv

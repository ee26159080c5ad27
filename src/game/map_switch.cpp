// The map switch.
#include "game/map_switch.h"

#include <algorithm>
#include <cmath>

#include "collision/dce_colliders.h"
#include "core/view/cadencer.h"
#include "game/data_module.h"
#include "game/game_mover.h"
#include "game/game_parts.h"
#include "game/game_scripts.h"
#include "game/game_state.h"
#include "game/game_view.h"
#include "game/map_loader.h"
#include "platform/content_path.h"
#include "platform/scope_exit.h"
#include "platform/timer.h"
#include "world/dummy_cube.h"

namespace kv {

namespace {

constexpr int32_t kRetryMilliseconds = 10;

// The player's dynamic collider, if it has one.
TGLDCEDynamic* DynamicColliderOf(TGLBaseSceneObject* object) {
  if (!object || !object->HasBehaviours()) return nullptr;
  for (int i = 0; i < object->Behaviours().Count(); ++i)
    if (auto* body = dynamic_cast<TGLDCEDynamic*>(object->Behaviours().BehaviourAt(i))) return body;
  return nullptr;
}

}  // namespace

bool TMapSwitch::Pending() const { return ticksLeft_ > 0 || parts_.Timer->Enabled(); }

void TMapSwitch::Arm(int32_t milliseconds) {
  TTimer* timer = parts_.Timer;
  if (const double tick = parts_.Parts->GLCadencer1->FixedDeltaTime(); tick > 0) {
    // At least one tick; a wait a hair over whole ticks (rounding) takes no more.
    timer->SetEnabled(false);
    ticksLeft_ = std::max<int64_t>(1, int64_t(std::ceil(milliseconds / 1000.0 / tick - 1e-6)));
    return;
  }
  timer->SetInterval(milliseconds);
  timer->SetEnabled(true);
}

void TMapSwitch::TickEnded() {
  mapTicked_ = true;
  if (ticksLeft_ == 0 || --ticksLeft_ > 0) return;
  TTimer* timer = parts_.Timer;
  timer->SetInterval(0);
  timer->SetEnabled(true);
}

void TMapSwitch::LoadMap(const std::string& mapName, float x, float y, float z, int32_t waitTimer) {
  const std::optional<std::string> mapFile = MapFilePath(mapName);
  if (!mapFile || !parts_.Paths->Exists(*mapFile)) {
    parts_.Scripts->ShowScriptError("File \"" + mapName + "\" not found.");
    return;
  }
  if (TGLDCEDynamic* body = DynamicColliderOf(parts_.Parts->Player)) body->ClearRelativePush();
  PendingPlayerStart = {x, y, z, 1};
  PendingMapName = mapName;
  Arm(waitTimer >= 5 ? waitTimer : 5);
}

void TMapSwitch::LoadMapTimerTimer() {
  // Nothing is freed under a running script: try again once it has ended.
  if (parts_.Scripts->RunDepth() > 0) return Arm(kRetryMilliseconds);
  parts_.Timer->SetEnabled(false);
  ticksLeft_ = 0;
  // A closed game switches no more: the switch would start the clock of a closed window again,
  // and its ticks would keep the message loop from ever seeing that the window is gone.
  if (parts_.State->GameClosing) return;
  // A map plays a tick before it is left (a switch asked for by its OnCreate, or by the OnDestroy
  // of the map before it, waits for that tick): maps that load each other take turns tick by
  // tick, and the frames and the window's close still come.
  if (!mapTicked_) {
    ticksLeft_ = 1;
    return;
  }
  mapTicked_ = false;
  parts_.Parts->GLCadencer1->SetEnabled(false);
  // The clock runs again whatever the loaders did: a failed map must not freeze the game.
  TScopeExit restart([&] { parts_.Parts->GLCadencer1->SetEnabled(true); });
  try {
    Switch();
  } catch (const std::exception& error) {
    ShowException(error);
  }
}

void TMapSwitch::Switch() {
  TGameState& state = *parts_.State;
  parts_.Movers->StopAll();
  parts_.Maps->MapLoader().UnloadMap(state.CurrentMapFile);
  // A map that fails to load ends its load (its box is shown); the switch still places the player.
  try {
    parts_.Maps->LoadMap(*MapFilePath(PendingMapName), TCharacterLoad::Keep);
  } catch (const std::exception& error) {
    ShowException(error);
  }
  parts_.Parts->Player->SetPosition(PendingPlayerStart);
}

}  // namespace kv

// The game's effect classes: a fire or lightning object effect that the effect-list pass adds to a
// map object, with the code of its effect row and the manager made for it alone.
#pragma once
#include <cstdint>

#include "game/game_classes.h"
#include "world/fire_fx.h"
#include "world/thor_fx.h"

namespace kv {

// A game effect class `Name`: the world effect `Effect` with the game's effect fields.
template <class Effect, class Manager, TClassNameText Name, TGameKind Kind>
class TGameEffectClass final : public Effect {
public:
  static constexpr TGameKind kKind = Kind;
  using TEffectManager = Manager;
  static const TClassInfo* StaticClass() {
    static const TClassInfo info{Name.Text, Effect::StaticClass(), &detail::CreateInstance<TGameEffectClass>};
    return &info;
  }
  const TClassInfo* ClassType() const override { return StaticClass(); }
  const TXCollectionItemClass* ItemClass() const override { return XCollectionItemClassOf<TGameEffectClass>(); }
  TGameKind GameKind() const { return Kind; }
  // Its own manager goes with it: nothing else reaches that manager, which would otherwise keep
  // stepping (and, for a fire, emitting) at every frame after each map unload.
  ~TGameEffectClass() override {
    if (EffectManager && Effect::Manager() == EffectManager) delete EffectManager;
  }

  int32_t CodMaterial = -1;           // effects have no material
  int32_t CodObjeto = 0;              // Codigo of the effect's row
  Manager* EffectManager = nullptr;   // its own manager, owned by the main window
};

using TGameFireEfect = TGameEffectClass<TGLBFireFX, TGLFireFXManager, "TGameFireEfect", TGameKind::FireEfect>;
using TGameRayEfect = TGameEffectClass<TGLBThorFX, TGLThorFXManager, "TGameRayEfect", TGameKind::RayEfect>;

}  // namespace kv

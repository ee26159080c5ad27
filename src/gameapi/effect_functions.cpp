// Fire (Particles) and lightning (Rain) effect functions: scripts reach the managers of the
// effects that an object's effect list made from a named effect row. A missing object or effect
// does nothing, shows nothing, and leaves a getter's result at its default.
#include <array>
#include <type_traits>

#include "game/game_effects.h"
#include "gameapi/basic_classes.h"
#include "gameapi/game_access.h"
#include "gameapi/property_handlers.h"

namespace kv {

namespace {

// Runs `serve`(manager, info) for every effect of class Effect on the object ObjectName whose
// code is the one EffectName names (looked up again for each such effect, as the game does), in
// the order of the object's effects.
template <class Effect>
TFuncEvalEvent OnEffects(typename TPropertyHandlers<typename Effect::TEffectManager>::TServe serve) {
  return [serve](TProgramInfo& info) {
    TGLBaseSceneObject* object = LookupObjectParam(info, "ObjectName");
    if (!object) return;
    TGLObjectEffects& effects = object->Effects();
    for (int i = 0; i < effects.Count(); ++i) {
      auto* effect = dynamic_cast<Effect*>(effects.ItemAt(i));
      if (!effect) continue;
      TGameSession& game = GameSession(info);
      const std::string name = StringParam(info, "EffectName");
      const int32_t code =
          std::is_same_v<Effect, TGameFireEfect> ? game.FireEffectCodeByName(name) : game.RayEffectCodeByName(name);
      if (code == effect->CodObjeto && effect->EffectManager) serve(*effect->EffectManager, info);
    }
  };
}

// One family of functions over the managers of effects of class Effect.
template <class Effect>
struct TEffectFunctions : TPropertyHandlers<typename Effect::TEffectManager> {
  using M = typename Effect::TEffectManager;
  explicit TEffectFunctions(TScrUnit& unit)
      : TPropertyHandlers<M>(unit, "const ObjectName, EffectName: String", &OnEffects<Effect>) {}
  // The Enabled switch over Disabled.
  void Enabled(const char* setName, const char* getName) {
    this->Property(
        setName, getName, [](M& m) { return !m.Disabled(); }, [](M& m, bool on) { m.SetDisabled(!on); }, "Enabled");
  }
  void Colour(const char* setName, const std::array<const char*, 4>& getNames, TGLColor* (M::*colour)() const) {
    TPropertyHandlers<M>::Colour(setName, getNames, colour, TComponentWrite::AtOnce);
  }
  void Vector(const char* setName, const std::array<const char*, 3>& getNames, TGLCoordinates* (M::*vector)() const) {
    TPropertyHandlers<M>::Vector(setName, getNames, vector, TComponentWrite::AtOnce);
  }
};

constexpr const char* kExplosionParams = "const MinInitialSpeed, MaxInitialSpeed, LifeBoostFactor: Float";

void DeclareFireFunctions(TScrUnit& unit) {
  using M = TGLFireFXManager;
  TEffectFunctions<TGameFireEfect> f(unit);
  f.Property("SetParticlesDensity", "GetParticlesDensity", &M::FireDensity, &M::SetFireDensity);
  f.Property("SetParticlesEvaporation", "GetParticlesEvaporation", &M::FireEvaporation, &M::SetFireEvaporation);
  f.Property("SetParticlesRadius", "GetParticlesRadius", &M::FireRadius, &M::SetFireRadius);
  f.Property("SetParticlesMaxParticles", "GetParticlesMaxParticles", &M::MaxParticles, &M::SetMaxParticles);
  f.Property("SetParticlesBurst", "GetParticlesBurst", &M::FireBurst, &M::SetFireBurst);
  f.Property("SetParticlesInterval", "GetParticlesInterval", &M::ParticleInterval, &M::SetParticleInterval);
  f.Property("SetParticlesCown", "GetParticlesCown", &M::FireCrown, &M::SetFireCrown);
  // A Float in the script, a whole number of seconds in the manager.
  f.Handler("SetParticlesLife", "const Value: Float", "",
            [](M& m, TProgramInfo& info) { m.SetParticleLife(ParamAs<int32_t>(info, "Value")); });
  f.Handler("GetParticlesLife", "", "Float",
            [](M& m, TProgramInfo& info) { info.WriteResult(TVariant(double(m.ParticleLife()))); });
  f.Enabled("SetParticlesEnabled", "GetParticlesEnabled");
  f.Colour("SetParticlesOuterColor",
           {"GetParticlesOuterColorRed", "GetParticlesOuterColorGreen", "GetParticlesOuterColorBlue",
            "GetParticlesOuterColorAlpha"},
           &M::OuterColor);
  f.Colour("SetParticlesInnerColor",
           {"GetParticlesInnerColorRed", "GetParticlesInnerColorGreen", "GetParticlesInnerColorBlue",
            "GetParticlesInnerColorAlpha"},
           &M::InnerColor);
  f.Vector("SetParticlesDir", {"GetParticlesDirX", "GetParticlesDirY", "GetParticlesDirZ"}, &M::FireDir);
  f.Vector("SetParticlesInitialDir", {"GetParticlesInitialDirX", "GetParticlesInitialDirY", "GetParticlesInitialDirZ"},
           &M::InitialDir);
  // Both explosions fill the particle store; the ring lies in the x-z plane.
  f.Handler("CreateParticlesIsotropicExplosion", kExplosionParams, "", [](M& m, TProgramInfo& info) {
    m.EmitIsotropicBurst(ParamAs<float>(info, "MinInitialSpeed"), ParamAs<float>(info, "MaxInitialSpeed"),
                         ParamAs<float>(info, "LifeBoostFactor"), -1);
  });
  f.Handler("CreateParticlesRingExplosion", kExplosionParams, "", [](M& m, TProgramInfo& info) {
    m.EmitRingBurst({1, 0, 0}, {0, 0, 1}, ParamAs<float>(info, "MinInitialSpeed"),
                    ParamAs<float>(info, "MaxInitialSpeed"), ParamAs<float>(info, "LifeBoostFactor"), -1);
  });
}

void DeclareRainFunctions(TScrUnit& unit) {
  using M = TGLThorFXManager;
  TEffectFunctions<TGameRayEfect> f(unit);
  f.Property("SetRainVibrate", "GetRainVibrate", &M::Vibrate, &M::SetVibrate);
  f.Property("SetRainMaxPoints", "GetRainMaxPoints", &M::Maxpoints, &M::SetMaxpoints);
  f.Property("SetRainGrowSize", "GetRainGrowSize", &M::GlowSize, &M::SetGlowSize);
  f.Property("SetRainWildness", "GetRainWildness", &M::Wildness, &M::SetWildness);
  f.Property("SetRainGrow", "GetRainGrow", &M::Glow, &M::SetGlow);
  f.Property("SetRainCore", "GetRainCore", &M::Core, &M::SetCore);
  f.Enabled("SetRainEnabled", "GetRainEnabled");
  f.Vector("SetRainTargetPoint", {"GetRainTargetPointX", "GetRainTargetPointY", "GetRainTargetPointZ"}, &M::Target);
  f.Colour("SetRainOuterColor",
           {"GetRainOuterColorRed", "GetRainOuterColorGreen", "GetRainOuterColorBlue", "GetRainOuterColorAlpha"},
           &M::OuterColor);
  f.Colour("SetRainInnerColor",
           {"GetRainInnerColorRed", "GetRainInnerColorGreen", "GetRainInnerColorBlue", "GetRainInnerColorAlpha"},
           &M::InnerColor);
  f.Colour("SetRainCoreColor",
           {"GetRainCoreColorRed", "GetRainCoreColorGreen", "GetRainCoreColorBlue", "GetRainCoreColorAlpha"},
           &M::CoreColor);
}

}  // namespace

void DeclareEffectFunctions(TScrUnit& unit) {
  DeclareFireFunctions(unit);
  DeclareRainFunctions(unit);
}

}  // namespace kv

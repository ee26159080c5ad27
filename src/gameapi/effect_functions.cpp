// Fire (Particles) and lightning (Rain) effect functions: scripts reach the managers of the
// effects that an object's effect list made from a named effect row. A missing object or effect
// does nothing, shows nothing, and leaves a getter's result at its default.
#include <array>
#include <type_traits>

#include "game/game_effects.h"
#include "gameapi/basic_classes.h"
#include "gameapi/game_access.h"

namespace kv {

namespace {

// Calls `serve`(manager, info) for every effect of class Effect on the object ObjectName whose
// code is the one EffectName names (looked up again for each such effect, as the game does), in
// the order of the object's effects.
template <class Effect, class Serve>
TFuncEvalEvent OnEffects(Serve serve) {
  return [serve](TProgramInfo& info) {
    TGLBaseSceneObject* object = LookupObjectParam(info, "ObjectName");
    if (!object) return;
    TGLObjectEffects& effects = object->Effects();
    for (int i = 0; i < effects.Count(); ++i) {
      auto* effect = dynamic_cast<Effect*>(effects.ItemAt(i));
      if (!effect) continue;
      TMainForm& form = GameMainForm(info);
      const std::string name = StringParam(info, "EffectName");
      const int32_t code = std::is_same_v<Effect, TGameFireEfect> ? form.FireEffectCodeByName(name)
                                                                  : form.RayEffectCodeByName(name);
      if (code == effect->CodObjeto && effect->EffectManager) serve(*effect->EffectManager, info);
    }
  };
}

template <class T>
T ParamAs(TProgramInfo& info, const char* param) {
  const TVariant value = info.ReadVarValue(param);
  if constexpr (std::is_same_v<T, float>) return float(value.AsFloat());
  else if constexpr (std::is_same_v<T, bool>) return value.AsBoolean();
  else return value.AsInteger();  // a Float rounds, halves to even
}

TVariant ResultOf(float value) { return TVariant(double(value)); }
TVariant ResultOf(int32_t value) { return TVariant(value); }
TVariant ResultOf(bool value) { return TVariant(value); }

// One family of functions over the managers of effects of class Effect.
template <class Effect>
class TEffectFunctions {
public:
  using M = typename Effect::TEffectManager;
  explicit TEffectFunctions(TBasicClassesHandlers& handlers) : h_(handlers) {}

  // `setName` stores its parameter `param` through `set`; `getName` returns `get`.
  template <class T>
  void Property(const char* setName, const char* getName, T (M::*get)() const, void (M::*set)(T),
                const char* param = "Value") {
    h_.emplace_back(setName, OnEffects<Effect>([set, param](M& m, TProgramInfo& info) {
                      (m.*set)(ParamAs<T>(info, param));
                    }));
    h_.emplace_back(getName, OnEffects<Effect>([get](M& m, TProgramInfo& info) { info.WriteResult(ResultOf((m.*get)())); }));
  }

  // The Enabled switch over Disabled.
  void Enabled(const char* setName, const char* getName) {
    h_.emplace_back(setName, OnEffects<Effect>([](M& m, TProgramInfo& info) {
                      m.SetDisabled(!ParamAs<bool>(info, "Enabled"));
                    }));
    h_.emplace_back(getName, OnEffects<Effect>([](M& m, TProgramInfo& info) { info.WriteResult(TVariant(!m.Disabled())); }));
  }

  // `setName` stores Red, Green, Blue and Alpha at once; the getters return one component each.
  void Colour(const char* setName, const std::array<const char*, 4>& getNames, TGLColor* (M::*colour)() const) {
    h_.emplace_back(setName, OnEffects<Effect>([colour](M& m, TProgramInfo& info) {
                      (m.*colour)()->SetRGBA(ParamAs<float>(info, "Red"), ParamAs<float>(info, "Green"),
                                             ParamAs<float>(info, "Blue"), ParamAs<float>(info, "Alpha"));
                    }));
    for (int i = 0; i < 4; ++i)
      h_.emplace_back(getNames[size_t(i)], OnEffects<Effect>([colour, i](M& m, TProgramInfo& info) {
                        info.WriteResult(ResultOf((m.*colour)()->Color()[i]));
                      }));
  }

  // `setName` stores (X, Y, Z, 0); the getters return one component each.
  void Vector(const char* setName, const std::array<const char*, 3>& getNames, TGLCoordinates* (M::*vector)() const) {
    h_.emplace_back(setName, OnEffects<Effect>([vector](M& m, TProgramInfo& info) {
                      (m.*vector)()->SetVectorXYZ(ParamAs<float>(info, "X"), ParamAs<float>(info, "Y"),
                                                  ParamAs<float>(info, "Z"));
                    }));
    for (int i = 0; i < 3; ++i)
      h_.emplace_back(getNames[size_t(i)], OnEffects<Effect>([vector, i](M& m, TProgramInfo& info) {
                        info.WriteResult(ResultOf((m.*vector)()->AsVector()[i]));
                      }));
  }

  void Handler(const char* name, void (*serve)(M&, TProgramInfo&)) { h_.emplace_back(name, OnEffects<Effect>(serve)); }

private:
  TBasicClassesHandlers& h_;
};

void AddFireHandlers(TBasicClassesHandlers& handlers) {
  using M = TGLFireFXManager;
  TEffectFunctions<TGameFireEfect> f(handlers);
  f.Property("SetParticlesDensity", "GetParticlesDensity", &M::FireDensity, &M::SetFireDensity);
  f.Property("SetParticlesEvaporation", "GetParticlesEvaporation", &M::FireEvaporation, &M::SetFireEvaporation);
  f.Property("SetParticlesRadius", "GetParticlesRadius", &M::FireRadius, &M::SetFireRadius);
  f.Property("SetParticlesMaxParticles", "GetParticlesMaxParticles", &M::MaxParticles, &M::SetMaxParticles);
  f.Property("SetParticlesBurst", "GetParticlesBurst", &M::FireBurst, &M::SetFireBurst);
  f.Property("SetParticlesInterval", "GetParticlesInterval", &M::ParticleInterval, &M::SetParticleInterval);
  f.Property("SetParticlesCown", "GetParticlesCown", &M::FireCrown, &M::SetFireCrown);
  // A Float in the script, a whole number of seconds in the manager.
  f.Handler("SetParticlesLife", [](M& m, TProgramInfo& info) { m.SetParticleLife(ParamAs<int32_t>(info, "Value")); });
  f.Handler("GetParticlesLife", [](M& m, TProgramInfo& info) { info.WriteResult(TVariant(double(m.ParticleLife()))); });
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
  f.Handler("CreateParticlesIsotropicExplosion", [](M& m, TProgramInfo& info) {
    m.EmitIsotropicBurst(ParamAs<float>(info, "MinInitialSpeed"), ParamAs<float>(info, "MaxInitialSpeed"),
                         ParamAs<float>(info, "LifeBoostFactor"), -1);
  });
  f.Handler("CreateParticlesRingExplosion", [](M& m, TProgramInfo& info) {
    m.EmitRingBurst({1, 0, 0}, {0, 0, 1}, ParamAs<float>(info, "MinInitialSpeed"),
                    ParamAs<float>(info, "MaxInitialSpeed"), ParamAs<float>(info, "LifeBoostFactor"), -1);
  });
}

void AddRainHandlers(TBasicClassesHandlers& handlers) {
  using M = TGLThorFXManager;
  TEffectFunctions<TGameRayEfect> f(handlers);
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

void AddEffectHandlers(TBasicClassesHandlers& handlers) {
  AddFireHandlers(handlers);
  AddRainHandlers(handlers);
}

}  // namespace kv

// Water-plane functions: the simulation settings of a map's water plane, read and written through
// the plane's own setters and their limits, and ripples at a world point. The settings functions
// show nothing: a missing object or one of another class does nothing and a getter returns 0.
#include <type_traits>

#include "game/game_classes.h"
#include "gameapi/basic_classes.h"
#include "gameapi/game_access.h"

namespace kv {

namespace {

// The water plane ObjectName names; nullptr, silently, when there is none.
TGameWaterPlane* WaterPlaneParam(TProgramInfo& info) {
  return dynamic_cast<TGameWaterPlane*>(LookupObjectParam(info, "ObjectName"));
}

// `setName` writes Value through `set`; `getName` returns `get`. Floats travel as singles.
template <class T>
void AddProperty(TBasicClassesHandlers& h, const char* setName, const char* getName,
                 T (TGLWaterPlane::*get)() const, void (TGLWaterPlane::*set)(T)) {
  h.emplace_back(setName, [set](TProgramInfo& info) {
    TGameWaterPlane* water = WaterPlaneParam(info);
    if (!water) return;
    const TVariant value = info.ReadVarValue("Value");
    if constexpr (std::is_same_v<T, float>) (water->*set)(float(value.AsFloat()));
    else (water->*set)(value.AsInteger());
  });
  h.emplace_back(getName, [get](TProgramInfo& info) {
    TGameWaterPlane* water = WaterPlaneParam(info);
    if (!water) return;
    if constexpr (std::is_same_v<T, float>) info.WriteResult(TVariant(double((water->*get)())));
    else info.WriteResult(TVariant((water->*get)()));
  });
}

}  // namespace

void AddWaterHandlers(TBasicClassesHandlers& h) {
  using W = TGLWaterPlane;
  AddProperty(h, "SetWaterPlaneElastic", "GetWaterPlaneElastic", &W::Elastic, &W::SetElastic);
  AddProperty(h, "SetWaterPlaneCatchupInterations", "GetWaterPlaneCatchupInterations",
              &W::MaximumCatchupIterations, &W::SetMaximumCatchupIterations);
  AddProperty(h, "SetWaterPlaneRainForce", "GetWaterPlaneRainForce", &W::RainForce, &W::SetRainForce);
  AddProperty(h, "SetWaterPlaneRainTimeInterval", "GetWaterPlaneRainTimeInterval", &W::RainTimeInterval,
              &W::SetRainTimeInterval);
  AddProperty(h, "SetWaterPlaneResolution", "GetWaterPlaneResolution", &W::Resolution, &W::SetResolution);
  AddProperty(h, "SetWaterPlaneFrequency", "GetWaterPlaneFrequency", &W::SimulationFrequency,
              &W::SetSimulationFrequency);
  AddProperty(h, "SetWaterPlaneViscosity", "GetWaterPlaneViscosity", &W::Viscosity, &W::SetViscosity);
  h.emplace_back("CreateWaterRipple", [](TProgramInfo& info) {
    if (auto* water = FindObjectParamOf<TGameWaterPlane>(info, "ObjectName"))
      water->DisturbAtWorldPoint(SingleParam(info, "X"), SingleParam(info, "Y"), SingleParam(info, "Z"));
  });
}

}  // namespace kv

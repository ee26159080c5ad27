// Water-plane functions: the simulation settings of a map's water plane, read and written through
// the plane's own setters and their limits, and ripples at a world point. The settings functions
// show nothing: a missing object or one of another class does nothing and a getter returns 0.
#include "game/game_classes.h"
#include "gameapi/basic_classes.h"
#include "gameapi/game_access.h"
#include "gameapi/property_handlers.h"

namespace kv {

namespace {

// Runs `serve` on the water plane ObjectName names, if any.
TFuncEvalEvent OnWaterPlane(TPropertyHandlers<TGLWaterPlane>::TServe serve) {
  return [serve](TProgramInfo& info) {
    if (auto* water = dynamic_cast<TGameWaterPlane*>(LookupObjectParam(info, "ObjectName"))) serve(*water, info);
  };
}

}  // namespace

void DeclareWaterFunctions(TScrUnit& unit) {
  using W = TGLWaterPlane;
  TPropertyHandlers<W> f(unit, "const ObjectName: String", &OnWaterPlane);
  f.Property("SetWaterPlaneElastic", "GetWaterPlaneElastic", &W::Elastic, &W::SetElastic);
  f.Property("SetWaterPlaneCatchupInterations", "GetWaterPlaneCatchupInterations", &W::MaximumCatchupIterations,
             &W::SetMaximumCatchupIterations);
  f.Property("SetWaterPlaneRainForce", "GetWaterPlaneRainForce", &W::RainForce, &W::SetRainForce);
  f.Property("SetWaterPlaneRainTimeInterval", "GetWaterPlaneRainTimeInterval", &W::RainTimeInterval,
             &W::SetRainTimeInterval);
  f.Property("SetWaterPlaneResolution", "GetWaterPlaneResolution", &W::Resolution, &W::SetResolution);
  f.Property("SetWaterPlaneFrequency", "GetWaterPlaneFrequency", &W::SimulationFrequency, &W::SetSimulationFrequency);
  f.Property("SetWaterPlaneViscosity", "GetWaterPlaneViscosity", &W::Viscosity, &W::SetViscosity);
  DeclareGameFunction(
      unit, "CreateWaterRipple", "const ObjectName: String; const X, Y, Z: Float", "", [](TProgramInfo& info) {
        if (auto* water = FindObjectParamOf<TGameWaterPlane>(info, "ObjectName"))
          water->DisturbAtWorldPoint(SingleParam(info, "X"), SingleParam(info, "Y"), SingleParam(info, "Z"));
      });
}

}  // namespace kv

// Stand-in for the water plane: it keeps what the map rows and the scripts write (through the real
// class's writers and their limits) and draws nothing.
#pragma once
#include <cstdint>

#include "core/image/graphics.h"
#include "game/stand_ins/stand_ins.h"

namespace kv {

class TStandInWaterPlane : public TStandIn<TGLSceneObject, "TStandInWaterPlane", "TGLWaterPlane"> {
public:
  using TStandIn::TStandIn;

  float Elastic() const { return elastic_; }
  void SetElastic(float elastic) { elastic_ = elastic; }
  int32_t Resolution() const { return resolution_; }
  // At least 16.
  void SetResolution(int32_t resolution) { resolution_ = resolution < 16 ? 16 : resolution; }
  int32_t RainTimeInterval() const { return rainTimeInterval_; }
  // Milliseconds; ignored outside 0..1000000.
  void SetRainTimeInterval(int32_t interval);
  float RainForce() const { return rainForce_; }
  // Ignored outside 0..1000000.
  void SetRainForce(float force);
  float Viscosity() const { return viscosity_; }
  // Ignored outside 0..1.
  void SetViscosity(float viscosity);
  float SimulationFrequency() const { return simulationFrequency_; }
  // Steps a second, at least 1.
  void SetSimulationFrequency(float frequency) { simulationFrequency_ = frequency < 1 ? 1 : frequency; }
  int32_t MaximumCatchupIterations() const { return maximumCatchupIterations_; }
  void SetMaximumCatchupIterations(int32_t iterations) { maximumCatchupIterations_ = iterations; }
  // Cells the mask leaves without water; a copy of what is given.
  const TPicture& Mask() const { return mask_; }
  void SetMask(const TPicture& mask) { mask_.Assign(mask); }

private:
  float elastic_ = 10;
  int32_t resolution_ = 64;
  int32_t rainTimeInterval_ = 500;
  float rainForce_ = 5000;
  float viscosity_ = 0.99f;
  float simulationFrequency_ = 100;
  int32_t maximumCatchupIterations_ = 1;
  TPicture mask_;
};

}  // namespace kv

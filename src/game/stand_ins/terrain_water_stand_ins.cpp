// The water plane's writers.
#include "game/stand_ins/terrain_water_stand_ins.h"

namespace kv {

void TStandInWaterPlane::SetRainTimeInterval(int32_t interval) {
  if (interval >= 0 && interval <= 1000000) rainTimeInterval_ = interval;
}

void TStandInWaterPlane::SetRainForce(float force) {
  if (force >= 0 && force <= 1000000) rainForce_ = force;
}

void TStandInWaterPlane::SetViscosity(float viscosity) {
  if (viscosity >= 0 && viscosity <= 1) viscosity_ = viscosity;
}

}  // namespace kv

// The terrain renderer's and the water plane's writers.
#include "game/stand_ins/terrain_water_stand_ins.h"

#include "world/height_data.h"

namespace kv {

void TStandInTerrainRenderer::SetHeightDataSource(THeightDataSource* source) {
  if (source == heightDataSource_) return;
  if (heightDataSource_) heightDataSource_->RemoveFreeNotification(this);
  heightDataSource_ = source;
  if (heightDataSource_) heightDataSource_->FreeNotification(this);
}

void TStandInTerrainRenderer::SetTileSize(int32_t size) {
  int32_t rounded = 8;
  while (rounded < size && rounded < (1 << 30)) rounded *= 2;
  tileSize_ = rounded;
}

void TStandInTerrainRenderer::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component == heightDataSource_) heightDataSource_ = nullptr;
  TStandIn::Notification(component, operation);
}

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

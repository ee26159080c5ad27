// The terrain renderer's writers.
#include "game/stand_ins/terrain_water_stand_ins.h"

#include "world/height_data.h"

namespace kv {

void TStandInTerrainRenderer::SetHeightDataSource(THeightDataSource* source) {
  if (source == heightDataSource_) return;
  // Deregisters from the old source first; the destructor passes null here for this step.
  if (heightDataSource_) heightDataSource_->RemoveFreeNotification(this);
  heightDataSource_ = source;
  if (heightDataSource_) heightDataSource_->FreeNotification(this);
}

void TStandInTerrainRenderer::SetTileSize(int32_t size) {
  // Doubles from 8: size 100 gives 128, and 0 gives 8. The 1 << 30 cap keeps the doubling from
  // overflowing.
  int32_t rounded = 8;
  while (rounded < size && rounded < (1 << 30)) rounded *= 2;
  tileSize_ = rounded;
}

void TStandInTerrainRenderer::Notification(TComponent* component, TOperation operation) {
  // Clears the pointer so no later call reaches a freed source.
  if (operation == opRemove && component == heightDataSource_) heightDataSource_ = nullptr;
  TStandIn::Notification(component, operation);
}

}  // namespace kv

// Stand-in for the terrain renderer: it keeps what the map rows and the scripts write (through the
// real class's writers and their limits) and draws nothing.
#pragma once
#include <cstdint>

#include "game/stand_ins/stand_ins.h"

namespace kv {

class THeightDataSource;

enum TTerrainHighResStyle : uint8_t { hrsFullGeometry, hrsTesselated };
enum TTerrainOcclusionTesselate : uint8_t { totTesselateAlways, totTesselateIfVisible };

class TStandInTerrainRenderer : public TStandIn<TGLSceneObject, "TStandInTerrainRenderer", "TGLTerrainRenderer"> {
public:
  using TStandIn::TStandIn;
  ~TStandInTerrainRenderer() override { SetHeightDataSource(nullptr); }

  THeightDataSource* HeightDataSource() const { return heightDataSource_; }
  // Held with free notification.
  void SetHeightDataSource(THeightDataSource* source);
  int32_t TileSize() const { return tileSize_; }
  // Rounded up to a power of two, at least 8.
  void SetTileSize(int32_t size);
  float TilesPerTexture() const { return tilesPerTexture_; }
  void SetTilesPerTexture(float tiles) { tilesPerTexture_ = tiles; }
  int32_t CLODPrecision() const { return clodPrecision_; }
  // At least 1.
  void SetCLODPrecision(int32_t precision) { clodPrecision_ = precision < 1 ? 1 : precision; }
  TTerrainHighResStyle QualityStyle() const { return qualityStyle_; }
  void SetQualityStyle(TTerrainHighResStyle style) { qualityStyle_ = style; }
  int32_t OcclusionFrameSkip() const { return occlusionFrameSkip_; }
  // Negative is taken as 0.
  void SetOcclusionFrameSkip(int32_t skip) { occlusionFrameSkip_ = skip < 0 ? 0 : skip; }
  TTerrainOcclusionTesselate OcclusionTesselate() const { return occlusionTesselate_; }
  void SetOcclusionTesselate(TTerrainOcclusionTesselate mode) { occlusionTesselate_ = mode; }
  int32_t MaxCLODTriangles() const { return maxCLODTriangles_; }
  void SetMaxCLODTriangles(int32_t count) { maxCLODTriangles_ = count; }
  float QualityDistance() const { return qualityDistance_; }
  void SetQualityDistance(float distance) { qualityDistance_ = distance; }

  void Notification(TComponent* component, TOperation operation) override;

private:
  THeightDataSource* heightDataSource_ = nullptr;
  int32_t tileSize_ = 16;
  float tilesPerTexture_ = 1;
  int32_t clodPrecision_ = 100;
  TTerrainHighResStyle qualityStyle_ = hrsFullGeometry;
  int32_t occlusionFrameSkip_ = 0;
  TTerrainOcclusionTesselate occlusionTesselate_ = totTesselateIfVisible;
  int32_t maxCLODTriangles_ = 65536;
  float qualityDistance_ = 0;
};

}  // namespace kv

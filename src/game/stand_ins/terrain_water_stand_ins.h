// Stand-ins for the terrain renderer and the water plane: they keep what the map rows and the
// scripts write (through the real classes' writers and their limits) and draw nothing.
#pragma once
#include <cstdint>

#include "core/image/graphics.h"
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

// TGLWaterPlane: a square water surface that ripples. A Resolution x Resolution height field is
// advanced by a damped wave simulation at a fixed rate, disturbed by random rain drops at a fixed
// interval and by explicit disturbances at world points. A mask picture can freeze cells (no water:
// neither simulated nor drawn). The plane lies in the local x-z plane, centred, one unit wide; cell
// (i, j) is item i + j * Resolution of every per-cell array, at x = (i - R/2) / R, z = (j - R/2) / R.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/image/graphics.h"
#include "core/persist/vector_lists.h"
#include "core/scene/scene_object_kinds.h"

namespace kv {

enum TGLWaterPlaneOption : unsigned char { wpoTextured = 1 };
using TGLWaterPlaneOptions = unsigned char;  // a set of TGLWaterPlaneOption bits

class TGLWaterPlane : public TGLSceneObject {
  KV_CLASS(TGLWaterPlane)
public:
  // Grid sides a resolution is kept within. The ripples are simulated cell by cell every tick: the
  // upper bound keeps that step within a few milliseconds whatever a table or a script asks for
  // (2048 took about a second a tick).
  static constexpr int32_t kMinResolution = 16;
  static constexpr int32_t kMaxResolution = 256;

  explicit TGLWaterPlane(TComponent* owner = nullptr);

  // A plane that is not active neither rains nor simulates; its timers stand still.
  bool Active() const { return active_; }
  void SetActive(bool active) { active_ = active; }
  // Milliseconds between rain drops (0: no rain); ignored outside 0..1000000.
  int32_t RainTimeInterval() const { return rainTimeInterval_; }
  void SetRainTimeInterval(int32_t interval);
  // The velocity a drop or a disturbance gives its cell; ignored outside 0..1000000.
  float RainForce() const { return rainForce_; }
  void SetRainForce(float force);
  // Velocity kept after each step; ignored outside 0..1.
  float Viscosity() const { return viscosity_; }
  void SetViscosity(float viscosity);
  // Strength of the pull between neighbouring cells; stored as given.
  float Elastic() const { return elastic_; }
  void SetElastic(float elastic) { elastic_ = elastic; }
  // Cells per side. A different value is kept within kMinResolution..kMaxResolution and the grid
  // is rebuilt from flat water.
  int32_t Resolution() const { return resolution_; }
  void SetResolution(int32_t resolution);
  TGLWaterPlaneOptions Options() const { return options_; }
  void SetOptions(TGLWaterPlaneOptions options);
  // Steps a second. A different value is stored, at least 1, and the simulation clock restarts.
  float SimulationFrequency() const { return simulationFrequency_; }
  void SetSimulationFrequency(float frequency);
  // Extra rain drops and simulation steps a time step may take to catch up (so at most this
  // plus one of each); a longer lag is dropped. Stored as given up to kMaxCatchupIterations: each
  // is a step of the whole grid, and a table's 100000000 held every frame for minutes.
  int32_t MaximumCatchupIterations() const { return maximumCatchupIterations_; }
  void SetMaximumCatchupIterations(int32_t iterations) {
    maximumCatchupIterations_ = std::min(iterations, kMaxCatchupIterations);
  }
  static constexpr int32_t kMaxCatchupIterations = 16;
  // Cells where the stretched picture's green is below 128 are frozen; the picture's bottom row
  // is j = 0. Any change of the picture (also through this reference) rebuilds from flat water.
  TPicture& Mask() { return mask_; }
  const TPicture& Mask() const { return mask_; }
  // Copies `mask` into the owned picture.
  void SetMask(const TPicture& mask) { mask_.Assign(mask); }

  // Kicks the cell under the world point (x, y, z): its local x and z, shifted by 0.5 and times
  // Resolution, rounded to nearest (ties to even). Points on the border or off the grid do nothing.
  void DisturbAtWorldPoint(float x, float y, float z);
  // The velocity of an inner cell (0 < i, j < Resolution - 1) := RainForce; others are ignored.
  void KickCell(int i, int j);
  // Kicks a random cell, j then i drawn from the process-wide generator within 2..Resolution - 2.
  void RandomRipple();
  // One step of the simulation (nothing while hidden): waves spread into the velocities, the
  // surface moves and slows by Viscosity, the normals follow.
  void SimulateStep();

  // The simulation's state, one item per cell.
  const std::vector<float>& Heights() const { return heights_; }
  const std::vector<float>& Velocities() const { return velocities_; }
  bool Frozen(int cell) const { return frozen_[size_t(cell)] != 0; }
  const TAffineVectorList& GridVertices() const { return gridVertices_; }
  // Not normalised: x and z are height differences, y is 2048 (GL normalises them).
  const TAffineVectorList& GridNormals() const { return gridNormals_; }
  const TTexPointList& GridTexPoints() const { return gridTexPoints_; }
  // Quad strips of cell indices, broken over frozen cells; rebuilt with the grid or the mask.
  const std::vector<std::vector<uint32_t>>& StripList() const { return stripList_; }
  // Seconds until the next simulation step and the next rain drop (at or below 0: due).
  float SimulationTimer() const { return simulationTimer_; }
  float RainTimer() const { return rainTimer_; }

  // From another water plane: Active, RainTimeInterval, RainForce, Viscosity; then the base copy.
  void Assign(const TPersistent* source) override;
  // The inherited step, then (active and visible only) rain and the simulation at its fixed rate,
  // each catching up at most MaximumCatchupIterations extra times.
  void AdvanceTime(double deltaTime, double newTime) override;
  // Resolution / 2 along x and z, 0 along y: grid units, not the drawn half width.
  TVector4f HalfExtentsUnscaled() override;
  // Draws the strips from the vertex, normal and (with wpoTextured) texture-coordinate arrays.
  void EmitGeometry(TRenderContextInfo& rci) override;

private:
  void BuildGrid();
  // Flat water, frozen cells from the mask, strips.
  void ApplyMask();
  void MaskChanged();
  void FreezeFromMask();
  void BuildStrips();
  void SpreadWaves();
  void MoveSurface();
  void UpdateSurfaceNormals();

  bool active_ = true;
  int32_t rainTimeInterval_ = 500;
  float rainForce_ = 5000;
  float viscosity_ = 0.99f;
  float elastic_ = 10;
  int32_t resolution_ = 0;
  TGLWaterPlaneOptions options_ = wpoTextured;
  float simulationFrequency_ = 100;
  int32_t maximumCatchupIterations_ = 1;
  TPicture mask_;

  std::vector<float> heights_, velocities_;
  std::vector<uint8_t> frozen_;
  TAffineVectorList gridVertices_, gridNormals_;
  TTexPointList gridTexPoints_;
  std::vector<std::vector<uint32_t>> stripList_;
  float simulationTimer_ = 0;
  float rainTimer_ = 0;
};

}  // namespace kv

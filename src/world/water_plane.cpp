// The water plane: grid, mask and strips, the wave simulation and its clock, drawing.
#include "world/water_plane.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/gl/gl_binding.h"
#include "core/gl/tex_coord_routing.h"
#include "platform/random_seed.h"

namespace kv {

// Keeps a height and a velocity for each grid cell and turns them into vertices, normals and quad
// strips drawn straight from the arrays. A time step first lets due rain drops set cell
// velocities, then runs the due simulation steps, which turn height differences into velocities,
// move the heights and derive the normals. A new resolution resizes the arrays; a new resolution
// or mask also flattens the heights and rebuilds the strips from the frozen flags. The per-cell
// arrays share one index, so they must be resized together.
KV_REGISTER_CLASS(TGLWaterPlane, TGLSceneObject)

namespace {
// Untilted normals: x and z are height differences, so a large y keeps slopes gentle.
constexpr float kNormalY = 2048;

// Runs `step` while `timer` is due, adding `period` after each; after the extra `catchup` runs a
// timer still overdue restarts at one period (the lag is dropped).
template <class Step>
void CatchUp(float& timer, float period, int32_t catchup, Step step) {
  // With timer -0.035, period 0.01 and catchup 1, the first run leaves -0.025 and the second
  // -0.015; no extra run is left, so the timer becomes 0.01. A catchup of 0 or less still gives a
  // due timer one run.
  for (int64_t left = catchup; timer <= 0; --left) {
    step();
    timer += period;
    if (left <= 0) {
      if (timer < 0) timer = period;
      break;
    }
  }
}
}  // namespace

TGLWaterPlane::TGLWaterPlane(TComponent* owner) : TGLSceneObject(owner) {
  SetObjectStyle(ObjectStyle() | osDirectDraw);
  SetPerFrameSource(pfClass, true);  // ripples in AdvanceTime
  mask_.OnChange = [this] { MaskChanged(); };
  // resolution_ starts at 0, so 64 counts as a change and builds the first grid.
  SetResolution(64);
}

void TGLWaterPlane::SetRainTimeInterval(int32_t interval) {
  if (interval >= 0 && interval <= 1000000) rainTimeInterval_ = interval;
}

void TGLWaterPlane::SetRainForce(float force) {
  // A NaN fails both comparisons, so the old force stays.
  if (force >= 0 && force <= 1000000) rainForce_ = force;
}

void TGLWaterPlane::SetViscosity(float viscosity) {
  if (viscosity >= 0 && viscosity <= 1) viscosity_ = viscosity;
}

void TGLWaterPlane::SetResolution(int32_t resolution) {
  if (resolution == resolution_) return;
  resolution_ = std::clamp(resolution, kMinResolution, kMaxResolution);
  BuildGrid();
}

void TGLWaterPlane::SetOptions(TGLWaterPlaneOptions options) {
  if (options == options_) return;
  options_ = options;
  InvalidateGeometry();
}

void TGLWaterPlane::SetSimulationFrequency(float frequency) {
  if (frequency == simulationFrequency_) return;
  simulationFrequency_ = frequency < 1 ? 1 : frequency;
  // Zero counts as due, so the next active, visible time step simulates at once.
  simulationTimer_ = 0;
}

void TGLWaterPlane::BuildGrid() {
  const int r = resolution_, n = r * r;
  const float inv = 1.0f / float(r);
  gridTexPoints_.SetCount(n);
  gridVertices_.SetCount(n);
  gridNormals_.SetCount(n);
  for (int j = 0; j < r; ++j)
    for (int i = 0; i < r; ++i) {
      const int c = i + j * r;
      gridTexPoints_[c] = {float(i) * inv, float(j) * inv};
      // With r = 64, x runs from -0.5 at i = 0 to 31/64 at i = 63, and i = 32 lies on the origin.
      gridVertices_[c] = {float(i - r / 2) * inv, 0, float(j - r / 2) * inv};
      gridNormals_[c] = {0, kNormalY, 0};
    }
  heights_.assign(size_t(n), 0);
  velocities_.assign(size_t(n), 0);
  frozen_.assign(size_t(n), 0);
  ApplyMask();
  SimulateStep();
  InvalidateGeometry();
}

void TGLWaterPlane::ApplyMask() {
  std::fill(heights_.begin(), heights_.end(), 0.0f);
  std::fill(velocities_.begin(), velocities_.end(), 0.0f);
  // Thaws every cell first, because FreezeFromMask returns without writing when the picture is
  // empty. BuildStrips comes last since it reads these flags.
  std::fill(frozen_.begin(), frozen_.end(), uint8_t(0));
  if (mask_.Width() > 0) FreezeFromMask();
  BuildStrips();
}

void TGLWaterPlane::MaskChanged() {
  ApplyMask();
  InvalidateGeometry();
}

// The picture stretched onto the grid (nearest pixel): cell (i, j) reads column i of row
// R - 1 - j, so the picture's bottom row is j = 0.
void TGLWaterPlane::FreezeFromMask() {
  TBitmap bitmap;
  mask_.Graphic()->DrawTo(bitmap);
  const int w = bitmap.Width(), h = bitmap.Height(), r = resolution_;
  if (w <= 0 || h <= 0) return;
  const int bytes = bitmap.BytesPerPixel();
  for (int j = 0; j < r; ++j) {
    // The 64-bit product cannot overflow for large pictures. With r = 64 and h = 32, j = 0 reads
    // row 31 and j = 63 reads row 0.
    const uint8_t* row = bitmap.ScanLine(int(int64_t(r - 1 - j) * h / r));
    for (int i = 0; i < r; ++i) {
      const uint8_t green = row[size_t(int64_t(i) * w / r) * size_t(bytes) + 1];
      frozen_[size_t(i + j * r)] = green < 128;
    }
  }
}

// One quad strip per run of each row pair; a run breaks over a column whose four corners are
// frozen, but only after an even number of columns.
void TGLWaterPlane::BuildStrips() {
  const int r = resolution_;
  stripList_.clear();
  auto frozen = [&](int cell) { return frozen_[size_t(cell)] != 0; };
  for (int j = 0; j + 1 < r; ++j) {
    std::vector<uint32_t> strip;
    for (int i = 0; i < r; ++i) {
      const int p = i + j * r;
      // Each column adds two indices, so bit 1 of the size is clear after an even number of
      // columns. If columns 0 to 2 are water and the rest frozen, column 3 finds 6 indices and is
      // still added; column 4 finds 8 and breaks. Looking one column ahead keeps the frozen column
      // just before water, which forms the edge of the first wet quad.
      const bool breaks = (strip.size() & 2) == 0 && frozen(p) && frozen(p + r) &&
                          (i == r - 1 || (frozen(p + 1) && frozen(p + 1 + r)));
      if (!breaks) {
        strip.push_back(uint32_t(p));
        strip.push_back(uint32_t(p + r));
      } else if (!strip.empty()) {
        stripList_.push_back(std::move(strip));
        strip.clear();
      }
    }
    if (!strip.empty()) stripList_.push_back(std::move(strip));
  }
}

void TGLWaterPlane::DisturbAtWorldPoint(float x, float y, float z) {
  const TVector4f local = WorldToLocal({x, y, z, 1});
  const double r = resolution_;
  // Inverts the vertex placement of BuildGrid: with r = 64, a local x of 0.1 gives 38.4, hence
  // column 38.
  const double i = std::nearbyint((double(local.x) + 0.5) * r);
  const double j = std::nearbyint((double(local.z) + 0.5) * r);
  if (!(i > 0 && i < r - 1 && j > 0 && j < r - 1)) return;  // also refuses NaN before converting
  KickCell(int(i), int(j));
}

void TGLWaterPlane::KickCell(int i, int j) {
  const int r = resolution_;
  // Border cells are refused because SpreadWaves skips them, so nothing would pull a kicked one
  // back. The force replaces the velocity, so two kicks before a step count as one.
  if (i > 0 && i < r - 1 && j > 0 && j < r - 1) velocities_[size_t(i + j * r)] = rainForce_;
}

void TGLWaterPlane::RandomRipple() {
  // Separate statements fix the order of the two draws, which keeps the generator's sequence
  // reproducible.
  const int j = RandomInt(resolution_ - 3) + 2;
  const int i = RandomInt(resolution_ - 3) + 2;
  KickCell(i, j);
}

void TGLWaterPlane::SimulateStep() {
  if (!Visible()) return;
  // Velocities are finished before any height moves, so every cell sees the same surface; normals
  // come last because they need the new heights.
  SpreadWaves();
  MoveSurface();
  UpdateSurfaceNormals();
}

// Velocities pulled towards the weighted mean of the eight neighbours; heights are only read.
void TGLWaterPlane::SpreadWaves() {
  const int r = resolution_;
  const float* h = heights_.data();
  float* v = velocities_.data();
  const float pull = 0.01f * elastic_;
  for (int j = 1; j + 1 < r; ++j)
    for (int c = j * r + 1, end = j * r + r - 1; c < end; ++c) {
      if (frozen_[size_t(c)]) continue;
      const float sides = h[c - 1] + h[c + 1] + h[c - r] + h[c + r];
      const float corners = h[c - r - 1] + h[c - r + 1] + h[c + r - 1] + h[c + r + 1];
      // The weights sum to 0.05 * (16 + 4) = 1, so level water gets no pull. A cell above its
      // neighbours gains positive velocity, which MoveSurface subtracts from its height. Frozen
      // neighbours count as height 0.
      v[c] += (h[c] - 0.05f * (4 * sides + corners)) * pull;
    }
}

void TGLWaterPlane::MoveSurface() {
  const int r = resolution_, n = r * r;
  // The two factors cancel r, so a kick dents the surface equally at any resolution: velocity 5000
  // at r = 64 moves the height by -6400, which is y = -0.01.
  const float lift = float(r) * 0.02f, toY = 0.0001f / float(r);
  float* h = heights_.data();
  float* v = velocities_.data();
  TAffineVector3f* vertex = gridVertices_.List();
  for (int c = 0; c < n; ++c) {
    if (frozen_[size_t(c)]) continue;
    h[c] -= lift * v[c];
    v[c] *= viscosity_;
    vertex[c].y = h[c] * toY;
  }
}

void TGLWaterPlane::UpdateSurfaceNormals() {
  const int r = resolution_;
  const float* h = heights_.data();
  TAffineVector3f* normal = gridNormals_.List();
  for (int j = 1; j + 1 < r; ++j)
    for (int c = j * r + 1, end = j * r + r - 1; c < end; ++c) {
      // Only x and z change; y, and the upright normals of the border, stay as BuildGrid set them.
      normal[c].x = h[c + 1] - h[c - 1];
      normal[c].z = h[c + r] - h[c - r];
    }
}

void TGLWaterPlane::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLWaterPlane*>(source)) {
    SetActive(other->active_);
    SetRainTimeInterval(other->rainTimeInterval_);
    SetRainForce(other->rainForce_);
    SetViscosity(other->viscosity_);
  }
  TGLSceneObject::Assign(source);
}

void TGLWaterPlane::AdvanceTime(double deltaTime, double newTime) {
  TGLSceneObject::AdvanceTime(deltaTime, newTime);
  if (!active_ || !Visible()) return;
  // An interval of 0 would give CatchUp a zero period, which never moves the timer out of being
  // due.
  if (rainTimeInterval_ > 0) {
    rainTimer_ -= float(deltaTime);
    CatchUp(rainTimer_, float(rainTimeInterval_) * 0.001f, maximumCatchupIterations_, [this] { RandomRipple(); });
  }
  simulationTimer_ -= float(deltaTime);
  // Rain alone changes only velocities, so without a due step the geometry is still valid.
  if (simulationTimer_ > 0) return;
  CatchUp(simulationTimer_, 1.0f / simulationFrequency_, maximumCatchupIterations_, [this] { SimulateStep(); });
  InvalidateGeometry();
}

TVector4f TGLWaterPlane::HalfExtentsUnscaled() {
  const float half = float(std::abs(resolution_)) * 0.5f;
  return {half, 0, half, 0};
}

void TGLWaterPlane::EmitGeometry(TRenderContextInfo& rci) {
  (void)rci;
  // Saves the caller's array pointers and enables, which the matching pop restores.
  GL->glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  GL->glVertexPointer(3, GL_FLOAT, 0, gridVertices_.List());
  GL->glEnableClientState(GL_VERTEX_ARRAY);
  GL->glNormalPointer(GL_FLOAT, 0, gridNormals_.List());
  GL->glEnableClientState(GL_NORMAL_ARRAY);
  if (options_ & wpoTextured) {
    XGL.glTexCoordPointer(2, GL_FLOAT, 0, gridTexPoints_.List());
    XGL.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  } else {
    // An array left enabled by earlier drawing would otherwise still be read.
    XGL.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  const bool lock = GLCaps.EXT_compiled_vertex_array && GL->glLockArraysEXT;
  // The lock promises GL that the vertices stay unchanged until the unlock, so vertices shared by
  // several strips can be transformed once.
  if (lock) GL->glLockArraysEXT(0, gridVertices_.Count());
  for (const std::vector<uint32_t>& strip : stripList_)
    GL->glDrawElements(GL_QUAD_STRIP, GLsizei(strip.size()), GL_UNSIGNED_INT, strip.data());
  if (lock) GL->glUnlockArraysEXT();
  GL->glPopClientAttrib();
}

}  // namespace kv

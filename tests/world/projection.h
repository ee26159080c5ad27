// Where a point of the world lands in the 128-pixel test view of WorldScene (camera at (0, 0, 5)
// looking down -Z), for tests that look at a drawn point rather than at the centre.
#pragma once
#include <array>
#include <cmath>

#include "core/scene/camera.h"

namespace kv {

// The pixel (column, row from the bottom) of (x, y, z) seen by `camera`, which looks down -Z from
// (0, 0, cz) in a square view of `size` pixels; call after a render (the near plane is set then).
inline std::array<int, 2> ProjectToPixel(TGLCamera& camera, int size, float x, float y, float z) {
  const float distance = camera.Position()->Z() - z;
  const float pixelsPerUnit = float(size) * camera.NearPlane() / distance;
  return {int(std::floor(float(size) / 2 + x * pixelsPerUnit)), int(std::floor(float(size) / 2 + y * pixelsPerUnit))};
}

}  // namespace kv

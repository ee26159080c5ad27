// Local rays and hits.
#include "world/local_ray.h"

namespace kv {

// Takes a world ray into an object's local frame, finds where it meets a cylinder about the Y
// axis, and reports a taken hit back in world space. The start has w 1 and the vector w 0, so
// translation moves only the start.
TLocalRay TLocalRay::Of(TGLBaseSceneObject& object, const TVector4f& rayStart, const TVector4f& rayVector) {
  const TVector4f p = object.WorldToLocal({rayStart.x, rayStart.y, rayStart.z, 1});
  const TVector4f v = object.WorldToLocal({rayVector.x, rayVector.y, rayVector.z, 0});
  return {p.x, p.y, p.z, v.x, v.y, v.z};
}

TDoubleArray TLocalRay::SideRoots(double radius) const {
  const double a = vx * vx + vz * vz;
  if (a == 0) return {};
  // Coefficients run from the constant up: a start at x -5 heading along +x with radius 3 gives
  // 16, -10, 1 and the roots 2 and 8.
  const double c[3] = {px * px + pz * pz - radius * radius, 2 * (px * vx + pz * vz), a};
  return QuadraticRoots(c);
}

void TLocalHit::TakeSide(const TLocalRay& ray, double t) {
  const float x = float(ray.X(t)), z = float(ray.Z(t));
  Take(t, {x, float(ray.py + t * ray.vy), z, 1}, {x, 0, z, 0});
}

bool TLocalHit::Report(TGLBaseSceneObject& object, TVector4f* point, TVector4f* normal) const {
  if (!Found) return false;
  if (point) *point = object.LocalToWorld(Point);
  if (normal) *normal = object.LocalToWorld(Normal);
  return true;
}

}  // namespace kv

// A ray taken into an object's local frame in double precision, and the hit the ray tests of the
// round primitives build up there before reporting it in world space.
#pragma once
#include "core/scene/base_scene_object.h"
#include "world/polynomials.h"

namespace kv {

struct TLocalRay {
  double px, py, pz;  // start
  double vx, vy, vz;  // vector, not normalised: every parameter t is along it

  static TLocalRay Of(TGLBaseSceneObject& object, const TVector4f& rayStart, const TVector4f& rayVector);
  double X(double t) const { return px + t * vx; }
  double Z(double t) const { return pz + t * vz; }
  // x^2 + z^2 at t: the squared distance from the Y axis.
  double AxisDistance2(double t) const { return X(t) * X(t) + Z(t) * Z(t); }
  // Where the ray meets the infinite cylinder of `radius` about the Y axis; none for a ray
  // parallel to the axis.
  TDoubleArray SideRoots(double radius) const;
};

// The hit taken so far: its parameter and the local point and normal.
struct TLocalHit {
  bool Found = false;
  double T = 0;
  TVector4f Point, Normal;

  void Take(double t, const TVector4f& point, const TVector4f& normal) {
    Found = true, T = t, Point = point, Normal = normal;
  }
  // A cap hit at t on the plane y: the point on it and the normal (0, ny, 0).
  void TakeCap(const TLocalRay& ray, double t, float y, float ny) {
    Take(t, {float(ray.X(t)), y, float(ray.Z(t)), 1}, {0, ny, 0, 0});
  }
  // A side hit at t: the point and (x, 0, z) of it.
  void TakeSide(const TLocalRay& ray, double t);
  // Writes point and normal in world space where asked; returns Found.
  bool Report(TGLBaseSceneObject& object, TVector4f* point, TVector4f* normal) const;
};

}  // namespace kv

// The area the triangles of a mesh cover, each counted whole (so overlapping triangles count twice).
#pragma once
#include <cmath>

#include "mesh/mesh_object.h"

namespace kv::test {

inline double TriangleArea(const TMeshObjectList& objects) {
  const std::unique_ptr<TAffineVectorList> triangles = objects.CollectTriangles();
  double area = 0;
  for (int i = 0; i + 2 < triangles->Count(); i += 3) {
    const TAffineVector3f &a = (*triangles)[i], &b = (*triangles)[i + 1], &c = (*triangles)[i + 2];
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    const double x = uy * vz - uz * vy, y = uz * vx - ux * vz, z = ux * vy - uy * vx;
    area += std::sqrt(x * x + y * y + z * z) / 2;
  }
  return area;
}

}  // namespace kv::test

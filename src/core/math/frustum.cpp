// Frustum plane extraction.
#include "core/math/frustum.h"

namespace kv {

// Builds each inward plane from matrix columns: row vector v times column i is clip coordinate i,
// so x >= -w becomes v . (c3 + c0) >= 0.
TFrustum ExtractFrustumPlanes(const TMatrix& m) {
  auto column = [&m](int i) { return TVector4f{m[0][i], m[1][i], m[2][i], m[3][i]}; };
  const TVector4f c0 = column(0), c1 = column(1), c2 = column(2), c3 = column(3);
  TFrustum f{VectorAdd(c3, c0),      VectorSubtract(c3, c1), VectorSubtract(c3, c0),
             VectorAdd(c3, c1),      VectorAdd(c3, c2),      VectorSubtract(c3, c2)};
  // Unit normals make plane evaluations distances, comparable with a radius.
  for (TVector4f* p : {&f.pLeft, &f.pTop, &f.pRight, &f.pBottom, &f.pNear, &f.pFar}) PlaneNormalizeInPlace(*p);
  return f;
}

}  // namespace kv

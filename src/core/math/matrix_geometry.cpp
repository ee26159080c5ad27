// Matrix routines too large to inline: arbitrary-axis rotation, determinant, adjoint, inversion,
// orthonormalisation and decomposition.
#include "core/math/matrix_geometry.h"

#include <algorithm>

namespace kv {

namespace {

// Determinant of m without row `row` and column `col`.
float Minor(const TMatrix& m, int row, int col) {
  float e[9];
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    if (i == row) continue;
    for (int j = 0; j < 4; ++j)
      if (j != col) e[n++] = m[i][j];
  }
  return Determinant3x3(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8]);
}

// x, y, z of a row as an affine vector with w cleared.
TAffineVector3f RowXYZ(const TMatrix& m, int row) { return VectorToAffine(m[row]); }

}  // namespace

TMatrix CreateRotationMatrixAffine(const TAffineVector3f& axis, float angle) {
  float s, c;
  SineCosine(angle, s, c);
  const float k = 1.0f - c;
  const TAffineVector3f a = VectorNormalizeAffine(axis);
  const float x = a.x, y = a.y, z = a.z;
  return {{{k * x * x + c, k * x * y - z * s, k * z * x + y * s, 0},
           {k * x * y + z * s, k * y * y + c, k * y * z - x * s, 0},
           {k * z * x - y * s, k * y * z + x * s, k * z * z + c, 0},
           {0, 0, 0, 1}}};
}

float MatrixDeterminant4(const TMatrix& m) {
  return m[0].x * Minor(m, 0, 0) - m[0].y * Minor(m, 0, 1) + m[0].z * Minor(m, 0, 2) - m[0].w * Minor(m, 0, 3);
}

void MatrixAdjointInPlace(TMatrix& m) {
  TMatrix adjoint;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) adjoint[j][i] = ((i + j) % 2 ? -1.0f : 1.0f) * Minor(m, i, j);
  m = adjoint;
}

void InvertMatrix(TMatrix& m) {
  const float det = MatrixDeterminant4(m);
  if (std::fabs(det) < cTinyDeterminant) {
    m = IdentityHmgMatrix;
    return;
  }
  MatrixAdjointInPlace(m);
  MatrixScaleInPlace(m, 1.0f / det);
}

void TransposeScaledRotation(const TMatrix& m, float factor, TMatrix& result) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) result[j][i] = m[i][j] * factor;
}

void MatrixInvertAnglePreserving(const TMatrix& m, TMatrix& result) {
  const float s2 = VectorMagnitudeSquaredAffine(RowXYZ(m, 0));
  if (std::fabs(s2) < cTinyDeterminant) {
    result = IdentityHmgMatrix;
    return;
  }
  TransposeScaledRotation(m, 1.0f / s2, result);
  for (int i = 0; i < 3; ++i) result[i].w = 0;
  const TVector4f& t = m[3];
  result[3] = {-(result[0].x * t.x + result[1].x * t.y + result[2].x * t.z),
               -(result[0].y * t.x + result[1].y * t.y + result[2].y * t.z),
               -(result[0].z * t.x + result[1].z * t.y + result[2].z * t.z), 1};
}

void MatrixOrthonormalizeInPlace(TMatrix& m) {
  m[0].w = 0;
  VectorNormalizeInPlace(m[0]);
  m[1].w = 0;
  VectorNormalizeInPlace(m[1]);
  // Rows 0 and 1 need not be perpendicular: normalise the crosses too, so all three are unit.
  m[2] = VectorNormalize(VectorCrossProduct(m[0], m[1]));
  m[0] = VectorNormalize(VectorCrossProduct(m[1], m[2]));
  m[3] = NullHmgPoint;
}

bool DecomposeMatrix(const TMatrix& m, TMatrixDecomposition& out) {
  if (m[3].w == 0) return false;
  TMatrix local = m;
  MatrixScaleInPlace(local, 1.0f / m[3].w);

  TMatrix pmat = local;
  pmat[0].w = pmat[1].w = pmat[2].w = 0;
  pmat[3].w = 1;
  if (MatrixDeterminant4(pmat) == 0) return false;

  out = TMatrixDecomposition{};
  if (local[0].w != 0 || local[1].w != 0 || local[2].w != 0) {
    const TVector4f rhs{local[0].w, local[1].w, local[2].w, local[3].w};
    TMatrix inverseTransposed = pmat;
    InvertMatrix(inverseTransposed);
    TransposeMatrix(inverseTransposed);
    const TVector4f p = VectorTransform(rhs, inverseTransposed);
    out.perspectiveX = p.x, out.perspectiveY = p.y, out.perspectiveZ = p.z, out.perspectiveW = p.w;
    local[0].w = local[1].w = local[2].w = 0;
    local[3].w = 1;
  }

  out.translateX = local[3].x, out.translateY = local[3].y, out.translateZ = local[3].z;

  // Scale and shear by Gram-Schmidt on the three rows; the held scale is the row length.
  TAffineVector3f r0 = RowXYZ(local, 0), r1 = RowXYZ(local, 1), r2 = RowXYZ(local, 2);
  out.scaleX = VectorMagnitudeAffine(r0);
  r0 = VectorScaleAffine(r0, 1.0f / out.scaleX);
  out.shearXY = VectorDotProductAffine(r0, r1);
  r1 = VectorCombineAffine(r1, r0, 1.0f, -out.shearXY);
  out.scaleY = VectorMagnitudeAffine(r1);
  r1 = VectorScaleAffine(r1, 1.0f / out.scaleY);
  out.shearXY /= out.scaleY;
  out.shearXZ = VectorDotProductAffine(r0, r2);
  r2 = VectorCombineAffine(r2, r0, 1.0f, -out.shearXZ);
  out.shearYZ = VectorDotProductAffine(r1, r2);
  r2 = VectorCombineAffine(r2, r1, 1.0f, -out.shearYZ);
  out.scaleZ = VectorMagnitudeAffine(r2);
  r2 = VectorScaleAffine(r2, 1.0f / out.scaleZ);
  out.shearXZ /= out.scaleZ;
  out.shearYZ /= out.scaleZ;

  // A left-handed frame holds a mirror: fold it into negative scales.
  if (VectorDotProductAffine(r0, VectorCrossProductAffine(r1, r2)) < 0) {
    out.scaleX = -out.scaleX, out.scaleY = -out.scaleY, out.scaleZ = -out.scaleZ;
    r0 = VectorOppositeAffine(r0), r1 = VectorOppositeAffine(r1), r2 = VectorOppositeAffine(r2);
  }

  // Rounding can push |r0.z| just past 1, where arcsin has no value: clamp it.
  out.rotateY = std::asin(-std::clamp(r0.z, -1.0f, 1.0f));
  if (std::cos(out.rotateY) != 0) {
    out.rotateX = std::atan2(r1.z, r2.z);
    out.rotateZ = std::atan2(r0.y, r0.x);
  } else {
    out.rotateX = std::atan2(r1.x, r1.y);
    out.rotateZ = 0;
  }
  return true;
}

void RollMatrix(TMatrix& m, float angle) {
  m = MatrixMultiply(m, CreateRotationMatrixAffine(RowXYZ(m, 2), angle));
}

}  // namespace kv

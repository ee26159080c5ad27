// Matrix routines too large to inline: arbitrary-axis rotation, determinant, adjoint, inversion,
// orthonormalisation and decomposition.
#include "core/math/matrix_geometry.h"

#include <algorithm>
#include <utility>

namespace kv {

namespace {

// Determinant of m without row R and column C, the rows and columns kept in order; unrolled, as
// inverting a bone's matrix takes all sixteen.
template <int R, int C>
float Minor(const TMatrix& m) {
  constexpr int r0 = R == 0 ? 1 : 0, r1 = R <= 1 ? 2 : 1, r2 = R <= 2 ? 3 : 2;
  constexpr int c0 = C == 0 ? 1 : 0, c1 = C <= 1 ? 2 : 1, c2 = C <= 2 ? 3 : 2;
  return Determinant3x3(m[r0][c0], m[r0][c1], m[r0][c2], m[r1][c0], m[r1][c1], m[r1][c2], m[r2][c0], m[r2][c1],
                        m[r2][c2]);
}

// adjoint[J][I] := the signed minor of m at row I, column J, for every K = 4 I + J given.
template <int... K>
void SetCofactors(const TMatrix& m, TMatrix& adjoint, std::integer_sequence<int, K...>) {
  ((adjoint[K % 4][K / 4] = ((K / 4 + K % 4) % 2 ? -1.0f : 1.0f) * Minor<K / 4, K % 4>(m)), ...);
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
  return m[0].x * Minor<0, 0>(m) - m[0].y * Minor<0, 1>(m) + m[0].z * Minor<0, 2>(m) - m[0].w * Minor<0, 3>(m);
}

void MatrixAdjointInPlace(TMatrix& m) {
  TMatrix adjoint;
  SetCofactors(m, adjoint, std::make_integer_sequence<int, 16>());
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

// Matrix maths: builders (scale, translation, rotations), products, vector transforms, transpose,
// determinants, inversion, orthonormalisation and decomposition.
// Row-vector convention: v' = v x M, translation in row 3, and M1 x M2 applies M1 first.
// Angles are radians. Builders return their matrix; ...Into forms write a result variable.
#pragma once

#include <utility>

#include "core/math/float4.h"
#include "core/math/vector_geometry.h"

namespace kv {

// The 4x4 identity.
inline constexpr TMatrix IdentityHmgMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
// All zeros.
inline constexpr TMatrix EmptyHmgMatrix{};

// What DecomposeMatrix finds in a transform (16 singles in this order).
struct TMatrixDecomposition {
  float scaleX = 0, scaleY = 0, scaleZ = 0;              // row lengths after removing shear
  float shearXY = 0, shearXZ = 0, shearYZ = 0;           // shear factors
  float rotateX = 0, rotateY = 0, rotateZ = 0;           // rotation angles, radians
  float translateX = 0, translateY = 0, translateZ = 0;  // translation row
  float perspectiveX = 0, perspectiveY = 0, perspectiveZ = 0, perspectiveW = 0;  // perspective part
};
static_assert(sizeof(TMatrixDecomposition) == 16 * sizeof(float));

// ---- Builders ----

// Diagonal (v.x, v.y, v.z, 1), zeros elsewhere.
inline TMatrix CreateScaleMatrixAffine(const TAffineVector3f& v) {
  return {{{v.x, 0, 0, 0}, {0, v.y, 0, 0}, {0, 0, v.z, 0}, {0, 0, 0, 1}}};
}
// Diagonal (v.x, v.y, v.z, 1) from a homogeneous vector.
inline TMatrix CreateScaleMatrix(const TVector4f& v) { return CreateScaleMatrixAffine(VectorToAffine(v)); }
// Identity with row 3 = (v.x, v.y, v.z, 1).
inline TMatrix CreateTranslationMatrixAffine(const TAffineVector3f& v) {
  return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {v.x, v.y, v.z, 1}}};
}
// Identity with row 3 = (v.x, v.y, v.z, 1) from a homogeneous vector.
inline TMatrix CreateTranslationMatrix(const TVector4f& v) { return CreateTranslationMatrixAffine(VectorToAffine(v)); }
// Diagonal (scale.x, scale.y, scale.z, 1) and row 3 = (offset.x, offset.y, offset.z, 1).
inline TMatrix CreateScaleAndTranslationMatrix(const TVector4f& scale, const TVector4f& offset) {
  return {{{scale.x, 0, 0, 0}, {0, scale.y, 0, 0}, {0, 0, scale.z, 0}, {offset.x, offset.y, offset.z, 1}}};
}

// Counter-clockwise rotation about X (Y turns towards +Z) from its sine and cosine.
inline TMatrix CreateRotationMatrixXSinCos(float s, float c) {
  return {{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}}};
}
// Counter-clockwise rotation about Y (Z turns towards +X) from its sine and cosine.
inline TMatrix CreateRotationMatrixYSinCos(float s, float c) {
  return {{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}};
}
// Counter-clockwise rotation about Z (X turns towards +Y) from its sine and cosine.
inline TMatrix CreateRotationMatrixZSinCos(float s, float c) {
  return {{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}
// Counter-clockwise rotation about X by an angle.
inline TMatrix CreateRotationMatrixX(float angle) { return CreateRotationMatrixXSinCos(std::sin(angle), std::cos(angle)); }
// Counter-clockwise rotation about Y by an angle.
inline TMatrix CreateRotationMatrixY(float angle) { return CreateRotationMatrixYSinCos(std::sin(angle), std::cos(angle)); }
// Counter-clockwise rotation about Z by an angle.
inline TMatrix CreateRotationMatrixZ(float angle) { return CreateRotationMatrixZSinCos(std::sin(angle), std::cos(angle)); }

// Clockwise rotation about an arbitrary axis (normalised here): for X it is CreateRotationMatrixX(-angle).
// Scene-object rotations, coordinate rotation and RollMatrix rely on this sense.
TMatrix CreateRotationMatrixAffine(const TAffineVector3f& axis, float angle);
// CreateRotationMatrixAffine with the x, y, z of a homogeneous axis.
inline TMatrix CreateRotationMatrix(const TVector4f& axis, float angle) {
  return CreateRotationMatrixAffine(VectorToAffine(axis), angle);
}
// r := the upper-left 3x3 of m.
inline void SetAffineMatrixFromMatrix(TAffineMatrix3f& r, const TMatrix& m) {
  for (int i = 0; i < 3; ++i) r[i] = VectorToAffine(m[i]);
}

// ---- Products and transforms ----

// Row vector times matrix over four components: v.x row 0 + v.y row 1 + v.z row 2 + v.w row 3.
inline TVector4f VectorTransform(const TVector4f& v, const TMatrix& m) {
  const Float4 f = LoadFloat4(v);  // one load; each lane is then broadcast in registers
  return StoreFloat4((LoadFloat4(m[0]) * f[0] + LoadFloat4(m[1]) * f[1]) +
                     (LoadFloat4(m[2]) * f[2] + LoadFloat4(m[3]) * f[3]));
}
// As above for (v, w), each coordinate taken from where it lies: a 4-vector put together in memory
// first is written in two halves and read back whole, which waits for both writes.
inline TVector4f VectorTransform(const TAffineVector3f& v, float w, const TMatrix& m) {
  return StoreFloat4((LoadFloat4(m[0]) * v.x + LoadFloat4(m[1]) * v.y) + (LoadFloat4(m[2]) * v.z + LoadFloat4(m[3]) * w));
}
// Point transform with the translation row: r[i] = x m[0][i] + y m[1][i] + z m[2][i] + m[3][i].
// Scalar on purpose: the compiler vectorises loops of it across points, faster than a row form.
inline TAffineVector3f VectorTransformAffine(const TAffineVector3f& v, const TMatrix& m) {
  return {v.x * m[0].x + v.y * m[1].x + v.z * m[2].x + m[3].x,
          v.x * m[0].y + v.y * m[1].y + v.z * m[2].y + m[3].y,
          v.x * m[0].z + v.y * m[1].z + v.z * m[2].z + m[3].z};
}
// Affine vector times a 3x3 matrix.
inline TAffineVector3f VectorTransformAffineByAffineMatrix(const TAffineVector3f& v, const TAffineMatrix3f& m) {
  return {v.x * m[0].x + v.y * m[1].x + v.z * m[2].x,
          v.x * m[0].y + v.y * m[1].y + v.z * m[2].y,
          v.x * m[0].z + v.y * m[1].z + v.z * m[2].z};
}
// m1 x m2 (m1 applied first); either operand may be the variable receiving the result.
inline TMatrix MatrixMultiply(const TMatrix& m1, const TMatrix& m2) {
  TMatrix r;
  for (int i = 0; i < 4; ++i) r[i] = VectorTransform(m1[i], m2);
  return r;
}
// r := m1 x m2.
inline void MatrixMultiplyInto(const TMatrix& m1, const TMatrix& m2, TMatrix& r) { r = MatrixMultiply(m1, m2); }

// Transposes m in place.
inline void TransposeMatrix(TMatrix& m) {
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) std::swap(m[i][j], m[j][i]);
}
// All four rows equal as bit patterns.
inline bool MatrixIsEqual(const TMatrix& a, const TMatrix& b) {
  return VectorIsEqual(a[0], b[0]) && VectorIsEqual(a[1], b[1]) && VectorIsEqual(a[2], b[2]) &&
         VectorIsEqual(a[3], b[3]);
}
// All 16 elements times a scalar.
inline void MatrixScaleInPlace(TMatrix& m, float factor) {
  for (TVector4f& row : m.m) VectorScaleInPlace(row, factor);
}

// ---- Determinants, inversion and decomposition ----

// Determinant of the 3x3 matrix with rows (a1 a2 a3), (b1 b2 b3), (c1 c2 c3).
inline float Determinant3x3(float a1, float a2, float a3, float b1, float b2, float b3, float c1, float c2, float c3) {
  return a1 * (b2 * c3 - b3 * c2) - b1 * (a2 * c3 - a3 * c2) + c1 * (a2 * b3 - a3 * b2);
}
// Determinant of a 3x3 matrix.
inline float MatrixDeterminantAffine(const TAffineMatrix3f& m) {
  return Determinant3x3(m[0].x, m[0].y, m[0].z, m[1].x, m[1].y, m[1].z, m[2].x, m[2].y, m[2].z);
}
// Determinant of a 4x4 matrix by cofactor expansion along row 0.
float MatrixDeterminant4(const TMatrix& m);
// m := its adjoint (the transposed cofactor matrix).
void MatrixAdjointInPlace(TMatrix& m);
// m := its inverse; a matrix with |determinant| below 1e-40 becomes the identity.
void InvertMatrix(TMatrix& m);
// result[j][i] := m[i][j] x factor over the 3x3 part (other elements untouched).
void TransposeScaledRotation(const TMatrix& m, float factor, TMatrix& result);
// result := inverse of a rotation + uniform scale + translation matrix (identity when degenerate).
// result must not be m.
void MatrixInvertAnglePreserving(const TMatrix& m, TMatrix& result);
// Rows 0 and 1 normalised (w = 0), row 2 := unit row 0 x row 1, row 0 := unit row 1 x row 2,
// row 3 := (0, 0, 0, 1): an orthonormal frame keeping the direction of row 1.
void MatrixOrthonormalizeInPlace(TMatrix& m);
// Splits m into scale, shear, rotation, translation and perspective; false when m[3][3] is 0 or singular.
bool DecomposeMatrix(const TMatrix& m, TMatrixDecomposition& out);
// m := m x CreateRotationMatrixAffine(x, y, z of row 2, angle): a roll about the matrix's own Z row.
void RollMatrix(TMatrix& m, float angle);

// v := v x CreateRotationMatrixAffine(axis, angle).
inline void VectorRotateAroundAxisInPlace(TAffineVector3f& v, const TAffineVector3f& axis, float angle) {
  v = VectorTransformAffine(v, CreateRotationMatrixAffine(axis, angle));
}
// v := v x CreateRotationMatrixAffine(axis, angle) over four components (w kept).
inline void VectorRotateAroundAxisInPlace(TVector4f& v, const TAffineVector3f& axis, float angle) {
  v = VectorTransform(v, CreateRotationMatrixAffine(axis, angle));
}
// The same with the axis as the x, y, z of a homogeneous vector.
inline void VectorRotateAroundVectorAxisInPlace(TVector4f& v, const TVector4f& axis, float angle) {
  VectorRotateAroundAxisInPlace(v, VectorToAffine(axis), angle);
}
// The same for an affine vector.
inline void VectorRotateAroundVectorAxisInPlace(TAffineVector3f& v, const TVector4f& axis, float angle) {
  VectorRotateAroundAxisInPlace(v, VectorToAffine(axis), angle);
}
// Rotation about Y: x' = cos a x + sin a z, z' = cos a z - sin a x, y unchanged.
inline void VectorRotateAroundYAffineInPlace(TAffineVector3f& v, float angle) {
  const float s = std::sin(angle), c = std::cos(angle);
  v = {c * v.x + s * v.z, v.y, c * v.z - s * v.x};
}

}  // namespace kv

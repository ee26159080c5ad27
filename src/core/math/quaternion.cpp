// Quaternion routines: axis-angle and Euler conversions, slerp, and matrix conversions.
#include "core/math/quaternion.h"

#include <algorithm>

#include "platform/assertion.h"

namespace kv {

// Converts rotations between axis-angle, Euler angles, quaternions and matrices.
// EulerAnglesToQuaternion wraps the angles and handles gimbal lock, then leaves the product of
// three axis quaternions to EulerAnglesToQuaternionDirect. InterpolateRotationAngles chains the
// steps: two angle triples become quaternions, are slerped, and return to angles through a matrix
// and DecomposeMatrix.
TQuaternion4f AxisAngleToQuaternion(const TAffineVector3f& axis, float angleDegrees) {
  float s, c;
  SineCosine(DegreesToRadians(angleDegrees) * 0.5f, s, c);
  // Dividing by the length normalises the axis in the same step: 90 degrees about X gives (0.707,
  // 0, 0, 0.707).
  const TAffineVector3f v = VectorScaleAffine(axis, s / VectorMagnitudeAffine(axis));
  return {v.x, v.y, v.z, c};
}

TQuaternion4f EulerAnglesToQuaternionDirect(float x, float y, float z, TEulerOrder order) {
  // Slot (0-based) that each of qx, qy, qz takes in the product, per order.
  static constexpr int kSlots[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {2, 0, 1}, {1, 2, 0}, {2, 1, 0}};
  TQuaternion4f slot[3];
  // For eulYZX the row is {2, 0, 1}: qx goes last, qy first, qz second, giving qy x qz x qx.
  const int* s = kSlots[order];
  slot[s[0]] = AxisAngleToQuaternion(XVector, x);
  slot[s[1]] = AxisAngleToQuaternion(YVector, y);
  slot[s[2]] = AxisAngleToQuaternion(ZVector, z);
  return QuaternionProduct(slot[0], QuaternionProduct(slot[1], slot[2]));
}

TQuaternion4f EulerAnglesToQuaternion(float x, float y, float z, TEulerOrder order) {
  KV_ASSERT_MSG(order >= eulXYZ && order <= eulZYX, "Euler order out of range");
  x = WrapAngleDegrees(x);
  y = WrapAngleDegrees(y);
  z = WrapAngleDegrees(z);
  float* middle;
  switch (order) {
    case eulXZY:
    case eulYZX: middle = &z; break;
    case eulYXZ:
    case eulZXY: middle = &x; break;
    default: middle = &y; break;
  }
  // The tolerance is far below float spacing near 90, so in effect just an exact 90 or -90 reaches
  // the split below.
  if (std::fabs(std::fabs(*middle) - 90.0f) > cSmallEpsilon) return EulerAnglesToQuaternionDirect(x, y, z, order);
  const float locked = *middle;
  *middle = locked - 0.001f;
  const TQuaternion4f below = EulerAnglesToQuaternionDirect(x, y, z, order);
  *middle = locked + 0.001f;
  const TQuaternion4f above = EulerAnglesToQuaternionDirect(x, y, z, order);
  return QuaternionInterpolateSpherical(below, above, 0.5f);
}

TMatrix QuaternionToRotationMatrix(const TQuaternion4f& quaternion) {
  TQuaternion4f q = quaternion;
  QuaternionNormalizeInPlace(q);
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float xw = q.x * q.w, yw = q.y * q.w, zw = q.z * q.w;
  return {{{1 - 2 * (yy + zz), 2 * (xy + zw), 2 * (xz - yw), 0},
           {2 * (xy - zw), 1 - 2 * (xx + zz), 2 * (yz + xw), 0},
           {2 * (xz + yw), 2 * (yz - xw), 1 - 2 * (xx + yy), 0},
           {0, 0, 0, 1}}};
}

TQuaternion4f MatrixToQuaternion(const TMatrix& matrix) {
  double m[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = matrix[i][j];
  double x, y, z, w;
  const double trace = m[0][0] + m[1][1] + m[2][2] + 1;
  // For a rotation matrix this sum is 4w^2, so s = 4w: the identity gives trace 4, s = 4, w = 1. A
  // half turn gives 0, so the other branches divide by the largest of x, y, z instead.
  if (trace > cSmallEpsilon) {
    const double s = 2 * std::sqrt(trace);
    x = (m[1][2] - m[2][1]) / s, y = (m[2][0] - m[0][2]) / s, z = (m[0][1] - m[1][0]) / s, w = s / 4;
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    // The floor keeps rounding from giving a negative root or a zero divisor.
    const double s = 2 * std::sqrt(std::max(1 + m[0][0] - m[1][1] - m[2][2], double(cSmallEpsilon)));
    x = s / 4, y = (m[0][1] + m[1][0]) / s, z = (m[2][0] + m[0][2]) / s, w = (m[1][2] - m[2][1]) / s;
  } else if (m[1][1] > m[2][2]) {
    const double s = 2 * std::sqrt(std::max(1 + m[1][1] - m[0][0] - m[2][2], double(cSmallEpsilon)));
    x = (m[0][1] + m[1][0]) / s, y = s / 4, z = (m[1][2] + m[2][1]) / s, w = (m[2][0] - m[0][2]) / s;
  } else {
    const double s = 2 * std::sqrt(std::max(1 + m[2][2] - m[0][0] - m[1][1], double(cSmallEpsilon)));
    x = (m[2][0] + m[0][2]) / s, y = (m[1][2] + m[2][1]) / s, z = s / 4, w = (m[0][1] - m[1][0]) / s;
  }
  TQuaternion4f q{float(x), float(y), float(z), float(w)};
  QuaternionNormalizeInPlace(q);
  return q;
}

TAffineVector3f InterpolateRotationAngles(const TAffineVector3f& a1, const TAffineVector3f& a2, float t) {
  // The round trip may rename an angle (200 degrees about X returns as -160), so equal triples
  // skip it.
  if (VectorIsEqualAffine(a1, a2)) return a1;
  const TQuaternion4f q1 =
      EulerAnglesToQuaternion(RadiansToDegrees(a1.x), RadiansToDegrees(a1.y), RadiansToDegrees(a1.z), eulZYX);
  const TQuaternion4f q2 =
      EulerAnglesToQuaternion(RadiansToDegrees(a2.x), RadiansToDegrees(a2.y), RadiansToDegrees(a2.z), eulZYX);
  TMatrixDecomposition parts;
  // The ZYX product turns a row vector about X, then Y, then Z, the order in which DecomposeMatrix
  // reads its angles.
  DecomposeMatrix(QuaternionToRotationMatrix(QuaternionInterpolateSpherical(q1, q2, t)), parts);
  return {parts.rotateX, parts.rotateY, parts.rotateZ};
}

}  // namespace kv

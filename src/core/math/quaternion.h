// Rotation quaternions: construction, product, normalisation, spherical interpolation, conversion
// from axis-angle and Euler angles, and conversion to and from rotation matrices.
// A quaternion is x, y, z (imaginary part) then w (real part); the identity is (0, 0, 0, 1).
#pragma once

#include "core/math/matrix_geometry.h"

namespace kv {

// The identity rotation (0, 0, 0, 1).
inline constexpr TQuaternion4f IdentityQuaternion{0, 0, 0, 1};

// Order of the Euler-angle product, read left to right (XYZ = qx x qy x qz).
enum TEulerOrder : int { eulXYZ, eulXZY, eulYXZ, eulYZX, eulZXY, eulZYX };

// Quaternion from the imaginary part x, y, z and the real part w.
inline TQuaternion4f MakeQuaternion(float x, float y, float z, float w) { return {x, y, z, w}; }
// Dot product over all four components.
inline float QuaternionDotProduct(const TQuaternion4f& a, const TQuaternion4f& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
// Length squared within a few units in the last place of 1.
inline bool QuaternionIsUnit(const TQuaternion4f& q) { return std::fabs(QuaternionDotProduct(q, q) - 1.0f) <= 5e-7f; }
// sqrt(x^2 + y^2 + z^2 + w^2).
inline float QuaternionLength(const TQuaternion4f& q) { return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w); }
// q scaled to unit length; a length not above 1e-30 gives the identity.
inline void QuaternionNormalizeInPlace(TQuaternion4f& q) {
  const float length = QuaternionLength(q);
  if (length > cSmallEpsilon) {
    const float k = 1.0f / length;
    q = {q.x * k, q.y * k, q.z * k, q.w * k};
  } else {
    q = IdentityQuaternion;
  }
}
// Hamilton product left x right (as rotation matrices: the matrix of right, then of left).
inline TQuaternion4f QuaternionProduct(const TQuaternion4f& l, const TQuaternion4f& r) {
  return {l.w * r.x + l.x * r.w + l.y * r.z - l.z * r.y, l.w * r.y + l.y * r.w + l.z * r.x - l.x * r.z,
          l.w * r.z + l.z * r.w + l.x * r.y - l.y * r.x, l.w * r.w - l.x * r.x - l.y * r.y - l.z * r.z};
}

// Spherical interpolation along the shortest arc, normalised (inline: it runs per bone per frame).
inline TQuaternion4f QuaternionInterpolateSpherical(const TQuaternion4f& q1, const TQuaternion4f& q2, float t) {
  float cosom = QuaternionDotProduct(q1, q2);
  const float sign = 1.0f - 2.0f * static_cast<float>(cosom < 0);  // the shortest arc: q2 negated
  cosom *= sign;
  float scale0, scale1;
  if (1.0f - cosom > cSmallEpsilon) {
    // sin omega = sqrt((1 - cosom)(1 + cosom)) is found beside the arc cosine, off the path
    // through the sines.
    const float omega = std::acos(cosom);
    const float inverseSine = 1.0f / std::sqrt((1.0f - cosom) * (1.0f + cosom));
    scale0 = std::sin((1.0f - t) * omega) * inverseSine;
    scale1 = std::sin(t * omega) * inverseSine;
  } else {
    scale0 = 1.0f - t;
    scale1 = t;
  }
  scale1 *= sign;
  TQuaternion4f r{scale0 * q1.x + scale1 * q2.x, scale0 * q1.y + scale1 * q2.y, scale0 * q1.z + scale1 * q2.z,
                  scale0 * q1.w + scale1 * q2.w};
  // Between unit quaternions the result is already unit to within rounding; normalising it again
  // would only move it by an ulp and costs a square root and a division on the critical path.
  if (!QuaternionIsUnit(q1) || !QuaternionIsUnit(q2)) QuaternionNormalizeInPlace(r);
  return r;
}

// Rotation by an angle in degrees about an axis of any non-zero length.
TQuaternion4f AxisAngleToQuaternion(const TAffineVector3f& axis, float angleDegrees);
// Product of the three axis rotations (degrees) in the given order, without gimbal handling.
TQuaternion4f EulerAnglesToQuaternionDirect(float x, float y, float z, TEulerOrder order);
// Euler angles in degrees (wrapped to [-180, 180]) to a quaternion; a middle angle of +-90 degrees
// (gimbal lock) is resolved by interpolating between 0.001 degrees below and above it.
// An order outside the enumeration fails an assertion.
TQuaternion4f EulerAnglesToQuaternion(float x, float y, float z, TEulerOrder order);
// Rotation matrix of q (normalised first), counter-clockwise like CreateRotationMatrixX.
TMatrix QuaternionToRotationMatrix(const TQuaternion4f& q);
// Unit quaternion of the rotation part of m (intermediates in double precision).
TQuaternion4f MatrixToQuaternion(const TMatrix& m);
// Interpolates two rotation-angle triples (radians) through quaternions (ZYX order), t in [0, 1].
TAffineVector3f InterpolateRotationAngles(const TAffineVector3f& a1, const TAffineVector3f& a2, float t);

}  // namespace kv

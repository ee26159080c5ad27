// The engine's plain value types: vectors, points, texture coordinates, quaternions, matrices.
// All single precision; a vector is a row multiplied on the left (v' = v x M), translation in row 3.
#pragma once

namespace kv {

// Affine vector or point.
struct TAffineVector3f {
  float x = 0, y = 0, z = 0;
  float& operator[](int i) { return (&x)[i]; }
  float operator[](int i) const { return (&x)[i]; }
  bool operator==(const TAffineVector3f&) const = default;
};

// Double-precision affine vector.
struct TAffineVector3d {
  double x = 0, y = 0, z = 0;
  double& operator[](int i) { return (&x)[i]; }
  double operator[](int i) const { return (&x)[i]; }
  bool operator==(const TAffineVector3d&) const = default;
};

// Homogeneous vector (w = 0) or point (w = 1); also an RGBA colour and a plane (a, b, c, d).
struct TVector4f {
  float x = 0, y = 0, z = 0, w = 0;
  float& operator[](int i) { return (&x)[i]; }
  float operator[](int i) const { return (&x)[i]; }
  bool operator==(const TVector4f&) const = default;
};

// Two-component vector.
struct TVector2f {
  float x = 0, y = 0;
  bool operator==(const TVector2f&) const = default;
};

// Texture coordinate.
struct TTexPoint {
  float s = 0, t = 0;
  bool operator==(const TTexPoint&) const = default;
};

// Rotation quaternion: imaginary part x, y, z, real part w; identity is (0, 0, 0, 1).
struct TQuaternion4f {
  float x = 0, y = 0, z = 0, w = 1;
  bool operator==(const TQuaternion4f&) const = default;
};

// Rotation and scale part of a transform.
struct TAffineMatrix3f {
  TAffineVector3f m[3];
  TAffineVector3f& operator[](int i) { return m[i]; }
  const TAffineVector3f& operator[](int i) const { return m[i]; }
  bool operator==(const TAffineMatrix3f&) const = default;
};

// Homogeneous transform, element m[row][column]; handed to OpenGL as stored (16 floats).
struct TMatrix {
  TVector4f m[4];
  TVector4f& operator[](int i) { return m[i]; }
  const TVector4f& operator[](int i) const { return m[i]; }
  const float* Data() const { return &m[0].x; }
  float* Data() { return &m[0].x; }
  bool operator==(const TMatrix&) const = default;
};

static_assert(sizeof(TAffineVector3f) == 12 && sizeof(TVector4f) == 16 && sizeof(TMatrix) == 64);

}  // namespace kv

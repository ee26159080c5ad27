// Vector maths on the engine's value types: construction, sums and combinations, products,
// lengths and normalisation, negation and scaling, comparison, interpolation and array forms.
// Functions returning a value accept any operands; ...Into and ...InPlace forms write the variable
// they are given. "Affine" forms touch x, y, z; the others all four components unless said.
// All code is plain C++ the compiler vectorises (SSE is always there on x86-64).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/math/scalar_math.h"
#include "core/math/vector_types.h"

namespace kv {

// Processor-feature flag of a 3DNow! path: there is one plain (vectorised) code path, so it reads 0.
inline constexpr std::uint8_t ProcessorSIMDFlag = 0;

// Unit axes and the null vector and origin point.
inline constexpr TAffineVector3f XVector{1, 0, 0};
inline constexpr TAffineVector3f YVector{0, 1, 0};
inline constexpr TAffineVector3f ZVector{0, 0, 1};
inline constexpr TAffineVector3f NullVector{0, 0, 0};
inline constexpr TVector4f NullHmgVector{0, 0, 0, 0};
inline constexpr TVector4f NullHmgPoint{0, 0, 0, 1};

// ---- Construction and copying ----

// (x, y, z).
inline TAffineVector3f VectorMakeAffine(float x, float y, float z) { return {x, y, z}; }
// v := (x, y, z).
inline void SetVectorAffine(TAffineVector3f& v, float x, float y, float z) { v = {x, y, z}; }
// v := (x, y, z), same as SetVectorAffine.
inline void SetVectorAffineXYZ(TAffineVector3f& v, float x, float y, float z) { v = {x, y, z}; }
// x, y, z of a homogeneous vector.
inline TAffineVector3f VectorToAffine(const TVector4f& v) { return {v.x, v.y, v.z}; }
// v := x, y, z of a homogeneous vector.
inline void SetVectorAffineFromVector(TAffineVector3f& v, const TVector4f& src) { v = {src.x, src.y, src.z}; }
// v := copy of an affine vector.
inline void SetVectorAffineFromAffine(TAffineVector3f& v, const TAffineVector3f& src) { v = src; }
// Double-precision copy of an affine vector.
inline void SetVectorAffineDouble(TAffineVector3d& v, const TAffineVector3f& src) { v = {src.x, src.y, src.z}; }
// (x, y, z, w).
inline TVector4f VectorMake(float x, float y, float z, float w = 0) { return {x, y, z, w}; }
// v := (x, y, z, w).
inline void SetVector(TVector4f& v, float x, float y, float z, float w = 0) { v = {x, y, z, w}; }
// (v.x, v.y, v.z, w).
inline TVector4f VectorMakeFromAffine(const TAffineVector3f& v, float w = 0) { return {v.x, v.y, v.z, w}; }
// r := (v.x, v.y, v.z, w).
inline void SetVectorFromAffine(TVector4f& r, const TAffineVector3f& v, float w = 0) { r = {v.x, v.y, v.z, w}; }
// Point (x, y, z, 1).
inline TVector4f VectorMakePoint(float x, float y, float z) { return {x, y, z, 1}; }
// v := point (x, y, z, 1).
inline void SetVectorPoint(TVector4f& v, float x, float y, float z) { v = {x, y, z, 1}; }
// Point (v.x, v.y, v.z, 1).
inline TVector4f VectorMakePointFromAffine(const TAffineVector3f& v) { return {v.x, v.y, v.z, 1}; }
// r := point (v.x, v.y, v.z, 1).
inline void SetVectorPointFromAffine(TVector4f& r, const TAffineVector3f& v) { r = {v.x, v.y, v.z, 1}; }
// r := point (v.x, v.y, v.z, 1).
inline void SetVectorPointFromVector(TVector4f& r, const TVector4f& v) { r = {v.x, v.y, v.z, 1}; }
// r := direction (v.x, v.y, v.z, 0).
inline void SetVectorDirectionFromAffine(TVector4f& r, const TAffineVector3f& v) { r = {v.x, v.y, v.z, 0}; }
// r := direction (v.x, v.y, v.z, 0).
inline void SetVectorDirectionFromVector(TVector4f& r, const TVector4f& v) { r = {v.x, v.y, v.z, 0}; }
// r := v (all four components).
inline void SetVectorFromVector(TVector4f& r, const TVector4f& v) { r = v; }
// v := (0, 0, 0, 0).
inline void SetVectorZero(TVector4f& v) { v = {0, 0, 0, 0}; }

// ---- Sums, differences and combinations ----

// a + b.
inline TVector4f VectorAdd(const TVector4f& a, const TVector4f& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
// r := a + b.
inline void VectorAddInto(const TVector4f& a, const TVector4f& b, TVector4f& r) { r = VectorAdd(a, b); }
// v := v + b.
inline void VectorAddInPlace(TVector4f& v, const TVector4f& b) { v = VectorAdd(v, b); }
// a + b over x, y, z.
inline TAffineVector3f VectorAddAffine(const TAffineVector3f& a, const TAffineVector3f& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
// v := v + b over x, y, z.
inline void VectorAddAffineInPlace(TAffineVector3f& v, const TAffineVector3f& b) { v = VectorAddAffine(v, b); }
// v + f on every component.
inline TVector4f VectorAddScalar(const TVector4f& v, float f) { return {v.x + f, v.y + f, v.z + f, v.w + f}; }
// v - f on every component.
inline TVector4f VectorSubtractScalar(const TVector4f& v, float f) { return {v.x - f, v.y - f, v.z - f, v.w - f}; }

// a - b.
inline TVector4f VectorSubtract(const TVector4f& a, const TVector4f& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
// r := a - b.
inline void VectorSubtractInto(const TVector4f& a, const TVector4f& b, TVector4f& r) { r = VectorSubtract(a, b); }
// v := v - b.
inline void VectorSubtractInPlace(TVector4f& v, const TVector4f& b) { v = VectorSubtract(v, b); }
// a - b over x, y, z.
inline TAffineVector3f VectorSubtractAffine(const TAffineVector3f& a, const TAffineVector3f& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
// r := a - b over x, y, z.
inline void VectorSubtractAffineInto(const TAffineVector3f& a, const TAffineVector3f& b, TAffineVector3f& r) {
  r = VectorSubtractAffine(a, b);
}
// v := v - b over x, y, z.
inline void VectorSubtractAffineInPlace(TAffineVector3f& v, const TAffineVector3f& b) {
  v = VectorSubtractAffine(v, b);
}
// a - b as a direction (w = 0).
inline TVector4f VectorSubtractAffineToDirection(const TAffineVector3f& a, const TAffineVector3f& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z, 0};
}
// x, y, z of a minus b; w copied from a.
inline TVector4f VectorSubtractAffineFromVector(const TVector4f& a, const TAffineVector3f& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z, a.w};
}

// vr := vr + v x f.
inline void CombineVector(TVector4f& vr, const TVector4f& v, const float& f) {
  vr = {vr.x + v.x * f, vr.y + v.y * f, vr.z + v.z * f, vr.w + v.w * f};
}
// vr := vr + v x f over x, y, z.
inline void CombineVectorAffine(TAffineVector3f& vr, const TAffineVector3f& v, const float& f) {
  vr = {vr.x + v.x * f, vr.y + v.y * f, vr.z + v.z * f};
}
// a x f1 + b x f2.
inline TVector4f VectorCombine(const TVector4f& a, const TVector4f& b, float f1, float f2) {
  return {a.x * f1 + b.x * f2, a.y * f1 + b.y * f2, a.z * f1 + b.z * f2, a.w * f1 + b.w * f2};
}
// r := a x f1 + b x f2.
inline void VectorCombineInto(const TVector4f& a, const TVector4f& b, float f1, float f2, TVector4f& r) {
  r = VectorCombine(a, b, f1, f2);
}
// a x f1 + b x f2 over x, y, z.
inline TAffineVector3f VectorCombineAffine(const TAffineVector3f& a, const TAffineVector3f& b, float f1, float f2) {
  return {a.x * f1 + b.x * f2, a.y * f1 + b.y * f2, a.z * f1 + b.z * f2};
}
// a + b x f.
inline TVector4f VectorAddScaled(const TVector4f& a, const TVector4f& b, float f) {
  return {a.x + b.x * f, a.y + b.y * f, a.z + b.z * f, a.w + b.w * f};
}
// a x f1 + b x f2 + c x f3.
inline TVector4f VectorCombine3(const TVector4f& a, const TVector4f& b, const TVector4f& c, float f1, float f2,
                                float f3) {
  return {a.x * f1 + b.x * f2 + c.x * f3, a.y * f1 + b.y * f2 + c.y * f3, a.z * f1 + b.z * f2 + c.z * f3,
          a.w * f1 + b.w * f2 + c.w * f3};
}
// a + b x f for triples of angles.
inline TAffineVector3f CombineRotationAngles(const TAffineVector3f& a, const TAffineVector3f& b, float f) {
  return {a.x + b.x * f, a.y + b.y * f, a.z + b.z * f};
}

// dest[i] := src[i] + delta for n items (dest may be src).
inline void AffineArrayTranslate(const TAffineVector3f* src, const TAffineVector3f& delta, TAffineVector3f* dest,
                                 int n) {
  const TAffineVector3f d = delta;
  for (int i = 0; i < n; ++i) dest[i] = VectorAddAffine(src[i], d);
}
// dest[i] := src[i] x scale + delta, component-wise, for n texture points (dest may be src).
inline void TexPointArrayScaleThenOffset(const TTexPoint* src, const TTexPoint& scale, const TTexPoint& delta,
                                         TTexPoint* dest, int n) {
  const TTexPoint k = scale, d = delta;
  for (int i = 0; i < n; ++i) dest[i] = {src[i].s * k.s + d.s, src[i].t * k.t + d.t};
}
// values[i] := values[i] x factor for n singles.
inline void FloatArrayScaleInPlace(float* values, float factor, int n) {
  for (int i = 0; i < n; ++i) values[i] *= factor;
}

// ---- Products, projections and lengths ----

// Dot product over all four components (w included).
inline float VectorDotProduct(const TVector4f& a, const TVector4f& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
// Dot product over x, y, z.
inline float VectorDotProductAffine(const TAffineVector3f& a, const TAffineVector3f& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Dot product of the x, y, z of a homogeneous vector with an affine vector.
inline float VectorDotProductMixed(const TVector4f& a, const TAffineVector3f& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
// (p - origin) . direction; the direction is used as given.
inline float ProjectPointOnAxis(const TAffineVector3f& p, const TAffineVector3f& origin,
                                const TAffineVector3f& direction) {
  return VectorDotProductAffine(VectorSubtractAffine(p, origin), direction);
}
// (p - origin) . direction over x, y, z of homogeneous vectors.
inline float ProjectPointOnAxisXYZ(const TVector4f& p, const TVector4f& origin, const TVector4f& direction) {
  return (p.x - origin.x) * direction.x + (p.y - origin.y) * direction.y + (p.z - origin.z) * direction.z;
}

// Cross product of two affine vectors.
inline TAffineVector3f VectorCrossProductAffine(const TAffineVector3f& a, const TAffineVector3f& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// r := a x b of affine vectors.
inline void VectorCrossProductAffineInto(const TAffineVector3f& a, const TAffineVector3f& b, TAffineVector3f& r) {
  r = VectorCrossProductAffine(a, b);
}
// Cross product of the x, y, z of two homogeneous vectors, w = 0.
inline TVector4f VectorCrossProduct(const TVector4f& a, const TVector4f& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0};
}
// r := a x b (w = 0).
inline void VectorCrossProductInto(const TVector4f& a, const TVector4f& b, TVector4f& r) {
  r = VectorCrossProduct(a, b);
}
// Cross product of the x, y, z of two homogeneous vectors as an affine vector.
inline TAffineVector3f VectorCrossProductToAffine(const TVector4f& a, const TVector4f& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// x^2 + y^2 + z^2.
inline float VectorMagnitudeSquaredAffine(const TAffineVector3f& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
// x^2 + y^2 + z^2 of a homogeneous vector (w ignored).
inline float VectorMagnitudeSquaredXYZ(const TVector4f& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
// x^2 + y^2.
inline float MagnitudeSquaredXY(float x, float y) { return x * x + y * y; }
// Length over x, y, z.
inline float VectorMagnitudeAffine(const TAffineVector3f& v) { return std::sqrt(VectorMagnitudeSquaredAffine(v)); }
// Length over x, y, z (w ignored).
inline float VectorMagnitudeXYZ(const TVector4f& v) { return std::sqrt(VectorMagnitudeSquaredXYZ(v)); }
// sqrt(x^2 + y^2).
inline float MagnitudeXY(float x, float y) { return std::sqrt(MagnitudeSquaredXY(x, y)); }

// v x (1 / length); a zero vector becomes not-a-number.
inline TAffineVector3f VectorNormalizeAffine(const TAffineVector3f& v) {
  const float k = 1.0f / std::sqrt(VectorMagnitudeSquaredAffine(v));
  return {v.x * k, v.y * k, v.z * k};
}
// v := v x (1 / length).
inline void VectorNormalizeAffineInPlace(TAffineVector3f& v) { v = VectorNormalizeAffine(v); }
// x, y, z normalised, w = 0.
inline TVector4f VectorNormalize(const TVector4f& v) {
  const float k = 1.0f / std::sqrt(VectorMagnitudeSquaredXYZ(v));
  return {v.x * k, v.y * k, v.z * k, 0};
}
// v := x, y, z normalised, w = 0.
inline void VectorNormalizeInPlace(TVector4f& v) { v = VectorNormalize(v); }
// Normalises n affine items in place.
inline void AffineArrayNormalizeInPlace(TAffineVector3f* items, int n) {
  for (int i = 0; i < n; ++i) items[i] = VectorNormalizeAffine(items[i]);
}

// Cosine of the angle between a and b: (a . b) / sqrt(a.a x b.b).
inline float VectorCosineBetweenAffine(const TAffineVector3f& a, const TAffineVector3f& b) {
  return VectorDotProductAffine(a, b) / std::sqrt(VectorMagnitudeSquaredAffine(a) * VectorMagnitudeSquaredAffine(b));
}
// Squared distance over x, y, z.
inline float VectorDistanceSquaredAffine(const TAffineVector3f& a, const TAffineVector3f& b) {
  return VectorMagnitudeSquaredAffine(VectorSubtractAffine(a, b));
}
// Squared distance over x, y, z of homogeneous vectors.
inline float VectorDistanceSquaredXYZ(const TVector4f& a, const TVector4f& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return x * x + y * y + z * z;
}
// Distance over x, y, z.
inline float VectorDistanceAffine(const TAffineVector3f& a, const TAffineVector3f& b) {
  return std::sqrt(VectorDistanceSquaredAffine(a, b));
}
// Distance over x, y, z of homogeneous vectors.
inline float VectorDistanceXYZ(const TVector4f& a, const TVector4f& b) { return std::sqrt(VectorDistanceSquaredXYZ(a, b)); }
// Sum of the absolute component differences.
inline float VectorManhattanDistanceAffine(const TAffineVector3f& a, const TAffineVector3f& b) {
  return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z);
}
// v - (v . n) n: the part of v perpendicular to the unit normal n.
inline TAffineVector3f VectorPerpendicularAffine(const TAffineVector3f& v, const TAffineVector3f& n) {
  return VectorCombineAffine(v, n, 1.0f, -VectorDotProductAffine(v, n));
}
// v - 2 (v . n) n: v reflected on the plane of unit normal n.
inline TAffineVector3f VectorReflectAffine(const TAffineVector3f& v, const TAffineVector3f& n) {
  return VectorCombineAffine(v, n, 1.0f, -2.0f * VectorDotProductAffine(v, n));
}
// Area of the triangle p1, p2, p3.
inline float TriangleAreaAffine(const TAffineVector3f& p1, const TAffineVector3f& p2, const TAffineVector3f& p3) {
  return 0.5f * VectorMagnitudeAffine(VectorCrossProductAffine(VectorSubtractAffine(p2, p1), VectorSubtractAffine(p3, p1)));
}

// ---- Negation, scaling and comparison ----

// -v (all four).
inline TVector4f VectorOpposite(const TVector4f& v) { return {-v.x, -v.y, -v.z, -v.w}; }
// v := -v (all four).
inline void VectorOppositeInPlace(TVector4f& v) { v = VectorOpposite(v); }
// -v over x, y, z.
inline TAffineVector3f VectorOppositeAffine(const TAffineVector3f& v) { return {-v.x, -v.y, -v.z}; }
// v := -v over x, y, z.
inline void VectorOppositeAffineInPlace(TAffineVector3f& v) { v = VectorOppositeAffine(v); }
// v x f (all four).
inline TVector4f VectorScale(const TVector4f& v, float f) { return {v.x * f, v.y * f, v.z * f, v.w * f}; }
// r := v x f.
inline void VectorScaleInto(const TVector4f& v, float f, TVector4f& r) { r = VectorScale(v, f); }
// v := v x f.
inline void VectorScaleInPlace(TVector4f& v, float f) { v = VectorScale(v, f); }
// v x f over x, y, z.
inline TAffineVector3f VectorScaleAffine(const TAffineVector3f& v, float f) { return {v.x * f, v.y * f, v.z * f}; }
// v := v x f over x, y, z.
inline void VectorScaleAffineInPlace(TAffineVector3f& v, float f) { v = VectorScaleAffine(v, f); }
// v := v x factors, component-wise (all four).
inline void VectorScaleComponentsInPlace(TVector4f& v, const TVector4f& factors) {
  v = {v.x * factors.x, v.y * factors.y, v.z * factors.z, v.w * factors.w};
}
// v := v x factors, component-wise over x, y, z.
inline void VectorScaleComponentsAffineInPlace(TAffineVector3f& v, const TAffineVector3f& factors) {
  v = {v.x * factors.x, v.y * factors.y, v.z * factors.z};
}
// Absolute value of all four components.
inline TVector4f VectorAbsolute(const TVector4f& v) {
  return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z), std::fabs(v.w)};
}
// v[i] := max(v[i], other[i]) over all four.
inline void VectorMaxInPlace(TVector4f& v, const TVector4f& other) {
  v = {MaxOf2Floats(v.x, other.x), MaxOf2Floats(v.y, other.y), MaxOf2Floats(v.z, other.z), MaxOf2Floats(v.w, other.w)};
}
// Largest of x, y, z.
inline float VectorMaxComponentXYZ(const TVector4f& v) { return MaxOf3Floats(v.x, v.y, v.z); }

// All four components equal as bit patterns (0.0 and -0.0 differ).
inline bool VectorIsEqual(const TVector4f& a, const TVector4f& b) { return std::memcmp(&a, &b, 16) == 0; }
// x, y, z equal as bit patterns.
inline bool VectorIsEqualAffine(const TAffineVector3f& a, const TAffineVector3f& b) {
  return std::memcmp(&a, &b, 12) == 0;
}
// x, y, z of two homogeneous vectors equal as bit patterns.
inline bool VectorIsEqualXYZ(const TVector4f& a, const TVector4f& b) { return std::memcmp(&a, &b, 12) == 0; }
// x, y, z all 0 (-0.0 counts as 0).
inline bool VectorIsZeroXYZ(const TVector4f& v) { return v.x == 0 && v.y == 0 && v.z == 0; }
// x, y, z all 0 (-0.0 counts as 0).
inline bool VectorIsZeroAffine(const TAffineVector3f& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// ---- Interpolation ----

// a + (b - a) x t (all four).
inline TVector4f VectorInterpolate(const TVector4f& a, const TVector4f& b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}
// r := a + (b - a) x t.
inline void VectorInterpolateInto(const TVector4f& a, const TVector4f& b, float t, TVector4f& r) {
  r = VectorInterpolate(a, b, t);
}
// a + (b - a) x t over x, y, z.
inline TAffineVector3f VectorInterpolateAffine(const TAffineVector3f& a, const TAffineVector3f& b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
// r := a + (b - a) x t over x, y, z.
inline void VectorInterpolateAffineInto(const TAffineVector3f& a, const TAffineVector3f& b, float t,
                                        TAffineVector3f& r) {
  r = VectorInterpolateAffine(a, b, t);
}
// dest[i] := interpolation of src1[i] and src2[i] at t, n homogeneous items.
inline void VectorArrayInterpolate(const TVector4f* src1, const TVector4f* src2, float t, TVector4f* dest, int n) {
  for (int i = 0; i < n; ++i) dest[i] = VectorInterpolate(src1[i], src2[i], t);
}
// dest[i] := interpolation of src1[i] and src2[i] at t, n affine items.
inline void AffineArrayInterpolate(const TAffineVector3f* src1, const TAffineVector3f* src2, float t,
                                   TAffineVector3f* dest, int n) {
  for (int i = 0; i < n; ++i) dest[i] = VectorInterpolateAffine(src1[i], src2[i], t);
}

}  // namespace kv

/*
 * Operations on lists of points, directions, texture coordinates and rotations, mostly handed to
 * array routines that take the raw item storage and a count. Interpolation goes through the shared
 * InterpolateItems, with each list type supplying the routine that blends its own kind of item.
 * The appends that skip growth and the range operations check no bounds, so callers must reserve
 * room and pass valid ranges.
 */
#include "core/persist/vector_lists.h"

#include "core/math/matrix_geometry.h"
#include "core/math/quaternion.h"
#include "platform/assertion.h"

namespace kv {

KV_REGISTER_CLASS(TAffineVectorList, TBaseVectorList)
KV_REGISTER_CLASS(TVectorList, TBaseVectorList)
KV_REGISTER_CLASS(TTexPointList, TBaseList)
KV_CLASS_IMPL(TQuaternionList, TBaseVectorList)

// ---- TAffineVectorList

void TAffineVectorList::AppendIntegerPointNoGrow(const TPoint& point, float z) {
  // The slot at Count() must already lie within the capacity, since nothing here grows the list.
  List()[Count()] = {float(point.x), float(point.y), z};
  SetCountUnchecked(Count() + 1);
}

void TAffineVectorList::AppendList(const TAffineVectorList* other) {
  if (!other || other->Count() == 0) return;
  int first = Count(), n = other->Count();
  // Growing may move the items, so both List() pointers are taken only afterwards; with n read
  // beforehand, a list can also be appended to itself.
  EnsureCapacity(first + n);
  std::memcpy(List() + first, other->List(), size_t(n) * sizeof(TAffineVector3f));
  SetCountUnchecked(first + n);
}

int TAffineVectorList::IndexOfVector(const TAffineVector3f& v) const {
  for (int i = 0; i < Count(); ++i)
    if (VectorIsEqualAffine(List()[i], v)) return i;
  return -1;
}

int TAffineVectorList::IndexOfOrAppend(const TAffineVector3f& v) {
  // The search is linear, so building a list of n distinct vectors this way costs on the order of
  // n squared comparisons.
  int index = IndexOfVector(v);
  return index >= 0 ? index : AppendVector(v);
}

void TAffineVectorList::TranslateItems(const TAffineVector3f& delta) {
  AffineArrayTranslate(List(), delta, List(), Count());
}

void TAffineVectorList::OffsetRange(const TAffineVector3f& delta, int first, int n) {
  AffineArrayTranslate(List() + first, delta, List() + first, n);
}

void TAffineVectorList::ApplyMatrixToPoints(const TMatrix& m) {
  for (int i = 0; i < Count(); ++i) List()[i] = VectorTransformAffine(List()[i], m);
}

void TAffineVectorList::ApplyMatrixToDirections(const TMatrix& m) {
  // Directions have no position, so only the matrix's 3x3 part is applied. Any scale in it still
  // changes their lengths.
  if (Count() == 0) return;
  TAffineMatrix3f rotation;
  SetAffineMatrixFromMatrix(rotation, m);
  TransformByAffineMatrix(rotation);
}

void TAffineVectorList::TransformByAffineMatrix(const TAffineMatrix3f& m) {
  for (int i = 0; i < Count(); ++i) List()[i] = VectorTransformAffineByAffineMatrix(List()[i], m);
}

void TAffineVectorList::NormalizeItems() { AffineArrayNormalizeInPlace(List(), Count()); }

void TAffineVectorList::MultiplyAll(float f) {
  if (Count() == 0 || f == 1) return;
  // The vectors are scaled as one flat run of floats, three to a vector: 10 vectors make 30
  // floats.
  FloatArrayScaleInPlace(&List()[0].x, f, Count() * 3);
}

void TAffineVectorList::MultiplyByVector(const TAffineVector3f& v) {
  for (int i = 0; i < Count(); ++i) VectorScaleComponentsAffineInPlace(List()[i], v);
}

void TAffineVectorList::InterpolateLists(const TBaseVectorList& list1, const TBaseVectorList& list2, float t) {
  InterpolateItems(list1, list2, t, AffineArrayInterpolate);
}

// ---- TVectorList

void TVectorList::InterpolateLists(const TBaseVectorList& list1, const TBaseVectorList& list2, float t) {
  InterpolateItems(list1, list2, t, VectorArrayInterpolate);
}

// ---- TTexPointList

void TTexPointList::AppendIntegerPointNoGrow(const TPoint& point) {
  List()[Count()] = {float(point.x), float(point.y)};
  SetCountUnchecked(Count() + 1);
}

void TTexPointList::ScaleThenOffset(const TTexPoint& scale, const TTexPoint& delta) {
  ScaleThenOffsetRange(scale, delta, 0, Count());
}

void TTexPointList::ScaleThenOffsetRange(const TTexPoint& scale, const TTexPoint& delta, int first, int n) {
  TexPointArrayScaleThenOffset(List() + first, scale, delta, List() + first, n);
}

// ---- TQuaternionList

void TQuaternionList::InterpolateLists(const TBaseVectorList& list1, const TBaseVectorList& list2, float t) {
  InterpolateItems(list1, list2, t, [](const TQuaternion4f* from, const TQuaternion4f* to, float at,
                                       TQuaternion4f* dest, int n) {
    for (int i = 0; i < n; ++i) dest[i] = QuaternionInterpolateSpherical(from[i], to[i], at);
  });
}

void TQuaternionList::CombineItems(const TBaseVectorList& other, float f) {
  auto* quaternions = dynamic_cast<const TQuaternionList*>(&other);
  if (!quaternions) {
    TBaseVectorList::CombineItems(other, f);
    return;
  }
  // A longer other list is fine, as its extra items are ignored; a shorter one would be read past
  // its end.
  KV_ASSERT_MSG(other.Count() >= Count(), "CombineItems: other list too short");
  const TQuaternion4f identity{0, 0, 0, 1};
  // Blending from the identity takes a fraction f of the other rotation: 0 leaves the item's
  // rotation as it was, 1 combines it with the whole of the other.
  for (int i = 0; i < Count(); ++i)
    List()[i] = QuaternionProduct(List()[i], QuaternionInterpolateSpherical(identity, quaternions->List()[i], f));
}

}  // namespace kv

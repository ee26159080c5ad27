// The typed lists of vectors, points, texture coordinates and quaternions.
#pragma once
#include "core/persist/base_list.h"
#include "core/math/vector_geometry.h"
#include "platform/point.h"

namespace kv {

// List of affine vectors or points (12 bytes each): vertex and normal arrays.
class TAffineVectorList : public TTypedList<TAffineVector3f, TBaseVectorList> {
  KV_CLASS(TAffineVectorList)
public:
  // Each append returns the new item's index and grows by the delta when full.
  int AppendVector(const TAffineVector3f& v) { return AppendItem(v); }
  int AppendVector4(const TVector4f& v) { return AppendItem({v.x, v.y, v.z}); }
  int AppendXYZ(float x, float y, float z) { return AppendItem({x, y, z}); }
  // z = 0.
  int AppendXY(float x, float y) { return AppendItem({x, y, 0}); }
  int AppendVector2(const TVector2f& v) { return AppendItem({v.x, v.y, 0}); }
  int AppendTexPoint(const TTexPoint& t) { return AppendItem({t.s, t.t, 0}); }
  int AppendIntegerXYZ(int x, int y, int z) { return AppendItem({float(x), float(y), float(z)}); }
  // Count += 2 or 3 first, the capacity grows by whole deltas, then the vectors are stored.
  void AppendTwo(const TAffineVector3f& v1, const TAffineVector3f& v2) { AppendSeveral({v1, v2}); }
  void AppendThree(const TAffineVector3f& v1, const TAffineVector3f& v2, const TAffineVector3f& v3) {
    AppendSeveral({v1, v2, v3});
  }
  // Stores (x, y, z) without growing: the caller has reserved the room.
  void AppendIntegerPointNoGrow(const TPoint& point, float z);
  // Appends all of `other` in one copy.
  void AppendList(const TAffineVectorList* other);
  // Index of the first item equal to v bit for bit; -1 when none.
  int IndexOfVector(const TAffineVector3f& v) const;
  // IndexOfVector, appending v when absent.
  int IndexOfOrAppend(const TAffineVector3f& v);

  void TranslateItems(const TAffineVector3f& delta) override;
  // Adds delta to the `n` items from `first`.
  void OffsetRange(const TAffineVector3f& delta, int first, int n);
  void OffsetItem(int index, const TAffineVector3f& delta) { VectorAddAffineInPlace(List()[index], delta); }
  // Each item transformed as a point (translation included).
  void ApplyMatrixToPoints(const TMatrix& m);
  // Each item transformed as a direction by the 3x3 part of m.
  void ApplyMatrixToDirections(const TMatrix& m);
  void TransformByAffineMatrix(const TAffineMatrix3f& m);
  void NormalizeItems() override;
  // Every component times f (nothing when f is exactly 1).
  void MultiplyAll(float f);
  // Component-wise product with v.
  void MultiplyByVector(const TAffineVector3f& v);
  // Only from two TAffineVectorLists of equal counts.
  void InterpolateLists(const TBaseVectorList& list1, const TBaseVectorList& list2, float t) override;
};

// List of homogeneous vectors (16 bytes each): colours, planes, points with w.
class TVectorList : public TTypedList<TVector4f, TBaseVectorList> {
  KV_CLASS(TVectorList)
public:
  int AppendVector(const TVector4f& v) { return AppendItem(v); }
  int AppendAffineWithW(const TAffineVector3f& v, float w) { return AppendItem({v.x, v.y, v.z, w}); }
  // w = 1.
  int AppendAffinePoint(const TAffineVector3f& v) { return AppendItem({v.x, v.y, v.z, 1}); }
  int AppendPointXYZ(float x, float y, float z) { return AppendItem({x, y, z, 1}); }
  // Only from two TVectorLists of equal counts; all four components.
  void InterpolateLists(const TBaseVectorList& list1, const TBaseVectorList& list2, float t) override;
};

// List of texture coordinates (8 bytes each).
class TTexPointList : public TTypedList<TTexPoint, TBaseList> {
  KV_CLASS(TTexPointList)
public:
  int AppendTexPoint(const TTexPoint& t) { return AppendItem(t); }
  int AppendST(float s, float t) { return AppendItem({s, t}); }
  int AppendIntegerST(int s, int t) { return AppendItem({float(s), float(t)}); }
  // Stores (x, y) without growing: the caller has reserved the room.
  void AppendIntegerPointNoGrow(const TPoint& point);
  // Item := item x scale + delta, component-wise, for all items or `n` from `first`.
  void ScaleThenOffset(const TTexPoint& scale, const TTexPoint& delta);
  void ScaleThenOffsetRange(const TTexPoint& scale, const TTexPoint& delta, int first, int n);
};

// List of rotation quaternions (16 bytes each): bone rotations.
class TQuaternionList : public TTypedList<TQuaternion4f, TBaseVectorList> {
  KV_CLASS(TQuaternionList)
public:
  int AppendQuaternion(const TQuaternion4f& q) { return AppendItem(q); }
  // Only from two TQuaternionLists of equal counts: spherical interpolation per item.
  void InterpolateLists(const TBaseVectorList& list1, const TBaseVectorList& list2, float t) override;
  // From a TQuaternionList: item := item x slerp(identity, other item, f); other lists combine x, y, z.
  void CombineItems(const TBaseVectorList& other, float f) override;
};

}  // namespace kv

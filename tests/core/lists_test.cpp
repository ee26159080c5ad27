// Typed lists: growth, editing, archives, bulk vector operations, sorting; the cubic spline.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "archive_test_support.h"
#include "core/math/cubic_spline.h"
#include "core/persist/list_sorting.h"
#include "core/math/matrix_geometry.h"
#include "core/math/quaternion.h"
#include "core/persist/vector_lists.h"

namespace kv {
namespace {

// Checks the typed lists from their storage upwards: growth and counts, editing, assignment,
// archives, vector arithmetic, interpolation and sorting, and last the cubic spline. The lists
// start with a growth delta of 16 items, from which several of the expected capacities follow.
// Results that floats represent exactly are compared exactly; those that pass through trigonometry
// or interpolation of rotations get a tolerance. Several tests build on the state left by their
// earlier lines, so the order of the calls inside a test matters.
constexpr float kInf = std::numeric_limits<float>::infinity();

// The tolerance is absolute, so the default suits small values only: near 200, neighbouring floats
// are already about 1.5e-5 apart.
void ExpectNear(const TAffineVector3f& a, const TAffineVector3f& b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(BaseList, GrowsByTheDeltaAndMultiAppendsGrowOnce) {
  TAffineVectorList list;
  // An append returns the index of the new item. Sixteen items fill the first block exactly, and
  // the seventeenth takes the capacity to 32.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(list.AppendXYZ(float(i), 0, 0), i);
  EXPECT_EQ(list.Capacity(), 16);
  list.AppendXY(1, 2);
  EXPECT_EQ(list.Capacity(), 32);
  EXPECT_EQ(list[16], (TAffineVector3f{1, 2, 0}));

  TAffineVectorList three;
  three.SetCount(15);
  // Leaves room for one item only. Three more make 18, which needs a single growth step from 16 to
  // 32.
  three.SetCapacity(16);
  three.AppendThree({1, 1, 1}, {2, 2, 2}, {3, 3, 3});
  EXPECT_EQ(three.Count(), 18);
  EXPECT_EQ(three.Capacity(), 32);
  EXPECT_EQ(three[17], (TAffineVector3f{3, 3, 3}));

  TIntegerList ints;
  ints.AppendTwo(1, 2);
  ints.AppendThree(3, 4, 5);
  EXPECT_EQ(ints.Capacity(), 16);
  // Arguments are the first value, the number of items and the step: 40 items join the 5 present,
  // and the last is 10 - 2 * 39 = -68. The capacity becomes 45 and is not rounded up to 48.
  ints.AppendSequence(10, 40, -2);
  EXPECT_EQ(ints.Count(), 45);
  EXPECT_EQ(ints.Capacity(), 45);  // reserved exactly
  EXPECT_EQ(ints[44], 10 - 2 * 39);
  ints.AppendSequence(0, 0, 1);
  EXPECT_EQ(ints.Count(), 45);
}

TEST(BaseList, SetCountZeroFillsResetKeepsClearFrees) {
  TSingleList list;
  for (float v : {1.f, 2.f, 3.f, 4.f, 5.f}) list.AppendValue(v);
  // The old fourth and fifth items are still in the block after this shrink, so growing the count
  // again has to clear them.
  list.SetCount(3);
  list.SetCount(10);
  EXPECT_EQ(list[2], 3.f);
  for (int i = 3; i < 10; ++i) EXPECT_EQ(list[i], 0.f) << i;

  list[5] = 9;
  list.SetZeroNewItems(false);
  // Neither count change touches the block, so with clearing off the 9 written at index 5 shows
  // again.
  list.SetCount(4);
  list.SetCount(6);
  EXPECT_EQ(list[5], 9.f);  // kept without the option

  int capacity = list.Capacity();
  list.ResetCount();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), capacity);
  list.Clear();
  EXPECT_EQ(list.Capacity(), 0);
  EXPECT_EQ(list.Data(), nullptr);

  list.SetCount(20);
  list.SetCapacity(5);  // below the count: the count follows
  EXPECT_EQ(list.Count(), 5);
  list.AppendZeroed(3);
  EXPECT_EQ(list.Count(), 8);
  EXPECT_EQ(list.Capacity(), 8);
  // Asking for less than the present capacity changes nothing; only SetCapacity shrinks a block.
  list.EnsureCapacity(4);
  EXPECT_EQ(list.Capacity(), 8);
  EXPECT_THROW(list.SetCount(-1), EAssertionFailed);
}

// However a list grew (appends by the delta, a shrink and a regrowth, several zeroed appends), every
// item beyond what was written reads zero, also where the list does not clear new items itself.
TEST(BaseList, ItemsAddedAfterAnyGrowthReadZero) {
  struct TCase {
    int appended;  // items appended one at a time, all nonzero
    int shrinkTo;  // capacity set after the appends (0: none)
    int countTo;   // count set afterwards with ZeroNewItems off
  };
  // The cases reach the final count in different ways: inside the existing block (17 to 32, 81 to
  // 96), through a larger block (81 to 300), and after a shrink that cut off written items (200 to
  // 40 or 150).
  for (const TCase& c : {TCase{17, 0, 32}, TCase{81, 0, 96}, TCase{81, 0, 300}, TCase{200, 40, 200},
                         TCase{200, 150, 190}}) {
    TSingleList list;
    for (int i = 0; i < c.appended; ++i) list.AppendValue(float(i + 1));
    // Rounds up to a multiple of 16: 17 items give 32, 81 give 96 and 200 give 208.
    EXPECT_EQ(list.Capacity(), (c.appended + 15) / 16 * 16);
    int written = c.appended;
    if (c.shrinkTo > 0) {
      list.SetCapacity(c.shrinkTo);
      // A capacity below the count drops the items beyond it, so those must read zero after the
      // regrowth and not show their old values.
      written = c.shrinkTo;
    }
    // With clearing turned off SetCount does not zero the items, so any zeros found below come
    // from the way the block was grown.
    list.SetZeroNewItems(false);
    list.SetCount(c.countTo);
    for (int i = 0; i < written; ++i) ASSERT_EQ(list[i], float(i + 1)) << c.appended << " " << i;
    for (int i = written; i < c.countTo; ++i) ASSERT_EQ(list[i], 0.f) << c.appended << " " << i;
  }

  TIntegerList ints;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 40; ++i) ints.AppendValue(7);
    ints.ResetCount();  // the old items stay in the block
    // The rounds leave 40, 65 and 95 old items behind and then ask for 25, 55 and 85, so all the
    // new items lie over old ones and a missing clear would show as 7.
    ints.AppendZeroed(25 + 30 * round);
    for (int i = 0; i < ints.Count(); ++i) ASSERT_EQ(ints[i], 0) << round << " " << i;
  }
}

// A list sized for overwriting holds exactly its count, keeps working as a list afterwards, and is
// only for an empty list (items it already holds would be lost unseen).
TEST(BaseList, SetCountForOverwriteSizesAnEmptyListExactly) {
  TSingleList list;
  list.SetCountForOverwrite(5);
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(list.Capacity(), 5);
  for (int i = 0; i < 5; ++i) list[i] = float(i);
  list.AppendValue(5);
  EXPECT_EQ(list.Count(), 6);
  EXPECT_EQ(list[4], 4.f);
  EXPECT_EQ(list[5], 5.f);
  // Refused because the list still holds items; ResetCount below makes it acceptable again.
  EXPECT_THROW(list.SetCountForOverwrite(2), EAssertionFailed);

  list.ResetCount();  // empty again, with room for more than is asked
  list.SetCountForOverwrite(3);
  EXPECT_EQ(list.Capacity(), 3);
  list.ResetCount();
  list.SetCountForOverwrite(0);
  EXPECT_EQ(list.Data(), nullptr);
}

TEST(BaseList, DeletesExchangesAndReverses) {
  TIntegerList ints;
  for (int i = 0; i < 6; ++i) ints.AppendValue(i);
  // From 0 1 2 3 4 5 the deletion leaves 0 2 3 4 5, the exchange gives 5 2 3 4 0 and the reversal
  // 0 4 3 2 5.
  ints.Delete(1);
  ints.Exchange(0, 4);
  ints.Reverse();
  EXPECT_EQ(std::vector<int>(ints.List(), ints.List() + ints.Count()), (std::vector<int>{0, 4, 3, 2, 5}));
  TAffineVectorList vectors;
  vectors.AppendXYZ(1, 2, 3);
  vectors.AppendXYZ(4, 5, 6);
  vectors.AppendXYZ(7, 8, 9);
  // Whole items change places; the components inside each vector keep their order.
  vectors.Reverse();
  EXPECT_EQ(vectors[0], (TAffineVector3f{7, 8, 9}));
  EXPECT_EQ(vectors[2], (TAffineVector3f{1, 2, 3}));
  EXPECT_EQ(ints.PopLast(), 5);
  TIntegerList empty;
  // Popping an empty list yields 0 and leaves the count at 0, so a caller cannot tell this from a
  // stored 0 without looking at the count.
  EXPECT_EQ(empty.PopLast(), 0);
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_EQ(ints.FindValue(3), 2);
  EXPECT_EQ(ints.FindValue(7), -1);
  ints.AddToAll(10);
  EXPECT_EQ(ints[1], 14);
}

// A growth delta set to zero or below must not let an append write past the block.
TEST(BaseList, AppendsStillGrowWithAGrowthDeltaOfZeroOrLess) {
  for (int delta : {0, -4}) {
    TIntegerList ints;
    ints.SetGrowthDelta(delta);
    for (int i = 0; i < 3; ++i) ints.AppendValue(i);
    ints.AppendThree(3, 4, 5);
    ASSERT_EQ(ints.Count(), 6) << delta;
    EXPECT_EQ(ints[5], 5);
    TPersistentObjectList objects;
    objects.SetGrowthDelta(delta);
    TPersistentObject item;
    // The same stack object goes in three times. That works because the list does not free its
    // items on destruction; only FreeItems does.
    for (int i = 0; i < 3; ++i) objects.AppendItem(&item);
    objects.Insert(0, nullptr);
    ASSERT_EQ(objects.Count(), 4) << delta;
    EXPECT_EQ(objects[3], &item);
  }
}

TEST(BaseList, AssignCopiesItsOwnKindAndZerosOthers) {
  TVectorList source;
  source.AppendPointXYZ(1, 2, 3);
  source.AppendAffineWithW({4, 5, 6}, 7);
  source.SetGrowthDelta(8);
  TVectorList copy;
  copy.AppendVector({9, 9, 9, 9});
  // Replaces what was there instead of appending, and takes over the growth delta as well.
  copy.Assign(&source);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy[1], (TVector4f{4, 5, 6, 7}));
  EXPECT_EQ(copy.GrowthDelta(), 8);

  TQuaternionList other;  // same item size, other kind: counts follow, items do not
  other.Assign(&source);
  ASSERT_EQ(other.Count(), 2);
  EXPECT_EQ(other[0].w, 0.f);

  copy.Assign(nullptr);
  EXPECT_EQ(copy.Count(), 0);
  copy.Assign(&source);
  TVectorList empty;
  copy.Assign(&empty);
  EXPECT_EQ(copy.Count(), 0);
  std::unique_ptr<TPersistentObject> dup = source.Duplicate();
  // An ASSERT, because the cast on the next line is valid only for this class.
  ASSERT_STREQ(dup->ClassName(), "TVectorList");
  EXPECT_EQ(static_cast<TVectorList&>(*dup)[0], (TVector4f{1, 2, 3, 1}));
}

TEST(ListArchive, VectorListBytesAndRoundTripsOfEveryList) {
  TVectorList vectors;
  vectors.AppendVector({1, 2, 3, 4});
  std::string archive = vectors.SaveArchiveToString();
  // The expected text takes in the list's own memory: items are archived as raw bytes, so the
  // format depends on the item layout and the byte order.
  std::string raw(reinterpret_cast<const char*>(vectors.Data()), 16);
  EXPECT_EQ(Hex(archive), Hex(std::string("\x02\x00\x02\x01\x02\x10", 6) + raw + std::string("\x02\x00", 2)));
  EXPECT_EQ(Hex(TAffineVectorList().SaveArchiveToString()), "02 00 02 00 02 0C 02 00");

  TAffineVectorList affine;
  affine.AppendXYZ(1, -2, 3.5f);
  TTexPointList tex;
  tex.AppendST(0.25f, 0.75f);
  TIntegerList ints;
  ints.AppendSequence(-3, 300, 7);
  TSingleList singles;
  singles.AppendValue(-0.5f);
  TByteList bytes;
  bytes.AppendValue(200);
  TQuaternionList quats;
  quats.AppendQuaternion({0, 0, 0.6f, 0.8f});
  TBaseList* lists[] = {&vectors, &affine, &tex, &ints, &singles, &bytes, &quats};
  for (TBaseList* list : lists) {
    // Builds an empty list of the same class from its class object, so one loop serves every kind.
    // Create returns an owning pointer.
    std::unique_ptr<TObject> made(list->ClassType()->Create(nullptr));
    auto& back = static_cast<TBaseList&>(*made);
    back.LoadArchiveFromString(list->SaveArchiveToString());
    ASSERT_EQ(back.Count(), list->Count()) << list->ClassName();
    // Loading reserves exactly the stored count, with no rounding to the growth delta.
    EXPECT_EQ(back.Capacity(), list->Count());
    EXPECT_EQ(std::memcmp(back.Data(), list->Data(), size_t(list->Count() * list->ItemSize())), 0)
        << list->ClassName();
  }

  // The registered lists come back by class name inside object lists.
  TPersistentObjectList holder;
  holder.AppendItem(&affine);
  holder.AppendItem(&vectors);
  holder.AppendItem(&tex);
  holder.AppendItem(&singles);
  TPersistentObjectList back;
  back.LoadArchiveFromString(holder.SaveArchiveToString());
  ASSERT_EQ(back.Count(), 4);
  EXPECT_EQ(static_cast<TTexPointList*>(back[2])->ReadItem(0), (TTexPoint{0.25f, 0.75f}));
  // Loading created these objects, so they must be freed by hand. The holder above lists stack
  // objects and must not get this call.
  back.FreeItems();
  // These two classes are not registered, so an object list could not recreate them by name; that
  // is why the holder leaves them out.
  EXPECT_EQ(GetClass("TIntegerList"), nullptr);
  EXPECT_EQ(GetClass("TQuaternionList"), nullptr);
}

TEST(ListArchive, RefusesForeignSizesShortDataAndVersions) {
  struct Bad {
    const char* what;
    // The strings are built with an explicit length, since they contain zero bytes that would
    // otherwise end them early.
    std::string bytes;
    const char* message;
  } bad[] = {
      {"item size of another list", std::string("\x02\x00\x02\x01\x02\x10", 6) + std::string(16, '\0'),
       "TAffineVectorList archive: item size 16, expected 12"},
      {"count beyond the data", std::string("\x02\x00\x04\x00\x00\x00\x10\x02\x0C", 9) + std::string(24, '\0'),
       "TAffineVectorList archive: 268435456 items do not fit in the data left"},
      {"negative count", std::string("\x02\x00\x02\xFF\x02\x0C", 6),
       "TAffineVectorList archive: -1 items do not fit in the data left"},
      {"list version", std::string("\x02\x01", 2), "TAffineVectorList : unknown archive version 1"},
      {"vector list version", std::string("\x02\x00\x02\x00\x02\x0C\x02\x05", 8),
       "TAffineVectorList : unknown archive version 5"},
      {"missing vector list version", std::string("\x02\x00\x02\x00\x02\x0C", 6), "Archive data ends early"},
  };
  // The oversized count stands for 268435456 * 12 = 3221225472 bytes, more than a signed 32-bit
  // int holds, so the check against the remaining data must not rely on such a product.
  for (const Bad& b : bad) {
    TAffineVectorList list;
    try {
      list.LoadArchiveFromString(b.bytes);
      ADD_FAILURE() << b.what;
    } catch (const EFilerError& e) {
      // rfind with position 0 tests for a prefix, so the message may carry further text after the
      // expected part.
      EXPECT_EQ(e.Message().rfind(b.message, 0), 0u) << b.what << ": " << e.Message();
    }
  }
}

TEST(VectorLists, ExtentsSumsAndTranslations) {
  TAffineVectorList list;
  TAffineVector3f min, max;
  // An empty list gives inverted extents, plus infinity for the minimum and minus infinity for the
  // maximum, so that any point merged in later replaces both.
  list.ComputeExtents(min, max);
  EXPECT_EQ(min, (TAffineVector3f{kInf, kInf, kInf}));
  EXPECT_EQ(max, (TAffineVector3f{-kInf, -kInf, -kInf}));
  list.AppendXYZ(1, -2, 3);
  list.AppendXYZ(-4, 5, 0);
  list.ComputeExtents(min, max);
  EXPECT_EQ(min, (TAffineVector3f{-4, -2, 0}));
  EXPECT_EQ(max, (TAffineVector3f{1, 5, 3}));
  EXPECT_EQ(list.SumItems(), (TAffineVector3f{-3, 3, 3}));

  TVectorList points;  // the base operations step over w
  points.AppendAffineWithW({1, -2, 3}, 7);
  points.AppendAffineWithW({-4, 5, 0}, 8);
  points.TranslateItems({1, 1, 1});
  EXPECT_EQ(points[1], (TVector4f{-3, 6, 1, 8}));
  list.TranslateItems({1, 1, 1});
  EXPECT_EQ(list[1], (TAffineVector3f{-3, 6, 1}));
  // Both lists were moved by the same offset, so the greatest distance between items of equal
  // index is 0. Shifting item 1 by 10 and item 0 by 1 makes it 10.
  EXPECT_EQ(list.MaxSpacingTo(points), 0.f);
  list.OffsetRange({0, 0, 10}, 1, 1);
  list.OffsetItem(0, {0, 1, 0});
  EXPECT_EQ(list.MaxSpacingTo(points), 10.f);
  list.SubtractItemsByList(points);
  EXPECT_EQ(list[0], (TAffineVector3f{0, 1, 0}));
  EXPECT_EQ(list[1], (TAffineVector3f{0, 0, 10}));
  // Undoes the subtraction, so item 0 is (2, 0, 4) again. Adding half of (2, -1, 4) then gives (3,
  // -0.5, 6).
  list.TranslateItemsByList(points);
  list.CombineItems(points, 0.5f);
  EXPECT_EQ(list[0], (TAffineVector3f{3, -0.5f, 6}));
  TAffineVectorList one;
  one.AppendXYZ(0, 0, 0);
  // Operations on two lists pair items by index, so differing counts are refused.
  EXPECT_THROW(list.MaxSpacingTo(one), EAssertionFailed);
  EXPECT_THROW(list.TranslateItemsByList(one), EAssertionFailed);
}

TEST(VectorLists, MatricesScalingNormalisingAndSearch) {
  TAffineVectorList list;
  list.AppendXYZ(1, 0, 0);
  list.AppendXYZ(0, 2, 0);
  TMatrix m = CreateRotationMatrixZ(float(M_PI / 2));
  // Row 3 holds the translation. It applies to points but not to directions, which is why adding
  // it to a transformed direction must give the transformed point.
  m[3] = {10, 20, 30, 1};
  TAffineVectorList points, directions;
  points.Assign(&list);
  directions.Assign(&list);
  points.ApplyMatrixToPoints(m);
  directions.ApplyMatrixToDirections(m);
  for (int i = 0; i < 2; ++i) {
    ExpectNear(points[i], VectorTransformAffine(list[i], m));
    ExpectNear(VectorAddAffine(directions[i], {10, 20, 30}), points[i]);
  }

  // Item 1 starts as (0, 2, 0): times 3 gives 6, halving gives 3, and normalising gives length 1.
  list.MultiplyByVector({2, 3, 4});
  EXPECT_EQ(list[1], (TAffineVector3f{0, 6, 0}));
  list.MultiplyAll(0.5f);
  EXPECT_EQ(list[1], (TAffineVector3f{0, 3, 0}));
  list.NormalizeItems();
  EXPECT_EQ(list[1], (TAffineVector3f{0, 1, 0}));

  // MultiplyAll(1) leaves every bit alone, even a signalling NaN that a multiply would quiet.
  TAffineVectorList nan;
  nan.AppendXYZ(std::bit_cast<float>(0x7F800001u), -0.f, 1);
  nan.MultiplyAll(1.0f);
  EXPECT_EQ(std::bit_cast<uint32_t>(nan[0].x), 0x7F800001u);

  TAffineVectorList search;
  search.AppendXYZ(0, 0, 0);
  EXPECT_EQ(search.IndexOfVector({-0.f, 0, 0}), -1);  // compared as bit patterns
  EXPECT_EQ(search.IndexOfOrAppend({-0.f, 0, 0}), 1);
  EXPECT_EQ(search.IndexOfOrAppend({0, 0, 0}), 0);
  search.AppendList(&list);
  // A null list adds nothing: the two items present plus two from the list make 4.
  search.AppendList(nullptr);
  EXPECT_EQ(search.Count(), 4);
  EXPECT_EQ(search[3], (TAffineVector3f{0, 1, 0}));
  // This append does not enlarge the block, so there must be room already; the first append
  // reserved 16 items.
  search.AppendIntegerPointNoGrow({7, -8}, 0.5f);
  EXPECT_EQ(search[4], (TAffineVector3f{7, -8, 0.5f}));

  TTexPointList tex;
  tex.AppendST(1, 2);
  tex.AppendIntegerST(3, 4);
  tex.AppendIntegerPointNoGrow({5, 6});
  // Only item 1 is in the range: 3 * 2 + 1 = 7 and 4 * 3 + 1 = 13. Scaling comes before the
  // offset; the other way round would give 8 and 15.
  tex.ScaleThenOffsetRange({2, 3}, {1, 1}, 1, 1);
  EXPECT_EQ(tex[0], (TTexPoint{1, 2}));
  EXPECT_EQ(tex[1], (TTexPoint{7, 13}));
  tex.ScaleThenOffset({1, -1}, {0, 0});
  EXPECT_EQ(tex[2], (TTexPoint{5, -6}));

  TSingleList singles;
  EXPECT_EQ(singles.Total(), 0.f);
  for (float v : {1.f, 2.f, 3.f}) singles.AppendValue(v);
  EXPECT_EQ(singles.Total(), 6.f);
  singles.MultiplyAll(2);
  EXPECT_EQ(singles[2], 6.f);
}

TEST(VectorLists, InterpolatesAndCombines) {
  TAffineVectorList a, b, r;
  a.AppendXYZ(0, 0, 0);
  a.AppendXYZ(2, 2, 2);
  b.AppendXYZ(4, 8, 0);
  b.AppendXYZ(2, 0, 4);
  // The result list starts empty and is sized by the call. A quarter of the way from 2 to 0 is
  // 1.5, and from 2 to 4 it is 2.5.
  r.InterpolateLists(a, b, 0.25f);
  EXPECT_EQ(r[0], (TAffineVector3f{1, 2, 0}));
  EXPECT_EQ(r[1], (TAffineVector3f{2, 1.5f, 2.5f}));
  TVectorList va, vb, vr;
  va.AppendVector({0, 0, 0, 0});
  vb.AppendVector({4, 4, 4, 4});
  vr.InterpolateLists(va, vb, 0.5f);
  EXPECT_EQ(vr[0], (TVector4f{2, 2, 2, 2}));
  vr.InterpolateLists(a, b, 0.5f);  // not its kind: nothing happens
  EXPECT_EQ(vr.Count(), 1);
  TAffineVectorList shorter;
  shorter.AppendXYZ(0, 0, 0);
  EXPECT_THROW(r.InterpolateLists(a, shorter, 0.5f), EAssertionFailed);

  // Angles: exact copies at the ends, the rotation interpolation between them.
  TAffineVectorList angles1, angles2, angles;
  angles1.AppendXYZ(0.1f, 0.2f, 0.3f);
  angles2.AppendXYZ(1.1f, -0.4f, 0.7f);
  angles.InterpolateAngles(angles1, angles2, 1);
  // Compares the 12 bytes of one item, because at a factor of 1 the angles must be copied and not
  // recomputed with rounding.
  EXPECT_EQ(std::memcmp(angles.Data(), angles2.Data(), 12), 0);
  angles.InterpolateAngles(angles1, angles2, 0.5f);
  ExpectNear(angles[0], InterpolateRotationAngles(angles1[0], angles2[0], 0.5f));
  angles.CombineAngles(angles1, 2);
  ExpectNear(angles[0], CombineRotationAngles(InterpolateRotationAngles(angles1[0], angles2[0], 0.5f), angles1[0], 2));

  TQuaternionList q1, q2, q;
  q1.AppendQuaternion({0, 0, 0, 1});
  TQuaternion4f quarter = AxisAngleToQuaternion({0, 0, 1}, 90);
  q2.AppendQuaternion(quarter);
  q.InterpolateLists(q1, q2, 1);
  EXPECT_NEAR(q[0].z, quarter.z, 1e-6f);
  // Source and destination are the same list, so each item must be read before it is overwritten.
  // At factor 0 the quarter turn has to come through unchanged.
  q.InterpolateLists(q, q2, 0);  // this list as a source
  EXPECT_NEAR(q[0].w, quarter.w, 1e-6f);
  TQuaternionList base;
  base.AppendQuaternion({0, 0, 0, 1});
  base.CombineItems(q2, 1);
  EXPECT_NEAR(base[0].z, quarter.z, 1e-6f);
  EXPECT_NEAR(base[0].w, quarter.w, 1e-6f);
}

TEST(ListSorting, SortsValuesAndCarriesTheirObjects) {
  // A fixed seed keeps the runs repeatable. Only 50 different values are drawn, so the list of 200
  // is sure to contain duplicates.
  std::mt19937 random(7);
  for (int n : {0, 1, 2, 3, 17, 200}) {
    TSingleList values;
    TIntegerList ints;
    // Sized once and never resized, because the object list keeps pointers to its elements.
    std::vector<int> tags(n);
    std::vector<int*> objects;
    TPersistentObjectList persistent;
    std::vector<std::unique_ptr<TPersistentObjectList>> owners;  // distinct objects to follow
    for (int i = 0; i < n; ++i) {
      tags[i] = int(random() % 50);
      values.AppendValue(float(tags[i]));
      ints.AppendValue(tags[i]);
      objects.push_back(&tags[i]);
      owners.push_back(std::make_unique<TPersistentObjectList>());
      // The count of each object list is set to its sort value, so the object can be recognised
      // after the sort.
      owners.back()->SetCount(tags[i]);
      persistent.AppendItem(owners.back().get());
    }
    // The sort bounds are inclusive, and an empty list would give the range 0 to -1.
    if (n == 0) continue;
    SortSingleListWithObjects(0, n - 1, values, objects);
    SortIntegerListWithObjects(0, n - 1, ints, persistent);
    for (int i = 0; i < n; ++i) {
      if (i > 0) {
        EXPECT_LE(values[i - 1], values[i]);
      }
      // Checks that each object moved along with its value. The order among equal values is left
      // open.
      EXPECT_EQ(float(*objects[i]), values[i]);
      EXPECT_EQ(static_cast<TPersistentObjectList*>(persistent[i])->Count(), ints[i]);
    }
  }
}

TEST(CubicSpline, PassesThroughItsPointsSmoothly) {
  const float y[] = {0, 1, 0};
  // Arguments are the x, y, z and w arrays and the number of points. An axis without an array
  // evaluates to 0, and the time is the point index.
  TCubicSpline peak(nullptr, y, nullptr, nullptr, 3);
  EXPECT_NEAR(peak.EvaluateAffine(1).y, 1, 1e-6f);
  EXPECT_NEAR(peak.EvaluateAffine(2).y, 0, 1e-6f);
  EXPECT_EQ(peak.EvaluateAffine(1).x, 0.f);  // no x array

  const float xs[] = {0, 3, -1, 4, 4, 10};
  const float zs[] = {1, 1, 2, 3, 5, 8};
  TCubicSpline curve(xs, xs, zs, zs, 6);
  auto at = [&](double t) { return double(curve.EvaluateAffine(float(t)).x); };
  for (int i = 0; i < 6; ++i) {
    float x, yy, z;
    curve.EvaluateXYZ(float(i), x, yy, z);
    EXPECT_NEAR(x, xs[i], 1e-4f) << i;
    EXPECT_NEAR(z, zs[i], 1e-4f) << i;
    EXPECT_NEAR(curve.EvaluateW(float(i)), zs[i], 1e-4f);
  }
  for (int i = 1; i < 5; ++i) {  // slopes agree on both sides of every inner point
    // One-sided slopes differ by roughly h times the second derivative, and float rounding is
    // magnified by 1 / h, so the tolerance is far wider than elsewhere.
    double h = 1e-3;
    EXPECT_NEAR((at(i) - at(i - h)) / h, (at(i + h) - at(i)) / h, 0.05) << i;
  }
  // Outside 0 .. n - 1 the end segments extrapolate.
  EXPECT_NEAR(at(-0.5), 2 * at(0) - at(0.5), 1.0);
  // The last point is at time 5, so 7 lies well outside the table and must still give a finite
  // value.
  EXPECT_TRUE(std::isfinite(at(7)));

  const float two[] = {2, 6};
  TCubicSpline line(two, nullptr, nullptr, nullptr, 2);
  // With two points the spline is a straight line, so halfway between 2 and 6 it gives 4.
  EXPECT_NEAR(line.EvaluateAffine(0.5f).x, 4, 1e-5f);
  const float single[] = {3};
  TCubicSpline point(single, nullptr, nullptr, nullptr, 1);
  EXPECT_EQ(point.EvaluateAffine(0).x, 3.f);
  // A single point has no segment to extrapolate; it yields a constant.
  EXPECT_EQ(point.EvaluateAffine(5).x, 3.f);
}

// A time that is not a number (a 0 / 0 upstream) picks no segment outside the table.
TEST(CubicSpline, NotANumberTimeStaysInsideTheTable) {
  const float xs[] = {0, 3, -1, 4};
  TCubicSpline curve(xs, xs, xs, xs, 4);
  // Comparisons with this value are false and converting it to an integer is undefined, so a
  // segment index has to be guarded before the conversion. The result itself is expected to stay
  // not a number.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(std::isnan(curve.EvaluateAffine(nan).x));
  EXPECT_TRUE(std::isnan(curve.EvaluateW(nan)));
}

}  // namespace
}  // namespace kv

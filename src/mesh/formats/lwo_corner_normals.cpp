// Corner smoothing over the polygons of each point, four polygons at a time.
//
// The polygons using a point ("slots", each polygon once per point, in polygon order) are laid out
// row after row, one row per point, as separate x, y, z arrays. A corner's normal depends only on
// its polygon and its point, so it is worked out once per slot; the sums of a row's slots are
// formed side by side in SSE lanes, each adding the row's normals in row order exactly as one
// corner at a time would, so that every bit of the result stays the same.
#include "mesh/formats/lwo_corner_normals.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <type_traits>
#include <vector>

#include "mesh/formats/lwo_chunks.h"
#include "mesh/formats/unit_vector_tree.h"

namespace kv {

namespace {

// The slots' normals and smoothing thresholds, each array padded by a lane group so that the last
// row's group can be loaded whole.
struct TSlotTable {
  TSlotTable(size_t count, TLWArena* arena)
      : Stride(count + 4), Block(4 * Stride, TLWUnclearedAllocator<float>(arena)) {
    for (int a = 0; a < 4; ++a) std::fill_n(Array(a) + count, 4, 0.0f);
  }
  float* Array(int a) { return Block.data() + size_t(a) * Stride; }
  size_t Stride;
  TLWList<float> Block;  // not cleared: every slot is written before it is read
};

enum : int { kNX, kNY, kNZ, kMinDot };

// The least dot product with a neighbour's normal that smooths towards it: arccos(dot) <= angle
// is dot >= cos(angle) for angles up to a half turn, and beyond, every dot is within. NaN marks a
// polygon that does not smooth.
float MinDot(float angle) {
  if (!(angle > 0)) return std::numeric_limits<float>::quiet_NaN();
  return angle >= std::numbers::pi_v<float> ? -2.0f : std::cos(angle);
}

// A lane group of a row: the normals and thresholds of its four slots, and their sums so far.
struct TLaneGroup {
  __m128 jx, jy, jz, threshold, sx, sy, sz;
};

// Each lane mask of one lane, for the slot that is the lane's own.
alignas(16) constexpr uint32_t kOwnLane[4][4] = {
    {~0u, 0, 0, 0}, {0, ~0u, 0, 0}, {0, 0, ~0u, 0}, {0, 0, 0, ~0u}};

// Adds slot i's normal (mx, my, mz) to the sums of the lanes that take it: those whose dot product
// d with it is not below their threshold or lies outside [-1, 1], other than the lane `own` marks
// (kOwn) as slot i itself. A lane that does not take it keeps its sum as it is: with kPlainAdd,
// where no sum can be -0 or a signalling NaN, by adding +0; else by choosing the old sum (adding
// zero would turn -0 into +0 and quieten a signalling NaN).
template <bool kOwn, bool kPlainAdd>
inline void TakeSlot(TLaneGroup& g, __m128 mx, __m128 my, __m128 mz, __m128 own) {
  const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(g.jx, mx), _mm_mul_ps(g.jy, my)), _mm_mul_ps(g.jz, mz));
  __m128 keep = _mm_and_ps(_mm_cmplt_ps(dot, g.threshold), _mm_cmpge_ps(dot, _mm_set1_ps(-1.0f)));
  if constexpr (kOwn) keep = _mm_or_ps(keep, own);
  if constexpr (kPlainAdd) {
    g.sx = _mm_add_ps(g.sx, _mm_andnot_ps(keep, mx));
    g.sy = _mm_add_ps(g.sy, _mm_andnot_ps(keep, my));
    g.sz = _mm_add_ps(g.sz, _mm_andnot_ps(keep, mz));
  } else {
    g.sx = _mm_or_ps(_mm_and_ps(keep, g.sx), _mm_andnot_ps(keep, _mm_add_ps(g.sx, mx)));
    g.sy = _mm_or_ps(_mm_and_ps(keep, g.sy), _mm_andnot_ps(keep, _mm_add_ps(g.sy, my)));
    g.sz = _mm_or_ps(_mm_and_ps(keep, g.sz), _mm_andnot_ps(keep, _mm_add_ps(g.sz, mz)));
  }
}

// The table's arrays, and where each slot's sum goes: the first corner of the slot's polygon at
// the row's point.
struct TRowWork {
  const float *nx, *ny, *nz, *minDot;
  const int* slotCorner;
  TAffineVector3f* corners;
};

// Adds the normals of slots [begin, end) of the row, in row order, to the sums of group `j`.
template <bool kPlainAdd>
void TakeRow(TLaneGroup& g, const TRowWork& w, int begin, int end, int j) {
  auto take = [&](int i, auto own) {
    constexpr bool kOwn = !std::is_same_v<decltype(own), std::nullptr_t>;
    __m128 ownMask{};
    if constexpr (kOwn) ownMask = _mm_load_ps(reinterpret_cast<const float*>(kOwnLane[i - j]));
    TakeSlot<kOwn, kPlainAdd>(g, _mm_set1_ps(w.nx[i]), _mm_set1_ps(w.ny[i]), _mm_set1_ps(w.nz[i]), ownMask);
  };
  // The group's own slots lie in [j, j + 4): only those need a lane left out.
  const int ownEnd = std::min(j + 4, end);
  for (int i = begin; i < j; ++i) take(i, nullptr);
  for (int i = j; i < ownEnd; ++i) take(i, true);
  for (int i = ownEnd; i < end; ++i) take(i, nullptr);
}

// True when a lane holds -0 or a NaN.
__m128 ZeroSignOrNaN(__m128 v) {
  return _mm_or_ps(_mm_cmpunord_ps(v, v), _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(v), _mm_set1_epi32(INT32_MIN))));
}

// `mask` ? a : b, lane by lane.
__m128 Select(__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }

// The corner normals of slots [begin, end), one point's row: for slot j, its normal plus every
// other slot's normal i of the row, in row order, where the dot product d of the two is not below
// j's threshold or lies outside [-1, 1], made unit length, written to the slot's corner. Lanes
// past the row hold room the row left unused or later rows' slots: they are worked out alongside
// and not written.
void SumRow(const TRowWork& w, int begin, int end) {
  for (int j = begin; j < end; j += 4) {
    const int lanes = std::min(4, end - j);
    TLaneGroup g;
    g.sx = g.jx = _mm_loadu_ps(w.nx + j), g.sy = g.jy = _mm_loadu_ps(w.ny + j), g.sz = g.jz = _mm_loadu_ps(w.nz + j);
    g.threshold = _mm_loadu_ps(w.minDot + j);
    // A sum that starts neither at -0 nor at a NaN never becomes -0 (only -0 + -0 is) nor a
    // signalling NaN, so that adding +0 leaves it as it is.
    const int risky = _mm_movemask_ps(_mm_or_ps(_mm_or_ps(ZeroSignOrNaN(g.jx), ZeroSignOrNaN(g.jy)), ZeroSignOrNaN(g.jz)));
    if ((risky & ((1 << lanes) - 1)) == 0)
      TakeRow<true>(g, w, begin, end, j);
    else
      TakeRow<false>(g, w, begin, end, j);
    // The sums made unit length (a zero or NaN length leaves them as they are); a polygon that
    // does not smooth keeps its own normal unchanged.
    const __m128 length =
        _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(g.sx, g.sx), _mm_mul_ps(g.sy, g.sy)), _mm_mul_ps(g.sz, g.sz)));
    __m128 ux = _mm_div_ps(g.sx, length), uy = _mm_div_ps(g.sy, length), uz = _mm_div_ps(g.sz, length);
    if (const __m128 divide = _mm_cmpgt_ps(length, _mm_setzero_ps()); _mm_movemask_ps(divide) != 0xF)
      ux = Select(divide, ux, g.sx), uy = Select(divide, uy, g.sy), uz = Select(divide, uz, g.sz);
    if (const __m128 smooths = _mm_cmpord_ps(g.threshold, g.threshold); _mm_movemask_ps(smooths) != 0xF)
      ux = Select(smooths, ux, g.jx), uy = Select(smooths, uy, g.jy), uz = Select(smooths, uz, g.jz);
    // Lane by lane to the slots' corners.
    __m128 row3 = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(ux, uy, uz, row3);
    const __m128 rows[4] = {ux, uy, uz, row3};
    for (int k = 0; k < lanes; ++k) {
      float* corner = &w.corners[w.slotCorner[j + k]].x;
      _mm_storel_pi(reinterpret_cast<__m64*>(corner), rows[k]);
      _mm_store_ss(corner + 2, _mm_movehl_ps(rows[k], rows[k]));
    }
  }
}

// Beyond this many slots a row (a point of many polygons: a fan's centre, a cone's tip) is summed
// class by class, so that its work grows with its length and not with its square. Slots alike in
// normal and threshold make a class and smooth alike: each class takes its own normal, once per
// slot when it smooths towards itself, then the sums of the other classes it smooths towards,
// rather than each slot its neighbours one by one in row order (the two may round the sum's last
// bits differently).
constexpr int kMostSlotsSummedPerCorner = 512;

TAffineVector3f Add(const TAffineVector3f& a, const TAffineVector3f& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// The slots of a long row alike in normal and threshold, bit for bit (any NaN normal alike).
struct TSlotClass {
  TAffineVector3f normal;
  float minDot;
  int count = 0;        // its slots
  TAffineVector3f sum;  // its normal added up once per slot
};

// A long row's slots sorted into classes: classOf[slot - begin] is the slot's.
struct TRowClasses {
  TRowClasses(const TRowWork& w, int begin, int end) : classOf(size_t(end - begin)) {
    auto key = [&](int slot) {
      const float x = w.nx[slot], y = w.ny[slot], z = w.nz[slot];
      const bool nan = x != x || y != y || z != z;
      return std::array<uint32_t, 4>{nan ? 0x7fc00000u : std::bit_cast<uint32_t>(x), nan ? 0u : std::bit_cast<uint32_t>(y),
                                     nan ? 0u : std::bit_cast<uint32_t>(z), std::bit_cast<uint32_t>(w.minDot[slot])};
    };
    std::vector<int> slots(size_t(end - begin));
    for (int i = begin; i < end; ++i) slots[size_t(i - begin)] = i;
    std::stable_sort(slots.begin(), slots.end(), [&](int a, int b) { return key(a) < key(b); });
    for (size_t i = 0; i < slots.size(); ++i) {
      const int slot = slots[i];
      if (i == 0 || key(slots[i - 1]) != key(slot)) classes.push_back({{w.nx[slot], w.ny[slot], w.nz[slot]}, w.minDot[slot], 0, {}});
      TSlotClass& c = classes.back();
      c.sum = c.count++ == 0 ? c.normal : Add(c.sum, c.normal);
      classOf[size_t(slot - begin)] = int(classes.size()) - 1;
    }
  }
  std::vector<TSlotClass> classes;
  std::vector<int> classOf;
};

// Whether normal n with threshold t smooths towards normal m: the dot product as the lanes form it
// is not below t, or lies outside [-1, 1].
bool Takes(const TAffineVector3f& n, float t, const TAffineVector3f& m) {
  const float dot = (n.x * m.x + n.y * m.y) + n.z * m.z;
  return !(dot < t && dot >= -1.0f);
}

// A normal as the sums see it: of unit length (to within rounding: the tree answers for it), NaN
// (every dot product with it is NaN: taken by all, taking all), or short (a degenerate polygon's
// zero: its dot products are about 0, its share of a sum about nothing).
enum TNormalKind { kUnit, kNaN, kShort };
TNormalKind KindOf(const TAffineVector3f& n, std::array<double, 3>* unit = nullptr) {
  const double squared = double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z;
  if (squared != squared) return kNaN;
  if (!(std::fabs(squared - 1) < 2e-6)) return kShort;
  const double length = std::sqrt(squared);
  if (unit) *unit = {n.x / length, n.y / length, n.z / length};
  return kUnit;
}

// The sums the classes of a long row smooth to, through a tree of their unit normals: a ball of
// normals all within a class's angle adds its sum at once, one all beyond it nothing; the margins
// (1e-5 on the dot product) cover the rounding of the float test, which the normals of the balls
// on the boundary take one by one.
class TLongRowSums {
public:
  explicit TLongRowSums(const std::vector<TSlotClass>& classes) : classes_(classes), placeOf_(classes.size(), -1) {
    std::vector<TUnitVectorTree::TVector> units;
    std::vector<int> unitClasses;
    for (size_t c = 0; c < classes.size(); ++c) {
      TUnitVectorTree::TVector unit;
      if (const TNormalKind kind = KindOf(classes[c].normal, &unit); kind == kUnit) {
        units.push_back(unit);
        unitClasses.push_back(int(c));
      } else if (kind == kNaN) {
        nanSum_ = Add(nanSum_, classes[c].sum);
      }
      allSum_ = Add(allSum_, classes[c].sum);
    }
    tree_.Build(units);
    for (size_t p = 0; p < units.size(); ++p) treeClass_.push_back(unitClasses[size_t(tree_.Order()[p])]);
    for (size_t p = 0; p < treeClass_.size(); ++p) placeOf_[size_t(treeClass_[p])] = int(p);
    for (const TUnitVectorTree::TNode& node : tree_.Nodes()) {
      TAffineVector3f sum{};
      for (int p = node.begin; p < node.end; ++p) sum = Add(sum, classes_[size_t(treeClass_[size_t(p)])].sum);
      nodeSums_.push_back(sum);
    }
  }

  // The classes in the order the tree holds their normals, near ones together (so that one after
  // another walks much the same balls), then the others.
  std::vector<int> WalkOrder() const {
    std::vector<int> order = treeClass_;
    for (size_t c = 0; c < classes_.size(); ++c)
      if (placeOf_[c] < 0) order.push_back(int(c));
    return order;
  }

  // The sum class c smooths to, before it is made unit length.
  TAffineVector3f SumFor(int c) const {
    const TSlotClass& own = classes_[size_t(c)];
    const TAffineVector3f& n = own.normal;
    const float t = own.minDot;
    TAffineVector3f sum = n;
    if (Takes(n, t, n))
      for (int i = 1; i < own.count; ++i) sum = Add(sum, n);
    TUnitVectorTree::TVector query;
    switch (KindOf(n, &query)) {
      case kNaN: return Add(sum, allSum_);
      case kShort: return Add(sum, t <= 0 ? allSum_ : nanSum_);
      case kUnit: break;
    }
    sum = Add(sum, nanSum_);
    // Unit normals whose dot product is d lie sqrt(2 - 2d) apart; nearer opposite than
    // `antipodal`, a dot product may round below -1.
    constexpr double kMargin = 1e-5;
    const double passing = std::sqrt(std::max(0.0, 2 - 2 * (double(t) + kMargin)));
    const double failing = std::sqrt(std::max(0.0, 2 - 2 * (double(t) - kMargin)));
    const double antipodal = std::sqrt(4 - 2 * kMargin);
    const int ownPlace = placeOf_[size_t(c)];
    const TUnitVectorTree::TNode* const root = tree_.Nodes().data();
    tree_.Walk(
        query,
        [&](const TUnitVectorTree::TNode& node, double distance) {
          const bool holdsOwn = node.begin <= ownPlace && ownPlace < node.end;  // its own share is added above
          if (distance + node.radius <= passing && !holdsOwn) {
            sum = Add(sum, nodeSums_[size_t(&node - root)]);
            return TUnitVectorTree::kAll;
          }
          if (distance - node.radius > failing && distance + node.radius < antipodal) return TUnitVectorTree::kNone;
          return TUnitVectorTree::kOpen;
        },
        [&](const TUnitVectorTree::TNode& node) {
          for (int p = node.begin; p < node.end; ++p)
            if (const TSlotClass& other = classes_[size_t(treeClass_[size_t(p)])]; p != ownPlace && Takes(n, t, other.normal))
              sum = Add(sum, other.sum);
        });
    return sum;
  }

private:
  const std::vector<TSlotClass>& classes_;
  std::vector<int> placeOf_;    // each class's place among the tree's vectors; -1 for none
  std::vector<int> treeClass_;  // the class at each place
  TUnitVectorTree tree_;
  std::vector<TAffineVector3f> nodeSums_;  // each node's classes' sums
  TAffineVector3f nanSum_{}, allSum_{};
};

// The corner normals of a long row's slots: its class's sum made unit length (a zero or NaN
// length leaves it as it is), or its own normal when it does not smooth.
void SumLongRow(const TRowWork& w, int begin, int end) {
  const TRowClasses rows(w, begin, end);
  const TLongRowSums sums(rows.classes);
  std::vector<TAffineVector3f> results(rows.classes.size());
  for (const int c : sums.WalkOrder()) {
    const TSlotClass& k = rows.classes[size_t(c)];
    if (k.minDot != k.minDot) {
      results[size_t(c)] = k.normal;
      continue;
    }
    const TAffineVector3f sum = sums.SumFor(c);
    const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
    results[size_t(c)] = length > 0 ? TAffineVector3f{sum.x / length, sum.y / length, sum.z / length} : sum;
  }
  for (int slot = begin; slot < end; ++slot) w.corners[w.slotCorner[slot]] = results[size_t(rows.classOf[size_t(slot - begin)])];
}

}  // namespace

void SmoothCornerNormals(const TLWPolygonSet& polygons, std::span<TAffineVector3f> corners) {
  const size_t pointCount = polygons.PointCount;
  const int polygonCount = int(polygons.Starts.size()) - 1;
  const int *vertices = polygons.Vertices.data(), *starts = polygons.Starts.data();
  // Point v's row has room for a slot per corner using the point, from rowStart[v] on; its slots
  // filled end at rowEnd[v]. A polygon using a point twice has one slot there, made at its first
  // corner there (lastPolygon), so that rows may end short; its later corners at the point are
  // repeats, (corner, slot) pairs, which take the slot's normal once it is known.
  TLWList<int> ints(3 * pointCount + 1 + 3 * corners.size(), TLWUnclearedAllocator<int>(polygons.Arena));
  int *rowStart = ints.data(), *rowEnd = rowStart + pointCount + 1, *lastPolygon = rowEnd + pointCount,
      *slotCorner = lastPolygon + pointCount, *repeats = slotCorner + corners.size(), *repeatsEnd = repeats;
  std::fill_n(rowStart, pointCount + 1, 0);
  for (size_t i = 0; i < corners.size(); ++i) ++rowStart[vertices[i] + 1];
  for (size_t v = 0; v < pointCount; ++v) rowStart[v + 1] += rowStart[v], rowEnd[v] = rowStart[v];
  std::fill_n(lastPolygon, pointCount, -1);

  TSlotTable table(corners.size(), polygons.Arena);
  float *nx = table.Array(kNX), *ny = table.Array(kNY), *nz = table.Array(kNZ), *minDot = table.Array(kMinDot);
  float lastAngle = 0, threshold = MinDot(0);
  for (int p = 0; p < polygonCount; ++p) {
    const TAffineVector3f n = polygons.Normals[size_t(p)];
    if (const float angle = polygons.Angles[size_t(p)]; angle != lastAngle) threshold = MinDot(angle), lastAngle = angle;
    for (int i = starts[p]; i < starts[p + 1]; ++i) {
      const int v = vertices[i];
      if (lastPolygon[v] == p) {
        *repeatsEnd++ = i, *repeatsEnd++ = rowEnd[v] - 1;  // this polygon's slot: the last one made in the row
        continue;
      }
      lastPolygon[v] = p;
      const int slot = rowEnd[v]++;
      nx[slot] = n.x, ny[slot] = n.y, nz[slot] = n.z, minDot[slot] = threshold;
      slotCorner[slot] = i;
    }
  }
  // The room a row did not use is read as lanes past the end of rows before: it holds zero normals.
  if (repeatsEnd != repeats)
    for (size_t v = 0; v < pointCount; ++v)
      if (rowEnd[v] < rowStart[v + 1])
        for (const int a : {kNX, kNY, kNZ, kMinDot}) std::fill(table.Array(a) + rowEnd[v], table.Array(a) + rowStart[v + 1], 0.0f);
  const TRowWork work{nx, ny, nz, minDot, slotCorner, corners.data()};
  for (size_t v = 0; v < pointCount; ++v)
    if (rowEnd[v] - rowStart[v] > kMostSlotsSummedPerCorner) SumLongRow(work, rowStart[v], rowEnd[v]);
    else if (rowStart[v] < rowEnd[v]) SumRow(work, rowStart[v], rowEnd[v]);
  for (const int* repeat = repeats; repeat != repeatsEnd; repeat += 2) corners[size_t(repeat[0])] = corners[size_t(slotCorner[repeat[1]])];
}

}  // namespace kv

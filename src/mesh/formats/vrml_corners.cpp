// Creased normals and welding of a VRML face group's corners.
#include "mesh/formats/vrml_corners.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <memory>
#include <vector>

#include "mesh/formats/unit_vector_tree.h"

namespace kv {

namespace {

// Vectors in the lanes x, y, z of a register (the fourth lane is never read back). Each lane takes
// the operations the scalar vector functions do, in their order, so the results are their bits.
// (x and y move as one unaligned 8-byte word.)
__m128 Load3(const TAffineVector3f& v) {
  return _mm_movelh_ps(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i_u*>(&v.x))), _mm_load_ss(&v.z));
}
void Store3(__m128 v, TAffineVector3f& to) {
  _mm_storel_epi64(reinterpret_cast<__m128i_u*>(&to.x), _mm_castps_si128(v));
  _mm_store_ss(&to.z, _mm_movehl_ps(v, v));
}
// (a.x b.x + a.y b.y) + a.z b.z in the lowest lane.
__m128 Dot3(__m128 a, __m128 b) {
  const __m128 p = _mm_mul_ps(a, b);
  return _mm_add_ss(_mm_add_ss(p, _mm_shuffle_ps(p, p, 1)), _mm_movehl_ps(p, p));
}
// v x (1 / length), as VectorNormalizeAffine.
__m128 Normalized(__m128 v) {
  const __m128 k = _mm_div_ss(_mm_set_ss(1), _mm_sqrt_ss(Dot3(v, v)));
  return _mm_mul_ps(v, _mm_shuffle_ps(k, k, 0));
}
// a x b, as VectorCrossProductAffine.
__m128 Cross(__m128 a, __m128 b) {
  const __m128 aYZX = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1)), bZXY = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
  const __m128 aZXY = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2)), bYZX = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
  return _mm_sub_ps(_mm_mul_ps(aYZX, bZXY), _mm_mul_ps(aZXY, bYZX));
}

// The unit normals of four triangles at once, the corners of triangle i at indices[3 i .. 3 i + 2]:
// their coordinates moved into a register each for x, y and z, so that every lane takes the
// operations of Normalized(Cross(Normalized(p1 - p0), Normalized(p2 - p0))) in their order (the same
// bits), four triangles to an instruction.
void FourFaceNormals(const TAffineVector3f* point, const int* indices, __m128* out) {
  struct TLanes {
    __m128 x, y, z;
  };
  auto corner = [&](int k) {
    __m128 x = Load3(point[indices[k]]), y = Load3(point[indices[3 + k]]), z = Load3(point[indices[6 + k]]),
           w = Load3(point[indices[9 + k]]);
    _MM_TRANSPOSE4_PS(x, y, z, w);
    return TLanes{x, y, z};
  };
  auto normalized = [](const TLanes& v) {
    const __m128 length = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(v.x, v.x), _mm_mul_ps(v.y, v.y)), _mm_mul_ps(v.z, v.z)));
    const __m128 k = _mm_div_ps(_mm_set1_ps(1), length);
    return TLanes{_mm_mul_ps(v.x, k), _mm_mul_ps(v.y, k), _mm_mul_ps(v.z, k)};
  };
  const TLanes p0 = corner(0), p1 = corner(1), p2 = corner(2);
  const TLanes a = normalized({_mm_sub_ps(p1.x, p0.x), _mm_sub_ps(p1.y, p0.y), _mm_sub_ps(p1.z, p0.z)});
  const TLanes b = normalized({_mm_sub_ps(p2.x, p0.x), _mm_sub_ps(p2.y, p0.y), _mm_sub_ps(p2.z, p0.z)});
  TLanes n = normalized({_mm_sub_ps(_mm_mul_ps(a.y, b.z), _mm_mul_ps(a.z, b.y)), _mm_sub_ps(_mm_mul_ps(a.z, b.x), _mm_mul_ps(a.x, b.z)),
                         _mm_sub_ps(_mm_mul_ps(a.x, b.y), _mm_mul_ps(a.y, b.x))});
  __m128 w = _mm_setzero_ps();
  _MM_TRANSPOSE4_PS(n.x, n.y, n.z, w);
  out[0] = n.x, out[1] = n.y, out[2] = n.z, out[3] = w;
}

// True when every two of the `count` normals pass the crease test (a dot product above `limit`),
// shown in one pass: all lie within some angle a of the first, so any two lie within 2a. The
// margins (1e-5, against rounding errors below 1e-6 in unit vectors and their dot products) only
// ever make this answer false; then the pairs are tested one by one. A NaN normal answers false.
bool AllWithinCrease(const __m128* normals, int count, float limit) {
  double least = 1;
  for (int j = 1; j < count; ++j) {
    const float dot = _mm_cvtss_f32(Dot3(normals[0], normals[j]));
    if (!(dot >= -1)) return false;  // NaN
    least = std::min(least, double(dot));
  }
  const double cosine = least - 1e-5;  // of a, at least
  return cosine > 0 && 2 * cosine * cosine - 1 - 1e-5 > double(limit);
}

// Which of the `count` triangles at a point pass the crease test (a float dot product above
// `limit`) with every other, into `smooth` (all 1 on entry): the answers the pairs' tests give, in
// about k log k time for k triangles unless many normals lie on the edge of the crease angle from
// each other. Two unit vectors whose dot product is d lie sqrt(2 - 2d) apart; the margins (1e-5 on
// d) cover the rounding of the float tests. False, `smooth` unchanged, when a normal is no unit
// vector and not NaN.
bool MarkSmoothByDistance(const __m128* normals, int count, float limit, uint8_t* smooth) {
  for (int g = 0; g < count; ++g)
    if (std::isnan(_mm_cvtss_f32(Dot3(normals[g], normals[g])))) {  // a degenerate triangle fails every pair
      std::fill(smooth, smooth + count, uint8_t(0));
      return true;
    }
  // The normals as exact unit vectors in double; false when one is not a unit vector to within
  // 1e-6 (those of triangles are, unless degenerate).
  std::vector<TUnitVectorTree::TVector> units(static_cast<size_t>(count));
  for (int g = 0; g < count; ++g) {
    alignas(16) float n[4];
    _mm_store_ps(n, normals[g]);
    const double length = std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
    if (!(std::fabs(length - 1) < 1e-6)) return false;
    units[size_t(g)] = {n[0] / length, n[1] / length, n[2] / length};
  }
  // Normals pass for certain within `passing` of each other and fail for certain beyond `failing`.
  constexpr double kMargin = 1e-5;
  const double passing = std::sqrt(std::max(0.0, 2 - 2 * (double(limit) + kMargin))),
               failing = std::sqrt(2 - 2 * (double(limit) - kMargin));
  TUnitVectorTree tree;
  tree.Build(units);
  const __m128 limitLane = _mm_set_ss(limit);
  for (int i = 0; i < count; ++i) {
    // Whether a normal other than i's fails the test with it: balls whose normals all pass are
    // passed over, one whose normals all fail answers yes; a leaf's normals are tested.
    bool fails = false;
    tree.Walk(
        units[size_t(i)],
        [&](const TUnitVectorTree::TNode& node, double distance) {
          if (fails || distance + node.radius < passing) return TUnitVectorTree::kNone;
          if (distance - node.radius > failing) {
            fails = true;
            return TUnitVectorTree::kNone;
          }
          return TUnitVectorTree::kOpen;
        },
        [&](const TUnitVectorTree::TNode& node) {
          for (int p = node.begin; p < node.end && !fails; ++p)
            if (const int j = tree.Order()[size_t(p)]; j != i && !_mm_comigt_ss(Dot3(normals[i], normals[j]), limitLane)) fails = true;
        });
    if (fails) smooth[i] = 0;
  }
  return true;
}

// Beyond this many triangles at a point, the sum a smooth corner takes is worked out once for the
// point, in triangle order, so that a point shared by thousands of triangles (a fan) costs linear
// time; up to it, each corner adds its own triangle's normal first, then the others in order. The
// two orders may round the sum's last bit differently.
constexpr int kMostTrianglesSummedPerCorner = 64;

// Corner lists longer than this are welded through the hash: each corner is compared with the
// earlier ones of its list.
constexpr int kMaxWeldListLength = 64;

// A key that equal normals share: the bits of x, a -0 made +0 (which it equals) by adding +0.
uint32_t NormalKey(const TAffineVector3f& normal) { return std::bit_cast<uint32_t>(normal.x + 0.0f); }

}  // namespace

void TVRMLCornerLists::Build(const int* keys, int count, int keyCount) {
  if (listOf_.size() < size_t(keyCount)) listOf_.resize(size_t(keyCount), -1);
  const auto list = std::make_unique_for_overwrite<int[]>(size_t(count));
  first.assign(1, 0);
  for (int c = 0; c < count; ++c) {
    int& of = listOf_[size_t(keys[c])];
    if (of < 0) of = int(first.size()) - 1, first.push_back(0);
    list[size_t(c)] = of;
    ++first[size_t(of) + 1];
  }
  for (int c = 0; c < count; ++c) listOf_[size_t(keys[c])] = -1;
  const size_t lists = first.size() - 1;
  for (size_t k = 0; k < lists; ++k) first[k + 1] += first[k];
  corners = std::make_unique_for_overwrite<int[]>(size_t(count));
  // Each list's next free place, kept in first[list] and moved back afterwards.
  for (int c = 0; c < count; ++c) corners[size_t(first[size_t(list[size_t(c)])]++)] = c;
  for (size_t k = lists; k > 0; --k) first[k] = first[k - 1];
  first[0] = 0;
}

void CreasedNormals(const TAffineVectorList& vertices, const int* indices, int corners, const TVRMLCornerLists& byPoint,
                    float creaseAngle, TAffineVector3f* out) {
  const int triangles = corners / 3;
  const auto faces = std::make_unique_for_overwrite<__m128[]>(size_t(triangles));
  const TAffineVector3f* point = vertices.List();
  const int inFours = triangles / 4 * 4;
  for (int t = 0; t < inFours; t += 4) FourFaceNormals(point, indices + 3 * t, &faces[size_t(t)]);
  for (int t = inFours; t < triangles; ++t) {
    const __m128 p0 = Load3(point[indices[3 * t]]);
    faces[size_t(t)] = Normalized(
        Cross(Normalized(_mm_sub_ps(Load3(point[indices[3 * t + 1]]), p0)), Normalized(_mm_sub_ps(Load3(point[indices[3 * t + 2]]), p0))));
  }
  const float limitValue = std::cos(creaseAngle);
  const __m128 limit = _mm_set_ss(limitValue);
  // Per point: the triangles using it, each once and in order, with their normals side by side,
  // each corner's place among them, and whether each triangle lies within the crease angle of all
  // the others (the test is the same both ways round, so each pair is tested once).
  int longest = 0;
  for (size_t v = 0; v + 1 < byPoint.first.size(); ++v) longest = std::max(longest, byPoint.first[v + 1] - byPoint.first[v]);
  const auto normals = std::make_unique_for_overwrite<__m128[]>(size_t(longest));
  const auto place = std::make_unique_for_overwrite<int[]>(size_t(longest));
  const auto smooth = std::make_unique_for_overwrite<uint8_t[]>(size_t(longest));
  for (size_t v = 0; v + 1 < byPoint.first.size(); ++v) {
    const int* const list = byPoint.corners.get() + byPoint.first[v];
    const int length = byPoint.first[v + 1] - byPoint.first[v];
    int k = 0;
    for (int i = 0, last = -1; i < length; ++i) {
      const int t = int(unsigned(list[i]) / 3);  // a corner number is never negative: no sign to correct for
      if (t != last) normals[size_t(k)] = faces[size_t(t)], smooth[size_t(k)] = 1, last = t, ++k;
      place[size_t(i)] = k - 1;
    }
    // A triangle is smooth when it passes the test with every other. One pass shows that for all
    // of them when they lie close together (a flat fan); a point of many triangles (a cone's tip)
    // goes by a tree of their normals; otherwise the pairs are tested, where a pair whose
    // triangles are both known not to be smooth can change nothing: not tested, and none are once
    // no triangle may still be smooth.
    if (!AllWithinCrease(normals.get(), k, limitValue) &&
        !(k > kMostTrianglesSummedPerCorner && MarkSmoothByDistance(normals.get(), k, limitValue, smooth.get())))
      for (int i = 0, maybeSmooth = k; i < k && maybeSmooth > 0; ++i)
        for (int j = i + 1; j < k; ++j)
          if ((smooth[size_t(i)] | smooth[size_t(j)]) && !_mm_comigt_ss(Dot3(normals[size_t(i)], normals[size_t(j)]), limit)) {
            maybeSmooth -= smooth[size_t(i)] + smooth[size_t(j)];
            smooth[size_t(i)] = smooth[size_t(j)] = 0;
          }
    __m128 pointNormal{};  // the normalised sum of all, when worked out once
    if (k > kMostTrianglesSummedPerCorner) {
      pointNormal = normals[0];
      for (int g = 1; g < k; ++g) pointNormal = _mm_add_ps(pointNormal, normals[size_t(g)]);
      pointNormal = Normalized(pointNormal);
    }
    // Each corner takes its triangle's normal, or the sum of all when smooth; a triangle that uses
    // the point twice gives both corners the same.
    for (int i = 0; i < length; ++i) {
      const int u = place[size_t(i)];
      __m128 normal = normals[size_t(u)];
      if (k > kMostTrianglesSummedPerCorner && smooth[size_t(u)]) {
        normal = pointNormal;
      } else if (k > 1 && smooth[size_t(u)]) {
        for (int g = 0; g < u; ++g) normal = _mm_add_ps(normal, normals[size_t(g)]);
        for (int g = u + 1; g < k; ++g) normal = _mm_add_ps(normal, normals[size_t(g)]);
        normal = Normalized(normal);
      }
      Store3(normal, out[list[i]]);
    }
  }
}

bool WeldCornersByLists(const TAffineVectorList& positions, const TAffineVectorList& normals, const TAffineVectorList* texCoords,
                        const TVRMLCornerLists& byPosition, int* welded) {
  const TAffineVector3f *position = positions.List(), *normal = normals.List(), *texCoord = texCoords ? texCoords->List() : nullptr;
  auto equal = [&](int d, int c) {
    return normal[d] == normal[c] && position[d] == position[c] && (!texCoord || texCoord[d] == texCoord[c]);
  };
  // The first equal corner is always one kept for itself (equality passes on, and NaNs equal
  // nothing), so the earlier corners are compared in order whether kept or not; only those of the
  // same key can be equal. The keys of a short list's corners so far are held in two registers of
  // four (kept out of memory: a load of four would take in the key just stored, and wait for that
  // store to reach the cache); a longer list's are compared one at a time.
  const __m128i lanesLow = _mm_setr_epi32(0, 1, 2, 3), lanesHigh = _mm_setr_epi32(4, 5, 6, 7);
  uint32_t keys[kMaxWeldListLength];
  for (size_t key = 0; key + 1 < byPosition.first.size(); ++key) {
    const int* const list = byPosition.corners.get() + byPosition.first[key];
    const int length = byPosition.first[key + 1] - byPosition.first[key];
    if (length > kMaxWeldListLength) return false;
    if (length <= 8) {
      __m128i low = _mm_setzero_si128(), high = _mm_setzero_si128();
      for (int j = 0; j < length; ++j) {
        const int c = list[j];
        const __m128i own = _mm_set1_epi32(int(NormalKey(normal[c]))), lane = _mm_set1_epi32(j);
        unsigned same = unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(own, low)))) |
                        unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(own, high)))) << 4;
        welded[c] = c;
        for (same &= (1u << j) - 1; same; same &= same - 1)
          if (const int d = list[std::countr_zero(same)]; equal(d, c)) {
            welded[c] = d;
            break;
          }
        low = _mm_or_si128(low, _mm_and_si128(own, _mm_cmpeq_epi32(lane, lanesLow)));
        high = _mm_or_si128(high, _mm_and_si128(own, _mm_cmpeq_epi32(lane, lanesHigh)));
      }
      continue;
    }
    for (int j = 0; j < length; ++j) {
      const int c = list[j];
      const uint32_t own = NormalKey(normal[c]);
      welded[c] = c;
      keys[j] = own;
      for (int i = 0; i < j; ++i)
        if (keys[i] == own && equal(list[i], c)) {
          welded[c] = list[i];
          break;
        }
    }
  }
  return true;
}

}  // namespace kv

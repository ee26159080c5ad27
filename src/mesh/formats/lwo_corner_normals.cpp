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
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

namespace kv {

namespace {

// The slots' normals, smoothing thresholds and sums, each array padded by a lane group so that
// the last row's group can be loaded and stored whole.
struct TSlotTable {
  explicit TSlotTable(size_t count) : Stride(count + 4), Block(new float[7 * Stride]) {
    for (int a = 0; a < 7; ++a) std::fill_n(Block.get() + size_t(a) * Stride + count, 4, 0.0f);
  }
  float* Array(int a) const { return Block.get() + size_t(a) * Stride; }
  size_t Stride;
  std::unique_ptr<float[]> Block;  // not cleared: every slot is written before it is read
};

enum : int { kNX, kNY, kNZ, kMinDot, kSX, kSY, kSZ };

// The least dot product with a neighbour's normal that smooths towards it: arccos(dot) <= angle
// is dot >= cos(angle) for angles up to a half turn, and beyond, every dot is within. NaN marks a
// polygon that does not smooth.
float MinDot(float angle) {
  if (!(angle > 0)) return std::numeric_limits<float>::quiet_NaN();
  return angle >= std::numbers::pi_v<float> ? -2.0f : std::cos(angle);
}

// The corner normals of slots [begin, end), one point's row: for slot j, its normal plus every
// other slot's normal i of the row, in row order, where the dot product d of the two is not below
// j's threshold or lies outside [-1, 1], made unit length. Lanes past the row hold room the row
// left unused or later rows' slots: their sums are written again, rightly, when their own rows
// are worked out.
void SumRow(const TSlotTable& table, int begin, int end) {
  const float *nx = table.Array(kNX), *ny = table.Array(kNY), *nz = table.Array(kNZ), *minDot = table.Array(kMinDot);
  const __m128 minusOne = _mm_set1_ps(-1.0f);
  for (int j = begin; j < end; j += 4) {
    const __m128 jx = _mm_loadu_ps(nx + j), jy = _mm_loadu_ps(ny + j), jz = _mm_loadu_ps(nz + j);
    const __m128 threshold = _mm_loadu_ps(minDot + j);
    const __m128i lanes = _mm_add_epi32(_mm_set1_epi32(j), _mm_setr_epi32(0, 1, 2, 3));
    __m128 sx = jx, sy = jy, sz = jz;
    for (int i = begin; i < end; ++i) {
      const __m128 mx = _mm_set1_ps(nx[i]), my = _mm_set1_ps(ny[i]), mz = _mm_set1_ps(nz[i]);
      const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(jx, mx), _mm_mul_ps(jy, my)), _mm_mul_ps(jz, mz));
      const __m128 beyond = _mm_and_ps(_mm_cmplt_ps(dot, threshold), _mm_cmpge_ps(dot, minusOne));
      const __m128 keep = _mm_or_ps(beyond, _mm_castsi128_ps(_mm_cmpeq_epi32(lanes, _mm_set1_epi32(i))));
      // A lane that does not take the normal keeps its sum untouched (not plus zero: that would
      // change a signalling NaN's bits).
      sx = _mm_or_ps(_mm_and_ps(keep, sx), _mm_andnot_ps(keep, _mm_add_ps(sx, mx)));
      sy = _mm_or_ps(_mm_and_ps(keep, sy), _mm_andnot_ps(keep, _mm_add_ps(sy, my)));
      sz = _mm_or_ps(_mm_and_ps(keep, sz), _mm_andnot_ps(keep, _mm_add_ps(sz, mz)));
    }
    // The sums made unit length (a zero or NaN length leaves them as they are); a polygon that
    // does not smooth keeps its own normal unchanged.
    const __m128 length = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(sx, sx), _mm_mul_ps(sy, sy)), _mm_mul_ps(sz, sz)));
    const __m128 divide = _mm_cmpgt_ps(length, _mm_setzero_ps()), smooths = _mm_cmpord_ps(threshold, threshold);
    auto finish = [&](const __m128 sum, const __m128 normal) {
      const __m128 unit = _mm_or_ps(_mm_and_ps(divide, _mm_div_ps(sum, length)), _mm_andnot_ps(divide, sum));
      return _mm_or_ps(_mm_and_ps(smooths, unit), _mm_andnot_ps(smooths, normal));
    };
    _mm_storeu_ps(table.Array(kSX) + j, finish(sx, jx));
    _mm_storeu_ps(table.Array(kSY) + j, finish(sy, jy));
    _mm_storeu_ps(table.Array(kSZ) + j, finish(sz, jz));
  }
}

}  // namespace

void SmoothCornerNormals(const TLWPolygonSet& polygons, std::span<TAffineVector3f> corners) {
  const size_t pointCount = polygons.PointCount;
  const int polygonCount = int(polygons.Starts.size()) - 1;
  const int *vertices = polygons.Vertices.data(), *starts = polygons.Starts.data();
  // Point v's row has room for a slot per corner using the point, from rowStart[v] on; its slots
  // filled end at rowEnd[v]. A polygon using a point twice has one slot there: the last one filled
  // when the polygon comes to the point again (lastPolygon), so that rows may end short.
  std::unique_ptr<int[]> ints(new int[3 * pointCount + 1 + corners.size()]);
  int *rowStart = ints.get(), *rowEnd = rowStart + pointCount + 1, *lastPolygon = rowEnd + pointCount,
      *cornerSlot = lastPolygon + pointCount;
  std::fill_n(rowStart, pointCount + 1, 0);
  for (size_t i = 0; i < corners.size(); ++i) ++rowStart[vertices[i] + 1];
  for (size_t v = 0; v < pointCount; ++v) rowStart[v + 1] += rowStart[v], rowEnd[v] = rowStart[v];
  std::fill_n(lastPolygon, pointCount, -1);

  TSlotTable table(corners.size());
  float *nx = table.Array(kNX), *ny = table.Array(kNY), *nz = table.Array(kNZ), *minDot = table.Array(kMinDot);
  float lastAngle = 0, threshold = MinDot(0);
  for (int p = 0; p < polygonCount; ++p) {
    const TAffineVector3f n = polygons.Normals[size_t(p)];
    if (const float angle = polygons.Angles[size_t(p)]; angle != lastAngle) threshold = MinDot(angle), lastAngle = angle;
    for (int i = starts[p]; i < starts[p + 1]; ++i) {
      const int v = vertices[i];
      if (lastPolygon[v] != p) {
        lastPolygon[v] = p;
        const int slot = rowEnd[v]++;
        nx[slot] = n.x, ny[slot] = n.y, nz[slot] = n.z, minDot[slot] = threshold;
      }
      cornerSlot[i] = rowEnd[v] - 1;  // this polygon's slot: the last one filled in the row
    }
  }
  // The room a row did not use is read as lanes past the end of rows before: it holds zero normals.
  for (size_t v = 0; v < pointCount; ++v)
    if (rowEnd[v] < rowStart[v + 1])
      for (const int a : {kNX, kNY, kNZ, kMinDot}) std::fill(table.Array(a) + rowEnd[v], table.Array(a) + rowStart[v + 1], 0.0f);
  for (size_t v = 0; v < pointCount; ++v)
    if (rowStart[v] < rowEnd[v]) SumRow(table, rowStart[v], rowEnd[v]);

  const float *sx = table.Array(kSX), *sy = table.Array(kSY), *sz = table.Array(kSZ);
  for (size_t i = 0; i < corners.size(); ++i) {
    const int slot = cornerSlot[i];
    corners[i] = {sx[slot], sy[slot], sz[slot]};
  }
}

}  // namespace kv

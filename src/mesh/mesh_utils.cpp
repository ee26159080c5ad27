// Strips, welding and compaction.
#include "mesh/mesh_utils.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <vector>

#include "mesh/first_index_table.h"
#include "platform/assertion.h"

namespace kv {

namespace {

template <class VertexAt>
void AppendStrip(int length, TAffineVectorList& destination, VertexAt v) {
  if (length < 3) return;
  destination.EnsureCapacity(destination.Count() + (length - 2) * 3);
  for (int i = 0; i + 2 < length; ++i) {
    if (i & 1) destination.AppendThree(v(i + 2), v(i + 1), v(i));
    else destination.AppendThree(v(i), v(i + 1), v(i + 2));
  }
}

// Marks the items the indices use; the counts must be equal and every index in range.
std::vector<int> NewPositions(const TAffineVectorList& items, const TIntegerList& indices) {
  KV_ASSERT_MSG(items.Count() == indices.Count(), "Items and indices must have equal counts");
  std::vector<int> position(size_t(items.Count()), -1);
  for (int i = 0; i < indices.Count(); ++i) {
    KV_ASSERT_MSG(indices[i] >= 0 && indices[i] < items.Count(), "Index beyond the items");
    position[size_t(indices[i])] = 0;
  }
  int used = 0;
  for (int& p : position)
    if (p == 0) p = used++;
  return position;
}

void MoveUsedItemsDown(TAffineVectorList& items, const std::vector<int>& position) {
  int used = 0;
  for (int i = 0; i < items.Count(); ++i)
    if (position[size_t(i)] >= 0) items[used++] = items[i];
  items.SetCount(used);
}

// Equal positions hash alike: -0 and +0 compare equal, so both hash as +0.
uint64_t PositionHash(const TAffineVector3f& v) {
  auto bits = [](float value) -> uint64_t { return value == 0 ? 0 : std::bit_cast<uint32_t>(value); };
  const uint64_t hash =
      bits(v.x) * 0x9E3779B97F4A7C15ull ^ bits(v.y) * 0xC2B2AE3D27D4EB4Full ^ bits(v.z) * 0x165667B19E3779F9ull;
  return hash ^ (hash >> 32);
}

}  // namespace

void StripToTriangles(const TAffineVectorList& strip, TAffineVectorList& destination) {
  AppendStrip(strip.Count(), destination, [&](int k) { return strip[k]; });
}

void IndexedStripToTriangles(const TAffineVectorList& vertices, const TIntegerList& indices,
                             TAffineVectorList& destination) {
  AppendStrip(indices.Count(), destination, [&](int k) { return vertices[indices[k]]; });
}

std::unique_ptr<TIntegerList> BuildWeldedIndices(const TAffineVectorList& vertices, const TAffineVectorList* normals,
                                                 const TAffineVectorList* texCoords) {
  const int count = vertices.Count();
  KV_ASSERT_MSG(!normals || normals->Count() >= count, "Fewer normals than vertices");
  KV_ASSERT_MSG(!texCoords || texCoords->Count() >= count, "Fewer texture coordinates than vertices");
  // A hash that mixes every bit of the position: grids of round values share most bits.
  TFirstIndexTable firstOf{size_t(count)};
  auto result = std::make_unique<TIntegerList>();
  result->EnsureCapacity(count);
  for (int i = 0; i < count; ++i) {
    const TAffineVector3f& v = vertices[i];
    // A position with a NaN equals nothing, so it needs no slot (and would crowd one run).
    if (std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z)) {
      result->AppendValue(i);
      continue;
    }
    result->AppendValue(firstOf.FindOrAdd(PositionHash(v), i, [&](int j) {
      return vertices[i] == vertices[j] && (!normals || (*normals)[i] == (*normals)[j]) &&
             (!texCoords || (*texCoords)[i] == (*texCoords)[j]);
    }));
  }
  return result;
}

void CompactReferencedItems(TAffineVectorList& items, const TIntegerList& indices) {
  MoveUsedItemsDown(items, NewPositions(items, indices));
}

void CompactAndRemap(TAffineVectorList& items, TIntegerList& indices) {
  const std::vector<int> position = NewPositions(items, indices);
  MoveUsedItemsDown(items, position);
  for (int i = 0; i < indices.Count(); ++i) indices[i] = position[size_t(indices[i])];
}

}  // namespace kv

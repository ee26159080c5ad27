// Strips, welding and compaction.
#include "mesh/mesh_utils.h"

#include <bit>
#include <cmath>
#include <vector>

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

}  // namespace

void StripToTriangles(const TAffineVectorList& strip, TAffineVectorList& destination) {
  AppendStrip(strip.Count(), destination, [&](int k) { return strip[k]; });
}

void IndexedStripToTriangles(const TAffineVectorList& vertices, const TIntegerList& indices,
                             TAffineVectorList& destination) {
  AppendStrip(indices.Count(), destination, [&](int k) { return vertices[indices[k]]; });
}

int WeldingBucketMask(int count) {
  const double ratio = double(count) / 48;
  const int power = ratio >= 2 ? int(std::trunc(std::log2(ratio))) : 0;
  const int mask = (power >= 17 ? 1 << 17 : 1 << power) - 1;
  return std::clamp(mask, 7, 65535);
}

std::unique_ptr<TIntegerList> BuildWeldedIndices(const TAffineVectorList& vertices, const TAffineVectorList* normals,
                                                 const TAffineVectorList* texCoords) {
  const int count = vertices.Count();
  KV_ASSERT_MSG(!normals || normals->Count() >= count, "Fewer normals than vertices");
  KV_ASSERT_MSG(!texCoords || texCoords->Count() >= count, "Fewer texture coordinates than vertices");
  const int mask = WeldingBucketMask(count);
  std::vector<std::vector<int>> buckets(size_t(mask) + 1);
  auto result = std::make_unique<TIntegerList>();
  result->EnsureCapacity(count);
  auto same = [&](int i, int j) {
    return vertices[i] == vertices[j] && (!normals || (*normals)[i] == (*normals)[j]) &&
           (!texCoords || (*texCoords)[i] == (*texCoords)[j]);
  };
  for (int i = 0; i < count; ++i) {
    const TAffineVector3f& v = vertices[i];
    const uint32_t hash = std::bit_cast<uint32_t>(v.x) ^ std::bit_cast<uint32_t>(v.y) ^ std::bit_cast<uint32_t>(v.z);
    std::vector<int>& bucket = buckets[(hash >> 16) & uint32_t(mask)];
    int found = -1;
    for (int j : bucket)
      if (same(i, j)) {
        found = j;
        break;
      }
    if (found < 0) bucket.push_back(found = i);
    result->AppendValue(found);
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

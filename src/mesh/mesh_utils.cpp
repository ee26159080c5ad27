// Strips, welding and compaction.
#include "mesh/mesh_utils.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>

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

// A single's bits with -0 read as +0 (adding +0 turns -0 into +0 and keeps every other value), as
// the two compare equal.
uint64_t HashBits(float value) { return std::bit_cast<uint32_t>(value + 0.0f); }

// Mixes every bit of x, y, z into `hash`: grids of round values share most bits.
uint64_t MixVector(uint64_t hash, const TAffineVector3f& v) {
  return hash ^ (HashBits(v.x) | HashBits(v.y) << 32) * 0x9E3779B97F4A7C15ull ^ HashBits(v.z) * 0xC2B2AE3D27D4EB4Full;
}

uint64_t Fold(uint64_t hash) { return hash ^ (hash >> 32); }

bool HasNaN(const TAffineVector3f& v) { return (v.x != v.x) | (v.y != v.y) | (v.z != v.z); }

// Welds with the normal and texture coordinate in the hash too: the corners of a creased mesh
// share a position but not a normal, and would otherwise crowd one run of the table.
template <bool kNormals, bool kTexCoords>
void Weld(int count, const TAffineVector3f* positions, const TAffineVector3f* normals,
          const TAffineVector3f* texCoords, int* result) {
  TFirstIndexTable firstOf{size_t(count)};
  for (int i = 0; i < count; ++i) {
    const TAffineVector3f& v = positions[i];
    // A corner with a NaN equals nothing, so it needs no slot (the many corners of degenerate
    // triangles at one point, whose normals are NaN, would otherwise crowd one run of the table).
    bool unequal = HasNaN(v);
    if constexpr (kNormals) unequal |= HasNaN(normals[i]);
    if constexpr (kTexCoords) unequal |= HasNaN(texCoords[i]);
    if (unequal) {
      result[i] = i;
      continue;
    }
    uint64_t hash = MixVector(0, v);
    if constexpr (kNormals) hash = MixVector(std::rotl(hash, 21), normals[i]);
    if constexpr (kTexCoords) hash = MixVector(std::rotl(hash, 43), texCoords[i]);
    result[i] = firstOf.FindOrAdd(Fold(hash), i, [&](int j) {
      if (!(positions[j] == v)) return false;
      if constexpr (kNormals)
        if (!(normals[j] == normals[i])) return false;
      if constexpr (kTexCoords)
        if (!(texCoords[j] == texCoords[i])) return false;
      return true;
    });
  }
}

// The checks both compactions share: equal counts, every index naming an item (one pass of
// maxima rather than a test per index).
void CheckIndices(const TAffineVectorList& items, const TIntegerList& indices) {
  KV_ASSERT_MSG(items.Count() == indices.Count(), "Items and indices must have equal counts");
  const uint32_t* index = reinterpret_cast<const uint32_t*>(indices.List());
  uint32_t largest = 0;
  for (int i = 0; i < indices.Count(); ++i) largest = std::max(largest, index[i]);
  KV_ASSERT_MSG(indices.Count() == 0 || largest < uint32_t(items.Count()), "Index beyond the items");
}

// Moves the used items down over the unused ones, keeping their order, and returns their count;
// where `position` is given, item i's new position is stored there (unused items: the next one's).
int MoveUsedItemsDown(TAffineVectorList& items, const TIntegerList& indices, int* position) {
  CheckIndices(items, indices);
  const int count = items.Count();
  const auto used = std::make_unique<uint8_t[]>(size_t(count));  // zeroed
  const int* index = indices.List();
  for (int i = 0; i < count; ++i) used[size_t(index[i])] = 1;
  TAffineVector3f* item = items.List();
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    if (position) position[i] = kept;
    item[kept] = item[i];  // a harmless copy onto itself or onto a dropped item when unused
    kept += used[size_t(i)];
  }
  items.SetCount(kept);
  return kept;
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
  auto result = std::make_unique<TIntegerList>();
  result->SetCountForOverwrite(count);
  const TAffineVector3f* n = normals ? normals->List() : nullptr;
  const TAffineVector3f* t = texCoords ? texCoords->List() : nullptr;
  auto weld = n ? (t ? Weld<true, true> : Weld<true, false>) : (t ? Weld<false, true> : Weld<false, false>);
  weld(count, vertices.List(), n, t, result->List());
  return result;
}

void CompactReferencedItems(TAffineVectorList& items, const TIntegerList& indices) {
  MoveUsedItemsDown(items, indices, nullptr);
}

void CompactAndRemap(TAffineVectorList& items, TIntegerList& indices) {
  const auto position = std::make_unique_for_overwrite<int[]>(size_t(items.Count()));
  MoveUsedItemsDown(items, indices, position.get());
  int* index = indices.List();
  for (int i = 0; i < indices.Count(); ++i) index[i] = position[size_t(index[i])];
}

}  // namespace kv

// Free functions over vector and index lists that the mesh model and the readers share: strips to
// triangle lists, welding identical vertices, compacting lists to the items an index list uses.
#pragma once
#include <memory>

#include "core/persist/value_lists.h"
#include "core/persist/vector_lists.h"

namespace kv {

// Appends the triangles of a strip: triangle i is (v[i], v[i+1], v[i+2]) for even i and
// (v[i+2], v[i+1], v[i]) for odd i, so all keep the first one's winding. Nothing below 3 entries.
void StripToTriangles(const TAffineVectorList& strip, TAffineVectorList& destination);
// The same for the strip v[k] = vertices[indices[k]].
void IndexedStripToTriangles(const TAffineVectorList& vertices, const TIntegerList& indices,
                             TAffineVectorList& destination);

// For each vertex, the index of the first vertex equal to it in position and, where given, in normal
// and texture coordinate (which must hold at least as many items: assertion).
std::unique_ptr<TIntegerList> BuildWeldedIndices(const TAffineVectorList& vertices, const TAffineVectorList* normals,
                                                 const TAffineVectorList* texCoords);

// Removes the items no index refers to, keeping the order of the others; the indices stay as they
// are. Items and indices must have equal counts, and every index must name an item (assertions).
void CompactReferencedItems(TAffineVectorList& items, const TIntegerList& indices);
// As CompactReferencedItems, and rewrites each index to its item's new position.
void CompactAndRemap(TAffineVectorList& items, TIntegerList& indices);

}  // namespace kv

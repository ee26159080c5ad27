// The corners of a VRML face group as the reader finishes them: normals creased by the angle
// between faces, and corners equal in position, normal and texture coordinate welded.
#pragma once
#include <memory>
#include <vector>

#include "core/persist/vector_lists.h"

namespace kv {

// The corners of each key (a point's number) in corner order: corners[first[k] .. first[k + 1]),
// one list for each key the corners name, in the order the keys first appear.
struct TVRMLCornerLists {
  std::vector<int> first;
  std::unique_ptr<int[]> corners;  // each place written by Build, so not cleared first
  // Lists `count` corners by keys[c], each below `keyCount`, in one counting pass and one filling
  // pass: the work is that of the corners, not of the keys, as a mesh object's face groups are
  // built one after another by the same lists, each naming a few of many points.
  void Build(const int* keys, int count, int keyCount);

private:
  std::vector<int> listOf_;  // per key, its list while Build runs, else -1
};

// A normal for each of the first `corners` corners of `indices` (points of `vertices`, each within
// them) into out[0 .. corners): the corner's face normal, or, when the other triangles using the
// corner's point all lie within `creaseAngle` of that face, the normalised sum of the face's normal
// and theirs in triangle order (at a point of more than 64 triangles, of all of them in triangle
// order, one sum for the point). `byPoint` lists the corners by their point.
void CreasedNormals(const TAffineVectorList& vertices, const int* indices, int corners, const TVRMLCornerLists& byPoint,
                    float creaseAngle, TAffineVector3f* out);

// For each corner, the first corner equal to it in position, normal and (given) texture
// coordinate, as BuildWeldedIndices gives it. Equal positions lie in one list of `byPosition`, so
// each corner is compared only with the earlier ones of its list; false, with `welded` undefined,
// when a list is too long for that (the caller then welds through the hash).
bool WeldCornersByLists(const TAffineVectorList& positions, const TAffineVectorList& normals, const TAffineVectorList* texCoords,
                        const TVRMLCornerLists& byPosition, int* welded);

}  // namespace kv

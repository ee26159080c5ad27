// Connectivity, silhouettes and their extrusion.
#include "mesh/connectivity.h"

#include <bit>

#include "mesh/base_mesh.h"
#include "mesh/mesh_object.h"
#include "platform/assertion.h"

namespace kv {

// ---- TConnectivity

TConnectivity::TConnectivity(bool precomputeFaceNormals)
    : TBaseConnectivity(precomputeFaceNormals),
      ownPositions_(std::make_unique<TAffineVectorList>()),
      positions_(ownPositions_.get()) {}

// Works on the caller's list without owning it: the list must outlive this object, Clear leaves
// its points alone, and PositionIndex appends new points straight to it.
TConnectivity::TConnectivity(TAffineVectorList& positions, bool precomputeFaceNormals)
    : TBaseConnectivity(precomputeFaceNormals), positions_(&positions) {}

TConnectivity::~TConnectivity() = default;

void TConnectivity::Clear() {
  faceLit_.clear();
  faceCorners_.clear();
  cachedNormals_.clear();
  edgeEnds_.clear();
  edgeSides_.clear();
  silhouetteSlot_.clear();
  firstEdgeAt_.clear();
  nextEdgeAtSameVertex_.clear();
  positionOf_.clear();
  // Goes back to zero together with positionOf_, so the next PositionIndex indexes whatever the
  // list still holds from its start.
  indexedPositions_ = 0;
  if (ownPositions_) ownPositions_->Clear();
}

// Faces already added keep their corner indices, which from here on refer to the new list.
void TConnectivity::UsePositions(TAffineVectorList& positions) {
  ownPositions_.reset();
  positions_ = &positions;
  positionOf_.clear();
  indexedPositions_ = 0;
}

void TConnectivity::Reserve(int faces) {
  const size_t f = size_t(FaceTotal() + faces);
  faceCorners_.reserve(f * 3);
  faceLit_.reserve(f);
  if (cacheFaceNormals_) cachedNormals_.reserve(f);
  // A closed surface has 1.5 edges per face; open ones a few more.
  edgeEnds_.reserve(f * 4);
  edgeSides_.reserve(f * 4);
  // One link per edge, while edgeEnds_ and edgeSides_ take two ints per edge: 100 faces reserve
  // room for 200 edges in all three.
  nextEdgeAtSameVertex_.reserve(f * 2);
}

// Finds an edge through a chain kept per lower vertex number: firstEdgeAt_ holds the newest edge,
// nextEdgeAtSameVertex_ the one before it, and -1 ends the chain. Both directions of an edge
// therefore meet in one chain. After faces (0, 1, 2) and (2, 1, 3), edge 1-2 is stored once as {1,
// 2} with sides 0 and 1.
void TConnectivity::RegisterEdge(int a, int b, int face) {
  const int lo = std::min(a, b), hi = std::max(a, b);
  if (int(firstEdgeAt_.size()) <= lo) firstEdgeAt_.resize(size_t(lo) + 1, -1);
  for (int e = firstEdgeAt_[size_t(lo)]; e >= 0; e = nextEdgeAtSameVertex_[size_t(e)]) {
    const int ea = edgeEnds_[size_t(e) * 2], eb = edgeEnds_[size_t(e) * 2 + 1];
    if ((ea == lo && eb == hi) || (ea == hi && eb == lo)) {
      edgeSides_[size_t(e) * 2 + 1] = face;  // a third face replaces the second
      return;
    }
  }
  const int edge = EdgeTotal();
  nextEdgeAtSameVertex_.push_back(firstEdgeAt_[size_t(lo)]);
  firstEdgeAt_[size_t(lo)] = edge;
  // The ends stay in the first face's winding order, not sorted, because MakeSilhouette takes the
  // direction of its outline from them.
  edgeEnds_.insert(edgeEnds_.end(), {a, b});
  edgeSides_.insert(edgeSides_.end(), {face, -1});
}

int TConnectivity::AddFaceByIndices(int i1, int i2, int i3) {
  const int face = FaceTotal();
  faceCorners_.insert(faceCorners_.end(), {i1, i2, i3});
  // The normal is taken from the positions as they are now, so the three points must already be in
  // the list; points moved later do not change it.
  if (cacheFaceNormals_) {
    const TAffineVector3f* v = positions_->List();
    cachedNormals_.push_back(VectorNormalizeAffine(
        VectorCrossProductAffine(VectorSubtractAffine(v[i2], v[i1]), VectorSubtractAffine(v[i3], v[i1]))));
  }
  // Only a placeholder that keeps one entry per face; MakeSilhouette sets it before reading it.
  faceLit_.push_back(0);
  RegisterEdge(i1, i2, face);
  RegisterEdge(i2, i3, face);
  RegisterEdge(i3, i1, face);
  return face;
}

// Points are matched by the exact bits of their coordinates, without tolerance: 0.0 and -0.0 count
// as different points, and nearly equal ones stay apart.
int TConnectivity::PositionIndex(const TAffineVector3f& p) {
  auto keyOf = [](const TAffineVector3f& v) {
    return TPositionKey{std::bit_cast<uint32_t>(v.x), std::bit_cast<uint32_t>(v.y), std::bit_cast<uint32_t>(v.z)};
  };
  // Catches up with points that entered the list by other ways than this method. Of duplicates the
  // first index is kept, as try_emplace does not overwrite.
  for (; indexedPositions_ < positions_->Count(); ++indexedPositions_)
    positionOf_.try_emplace(keyOf((*positions_)[indexedPositions_]), indexedPositions_);
  auto [it, added] = positionOf_.try_emplace(keyOf(p), positions_->Count());
  if (added) {
    positions_->AppendVector(p);
    // The new point is already in the map, so the loop above need not visit it again.
    ++indexedPositions_;
  }
  return it->second;
}

int TConnectivity::AddTriangleByPositions(const TAffineVector3f& p1, const TAffineVector3f& p2,
                                          const TAffineVector3f& p3) {
  const int i1 = PositionIndex(p1), i2 = PositionIndex(p2), i3 = PositionIndex(p3);
  return AddFaceByIndices(i1, i2, i3);
}

int TConnectivity::AddQuadByPositions(const TAffineVector3f& p1, const TAffineVector3f& p2, const TAffineVector3f& p3,
                                      const TAffineVector3f& p4) {
  // The quad is split along the diagonal from p3 to p1, an edge both triangles share. When both
  // are lit alike, that diagonal stays out of the silhouette. The second triangle's index is the
  // returned one plus 1.
  const int i1 = PositionIndex(p1), i2 = PositionIndex(p2), i3 = PositionIndex(p3), i4 = PositionIndex(p4);
  const int first = AddFaceByIndices(i1, i2, i3);
  AddFaceByIndices(i3, i4, i1);
  return first;
}

// Gives a mesh vertex its place in the silhouette, copying the point at its first use, so that
// edges and caps share it. A slot of -1 means not copied yet.
int TConnectivity::SilhouetteIndex(int vertex, TGLSilhouette& silhouette) {
  if (int(silhouetteSlot_.size()) <= vertex) silhouetteSlot_.resize(size_t(vertex) + 1, -1);
  int& slot = silhouetteSlot_[size_t(vertex)];
  if (slot < 0) {
    slot = int(silhouette.Vertices.size());
    silhouette.Vertices.push_back(VectorMakePointFromAffine((*positions_)[vertex]));
  }
  return slot;
}

void TConnectivity::MakeSilhouette(const TGLSilhouetteParameters& parameters,
                                   std::unique_ptr<TGLSilhouette>& silhouette, bool addToSilhouette) {
  if (!silhouette) silhouette = std::make_unique<TGLSilhouette>();
  else if (!addToSilhouette) EmptySilhouette(*silhouette);
  // Slots are places in one silhouette for this object's vertices; ones left from an earlier call
  // would point at wrong or absent points.
  silhouetteSlot_.clear();
  const TAffineVector3f* v = positions_->List();
  for (int face = 0; face < FaceTotal(); ++face) {
    const int a = faceCorners_[size_t(face) * 3], b = faceCorners_[size_t(face) * 3 + 1],
              c = faceCorners_[size_t(face) * 3 + 2];
    const TAffineVector3f n = cacheFaceNormals_ ? cachedNormals_[size_t(face)]
                                                : VectorNormalizeAffine(VectorCrossProductAffine(
                                                      VectorSubtractAffine(v[b], v[a]), VectorSubtractAffine(v[c], v[a])));
    // A face seen exactly edge-on gives 0 and counts as lit.
    const bool lit = VectorDotProductAffine(VectorSubtractAffine(parameters.SeenFrom, v[a]), n) >= 0;
    faceLit_[size_t(face)] = lit;
    if (!lit && parameters.CappingRequired) {
      // Mapped last corner first; the cap keeps the face's winding, which the extrusion keeps for
      // the far cap and reverses for the near one, so both face out of the volume.
      const int ci = SilhouetteIndex(c, *silhouette), bi = SilhouetteIndex(b, *silhouette),
                ai = SilhouetteIndex(a, *silhouette);
      silhouette->CapIndices.insert(silhouette->CapIndices.end(), {ai, bi, ci});
    }
  }
  for (int edge = 0; edge < EdgeTotal(); ++edge) {
    const int f0 = edgeSides_[size_t(edge) * 2], f1 = edgeSides_[size_t(edge) * 2 + 1];
    // Testing f1 first keeps the -1 of an open edge from being used as an index. Edges between two
    // faces lit alike are no outline.
    if (f1 >= 0 && faceLit_[size_t(f0)] == faceLit_[size_t(f1)]) continue;
    if (faceLit_[size_t(f0)] && f1 < 0) continue;  // an open edge of a lit face
    const int a = SilhouetteIndex(edgeEnds_[size_t(edge) * 2], *silhouette);
    const int b = SilhouetteIndex(edgeEnds_[size_t(edge) * 2 + 1], *silhouette);
    // The outline follows the winding of the unlit face. Edge {1, 2} is emitted as 1, 2 when its
    // first face is unlit, and as 2, 1 when the first is lit and its neighbour is not.
    if (!faceLit_[size_t(f0)]) silhouette->Indices.insert(silhouette->Indices.end(), {a, b});
    else silhouette->Indices.insert(silhouette->Indices.end(), {b, a});
  }
}

// ---- TFaceGroupConnectivity

TFaceGroupConnectivity::TFaceGroupConnectivity(TMeshObject& meshObject, bool precomputeFaceNormals)
    : TConnectivity(meshObject.Vertices(), precomputeFaceNormals), meshObject_(meshObject) {
  RebuildFaces();
}

void TFaceGroupConnectivity::RebuildFaces() {
  // The positions are the mesh object's own vertices, borrowed, so this empties only the faces and
  // edges.
  Clear();
  const TFaceGroups& groups = meshObject_.FaceGroups();
  int faces = 0;
  for (int g = 0; g < groups.Count(); ++g) faces += groups.FaceGroupAt(g)->TriangleCount();
  Reserve(faces);
  for (int g = 0; g < groups.Count(); ++g) {
    auto* group = dynamic_cast<const TFGVertexIndexList*>(groups.FaceGroupAt(g));
    KV_ASSERT_MSG(group, "Method only works for descendants of TFGVertexIndexList.");
    const int32_t* v = group->VertexIndices().List();
    const int count = group->VertexIndices().Count();
    switch (group->Mode()) {
      case fgTriangles:
      case fgFlatTriangles:
        // Leftover indices that fill no triangle are ignored: 7 indices give 2 faces.
        for (int t = 0; t + 2 < count; t += 3) AddFaceByIndices(v[t], v[t + 1], v[t + 2]);
        break;
      case fgTriangleStrip:
        for (int j = 0; j + 2 < count; ++j) {
          // Every second strip triangle runs the other way round, so its corners are reversed to
          // keep one winding: indices 0, 1, 2, 3 give (0, 1, 2) and (3, 2, 1).
          if (j & 1) AddFaceByIndices(v[j + 2], v[j + 1], v[j]);
          else AddFaceByIndices(v[j], v[j + 1], v[j + 2]);
        }
        break;
      case fgTriangleFan:
        for (int j = 2; j < count; ++j) AddFaceByIndices(v[0], v[j - 1], v[j]);
        break;
      default:
        AssertionFailed("Not supported", __FILE__, __LINE__);
    }
  }
}

// ---- TGLBaseMeshConnectivity

TGLBaseMeshConnectivity::TGLBaseMeshConnectivity(TGLBaseMesh& mesh)
    : TBaseConnectivity(!mesh.VerticesAnimated()), mesh_(mesh) {
  // Edges are matched within one mesh object only; where two objects touch, each has open edges of
  // its own.
  for (int i = 0; i < mesh.MeshObjects().Count(); ++i)
    perObject_.push_back(std::make_unique<TFaceGroupConnectivity>(*mesh.MeshObjects()[i], cacheFaceNormals_));
}

int TGLBaseMeshConnectivity::EdgeTotal() const {
  int sum = 0;
  for (auto& c : perObject_) sum += c->EdgeTotal();
  return sum;
}

int TGLBaseMeshConnectivity::FaceTotal() const {
  int sum = 0;
  for (auto& c : perObject_) sum += c->FaceTotal();
  return sum;
}

// The unnamed flag has no effect: the silhouette starts empty here, and the objects then add to it
// one after another.
void TGLBaseMeshConnectivity::MakeSilhouette(const TGLSilhouetteParameters& parameters,
                                             std::unique_ptr<TGLSilhouette>& silhouette, bool) {
  if (silhouette) EmptySilhouette(*silhouette);
  else silhouette = std::make_unique<TGLSilhouette>();
  for (auto& c : perObject_) c->MakeSilhouette(parameters, silhouette, true);
}

// ---- silhouettes

void EmptySilhouette(TGLSilhouette& silhouette) {
  silhouette.Vertices.clear();
  silhouette.Indices.clear();
  silhouette.CapIndices.clear();
}

// Turns the outline into a volume, in place. Point i gets a partner at i + n with w = 0, the
// direction away from the light: (3, 0, 0) lit from (1, 0, 0) gives (2, 0, 0, 0). Indices holds
// quads afterwards instead of edge pairs, so this must run once per silhouette.
void ExtrudeSilhouetteToInfinity(TGLSilhouette& silhouette, const TAffineVector3f& light) {
  auto& points = silhouette.Vertices;
  const int n = int(points.size());
  points.reserve(size_t(n) * 2);
  for (int i = 0; i < n; ++i)
    points.push_back({points[size_t(i)].x - light.x, points[size_t(i)].y - light.y, points[size_t(i)].z - light.z, 0});
  auto& edges = silhouette.Indices;
  const size_t m = edges.size();
  edges.resize(m * 2);
  // Runs from the last edge down, since each pair grows to four indices and going upwards would
  // overwrite pairs not yet read. With n = 4, edge 0, 1 becomes 0, 1, 5, 4.
  for (size_t j = m / 2; j-- > 0;) {
    const int a = edges[j * 2], b = edges[j * 2 + 1];
    edges[j * 4] = a;
    edges[j * 4 + 1] = b;
    edges[j * 4 + 2] = b + n;
    edges[j * 4 + 3] = a + n;
  }
  auto& caps = silhouette.CapIndices;
  const size_t k = caps.size();
  caps.reserve(k * 2);
  // Appending from the end reverses the near cap while the original entries move to the far
  // points: with n = 4, caps 0, 1, 2 become 4, 5, 6, 2, 1, 0.
  for (size_t j = k; j-- > 0;) {
    const int c = caps[j];
    caps.push_back(c);
    caps[j] = c + n;
  }
}

}  // namespace kv

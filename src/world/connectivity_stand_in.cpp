// The connectivity stand-in.
#include "world/connectivity_stand_in.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kv {

namespace {
// Collects triangles over a shared list of positions and a table of edges with their adjoining
// faces, and derives from them the outline seen from a point. Adding quads fills the tables;
// MakeSilhouette only reads them, sorting the faces into lit and unlit and keeping the edges where
// that changes. The extrusion then rewrites such a silhouette in place. The constructor and the
// extrusion each hold a static flag, so each prints its notice once per process.
void AnnounceOnce(bool& announced, const char* what) {
  if (announced) return;
  announced = true;
  std::fprintf(stderr, "TStandInConnectivity: %s stands in for the mesh library's\n", what);
}

TAffineVector3f Sub(const TAffineVector3f& a, const TAffineVector3f& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float Dot(const TAffineVector3f& a, const TAffineVector3f& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
TAffineVector3f Cross(const TAffineVector3f& a, const TAffineVector3f& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
}  // namespace

TStandInConnectivity::TStandInConnectivity() {
  static bool announced = false;
  AnnounceOnce(announced, "the silhouette builder");
}

int TStandInConnectivity::PositionIndex(const TAffineVector3f& p) {
  // Equality is exact, so corners that differ only by rounding become separate positions and their
  // faces share no edge.
  auto it = std::find(positions_.begin(), positions_.end(), p);
  if (it != positions_.end()) return int(it - positions_.begin());
  positions_.push_back(p);
  return int(positions_.size()) - 1;
}

void TStandInConnectivity::AddQuadByPositions(const TAffineVector3f& p1, const TAffineVector3f& p2,
                                              const TAffineVector3f& p3, const TAffineVector3f& p4) {
  const int a = PositionIndex(p1), b = PositionIndex(p2), c = PositionIndex(p3),
            d = PositionIndex(p4);
  // Both triangles run along the diagonal, in opposite directions. Positions 0, 1, 2, 3 give faces
  // (0, 1, 2) and (2, 3, 0) and five edges, with 2-0 holding both faces.
  AddFace(a, b, c);
  AddFace(c, d, a);
}

void TStandInConnectivity::AddFace(int a, int b, int c) {
  // Must be read before the corners are appended, while the count still equals the new face's
  // index.
  const int face = FaceTotal();
  faceCorners_.insert(faceCorners_.end(), {a, b, c});
  AddEdge(a, b, face);
  AddEdge(b, c, face);
  AddEdge(c, a, face);
}

void TStandInConnectivity::AddEdge(int a, int b, int face) {
  for (int e = 0; e < EdgeTotal(); ++e) {
    const int ea = edgeEnds_[2 * e], eb = edgeEnds_[2 * e + 1];
    // Neighbours of equal winding run along a shared edge in opposite directions, so both orders
    // match. The stored direction stays that of the first face.
    if ((ea == a && eb == b) || (ea == b && eb == a)) {
      edgeSides_[2 * e + 1] = face;
      return;
    }
  }
  edgeEnds_.insert(edgeEnds_.end(), {a, b});
  edgeSides_.insert(edgeSides_.end(), {face, -1});
}

std::unique_ptr<TGLSilhouette> TStandInConnectivity::MakeSilhouette(
    const TGLSilhouetteParameters& parameters) const {
  auto silhouette = std::make_unique<TGLSilhouette>();
  // Maps a position to its silhouette vertex, -1 until first used. Positions that no outline edge
  // or cap needs are left out, and the indices run from 0 without gaps.
  std::vector<int> slot(positions_.size(), -1);
  auto map = [&](int x) {
    if (slot[x] < 0) {
      const TAffineVector3f& p = positions_[x];
      slot[x] = int(silhouette->Vertices.size());
      silhouette->Vertices.push_back({p.x, p.y, p.z, 1});
    }
    return slot[x];
  };
  std::vector<bool> lit(static_cast<size_t>(FaceTotal()));
  for (int f = 0; f < FaceTotal(); ++f) {
    const int a = faceCorners_[3 * f], b = faceCorners_[3 * f + 1], c = faceCorners_[3 * f + 2];
    TAffineVector3f n = Cross(Sub(positions_[b], positions_[a]), Sub(positions_[c], positions_[a]));
    const float length = std::sqrt(Dot(n, n));
    // A triangle without area keeps a zero normal, so the dot product below is 0 and the face
    // counts as lit.
    if (length > 0) n = {n.x / length, n.y / length, n.z / length};
    lit[f] = Dot(Sub(parameters.SeenFrom, positions_[a]), n) >= 0;
    if (!lit[f] && parameters.CappingRequired) {
      const int cc = map(c), bb = map(b), aa = map(a);  // mapped last corner first
      silhouette->CapIndices.insert(silhouette->CapIndices.end(), {aa, bb, cc});
    }
  }
  for (int e = 0; e < EdgeTotal(); ++e) {
    const int f0 = edgeSides_[2 * e], f1 = edgeSides_[2 * e + 1];
    if (f1 != -1 && lit[f0] == lit[f1]) continue;
    // The edge is written in the winding of its unlit face: as stored when that is the first face,
    // reversed when it is the second. An open edge of a lit face adds nothing.
    if (!lit[f0]) {
      const int a = map(edgeEnds_[2 * e]), b = map(edgeEnds_[2 * e + 1]);
      silhouette->Indices.insert(silhouette->Indices.end(), {a, b});
    } else if (f1 != -1) {
      const int a = map(edgeEnds_[2 * e]), b = map(edgeEnds_[2 * e + 1]);
      silhouette->Indices.insert(silhouette->Indices.end(), {b, a});
    }
  }
  return silhouette;
}

void StandInExtrudeSilhouetteToInfinity(TGLSilhouette& silhouette,
                                        const TAffineVector3f& lightPosition) {
  static bool announced = false;
  AnnounceOnce(announced, "the extrusion to infinity");
  auto& points = silhouette.Vertices;
  // Fixed before the loop appends, so the far copy of vertex i lands at i + n. With n = 4, edge
  // (0, 1) becomes the quad 0, 1, 5, 4.
  const int n = int(points.size());
  for (int i = 0; i < n; ++i) {
    const TVector4f v = points[size_t(i)];
    points.push_back({v.x - lightPosition.x, v.y - lightPosition.y, v.z - lightPosition.z, 0});
  }
  std::vector<int> quads;
  quads.reserve(silhouette.Indices.size() * 2);
  for (size_t j = 0; j + 1 < silhouette.Indices.size(); j += 2) {
    const int a = silhouette.Indices[j], b = silhouette.Indices[j + 1];
    quads.insert(quads.end(), {a, b, b + n, a + n});
  }
  silhouette.Indices = std::move(quads);
  auto& caps = silhouette.CapIndices;
  const size_t k = caps.size();
  caps.reserve(2 * k);
  // Going backwards appends the near caps in reverse, which turns their winding round, while the
  // originals are shifted to the far copies. With n = 4, caps 0, 1, 2 become 4, 5, 6, 2, 1, 0.
  for (size_t j = k; j-- > 0;) {
    caps.push_back(caps[j]);
    caps[j] += n;
  }
}

}  // namespace kv

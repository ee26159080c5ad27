// TStandInConnectivity: a small triangle set with its shared-edge table that answers silhouettes,
// and the extrusion of a silhouette to infinity, standing in for the mesh library's connectivity
// until that lands. Each says so once on stderr when first used.
#pragma once
#include <memory>
#include <vector>

#include "core/math/silhouette.h"

namespace kv {

class TStandInConnectivity {
public:
  TStandInConnectivity();
  // Looks up (exactly equal) or appends p1..p4, then adds the faces (p1, p2, p3) and (p3, p4, p1).
  void AddQuadByPositions(const TAffineVector3f& p1, const TAffineVector3f& p2,
                          const TAffineVector3f& p3, const TAffineVector3f& p4);
  // The edges between faces that face SeenFrom and faces that do not (open edges of faces turned
  // away too), with the turned-away faces as caps when CappingRequired.
  std::unique_ptr<TGLSilhouette> MakeSilhouette(const TGLSilhouetteParameters& parameters) const;
  int FaceTotal() const { return int(faceCorners_.size() / 3); }
  int EdgeTotal() const { return int(edgeEnds_.size() / 2); }

private:
  int PositionIndex(const TAffineVector3f& p);
  void AddFace(int a, int b, int c);
  void AddEdge(int a, int b, int face);

  std::vector<TAffineVector3f> positions_;
  std::vector<int> faceCorners_;  // three per face
  std::vector<int> edgeEnds_;     // two per edge
  std::vector<int> edgeSides_;    // the two faces of each edge, -1 for none yet
};

// Turns each edge (a, b) into the quad (a, b, b + n, a + n) towards the copies of the n vertices
// moved to infinity away from `lightPosition` (w = 0); caps become the far caps followed by the
// near caps reversed.
void StandInExtrudeSilhouetteToInfinity(TGLSilhouette& silhouette,
                                        const TAffineVector3f& lightPosition);

}  // namespace kv

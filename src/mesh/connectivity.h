// Connectivity: indexed triangles with their shared-edge table, from which the silhouette of an
// object as seen from a point is built (edges between lit and unlit faces, and the unlit faces as
// caps) for stencil shadow volumes; and the extrusion of a silhouette to infinity.
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/math/silhouette.h"
#include "core/persist/vector_lists.h"

namespace kv {

class TMeshObject;
class TGLBaseMesh;

// What every connectivity answers.
class TBaseConnectivity {
public:
  explicit TBaseConnectivity(bool precomputeFaceNormals) : cacheFaceNormals_(precomputeFaceNormals) {}
  virtual ~TBaseConnectivity() = default;
  // Whether face normals are computed once when faces are added (else at each silhouette).
  bool CacheFaceNormals() const { return cacheFaceNormals_; }
  virtual int EdgeTotal() const { return 0; }
  virtual int FaceTotal() const { return 0; }
  // Builds the silhouette seen from parameters.SeenFrom (object space) into `silhouette`: created
  // when null, else emptied first unless `addToSilhouette`.
  virtual void MakeSilhouette(const TGLSilhouetteParameters& parameters, std::unique_ptr<TGLSilhouette>& silhouette,
                              bool addToSilhouette) {
    (void)parameters, (void)silhouette, (void)addToSilhouette;
  }

protected:
  bool cacheFaceNormals_;
};

// Indexed triangles over a position list, with the edges they share.
class TConnectivity : public TBaseConnectivity {
public:
  // With its own, empty position list.
  explicit TConnectivity(bool precomputeFaceNormals);
  // Over `positions`, which the caller keeps alive.
  TConnectivity(TAffineVectorList& positions, bool precomputeFaceNormals);
  ~TConnectivity() override;

  // Empties faces, edges and slots, and the position list when it is its own.
  virtual void Clear();
  // A face over three position indices; its edges (i1, i2), (i2, i3), (i3, i1) are registered.
  // Returns the face index.
  int AddFaceByIndices(int i1, int i2, int i3);
  // Looks each position up (first exactly equal one) or appends it, then adds the face.
  int AddTriangleByPositions(const TAffineVector3f& p1, const TAffineVector3f& p2, const TAffineVector3f& p3);
  // Faces (p1, p2, p3) and (p3, p4, p1); returns the first face index.
  int AddQuadByPositions(const TAffineVector3f& p1, const TAffineVector3f& p2, const TAffineVector3f& p3,
                         const TAffineVector3f& p4);
  int EdgeTotal() const override { return int(edgeEnds_.size() / 2); }
  int FaceTotal() const override { return int(faceLit_.size()); }
  void MakeSilhouette(const TGLSilhouetteParameters& parameters, std::unique_ptr<TGLSilhouette>& silhouette,
                      bool addToSilhouette) override;

  const TAffineVectorList& Positions() const { return *positions_; }
  // Three position indices per face.
  const std::vector<int>& FaceCorners() const { return faceCorners_; }
  // Two position indices per edge, and the two faces using it (the second -1 while open).
  const std::vector<int>& EdgeEnds() const { return edgeEnds_; }
  const std::vector<int>& EdgeSides() const { return edgeSides_; }
  // Per face, whether it faced the point of the last silhouette.
  const std::vector<uint8_t>& FaceLit() const { return faceLit_; }

protected:
  // Room for `faces` more faces and their edges.
  void Reserve(int faces);
  // Swaps the position list for `positions` (not owned); the faces stay.
  void UsePositions(TAffineVectorList& positions);

private:
  // A position's bits, so that lookups match exactly as the list's own search does.
  struct TPositionKey {
    uint32_t x, y, z;
    bool operator==(const TPositionKey&) const = default;
  };
  struct TPositionKeyHash {
    size_t operator()(const TPositionKey& k) const {
      return size_t(k.x) * 0x9E3779B97F4A7C15ull ^ size_t(k.y) * 0xC2B2AE3D27D4EB4Full ^ size_t(k.z) * 0x165667B19E3779F9ull;
    }
  };

  void RegisterEdge(int a, int b, int face);
  int PositionIndex(const TAffineVector3f& p);
  int SilhouetteIndex(int vertex, TGLSilhouette& silhouette);

  std::unique_ptr<TAffineVectorList> ownPositions_;
  TAffineVectorList* positions_;
  std::vector<uint8_t> faceLit_;
  std::vector<int> faceCorners_;
  std::vector<TAffineVector3f> cachedNormals_;
  std::vector<int> edgeEnds_;
  std::vector<int> edgeSides_;
  std::vector<int> silhouetteSlot_;
  // Edges by their smaller end: the first edge at each vertex, then each edge's next at that vertex.
  std::vector<int> firstEdgeAt_;
  std::vector<int> nextEdgeAtSameVertex_;
  std::unordered_map<TPositionKey, int, TPositionKeyHash> positionOf_;  // first index of each position
  int indexedPositions_ = 0;  // positions entered in positionOf_ so far
};

// The connectivity of one mesh object's face groups, over its vertex list (which must outlive it).
class TFaceGroupConnectivity : public TConnectivity {
public:
  // Faces from every face group (each must be a TFGVertexIndexList; quads are not supported).
  TFaceGroupConnectivity(TMeshObject& meshObject, bool precomputeFaceNormals);
  TMeshObject& SourceMeshObject() const { return meshObject_; }

private:
  void RebuildFaces();

  TMeshObject& meshObject_;
};

// One face-group connectivity per mesh object of a base mesh, answering for the whole mesh. Face
// normals are precomputed unless the mesh's vertices move from frame to frame.
class TGLBaseMeshConnectivity : public TBaseConnectivity {
public:
  explicit TGLBaseMeshConnectivity(TGLBaseMesh& mesh);
  TGLBaseMesh& SourceMesh() const { return mesh_; }
  int EdgeTotal() const override;
  int FaceTotal() const override;
  // Always starts from an empty silhouette, then adds every mesh object's.
  void MakeSilhouette(const TGLSilhouetteParameters& parameters, std::unique_ptr<TGLSilhouette>& silhouette,
                      bool addToSilhouette) override;

private:
  TGLBaseMesh& mesh_;
  std::vector<std::unique_ptr<TFaceGroupConnectivity>> perObject_;
};

// Empties the silhouette's lists, keeping their capacity.
void EmptySilhouette(TGLSilhouette& silhouette);
// Adds, for n points, m edge indices and k cap indices: n points at infinity away from `light`
// (w = 0); each edge (a, b) becomes the quad (a, b, b + n, a + n); the caps become the far caps
// (indices + n) followed by the near caps in reversed order (so each near cap's winding flips).
void ExtrudeSilhouetteToInfinity(TGLSilhouette& silhouette, const TAffineVector3f& light);

}  // namespace kv

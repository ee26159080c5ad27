// BSP maps as one mesh object: TFGBSPNode face groups form the tree (face group 0 its root), and
// TBSPMeshObject draws their faces in the tree's order for the camera, optionally only those of
// the clusters the camera's cluster can see.
#pragma once
#include <cstdint>
#include <vector>

#include "core/math/vector_types.h"
#include "mesh/bsp_cluster_visibility.h"
#include "mesh/mesh_object.h"

namespace kv {

// A node of the tree: its faces (when it has vertex indices), the plane dividing its children and
// the children as face-group indices in the same mesh object, 0 meaning none (the root is never a
// child). A face that several leaves list is held once, by the first node that lists it; the other
// leaves' nodes name that node (FaceNode).
class TFGBSPNode : public TFGVertexIndexList {
  KV_CLASS(TFGBSPNode)
public:
  TFGBSPNode() = default;
  explicit TFGBSPNode(TFaceGroups* owner) : TFGVertexIndexList(owner) {}
  // Normal x, y, z and distance d: points p on the plane have normal . p = d.
  const TVector4f& DividingPlane() const { return dividingPlane_; }
  void SetDividingPlane(const TVector4f& plane) { dividingPlane_ = plane; }
  // Whether `p` lies on the front side (normal . p - d >= 0).
  bool InFront(const TAffineVector3f& p) const;
  int FrontChild() const { return frontChild_; }
  void SetFrontChild(int child) { frontChild_ = child; }
  int BackChild() const { return backChild_; }
  void SetBackChild(int child) { backChild_ = child; }
  int ClusterIndex() const { return clusterIndex_; }
  void SetClusterIndex(int cluster) { clusterIndex_ = cluster; }
  // The node holding the face this node lists, when another node holds it; -1 from construction.
  int FaceNode() const { return faceNode_; }
  void SetFaceNode(int node) { faceNode_ = node; }
  // Whether the node lists a face: its own (vertex indices) or another node's.
  bool ListsFace() const { return VertexIndices().Count() > 0 || faceNode_ >= 0; }

  // The faces, then the plane, the children, the cluster and the face node as a list of their own.
  // An archive without that list (made before the tree was kept) reads as a node without plane or
  // children, one without the face node (made before faces were shared) as a node holding its own.
  void WriteToArchive(TVirtualWriter& writer) const override;
  void ReadFromArchive(TVirtualReader& reader) override;

private:
  TVector4f dividingPlane_{0, 0, 0, 0};
  int frontChild_ = 0, backChild_ = 0;
  int clusterIndex_ = 0;
  int faceNode_ = -1;
};

enum TBSPDrawOrder : uint8_t { bdoNone, bdoBackToFront, bdoFrontToBack };

class TBSPMeshObject : public TMeshObject {
  KV_CLASS(TBSPMeshObject)
public:
  // Mode moFaceGroups.
  TBSPMeshObject();
  explicit TBSPMeshObject(TMeshObjectList* owner);

  // TBSPDrawOrder; back to front from construction.
  uint8_t DrawOrder() const { return drawOrder_; }
  void SetDrawOrder(uint8_t order) { drawOrder_ = order; }
  TBSPClusterVisibility& VisibilityBits() { return visibilityBits_; }
  const TBSPClusterVisibility& VisibilityBits() const { return visibilityBits_; }
  // Draw only what the camera's cluster can see; off from construction.
  bool CullByCluster() const { return cullByCluster_; }
  void SetCullByCluster(bool cull) { cullByCluster_ = cull; }

  // Node i of the tree (face group i); nullptr outside the face groups or for another kind of group.
  TFGBSPNode* Node(int i) const;
  // The nodes listing faces, walked from the root, each between its two subtrees: with DrawOrder 0
  // front, node, back; 1 the far side of each plane from `camera` first; 2 the near side first.
  // Another order fails an assertion. Children outside the face groups, groups that are no
  // TFGBSPNode and nodes reached a second time are not followed.
  std::vector<TFGBSPNode*> NodesInDrawOrder(const TAffineVector3f& camera) const;
  // The nodes holding the faces to draw for `camera`, in draw order, each once however many leaves
  // list its face: a face comes where the first leaf that lists it and is visible stands. With
  // CullByCluster, leaves of clusters the camera's cannot see list nothing.
  std::vector<TFGBSPNode*> FacesToDraw(const TAffineVector3f& camera) const;
  // The node with faces that `camera` lies in, walking from the root to the side of each plane it
  // is on; nullptr when that side has no child.
  const TFGBSPNode* CameraLeaf(const TAffineVector3f& camera) const;
  // FacesToDraw for the camera (in the owner mesh's space); runs of one library material drawn
  // under it.
  void DrawMesh(TRenderContextInfo& rci) override;

  // The mesh object with its face groups (the tree's nodes), then the draw order, CullByCluster and
  // the cluster visibility as a list of their own; an archive without that list reads with the
  // construction's settings and no visibility. A draw order beyond 2 or visibility bits that do
  // not match their cluster count raise EReadError.
  void WriteToArchive(TVirtualWriter& writer) const override;
  void ReadFromArchive(TVirtualReader& reader) override;

private:
  // NodesInDrawOrder as face-group indices.
  std::vector<int> NodeIndicesInDrawOrder(const TAffineVector3f& camera) const;

  uint8_t drawOrder_ = bdoBackToFront;
  TBSPClusterVisibility visibilityBits_;
  bool cullByCluster_ = false;
};

}  // namespace kv

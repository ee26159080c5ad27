// TOctree: a complete, fixed-depth subdivision of a triangle soup's bounding box, answering which
// triangles a sphere may touch. A free form builds one in object space; its sphere sweep and the
// collision engine query it.
#pragma once
#include <memory>
#include <vector>

#include "core/persist/vector_lists.h"

namespace kv {

// A node of the tree. Only leaves (first child nullptr) carry triangles.
struct TOctreeNode {
  TAffineVector3f BoxMin, BoxMax;
  std::vector<int> TriangleStarts;  // index in TriangleVertices of each touching triangle's first vertex
  TOctreeNode* Children[8] = {};
};

class TOctree {
public:
  TOctree() = default;
  ~TOctree() { ReleaseTree(); }
  TOctree(const TOctree&) = delete;
  TOctree& operator=(const TOctree&) = delete;

  // Replaces the tree: a complete tree of `depth` levels below the root over the box, with each
  // triangle of `triangleVertices` (three vertices each) stored in every leaf it touches.
  void Build(const TAffineVector3f& boxMin, const TAffineVector3f& boxMax, const TAffineVectorList& triangleVertices,
             int depth);
  // Frees the nodes and the vertex list.
  void ReleaseTree();

  // FoundLeaves := every leaf below `start` whose box the sphere touches, depth first in child order.
  void CollectLeavesInSphere(const TOctreeNode* start, const TVector4f& center, float radius);
  // The sphere of `radius` at rayStart moving `velocity` along rayVector: true when it touches a
  // triangle facing the move within that distance (plus 0.05); the nearest touch point and the
  // contact normal (length radius, or a face normal) go where given.
  bool SweepSphere(const TVector4f& rayStart, const TVector4f& rayVector, float velocity, float radius,
                   TVector4f* intersectPoint = nullptr, TVector4f* intersectNormal = nullptr);

  const TAffineVector3f& BoxMin() const { return boxMin_; }
  const TAffineVector3f& BoxMax() const { return boxMax_; }
  TOctreeNode* Root() const { return root_; }
  int DepthLimit() const { return depthLimit_; }
  // Three vertices per triangle; nullptr without a tree.
  const TAffineVectorList* TriangleVertices() const { return triangleVertices_.get(); }
  // The result of the last collect.
  const std::vector<TOctreeNode*>& FoundLeaves() const { return foundLeaves_; }

private:
  void Subdivide(TOctreeNode& node, int level);
  void CollectLeavesOfTriangle(TOctreeNode& node, const TAffineVector3f& p1, const TAffineVector3f& p2,
                               const TAffineVector3f& p3);

  TAffineVector3f boxMin_, boxMax_;
  TOctreeNode* root_ = nullptr;
  int depthLimit_ = 0;
  std::vector<std::unique_ptr<TOctreeNode>> nodes_;  // every node, parents before their children
  std::unique_ptr<TAffineVectorList> triangleVertices_;
  std::vector<TOctreeNode*> foundLeaves_;
};

// Möller's interval-overlap test: true when the two triangles meet (touching counts).
bool TrianglesIntersect(const TAffineVector3f& v0, const TAffineVector3f& v1, const TAffineVector3f& v2,
                        const TAffineVector3f& u0, const TAffineVector3f& u1, const TAffineVector3f& u2);

}  // namespace kv

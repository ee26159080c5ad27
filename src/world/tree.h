// TGLTree: a tree grown from a handful of shape settings and a random seed. Each branch is a
// tapered tube that splits into two smaller children until the depth or the leaf threshold is
// reached, where it ends in a square leaf card. The same seed and settings always give the same
// tree: the random values that perturb the branches live in a noise tree that mirrors the branch
// tree and survives regrowth, so changing an angle or a size keeps the tree's character.
// Branches and leaves are drawn with library materials named by the tree, from shared arrays
// compiled into the object's display list and rebuilt only on a change.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "core/persist/value_lists.h"
#include "core/persist/vector_lists.h"
#include "core/scene/scene_object_kinds.h"

namespace kv {

class TGLMaterialLibrary;
class TGLTree;
class TGLTreeBranches;

// One random value per branch split, created on first request so that the draws of the process-
// wide generator follow the order in which the branches are first grown.
class TGLTreeBranchNoise {
public:
  // Value := the next draw of the generator.
  TGLTreeBranchNoise();
  float Value() const { return value_; }  // in [0, 1)
  // The child node, created (one draw) on the first request.
  TGLTreeBranchNoise& LeftNoise();
  TGLTreeBranchNoise& RightNoise();

private:
  float value_;
  std::unique_ptr<TGLTreeBranchNoise> leftNode_, rightNode_;
};

// One tube segment of the tree and the two children it splits into (nullptr where a leaf ends it).
class TGLTreeBranch {
public:
  TGLTreeBranch(TGLTreeBranches* branches, TGLTreeBranch* parent) : branches_(branches), parent_(parent) {}

  // Grows this branch in frame `matrix` at `level` with the children's twist base `twist` (degrees)
  // and texture row `t`, then its children, then appends its strips. A branch without its branch
  // set, or a branch set without its tree, fails the assertions "Incorrect use of TGLTreeBranch" and
  // "Incorrect use of TGLTreeBranches".
  void Grow(TGLTreeBranchNoise& noise, const TMatrix& matrix, int level, float twist, float t);

  TGLTreeBranch* Parent() const { return parent_; }
  TGLTreeBranch* FirstChild() const { return firstChild_.get(); }
  TGLTreeBranch* SecondChild() const { return secondChild_.get(); }
  const TMatrix& BranchMatrix() const { return branchMatrix_; }
  // Indices into the branch vertices of the ring at the base and at the top (facets + 1 each).
  const TIntegerList& LowerRing() const { return lowerRing_; }
  const TIntegerList& UpperRing() const { return upperRing_; }
  bool OnCentralLeader() const { return onCentralLeader_; }
  void SetOnCentralLeader(bool on) { onCentralLeader_ = on; }

private:
  // Appends a ring of the branch (height z, radius BranchRadius x taper, texture row) to the branch
  // lists and its vertex indices to `ring`.
  void AddRing(TIntegerList& ring, float z, float taper, float textureRow);
  // Appends one strip joining `from` to `to`.
  void AddStrip(const TIntegerList& from, const TIntegerList& to);

  TGLTreeBranches* branches_;
  TGLTreeBranch* parent_;
  std::unique_ptr<TGLTreeBranch> firstChild_, secondChild_;
  TMatrix branchMatrix_{};
  TIntegerList lowerRing_, upperRing_;
  bool onCentralLeader_ = false;
};

// The branch mesh: rings of vertices with normals and texture coordinates, and the triangle strips
// (one block of 2 x facets + 2 indices each) that join them.
class TGLTreeBranches {
public:
  explicit TGLTreeBranches(TGLTree* tree) : tree_(tree) {}
  ~TGLTreeBranches();

  // Regrows the whole tree from the seed into an empty mesh (leaves included), then moves it down
  // by the branch radius and, with AutoCenter, centres its box on the origin.
  void GrowAll();
  // Applies the branch material (when found) and draws every strip, as many passes as it asks.
  void DrawBranches(TRenderContextInfo& rci);
  // Empties the six lists and frees the branches.
  void ClearBranches();

  TGLTree* Tree() const { return tree_; }
  TGLTreeBranch* Root() const { return root_.get(); }
  int BranchCount() const { return branchCount_; }
  void CountBranch() { ++branchCount_; }
  const TSingleList& SinTable() const { return sinTable_; }
  const TSingleList& CosTable() const { return cosTable_; }
  TAffineVectorList& BranchVertices() { return vertices_; }
  TAffineVectorList& BranchNormals() { return normals_; }
  TAffineVectorList& BranchTexCoords() { return texCoords_; }
  TIntegerList& StripIndices() { return stripIndices_; }

private:
  // Room for a full tree of that depth (at most 2^16 branches' worth), so that growing appends
  // without moving the lists, which grow by a fixed step.
  void ReserveFullTree(int depth, int facets);

  TGLTree* tree_;
  TSingleList sinTable_, cosTable_;
  TAffineVectorList vertices_, normals_, texCoords_;
  TIntegerList stripIndices_;
  std::unique_ptr<TGLTreeBranch> root_;
  int branchCount_ = 0;
};

// The leaf cards: 4 vertices, 4 texture coordinates and 1 normal per leaf.
class TGLTreeLeaves {
public:
  explicit TGLTreeLeaves(TGLTree* tree) : tree_(tree) {}

  // Adds the leaf at the end of a branch of frame `matrix`: a card of the tree's LeafSize whatever
  // the branch's scale, rolled a little more with every leaf.
  void AddLeaf(const TMatrix& matrix);
  // Front faces with the leaf material, back faces (winding flipped, normals negated) with the
  // back material, each applied when found.
  void DrawLeaves(TRenderContextInfo& rci);
  void ClearLeaves();
  // Room for that many leaves.
  void Reserve(int leaves);

  int LeafCount() const { return leafCount_; }
  TAffineVectorList& LeafVertices() { return vertices_; }
  TAffineVectorList& LeafNormals() { return normals_; }
  TAffineVectorList& LeafTexCoords() { return texCoords_; }

private:
  // Draws every leaf as a quad with its normal times `normalSign`.
  void DrawQuads(float normalSign);

  TGLTree* tree_;
  int leafCount_ = 0;
  TAffineVectorList vertices_, normals_, texCoords_;
};

class TGLTree : public TGLImmaterialSceneObject {
  KV_CLASS(TGLTree)
public:
  // The default shape; the noise root takes one draw of the generator as it stands.
  explicit TGLTree(TComponent* owner = nullptr);
  ~TGLTree() override;

  // ---- Shape: a write of a new value requests a rebuild (equal values do nothing) ----
  // Levels of branching; at most kMaxDepth (a tree grows up to 2^Depth branches, each drawn every
  // frame: 16 levels took about a second a frame, a table's 40 would never finish growing).
  int32_t Depth() const { return depth_; }
  void SetDepth(int32_t depth) { StoreAndRebuild(depth_, std::min(depth, kMaxDepth)); }
  static constexpr int32_t kMaxDepth = 10;
  // Sides of each tube; at most kMaxBranchFacets (every branch holds two rings of Facets + 1
  // vertices: a table's 2147483647 would ask for more memory than any machine has).
  int32_t BranchFacets() const { return branchFacets_; }
  void SetBranchFacets(int32_t facets) { StoreAndRebuild(branchFacets_, std::min(facets, kMaxBranchFacets)); }
  static constexpr int32_t kMaxBranchFacets = 64;
  float LeafSize() const { return leafSize_; }  // half the width of a leaf card
  void SetLeafSize(float size) { StoreAndRebuild(leafSize_, size); }
  float BranchSize() const { return branchSize_; }  // length of a branch before the children's scale
  void SetBranchSize(float size) { StoreAndRebuild(branchSize_, size); }
  float BranchNoise() const { return branchNoise_; }  // how much the noise varies sizes and lengths
  void SetBranchNoise(float noise) { StoreAndRebuild(branchNoise_, noise); }
  float BranchAngleBias() const { return branchAngleBias_; }
  void SetBranchAngleBias(float bias) { StoreAndRebuild(branchAngleBias_, bias); }
  float BranchAngle() const { return branchAngle_; }  // 0..1: how the split shares size and angle
  void SetBranchAngle(float angle) { StoreAndRebuild(branchAngle_, angle); }
  float BranchTwist() const { return branchTwist_; }  // degrees added per level to the split axis
  void SetBranchTwist(float twist) { StoreAndRebuild(branchTwist_, twist); }
  float BranchRadius() const { return branchRadius_; }
  void SetBranchRadius(float radius) { StoreAndRebuild(branchRadius_, radius); }
  float LeafThreshold() const { return leafThreshold_; }  // a child smaller than this is a leaf
  void SetLeafThreshold(float threshold) { StoreAndRebuild(leafThreshold_, threshold); }
  float CentralLeaderBias() const { return centralLeaderBias_; }  // angle factor on the leader
  void SetCentralLeaderBias(float bias) { StoreAndRebuild(centralLeaderBias_, bias); }
  bool CentralLeader() const { return centralLeader_; }  // the larger child keeps growing upright
  void SetCentralLeader(bool leader) { StoreAndRebuild(centralLeader_, leader); }
  bool AutoCenter() const { return autoCenter_; }  // centre the mesh's box on the origin
  void SetAutoCenter(bool center) { StoreAndRebuild(autoCenter_, center); }
  // A new seed discards the noise and regrows the tree at once.
  int32_t Seed() const { return seed_; }
  void SetSeed(int32_t seed);

  // ---- Materials: a change invalidates the geometry ----
  TGLMaterialLibrary* MaterialLibrary() const { return materialLibrary_; }
  void SetMaterialLibrary(TGLMaterialLibrary* library);
  const std::string& LeafMaterialName() const { return leafMaterialName_; }
  void SetLeafMaterialName(const std::string& name) { StoreAndInvalidateName(leafMaterialName_, name); }
  const std::string& LeafBackMaterialName() const { return leafBackMaterialName_; }
  void SetLeafBackMaterialName(const std::string& name) { StoreAndInvalidateName(leafBackMaterialName_, name); }
  const std::string& BranchMaterialName() const { return branchMaterialName_; }
  void SetBranchMaterialName(const std::string& name) { StoreAndInvalidateName(branchMaterialName_, name); }

  // ---- Mesh ----
  TGLTreeLeaves& Leaves() { return *leaves_; }
  TGLTreeBranches& Branches() { return *branches_; }
  TGLTreeBranchNoise& Noise() { return *noise_; }
  // True from a rebuild request until the branches are grown again.
  bool RebuildPending() const { return rebuildPending_; }
  // Empties the branch and leaf lists.
  void ClearMesh();
  // Unless one is pending: empties the mesh, marks the rebuild pending, invalidates the geometry.
  void RequestRebuild();
  // New noise from the seed and the tree grown at once.
  void RegrowFromSeed();
  // Box of the leaf and branch vertices (an empty list counts as the origin); grows the tree first
  // when it has no branch vertices.
  void MeshExtents(TAffineVector3f& min, TAffineVector3f& max);

  // ---- Scene object ----
  // Grows a pending rebuild, then the branches and the leaves.
  void EmitGeometry(TRenderContextInfo& rci) override;
  // Uploads the three materials' textures before the display list is compiled, then draws.
  void DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) override;
  // Forgets the cached half extents, then the base.
  void StructureChanged() override;
  // Per axis the larger of |min| and |max| of MeshExtents, cached until the geometry changes.
  TVector4f HalfExtentsUnscaled() override;
  void Loaded() override;
  // A material library going away leaves the tree without one.
  void Notification(TComponent* component, TOperation operation) override;

private:
  friend class TGLTreeBranches;  // forgets the cached half extents after growing
  template <class T>
  void StoreAndRebuild(T& field, T value) {
    if (field == value) return;
    field = value;
    RequestRebuild();
  }
  void StoreAndInvalidateName(std::string& field, const std::string& value);
  // Grows the branches and clears a pending rebuild.
  void GrowNow();

  int32_t depth_ = 7, branchFacets_ = 6, seed_ = 0;
  float leafSize_ = 0.1f, branchSize_ = 1, branchNoise_ = 0.7f, branchAngleBias_ = 0.6f, branchAngle_ = 0.4f,
        branchTwist_ = 45, branchRadius_ = 0.12f, leafThreshold_ = 0.02f, centralLeaderBias_ = 0;
  bool centralLeader_ = false, autoCenter_ = false;
  TGLMaterialLibrary* materialLibrary_ = nullptr;
  std::string leafMaterialName_, leafBackMaterialName_, branchMaterialName_;
  std::unique_ptr<TGLTreeLeaves> leaves_;
  std::unique_ptr<TGLTreeBranches> branches_;
  std::unique_ptr<TGLTreeBranchNoise> noise_;
  bool rebuildPending_ = false;
  TVector4f cachedHalfExtents_{-1, 0, 0, 0};  // x < 0: not computed
};

}  // namespace kv

// TSkeletonMeshObject: a morphable mesh object whose vertices carry bone weights. It keeps its
// vertices and normals in the rest space of each weighted bone (one reference mesh per bone slot)
// and rebuilds the posed vertices and normals from them whenever the skeleton's frame changes.
#pragma once
#include <memory>
#include <span>
#include <vector>

#include "mesh/morph_target.h"

namespace kv {

class TSkeleton;

// One bone slot of a vertex.
struct TVertexBoneWeight {
  int32_t BoneID = 0;
  float Weight = 0;
  bool operator==(const TVertexBoneWeight&) const = default;
};
static_assert(sizeof(TVertexBoneWeight) == 8);

class TSkeletonMeshObject : public TMorphableMeshObject {
  KV_CLASS(TSkeletonMeshObject)
public:
  TSkeletonMeshObject() = default;
  explicit TSkeletonMeshObject(TMeshObjectList* owner) : TMorphableMeshObject(owner) {}
  ~TSkeletonMeshObject() override;

  // The skeleton of the mesh that holds the object's list; nullptr outside a mesh.
  TSkeleton* Skeleton() const;

  // ---- Weights: entry i belongs to vertex i and normal i ----
  int WeightedVertexCount() const { return weightedVertexCount_; }
  // A larger count adds zero-weight vertices; the capacity grows to count + 16 when smaller.
  void SetWeightedVertexCount(int count);
  // A figure kept for the archive and growth; storage follows the weighted vertex count.
  int WeightCapacity() const { return weightCapacity_; }
  void SetWeightCapacity(int capacity);
  int BoneSlotsPerVertex() const { return boneSlotsPerVertex_; }
  // Keeps the first min(old, new) slots of every weighted vertex; new slots are zero.
  void SetBoneSlotsPerVertex(int slots);
  // The BoneSlotsPerVertex slots of weighted vertex i (unchecked).
  const TVertexBoneWeight* VertexBoneWeights(int i) const { return &weights_[size_t(i) * size_t(boneSlotsPerVertex_)]; }

  // Room for the weights of `count` weighted vertices in all, so that appends up to it do not
  // grow the storage (the counts, WeightCapacity included, stay as they are).
  void ReserveWeightedVertices(int count);
  // One more weighted vertex with slot 0 = (boneNumber, weight); at least one slot per vertex.
  void AppendVertexBone(int boneNumber, float weight);
  // `count` more weighted vertices, to be filled by the caller through the pointer (their slots
  // count BoneSlotsPerVertex each, at least one, and are zero); the capacity grows as `count` single
  // appends would grow it, since archives record it.
  TVertexBoneWeight* AppendVertexBonesForFilling(int count);
  // One more weighted vertex whose first slots are `entries` (the slot count grows to fit them).
  void AppendVertexBones(std::span<const TVertexBoneWeight> entries);
  // With fewer than two slots: the first vertex bound to the bone with exactly this position and
  // normal, else a new one (weight 1). With more: FindOrAddVertexWeighted with (boneNumber, 1).
  int FindOrAddVertex(int boneNumber, const TAffineVector3f& vertex, const TAffineVector3f& normal);
  // The first vertex whose first slots equal `entries` and whose position and normal are equal,
  // else a new one. Returns its index.
  int FindOrAddVertexWeighted(const std::vector<TVertexBoneWeight>& entries, const TAffineVector3f& vertex,
                              const TAffineVector3f& normal);

  // ---- Posing ----
  // Per bone slot, the vertices and normals moved into the rest space of that slot's bone (the
  // bones must be posed with the rest frame). Vertices whose bone is missing stay as they are.
  void PrepareReferenceMeshes();
  int ReferenceMeshCount() const { return int(referenceMeshes_.size()); }
  const TBaseMeshObject& ReferenceMesh(int slot) const { return *referenceMeshes_[size_t(slot)]; }
  // Vertices and normals := the reference meshes moved by their bones' global matrices, blended by
  // weight with several slots; normals normalised on request. A missing bone leaves its reference
  // vertex where it is; nothing without reference meshes.
  void ApplySkeletonFrame(bool normalizeNormals);

  // The morphable clear; no weights, slots or reference meshes.
  void Clear() override;
  // The morphable record, version 0, count, slots, capacity, then per weighted vertex its slots
  // as raw (bone, weight) pairs.
  void WriteToArchive(TVirtualWriter& writer) const override;
  void ReadFromArchive(TVirtualReader& reader) override;

private:
  // The weights of `count` vertices of BoneSlotsPerVertex slots each, new ones zero.
  void ResizeWeights(int count);
  TVertexBoneWeight* Slots(int i) { return &weights_[size_t(i) * size_t(boneSlotsPerVertex_)]; }
  bool SameVertex(int i, const TAffineVector3f& vertex, const TAffineVector3f& normal) const;
  int AppendVertexAndNormal(const TAffineVector3f& vertex, const TAffineVector3f& normal);

  std::vector<TVertexBoneWeight> weights_;  // weightedVertexCount_ x boneSlotsPerVertex_
  int weightedVertexCount_ = 0;
  int weightCapacity_ = 0;
  int boneSlotsPerVertex_ = 0;
  std::vector<std::unique_ptr<TBaseMeshObject>> referenceMeshes_;
};

}  // namespace kv

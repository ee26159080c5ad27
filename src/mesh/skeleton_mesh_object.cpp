// Skeletal mesh objects: bone weights, reference meshes and posing.
#include "mesh/skeleton_mesh_object.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "mesh/base_mesh.h"
#include "mesh/skeleton.h"
#include "platform/exceptions.h"
#include "platform/text_utils.h"

namespace kv {

KV_REGISTER_CLASS(TSkeletonMeshObject, TMorphableMeshObject)

namespace {

TAffineVector3f TransformPoint(const TAffineVector3f& v, const TMatrix& m) {
  const TVector4f r = VectorTransform({v.x, v.y, v.z, 1}, m);
  return {r.x, r.y, r.z};
}

TAffineVector3f TransformDirection(const TAffineVector3f& v, const TMatrix& m) {
  const TVector4f r = VectorTransform({v.x, v.y, v.z, 0}, m);
  return {r.x, r.y, r.z};
}

}  // namespace

TSkeletonMeshObject::~TSkeletonMeshObject() = default;

TSkeleton* TSkeletonMeshObject::Skeleton() const {
  TGLBaseMesh* mesh = Owner() ? Owner()->Owner() : nullptr;
  return mesh ? &mesh->Skeleton() : nullptr;
}

// ---- Weights

void TSkeletonMeshObject::SetWeightedVertexCount(int count) {
  if (count == weightedVertexCount_) return;
  weightedVertexCount_ = count;
  if (weightCapacity_ < count) weightCapacity_ = count + 16;
  weights_.resize(size_t(count) * size_t(boneSlotsPerVertex_));
}

void TSkeletonMeshObject::SetWeightCapacity(int capacity) { weightCapacity_ = capacity; }

void TSkeletonMeshObject::SetBoneSlotsPerVertex(int slots) {
  if (slots == boneSlotsPerVertex_) return;
  std::vector<TVertexBoneWeight> moved(size_t(weightedVertexCount_) * size_t(slots));
  const int kept = std::min(slots, boneSlotsPerVertex_);
  for (int i = 0; i < weightedVertexCount_; ++i)
    std::copy_n(&weights_[size_t(i) * size_t(boneSlotsPerVertex_)], kept, &moved[size_t(i) * size_t(slots)]);
  weights_ = std::move(moved);
  boneSlotsPerVertex_ = slots;
}

void TSkeletonMeshObject::AppendVertexBone(int boneNumber, float weight) {
  AppendVertexBonesForFilling(1)[0] = {boneNumber, weight};
}

TVertexBoneWeight* TSkeletonMeshObject::AppendVertexBonesForFilling(int count) {
  if (boneSlotsPerVertex_ == 0) SetBoneSlotsPerVertex(1);
  const int first = weightedVertexCount_, target = first + count;
  // Single appends leave the capacity alone until the count passes it, then set it 16 above.
  int capacity = weightCapacity_;
  for (int reached = first; reached < target; reached = std::min(target, capacity))
    if (capacity <= reached) capacity = reached + 1 + 16;
  weights_.resize(size_t(target) * size_t(boneSlotsPerVertex_));
  weightedVertexCount_ = target;
  weightCapacity_ = capacity;
  return weights_.data() + size_t(first) * size_t(boneSlotsPerVertex_);
}

void TSkeletonMeshObject::AppendVertexBones(const std::vector<TVertexBoneWeight>& entries) {
  if (boneSlotsPerVertex_ < int(entries.size())) SetBoneSlotsPerVertex(int(entries.size()));
  SetWeightedVertexCount(weightedVertexCount_ + 1);
  // Without slots there is no storage to address.
  if (!entries.empty()) std::copy(entries.begin(), entries.end(), Slots(weightedVertexCount_ - 1));
}

bool TSkeletonMeshObject::SameVertex(int i, const TAffineVector3f& vertex, const TAffineVector3f& normal) const {
  return i < Vertices().Count() && i < Normals().Count() && Vertices()[i] == vertex && Normals()[i] == normal;
}

int TSkeletonMeshObject::AppendVertexAndNormal(const TAffineVector3f& vertex, const TAffineVector3f& normal) {
  Vertices().AppendVector(vertex);
  return Normals().AppendVector(normal);
}

int TSkeletonMeshObject::FindOrAddVertex(int boneNumber, const TAffineVector3f& vertex, const TAffineVector3f& normal) {
  if (boneSlotsPerVertex_ >= 2) return FindOrAddVertexWeighted({{boneNumber, 1}}, vertex, normal);
  for (int i = 0; i < weightedVertexCount_ && boneSlotsPerVertex_ == 1; ++i)
    if (Slots(i)[0].BoneID == boneNumber && SameVertex(i, vertex, normal)) return i;
  AppendVertexBone(boneNumber, 1);
  return AppendVertexAndNormal(vertex, normal);
}

int TSkeletonMeshObject::FindOrAddVertexWeighted(const std::vector<TVertexBoneWeight>& entries,
                                                 const TAffineVector3f& vertex, const TAffineVector3f& normal) {
  if (int(entries.size()) <= boneSlotsPerVertex_) {
    for (int i = 0; i < weightedVertexCount_; ++i)
      if (std::equal(entries.begin(), entries.end(), Slots(i)) && SameVertex(i, vertex, normal)) return i;
  }
  AppendVertexBones(entries);
  return AppendVertexAndNormal(vertex, normal);
}

// ---- Posing

void TSkeletonMeshObject::PrepareReferenceMeshes() {
  referenceMeshes_.clear();
  TSkeleton* skeleton = Skeleton();
  const int weighted = std::min(weightedVertexCount_, Vertices().Count());
  // Each bone's inverse is worked out once: a mesh has many vertices per bone.
  std::unordered_map<int, std::optional<TMatrix>> inverses;
  auto inverseOf = [&](int boneNumber) -> const std::optional<TMatrix>& {
    auto [found, added] = inverses.try_emplace(boneNumber);
    TSkeletonBone* bone = added && skeleton ? skeleton->RootBones().BoneByNumber(boneNumber) : nullptr;
    if (bone) {
      found->second = bone->GlobalMatrix();
      InvertMatrix(*found->second);
    }
    return found->second;
  };
  for (int slot = 0; slot < boneSlotsPerVertex_; ++slot) {
    auto reference = std::make_unique<TBaseMeshObject>();
    reference->AssignVertices(Vertices());
    reference->AssignNormals(Normals());
    // Vertices of one bone mostly follow each other: the last bone's inverse is kept at hand
    // (the map's values stay in place as it grows).
    int lastBone = 0;
    const std::optional<TMatrix>* lastInverse = nullptr;
    for (int i = 0; i < weighted; ++i) {
      const int bone = VertexBoneWeights(i)[slot].BoneID;
      if (!lastInverse || bone != lastBone) {
        lastInverse = &inverseOf(bone);
        lastBone = bone;
      }
      const std::optional<TMatrix>& inverse = *lastInverse;
      if (!inverse) continue;
      reference->Vertices()[i] = TransformPoint(Vertices()[i], *inverse);
      if (i < Normals().Count()) reference->Normals()[i] = TransformDirection(Normals()[i], *inverse);
    }
    referenceMeshes_.push_back(std::move(reference));
  }
}

void TSkeletonMeshObject::ApplySkeletonFrame(bool normalizeNormals) {
  TSkeleton* skeleton = Skeleton();
  if (referenceMeshes_.empty() || !skeleton) return;
  const TBaseMeshObject& rest = *referenceMeshes_[0];
  const int n = std::min({weightedVertexCount_, Vertices().Count(), rest.Vertices().Count()});
  const int normals = std::min({n, Normals().Count(), rest.Normals().Count()});
  const TMatrix* identity = &IdentityHmgMatrix;
  auto poseOf = [&](int boneNumber) {
    TSkeletonBone* bone = skeleton->FindBone(boneNumber);
    return bone ? &bone->GlobalMatrix() : identity;
  };
  if (boneSlotsPerVertex_ == 1) {
    for (int i = 0; i < n; ++i) {
      const TMatrix& pose = *poseOf(VertexBoneWeights(i)[0].BoneID);
      Vertices()[i] = TransformPoint(rest.Vertices()[i], pose);
      if (i < normals) Normals()[i] = TransformDirection(rest.Normals()[i], pose);
    }
  } else {
    for (int i = 0; i < n; ++i) {
      TAffineVector3f vertex{}, normal{};
      for (int slot = 0; slot < boneSlotsPerVertex_; ++slot) {
        const TVertexBoneWeight& w = VertexBoneWeights(i)[slot];
        if (w.Weight == 0) continue;
        const TMatrix& pose = *poseOf(w.BoneID);
        const TBaseMeshObject& reference = *referenceMeshes_[size_t(slot)];
        vertex = VectorCombineAffine(vertex, TransformPoint(reference.Vertices()[i], pose), 1, w.Weight);
        if (i < normals) normal = VectorCombineAffine(normal, TransformDirection(reference.Normals()[i], pose), 1, w.Weight);
      }
      Vertices()[i] = vertex;
      if (i < normals) Normals()[i] = normal;
    }
  }
  if (normalizeNormals) Normals().NormalizeItems();
  InvalidatePreparedArrays();
}

// ---- Lifetime and archive

void TSkeletonMeshObject::Clear() {
  TMorphableMeshObject::Clear();
  weights_.clear();
  weights_.shrink_to_fit();
  weightedVertexCount_ = weightCapacity_ = boneSlotsPerVertex_ = 0;
  referenceMeshes_.clear();
}

void TSkeletonMeshObject::WriteToArchive(TVirtualWriter& writer) const {
  TMorphableMeshObject::WriteToArchive(writer);
  writer.WriteInteger(0);
  writer.WriteInteger(weightedVertexCount_);
  writer.WriteInteger(boneSlotsPerVertex_);
  writer.WriteInteger(weightCapacity_);
  if (!weights_.empty()) writer.Write(weights_.data(), int64_t(weights_.size() * sizeof(TVertexBoneWeight)));
}

void TSkeletonMeshObject::ReadFromArchive(TVirtualReader& reader) {
  TMorphableMeshObject::ReadFromArchive(reader);
  const int version = reader.ReadInteger();
  if (version != 0) RaiseUnknownArchiveVersion(version);
  const int count = reader.ReadInteger(), slots = reader.ReadInteger(), capacity = reader.ReadInteger();
  const int64_t bytes = int64_t(count) * slots * int64_t(sizeof(TVertexBoneWeight));
  if (count < 0 || slots < 0 || capacity < 0 || bytes > reader.Stream().Remaining())
    throw EReadError(Format("%s archive: %d weighted vertices of %d bone slots do not fit in the data left",
                            ClassName(), count, slots));
  weights_.assign(size_t(count) * size_t(slots), {});
  if (bytes > 0) reader.Read(weights_.data(), bytes);
  weightedVertexCount_ = count;
  boneSlotsPerVertex_ = slots;
  weightCapacity_ = capacity;
  referenceMeshes_.clear();
}

}  // namespace kv

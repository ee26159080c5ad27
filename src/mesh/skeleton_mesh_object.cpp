// Skeletal mesh objects: bone weights, reference meshes and posing.
#include "mesh/skeleton_mesh_object.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <unordered_map>

#include "mesh/base_mesh.h"
#include "mesh/skeleton.h"
#include "platform/exceptions.h"
#include "platform/text_utils.h"

namespace kv {

KV_REGISTER_CLASS(TSkeletonMeshObject, TMorphableMeshObject)

namespace {

inline TAffineVector3f TransformPoint(const TAffineVector3f& v, const TMatrix& m) {
  const TVector4f r = VectorTransform(v, 1, m);
  return {r.x, r.y, r.z};
}

inline TAffineVector3f TransformDirection(const TAffineVector3f& v, const TMatrix& m) {
  const TVector4f r = VectorTransform(v, 0, m);
  return {r.x, r.y, r.z};
}

inline bool IsFinite(const TAffineVector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }


// The inverse global matrix of each bone that weights name, worked out once per bone (a mesh has
// many vertices per bone). Bones numbered below the skeleton's bone count sit in a table filled by
// one walk of the skeleton; other numbers (sparse numbering) are looked up and kept in a map.
class TBoneInverses {
public:
  explicit TBoneInverses(TSkeleton* skeleton) : skeleton_(skeleton) {
    if (!skeleton) return;
    // A small skeleton's table lies here: most meshes are prepared once, right after their load.
    const size_t count = size_t(skeleton->RootBones().BoneCount());
    if (count <= small_.size()) {
      table_ = std::span<TEntry>(small_.data(), count);
    } else {
      large_.resize(count);
      table_ = large_;
    }
    AddBones(skeleton->RootBones());
  }

  // The inverse of bone `boneNumber`'s global matrix; nullptr when the skeleton has no such bone.
  const TMatrix* Of(int boneNumber) {
    if (boneNumber >= 0 && size_t(boneNumber) < table_.size()) {
      TEntry& entry = table_[size_t(boneNumber)];
      if (entry.Bone && !entry.Inverted) Invert(entry);
      return entry.Bone ? &entry.Inverse : nullptr;
    }
    auto [found, added] = others_.try_emplace(boneNumber);
    if (added && skeleton_) found->second.Bone = skeleton_->RootBones().BoneByNumber(boneNumber);
    if (found->second.Bone && !found->second.Inverted) Invert(found->second);
    return found->second.Bone ? &found->second.Inverse : nullptr;
  }

private:
  struct TEntry {
    const TSkeletonBone* Bone = nullptr;
    bool Inverted = false;
    TMatrix Inverse;
  };

  static void Invert(TEntry& entry) {
    entry.Inverse = entry.Bone->GlobalMatrix();
    InvertMatrix(entry.Inverse);
    entry.Inverted = true;
  }

  // Depth first, the bone before its children, so that the first bone of a number is kept as a
  // search by number finds it.
  void AddBones(const TSkeletonBoneList& list) {
    for (TSkeletonBoneWalk walk(list); const TSkeletonBone* bone = walk.Next();) {
      const int number = bone->BoneNumber();
      if (number >= 0 && size_t(number) < table_.size() && !table_[size_t(number)].Bone) table_[size_t(number)].Bone = bone;
    }
  }

  TSkeleton* skeleton_;
  std::array<TEntry, 8> small_;
  std::vector<TEntry> large_;
  std::span<TEntry> table_;
  std::unordered_map<int, TEntry> others_;
};

// Room for `wanted` weights in all, of vertices of `slots` slots. Readers append vertices one by
// one: the storage grows at least twofold, and starts at room for 16 vertices instead of doubling
// up from one.
void ReserveWeights(std::vector<TVertexBoneWeight>& weights, size_t wanted, int slots) {
  if (wanted > weights.capacity()) weights.reserve(std::max({wanted, 2 * weights.capacity(), size_t(16) * size_t(slots)}));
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
  ResizeWeights(count);
}

void TSkeletonMeshObject::ResizeWeights(int count) {
  const size_t wanted = size_t(count) * size_t(boneSlotsPerVertex_);
  ReserveWeights(weights_, wanted, boneSlotsPerVertex_);
  weights_.resize(wanted);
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
  ResizeWeights(target);
  weightedVertexCount_ = target;
  weightCapacity_ = capacity;
  return weights_.data() + size_t(first) * size_t(boneSlotsPerVertex_);
}

void TSkeletonMeshObject::ReserveWeightedVertices(int count) {
  weights_.reserve(size_t(std::max(count, 0)) * size_t(std::max(boneSlotsPerVertex_, 1)));
}

void TSkeletonMeshObject::AppendVertexBones(std::span<const TVertexBoneWeight> entries) {
  if (boneSlotsPerVertex_ < int(entries.size())) SetBoneSlotsPerVertex(int(entries.size()));
  const int count = weightedVertexCount_ + 1;
  if (weightCapacity_ < count) weightCapacity_ = count + 16;
  weightedVertexCount_ = count;
  // Slot by slot into the room reserved: readers append a vertex at a time, and a resize would
  // clear the new slots (a library call) before they are written.
  ReserveWeights(weights_, size_t(count) * size_t(boneSlotsPerVertex_), boneSlotsPerVertex_);
  for (size_t s = 0; s < size_t(boneSlotsPerVertex_); ++s) weights_.push_back(s < entries.size() ? entries[s] : TVertexBoneWeight{});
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
  TBoneInverses inverses(Skeleton());
  const int weighted = std::min(weightedVertexCount_, Vertices().Count());
  const int normals = std::min(weighted, Normals().Count());
  for (int slot = 0; slot < boneSlotsPerVertex_; ++slot) {
    auto reference = std::make_unique<TBaseMeshObject>();
    reference->AssignVertices(Vertices());
    reference->AssignNormals(Normals());
    // Plain pointers: the items are written through, which would otherwise make every access
    // fetch the lists' storage again.
    const TAffineVector3f* vertices = Vertices().List();
    const TAffineVector3f* normalsIn = Normals().List();
    TAffineVector3f* referenceVertices = reference->Vertices().List();
    TAffineVector3f* referenceNormals = reference->Normals().List();
    // Vertices of one bone mostly follow each other: the last bone's inverse is kept at hand.
    int lastBone = 0;
    const TMatrix* inverse = nullptr;
    bool looked = false;
    for (int i = 0; i < weighted; ++i) {
      const TVertexBoneWeight* weight = &weights_[size_t(i) * size_t(boneSlotsPerVertex_) + size_t(slot)];
      if (!looked || weight->BoneID != lastBone) {
        inverse = inverses.Of(weight->BoneID);
        lastBone = weight->BoneID;
        looked = true;
      }
      if (!inverse) continue;
      referenceVertices[i] = TransformPoint(vertices[i], *inverse);
      if (i < normals) referenceNormals[i] = TransformDirection(normalsIn[i], *inverse);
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
  // A pose an animation's keys carry beyond the floats (huge or not numbers) leaves its vertex and
  // normal where they were: no infinity or NaN reaches the mesh, its extents or what is drawn.
  auto place = [&](int i, const TAffineVector3f& vertex, const TAffineVector3f* normal) {
    if (!IsFinite(vertex) || (normal && !IsFinite(*normal))) return;
    Vertices()[i] = vertex;
    if (normal) Normals()[i] = *normal;
  };
  if (boneSlotsPerVertex_ == 1) {
    for (int i = 0; i < n; ++i) {
      const TMatrix& pose = *poseOf(VertexBoneWeights(i)[0].BoneID);
      const TAffineVector3f normal = i < normals ? TransformDirection(rest.Normals()[i], pose) : TAffineVector3f{};
      place(i, TransformPoint(rest.Vertices()[i], pose), i < normals ? &normal : nullptr);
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
      place(i, vertex, i < normals ? &normal : nullptr);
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

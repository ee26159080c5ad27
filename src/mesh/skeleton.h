// Skeletons: the bone tree of a skeletal mesh, its animation frames (one local transform per bone
// and frame), the current frame the bones are posed with, and colliders that follow bones.
// Skeletal mesh objects (skeleton_mesh_object.h) move their vertices with the posed bones.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/math/matrix_geometry.h"
#include "core/persist/persistent_object_list.h"
#include "core/persist/vector_lists.h"

namespace kv {

class TGLBaseMesh;
class TSkeleton;
class TSkeletonBone;
class TSkeletonFrameList;
struct TRenderContextInfo;

enum TSkeletonFrameKind : uint8_t { sfkEulerAngles, sfkQuaternions };

// One animation frame: entry k of each list belongs to the bone whose BoneNumber is k.
class TSkeletonFrame : public TPersistentObject {
  KV_CLASS(TSkeletonFrame)
public:
  TSkeletonFrame() = default;
  // Appends itself to `owner`.
  explicit TSkeletonFrame(TSkeletonFrameList* owner);
  // Leaves its owner list.
  ~TSkeletonFrame() override;
  TSkeletonFrameList* Owner() const { return owner_; }
  void SetOwner(TSkeletonFrameList* owner) { owner_ = owner; }

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  // Translation per bone.
  TAffineVectorList& Position() { return position_; }
  const TAffineVectorList& Position() const { return position_; }
  // Angles about x, y, z in radians per bone (sfkEulerAngles frames).
  TAffineVectorList& Rotation() { return rotation_; }
  const TAffineVectorList& Rotation() const { return rotation_; }
  // Rotation per bone (sfkQuaternions frames).
  TQuaternionList& Quaternion() { return quaternion_; }
  const TQuaternionList& Quaternion() const { return quaternion_; }
  TSkeletonFrameKind TransformKind() const { return transformKind_; }
  void SetTransformKind(TSkeletonFrameKind kind) { transformKind_ = kind; }

  // One local matrix per Rotation (Euler) or Quaternion entry, its translation row the Position
  // entry; built on first use and kept until FlushLocalMatrices (call it after changing the lists).
  const std::vector<TMatrix>& LocalMatrices();
  void FlushLocalMatrices() { localMatricesValid_ = false; }

  // From another frame: what its archive holds (the owner stays), copied directly.
  void Assign(const TPersistent* source) override;
  // Version 1: Name, Position, Rotation, Quaternion, TransformKind; reads versions 0 and 1.
  void WriteToArchive(TVirtualWriter& writer) const override;
  void ReadFromArchive(TVirtualReader& reader) override;

private:
  TSkeletonFrameList* owner_ = nullptr;
  std::string name_;
  TAffineVectorList position_;
  TAffineVectorList rotation_;
  TQuaternionList quaternion_;
  TSkeletonFrameKind transformKind_ = sfkEulerAngles;
  // Kept when flushed: a frame posed again and again rebuilds its matrices in the same storage.
  std::vector<TMatrix> localMatrices_;
  bool localMatricesValid_ = false;
};

// The owning list of a skeleton's frames.
class TSkeletonFrameList : public TPersistentObjectList {
  KV_CLASS(TSkeletonFrameList)
public:
  TSkeletonFrameList() = default;
  explicit TSkeletonFrameList(TSkeleton* owner) : owner_(owner) {}
  ~TSkeletonFrameList() override { Clear(); }
  TSkeleton* Owner() const { return owner_; }
  // Item i, unchecked.
  TSkeletonFrame* FrameAt(int i) const { return static_cast<TSkeletonFrame*>(ReadItem(i)); }
  void Clear();
  // Only frames are read; each frame's owner becomes this list.
  void ReadFromArchive(TVirtualReader& reader) override;

private:
  TSkeleton* owner_ = nullptr;
};

// A list of bones with the pose of what holds them: the skeleton's root list (identity) or a bone
// (every bone is the list of its children). Bone trees come from model files, as deep as a file
// makes them (a chain of parents): every walk over them keeps its own stack (TSkeletonBoneWalk)
// rather than recursing.
class TSkeletonBoneList : public TPersistentObjectList {
  KV_CLASS(TSkeletonBoneList)
public:
  TSkeletonBoneList() = default;
  explicit TSkeletonBoneList(TSkeleton* skeleton) : skeleton_(skeleton) {}
  ~TSkeletonBoneList() override { Clear(); }
  TSkeleton* Skeleton() const { return skeleton_; }
  // In the mesh's object space.
  const TMatrix& GlobalMatrix() const { return globalMatrix_; }

  // Item i, unchecked.
  TSkeletonBone* BoneAt(int i) const;
  // The first bone numbered n or named `name` (exactly), depth first; nullptr when none.
  virtual TSkeletonBone* BoneByNumber(int n) const;
  virtual TSkeletonBone* BoneByName(const std::string& name) const;
  // 1 + the sum of the children's counts (a bone counts itself; the root list one more than its bones).
  int BoneCount() const;
  // Every bone below poses itself with the skeleton's current frame, each after its parent.
  virtual void PrepareGlobalMatrices();
  // Frees every bone below.
  virtual void Clear();

  // The object list of the bones, then version 0.
  void WriteToArchive(TVirtualWriter& writer) const override;
  // Only bones are read; each gets this list as owner and its skeleton before it reads itself.
  void ReadFromArchive(TVirtualReader& reader) override;

protected:
  void DrawChildren(TRenderContextInfo& rci);

  TSkeleton* skeleton_ = nullptr;
  TMatrix globalMatrix_ = IdentityHmgMatrix;
};

// The skeleton's root bones.
class TSkeletonRootBoneList : public TSkeletonBoneList {
  KV_CLASS(TSkeletonRootBoneList)
public:
  TSkeletonRootBoneList() = default;
  explicit TSkeletonRootBoneList(TSkeleton* skeleton) : TSkeletonBoneList(skeleton) {}
  // Lighting and colour material off, then every bone as a point with a line to its parent.
  void DrawBones(TRenderContextInfo& rci);
  // The bone-list record, then version 0.
  void WriteToArchive(TVirtualWriter& writer) const override;
  void ReadFromArchive(TVirtualReader& reader) override;
};

class TSkeletonBone : public TSkeletonBoneList {
  KV_CLASS(TSkeletonBone)
public:
  TSkeletonBone() = default;
  // Appends itself to `owner` and takes its skeleton.
  explicit TSkeletonBone(TSkeletonBoneList* owner);
  // Leaves its owner list; frees its children.
  ~TSkeletonBone() override;
  TSkeletonBoneList* Owner() const { return owner_; }
  void SetOwner(TSkeletonBoneList* owner);

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  // Index into every frame's lists and into the skeleton's bone cache.
  int BoneNumber() const { return boneNumber_; }
  void SetBoneNumber(int n) { boneNumber_ = n; }
  // RGBA packed with red in the low byte; opaque white by default.
  uint32_t DrawColor() const { return drawColor_; }
  void SetDrawColor(uint32_t color) { drawColor_ = color; }

  TSkeletonBone* BoneByNumber(int n) const override;
  TSkeletonBone* BoneByName(const std::string& name) const override;
  // GlobalMatrix := local matrix BoneNumber of the current frame x the owner's GlobalMatrix (identity
  // for a number the frame lacks), then the children.
  void PrepareGlobalMatrices() override;
  // A 5-pixel point at the bone's position in DrawColor, a line from the parent bone, then the children.
  void DrawBone(TRenderContextInfo& rci);
  // BoneNumber 0, no name, no children.
  void Clear() override;

  // The bone-list record (children), then version 0, Name, BoneNumber, DrawColor.
  void WriteToArchive(TVirtualWriter& writer) const override;
  void ReadFromArchive(TVirtualReader& reader) override;

private:
  friend class TSkeletonBoneList;
  // The record's part after the children: version 0, Name, BoneNumber, DrawColor.
  void WriteOwnFields(TVirtualWriter& writer) const;
  void ReadOwnFields(TVirtualReader& reader);
  // GlobalMatrix from the owner's, children left as they are.
  void PoseSelf();
  // The point and the line from the parent, children left out.
  void DrawSelf();

  TSkeletonBoneList* owner_ = nullptr;
  std::string name_;
  int boneNumber_ = 0;
  uint32_t drawColor_ = 0xFFFFFFFF;
};

// The bones below a list, depth first, each before its children (the order of the lists' own
// searches), with a stack of its own: a tree as deep as its bones are many is walked alike.
class TSkeletonBoneWalk {
public:
  explicit TSkeletonBoneWalk(const TSkeletonBoneList& list) { stack_.push_back({&list, 0}); }
  // The next bone; nullptr after the last.
  TSkeletonBone* Next() {
    while (!stack_.empty()) {
      auto& [list, next] = stack_.back();
      if (next == list->Count()) {
        stack_.pop_back();
        continue;
      }
      TSkeletonBone* bone = list->BoneAt(next++);
      stack_.push_back({bone, 0});
      return bone;
    }
    return nullptr;
  }

private:
  struct TLevel {
    const TSkeletonBoneList* List;
    int Next;
  };
  std::vector<TLevel> stack_;
};

class TSkeletonColliderList;

// A shape that follows a bone (LocalMatrix is its offset from the bone).
class TSkeletonCollider : public TPersistentObject {
  KV_CLASS(TSkeletonCollider)
public:
  TSkeletonCollider() = default;
  // Appends itself to `owner` when given.
  explicit TSkeletonCollider(TSkeletonColliderList* owner);
  ~TSkeletonCollider() override;
  TSkeletonColliderList* Owner() const { return owner_; }
  void SetOwner(TSkeletonColliderList* owner) { owner_ = owner; }
  TSkeletonBone* Bone() const { return bone_; }
  // Stores the bone; BoneNumber is left as it is (it is what the archive resolves).
  void SetBone(TSkeletonBone* bone) { bone_ = bone; }
  int BoneNumber() const { return boneNumber_; }
  void SetBoneNumber(int n) { boneNumber_ = n; }
  const TMatrix& LocalMatrix() const { return localMatrix_; }
  void SetLocalMatrix(const TMatrix& m) { localMatrix_ = m; }
  const TMatrix& GlobalMatrix() const { return globalMatrix_; }
  bool AutoUpdate() const { return autoUpdate_; }
  void SetAutoUpdate(bool update) { autoUpdate_ = update; }

  // GlobalMatrix := LocalMatrix without a bone; else LocalMatrix x the bone's GlobalMatrix x the
  // mesh's absolute matrix (the bone's alone when the skeleton has no mesh).
  virtual void AlignToBone();

  // Version 0, the bone's number (-1 without a bone), LocalMatrix as 64 raw bytes.
  void WriteToArchive(TVirtualWriter& writer) const override;
  void ReadFromArchive(TVirtualReader& reader) override;

protected:
  TMatrix globalMatrix_ = IdentityHmgMatrix;

private:
  TSkeletonColliderList* owner_ = nullptr;
  TSkeletonBone* bone_ = nullptr;
  int boneNumber_ = -1;
  TMatrix localMatrix_ = IdentityHmgMatrix;
  bool autoUpdate_ = true;
};

class TSkeletonColliderList : public TPersistentObjectList {
  KV_CLASS(TSkeletonColliderList)
public:
  TSkeletonColliderList() = default;
  explicit TSkeletonColliderList(TSkeleton* owner) : owner_(owner) {}
  ~TSkeletonColliderList() override { Clear(); }
  TSkeleton* Owner() const { return owner_; }
  TSkeletonCollider* ColliderAt(int i) const { return static_cast<TSkeletonCollider*>(ReadItem(i)); }
  // AlignToBone on every collider with AutoUpdate.
  void AlignColliders();
  void Clear();
  // Only colliders are read; each follows the bone its number names (none for a number the
  // skeleton lacks).
  void ReadFromArchive(TVirtualReader& reader) override;

private:
  TSkeleton* owner_ = nullptr;
};

// One frame pair blended into a pose: Frame1 towards Frame2 by Factor, counted with Weight (the
// first entry's only); the extra lists (may be null) replace an entry's interpolation.
struct TFrameBlendEntry {
  int Frame1 = 0;
  int Frame2 = 0;
  float Factor = 0;
  float Weight = 1;
  TAffineVectorList* ExtraPositions = nullptr;
  TAffineVectorList* ExtraRotations = nullptr;
  TQuaternionList* ExtraQuaternions = nullptr;
};

class TSkeleton : public TPersistentObject {
  KV_CLASS(TSkeleton)
public:
  explicit TSkeleton(TGLBaseMesh* owner = nullptr);
  ~TSkeleton() override;
  TGLBaseMesh* Owner() const { return owner_; }

  TSkeletonRootBoneList& RootBones() { return rootBones_; }
  const TSkeletonRootBoneList& RootBones() const { return rootBones_; }
  TSkeletonFrameList& Frames() { return frames_; }
  const TSkeletonFrameList& Frames() const { return frames_; }
  TSkeletonColliderList& Colliders() { return colliders_; }
  const TSkeletonColliderList& Colliders() const { return colliders_; }

  // The frame the bones are posed with; a copy of frame 0 when none was set, nullptr without frames.
  TSkeletonFrame* CurrentFrame();
  // The frame the bones are posed with: the current frame, else frame 0 (what CurrentFrame would
  // copy); nullptr without frames.
  const TSkeletonFrame* PoseFrame() const;
  // The current frame becomes a copy of `frame`.
  void SetCurrentFrame(const TSkeletonFrame& frame);
  // The bone numbered n: nullptr for a number no bone has; EListError beyond the largest number.
  TSkeletonBone* BoneByNumber(int n);
  // As BoneByNumber, but nullptr beyond the largest number too.
  TSkeletonBone* FindBone(int n);
  void FlushBoneCache() { boneCache_.clear(), sparseBones_.clear(), boneCacheBuilt_ = false; }
  TSkeletonBone* BoneByName(const std::string& name) const { return rootBones_.BoneByName(name); }

  // The current frame := frame i1 interpolated towards frame i2 at t.
  void LerpFrames(int i1, int i2, float t);
  // The current frame := the first entry's interpolation (times its Weight) with every further
  // entry's interpolation or extra lists added. At least one entry (assertion).
  void BlendFrames(const std::vector<TFrameBlendEntry>& entries);
  // Poses the bones, aligns the colliders and moves every skeletal mesh object of the mesh.
  void DeformMeshes(bool normalizeNormals);
  // Takes the other skeleton's current frame, then deforms the meshes (normals normalised).
  void SynchronizeWith(const TSkeleton& other);
  // No bones, frames, current frame or colliders.
  void Clear();
  // What the other's archive holds (bones, frames, colliders), copied bone by bone: a chain of
  // bones would nest the archive as deep as it is long.
  void Assign(const TPersistent* source) override;

  // Version 1 with colliders, else 0: RootBones, Frames, then Colliders for version 1.
  void WriteToArchive(TVirtualWriter& writer) const override;
  // Clears first; reads versions 0 and 1.
  void ReadFromArchive(TVirtualReader& reader) override;

private:
  void FrameIndexCheck(int i) const;
  void BuildBoneCache();
  // The cached bone numbered n (0 <= n <= the largest number), nullptr for a number no bone has.
  TSkeletonBone* CachedBone(int n) const;
  // A frame to build the next pose in, empty as a new frame is (no name, no entries, Euler kind);
  // TakeSpareFrame makes it the current frame, and the current one the next spare. Poses are
  // built once per drawn frame: their storage is reused, and a pose that fails leaves the current
  // frame as it was.
  TSkeletonFrame& BlankSpareFrame();
  void TakeSpareFrame() { std::swap(currentFrame_, spareFrame_); }

  TGLBaseMesh* owner_;
  TSkeletonRootBoneList rootBones_{this};
  TSkeletonFrameList frames_{this};
  TSkeletonColliderList colliders_{this};
  std::unique_ptr<TSkeletonFrame> currentFrame_;
  std::unique_ptr<TSkeletonFrame> spareFrame_;
  // Bone numbers come from model files: numbers up to a few times the bone count are looked up in
  // a dense table, any larger in a sorted list, so that a stray number sizes no memory.
  std::vector<TSkeletonBone*> boneCache_;
  std::vector<std::pair<int, TSkeletonBone*>> sparseBones_;
  int largestBoneNumber_ = -1;
  bool boneCacheBuilt_ = false;
};

}  // namespace kv

// Bones, frames and animations of the skeletal model readers.
#include "mesh/formats/skeleton_building.h"

#include <algorithm>

#include "core/math/quaternion.h"
#include "mesh/actor.h"
#include "mesh/base_mesh.h"
#include "mesh/mesh_object.h"
#include "mesh/skeleton_mesh_object.h"
#include "mesh/vector_file.h"
#include "platform/content_path.h"
#include "platform/text_utils.h"

namespace kv {

// Builds the skeleton side of a model for the format readers: numbered bones, frames, named
// animations and a last preparation step. AddBone looks parents up through Bone, so a parent must
// be added before its children. Small bone numbers are kept in the vector numbered_ and the rest
// in the map others_, and Bone searches both. PrepareSkeletalMeshes works on the finished bone
// tree, so it belongs after the bones are in place.
TSkeletonBone& TSkeletonBuilder::AddBone(int number, int parent, const std::string& name, const char* what) {
  TSkeletonBoneList* owner = &skeleton_.RootBones();
  if (parent != -1) {
    // A bone is itself a bone list, so one pointer serves for both the root list and a parent. An
    // unknown parent raises before anything is allocated.
    owner = Bone(parent);
    if (!owner) throw EReadError(Format("%s %d names parent %d, which is not a bone before it", what, number, parent));
  }
  auto* bone = new TSkeletonBone(owner);
  bone->SetBoneNumber(number);
  bone->SetName(name);
  ++added_;
  // A repeated number still gets its bone in the tree, but later children attach to the first one.
  if (Bone(number)) return *bone;  // the first bone of a number is the one found
  // Keeps the vector in proportion to the bones added: the limit is 64 up to 16 bones and 400 at
  // 100 bones. A stray number such as 5000 in a small model goes to the map instead of forcing a
  // huge resize.
  if (number >= 0 && number < std::max(64, 4 * added_)) {
    if (size_t(number) >= numbered_.size()) numbered_.resize(size_t(number) + 1);
    numbered_[size_t(number)] = bone;
  } else {
    others_.emplace(number, bone);
  }
  return *bone;
}

// An empty vector slot still falls through to the map: number 100 added as the second bone is
// stored there, even if the vector later grows past 100.
TSkeletonBone* TSkeletonBuilder::Bone(int number) const {
  if (number >= 0 && size_t(number) < numbered_.size() && numbered_[size_t(number)]) return numbered_[size_t(number)];
  if (others_.empty()) return nullptr;
  const auto found = others_.find(number);
  return found == others_.end() ? nullptr : found->second;
}

// Every vertex gets as many slots as the fullest one, so a single crowded vertex enlarges the
// whole table. With 10000 vertices, 100 slots and 20000 weights, 1000000 slots exceed 8 * 30000 +
// 65536 = 305536 and raise an error.
void CheckBoneSlotTable(const char* format, int64_t vertices, int64_t slots, int64_t weights) {
  // Usual models have a few weights per vertex at most; the free slots let a small model have a
  // vertex of many.
  constexpr int64_t kSlotsPerListed = 8, kFreeSlots = 1 << 16;
  const int64_t table = vertices * slots;
  if (table > kSlotsPerListed * (vertices + weights) + kFreeSlots)
    throw EReadError(Format("%s: %lld vertices of %lld bone slots each (the most one vertex has) would take %lld slots for the %lld weights listed",
                            format, static_cast<long long>(vertices), static_cast<long long>(slots),
                            static_cast<long long>(table), static_cast<long long>(weights)));
}

TSkeletonFrame& AppendSkeletonFrame(TSkeleton& skeleton, TSkeletonFrameKind kind, int entries) {
  auto* frame = new TSkeletonFrame(&skeleton.Frames());
  frame->SetTransformKind(kind);
  frame->Position().SetCount(entries);
  if (kind == sfkQuaternions) {
    frame->Quaternion().SetCount(entries);
    // An entry the reader does not fill then means no rotation.
    for (int i = 0; i < entries; ++i) frame->Quaternion()[i] = IdentityQuaternion;
  } else {
    frame->Rotation().SetCount(entries);
  }
  return *frame;
}

// Gives null both for a file without an owner and for an owner that is not an actor.
TGLActor* OwnerActor(const TVectorFile& file) {
  TGLBaseMesh* mesh = file.Owner();
  return mesh && mesh->Is<TGLActor>() ? static_cast<TGLActor*>(mesh) : nullptr;
}

void AddSkeletonAnimation(const TVectorFile& file, const std::string& name, int startFrame, int endFrame) {
  // Without an animation list nothing changes, not even the actor's reference.
  TActorAnimations* animations = file.Animations();
  if (!animations) return;
  // Skeleton frames are what such an actor plays; without this its frame range stays empty.
  if (TGLActor* actor = OwnerActor(file)) actor->SetReference(aarSkeleton);
  TActorAnimation* animation = animations->AddAnimation();
  animation->SetName(name);
  animation->SetReference(aarSkeleton);
  animation->SetStartFrame(startFrame);
  animation->SetEndFrame(endFrame);
}

// The file must have an owner. Global bone matrices are prepared before any reference mesh; a null
// object means every skeleton mesh object of the owner.
void PrepareSkeletalMeshes(const TVectorFile& file, TSkeletonMeshObject* object) {
  TGLBaseMesh& mesh = *file.Owner();
  mesh.Skeleton().RootBones().PrepareGlobalMatrices();
  if (object) {
    object->PrepareReferenceMeshes();
    return;
  }
  for (int i = 0; i < mesh.MeshObjects().Count(); ++i)
    if (TMeshObject* object = mesh.MeshObjects().MeshObjectAt(i); object->Is<TSkeletonMeshObject>())
      static_cast<TSkeletonMeshObject*>(object)->PrepareReferenceMeshes();
}

// An empty name or an invalid path counts as no texture, so the model can still load; other
// exceptions reach the caller.
std::optional<std::string> ModelTextureFile(const TVectorFile& file, const std::string& name) {
  if (name.empty()) return std::nullopt;
  try {
    return file.ResolveRelatedFile(name);
  } catch (const EInvalidContentPath&) {
    return std::nullopt;
  }
}

}  // namespace kv

// What the skeletal model readers (MD5, MS3D, SMD) share: bones found by the numbers their files
// give them, appended skeleton frames, the actor animation a file adds, the final posing of the
// skeletal mesh objects, and the texture files their materials name.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "mesh/actor_animation.h"
#include "mesh/skeleton.h"

namespace kv {

class TGLActor;
class TSkeletonMeshObject;
class TVectorFile;

// Adds bones to a skeleton and finds them again by number without searching the tree.
class TSkeletonBuilder {
public:
  explicit TSkeletonBuilder(TSkeleton& skeleton) : skeleton_(skeleton) {}
  // A new bone numbered `number` and named `name`: a root bone for parent -1, else a child of the
  // bone this builder added with number `parent`; EReadError "<what> <number> names parent <parent>,
  // which is not a bone before it" when there is none.
  TSkeletonBone& AddBone(int number, int parent, const std::string& name, const char* what);
  // The bone this builder added with that number (the first one), nullptr when none.
  TSkeletonBone* Bone(int number) const;
  // The skeleton's bone cache is rebuilt on its next use.
  ~TSkeletonBuilder() { skeleton_.FlushBoneCache(); }

private:
  TSkeleton& skeleton_;
  // Files number their bones 0, 1, 2...: such numbers index a table (kept within a small multiple
  // of the bones added, so that a stray large number costs no memory); others are looked up in a map.
  std::vector<TSkeletonBone*> numbered_;
  std::unordered_map<int, TSkeletonBone*> others_;
  int added_ = 0;
};

// Skeletal mesh objects give every vertex as many bone slots as their widest vertex has. A file
// whose widest vertex would make that table far larger than the file's own lists (one vertex of a
// thousand weights among a thousand others, or vertices that all take one long run of weights) is
// refused: EReadError "<format>: <vertices> vertices of <slots> bone slots each (the most one
// vertex has) would take <n> slots for the <weights> weights listed" when the slots exceed a few
// times the vertices and weights listed.
void CheckBoneSlotTable(const char* format, int64_t vertices, int64_t slots, int64_t weights);

// A new frame at the end of the skeleton's frames, of that kind, with `entries` zero positions and
// rotations (Euler) or identity quaternions.
TSkeletonFrame& AppendSkeletonFrame(TSkeleton& skeleton, TSkeletonFrameKind kind, int entries);
// The owner as an actor, nullptr for other meshes.
TGLActor* OwnerActor(const TVectorFile& file);
// On an actor, a new skeleton animation (name, kind, first and last frame, set in that order), and
// the actor plays skeleton frames.
void AddSkeletonAnimation(const TVectorFile& file, const std::string& name, int startFrame, int endFrame);
// Poses the root bones with the skeleton's current frame, then `object` (every skeletal mesh object
// of the owner when null) takes its reference meshes from that pose.
void PrepareSkeletalMeshes(const TVectorFile& file, TSkeletonMeshObject* object = nullptr);
// The file-system path of a texture a model names, relative to the model's folder inside the game
// folder; nullopt when it does not exist there (a name leaving the game folder counts as missing).
std::optional<std::string> ModelTextureFile(const TVectorFile& file, const std::string& name);

}  // namespace kv

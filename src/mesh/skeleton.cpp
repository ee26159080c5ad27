// Skeletons: frames, bones, colliders, posing and blending.
#include "mesh/skeleton.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/gl/gl_binding.h"
#include "core/math/quaternion.h"
#include "mesh/base_mesh.h"
#include "mesh/list_copy.h"
#include "mesh/owned_items.h"
#include "mesh/skeleton_mesh_object.h"
#include "platform/assertion.h"
#include "platform/exceptions.h"
#include "platform/scope_exit.h"
#include "platform/text_utils.h"

namespace kv {

// Turns keyframes into posed bones and deforms the owning mesh with them. A frame's position and
// rotation lists become one local matrix per bone number. Bones multiply their matrix by their
// parent's, so parents must be posed before children; colliders and skinned mesh objects then read
// the global matrices, an order DeformMeshes keeps. The pose in use is a copy held by the
// skeleton, and blends are built in a spare frame beside it. Bones are found by number through a
// cache of plain pointers into the tree, which has to be flushed when the tree changes. Archives
// store bones before colliders, because colliders refer to bones by number.
KV_REGISTER_CLASS(TSkeletonFrame, TPersistentObject)
KV_REGISTER_CLASS(TSkeletonFrameList, TPersistentObjectList)
KV_CLASS_IMPL(TSkeletonBoneList, TPersistentObjectList)
KV_CLASS_IMPL(TSkeletonRootBoneList, TSkeletonBoneList)
KV_REGISTER_CLASS(TSkeletonBone, TSkeletonBoneList)
KV_REGISTER_CLASS(TSkeletonCollider, TPersistentObject)
KV_REGISTER_CLASS(TSkeletonColliderList, TPersistentObjectList)
KV_REGISTER_CLASS(TSkeleton, TPersistentObject)

// ---- TSkeletonFrame

TSkeletonFrame::TSkeletonFrame(TSkeletonFrameList* owner) : owner_(owner) {
  KV_ASSERT(owner_);
  owner_->AppendItem(this);
}

// Leaving the owner's list keeps that list from holding a pointer to a freed frame. Frames made
// without an owner, such as the skeleton's current and spare frames, have nothing to leave.
TSkeletonFrame::~TSkeletonFrame() {
  if (owner_) owner_->Remove(this);
}

// Builds the matrices on first use and returns the same list until it is flushed; nothing here
// checks whether positions or rotations have changed since. The reference points into the frame,
// so a later rebuild overwrites what it shows.
const std::vector<TMatrix>& TSkeletonFrame::LocalMatrices() {
  if (localMatricesValid_) return localMatrices_;
  std::vector<TMatrix>& matrices = localMatrices_;
  matrices.clear();
  const bool euler = transformKind_ == sfkEulerAngles;
  // The rotation list of the frame's kind sets the number of matrices, not the positions. With 2
  // rotations and 3 positions there are 2 matrices, and PoseSelf gives bone 2 the identity.
  const int n = euler ? rotation_.Count() : quaternion_.Count();
  matrices.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    TMatrix m = IdentityHmgMatrix;
    if (euler) {
      const TAffineVector3f& r = rotation_[i];
      // The left factor acts first, as in PoseSelf where the local matrix stands left of the
      // parent's: the turn about x comes before y, and y before z. A zero angle leaves the matrix
      // as it is and saves a multiplication.
      if (r.x != 0) m = CreateRotationMatrixX(r.x);
      if (r.y != 0) m = MatrixMultiply(m, CreateRotationMatrixY(r.y));
      if (r.z != 0) m = MatrixMultiply(m, CreateRotationMatrixZ(r.z));
    } else {
      m = QuaternionToRotationMatrix(quaternion_[i]);
    }
    // A bone the positions do not reach stays at the origin of its parent.
    const TAffineVector3f p = i < position_.Count() ? position_[i] : TAffineVector3f{};
    // The position goes in after the rotations are combined, so it is not turned by them; it is an
    // offset in the parent's space.
    m[3] = {p.x, p.y, p.z, 1};
    matrices.push_back(m);
  }
  localMatricesValid_ = true;
  return localMatrices_;
}

// Copies the name, lists and kind but not the owner, so the frame stays in its own list. A null
// source or one of another class is left to the base class. The cached matrices are flushed
// because they belong to the old lists.
void TSkeletonFrame::Assign(const TPersistent* source) {
  if (!source || source->ClassType() != ClassType()) {
    TPersistentObject::Assign(source);
    return;
  }
  const auto& frame = static_cast<const TSkeletonFrame&>(*source);
  if (&frame == this) return;
  FlushLocalMatrices();
  name_ = frame.name_;
  CopyListItems(position_, frame.position_);
  CopyListItems(rotation_, frame.rotation_);
  CopyListItems(quaternion_, frame.quaternion_);
  transformKind_ = frame.transformKind_;
}

// Both rotation lists are written whichever kind is in use; the kind at the end tells the reader
// which one applies.
void TSkeletonFrame::WriteToArchive(TVirtualWriter& writer) const {
  TPersistentObject::WriteToArchive(writer);
  writer.WriteInteger(1);
  writer.WriteString(name_);
  position_.WriteToArchive(writer);
  rotation_.WriteToArchive(writer);
  quaternion_.WriteToArchive(writer);
  writer.WriteInteger(transformKind_);
}

void TSkeletonFrame::ReadFromArchive(TVirtualReader& reader) {
  TPersistentObject::ReadFromArchive(reader);
  const int version = reader.ReadInteger();
  if (version != 0 && version != 1) RaiseUnknownArchiveVersion(version);
  FlushLocalMatrices();
  name_ = reader.ReadString();
  position_.ReadFromArchive(reader);
  rotation_.ReadFromArchive(reader);
  // Version 0 records end after the Euler rotations, so the kind is settled before the early
  // return. It also stays valid when a bad kind read below raises an error.
  transformKind_ = sfkEulerAngles;
  if (version == 0) return;
  quaternion_.ReadFromArchive(reader);
  const int kind = reader.ReadInteger();
  // The integer is checked before the cast, so a damaged archive cannot put a value outside the
  // two kinds into the frame.
  if (kind != sfkEulerAngles && kind != sfkQuaternions)
    throw EReadError(Format("Invalid skeleton frame transform kind %d", kind));
  transformKind_ = TSkeletonFrameKind(kind);
}

void TSkeletonFrameList::Clear() { FreeOwnedItems<TSkeletonFrame>(*this); }

void TSkeletonFrameList::ReadFromArchive(TVirtualReader& reader) { ReadOwnedItems<TSkeletonFrame>(*this, reader); }

// ---- TSkeletonBoneList

TSkeletonBone* TSkeletonBoneList::BoneAt(int i) const { return static_cast<TSkeletonBone*>(ReadItem(i)); }

// Searches the bones below this list, not the list itself; TSkeletonBone's override tests its own
// number first. Of bones sharing a number the first one met wins, and null means there is none.
TSkeletonBone* TSkeletonBoneList::BoneByNumber(int n) const {
  TSkeletonBoneWalk walk(*this);
  while (TSkeletonBone* bone = walk.Next())
    if (bone->BoneNumber() == n) return bone;
  return nullptr;
}

TSkeletonBone* TSkeletonBoneList::BoneByName(const std::string& name) const {
  TSkeletonBoneWalk walk(*this);
  while (TSkeletonBone* bone = walk.Next())
    if (bone->Name() == name) return bone;
  return nullptr;
}

int TSkeletonBoneList::BoneCount() const {
  // Starts at 1 for the list itself, then adds the bones at every depth below it: a bone with two
  // childless children gives 3.
  int count = 1;
  for (TSkeletonBoneWalk walk(*this); walk.Next();) ++count;
  return count;
}

// Relies on the walk reaching a parent before its children, since PoseSelf multiplies by the
// parent's global matrix as it stands at that moment.
void TSkeletonBoneList::PrepareGlobalMatrices() {
  TSkeletonBoneWalk walk(*this);
  while (TSkeletonBone* bone = walk.Next()) bone->PoseSelf();
}

void TSkeletonBoneList::Clear() {
  // Each bone's children are taken from it before it is freed, so that no bone frees a subtree of
  // its own (a destructor per level).
  std::vector<TSkeletonBone*> bones;
  // The whole subtree is gathered before anything is detached, because the walk needs the child
  // lists that the next loop empties.
  for (TSkeletonBoneWalk walk(*this); TSkeletonBone* bone = walk.Next();) bones.push_back(bone);
  for (TSkeletonBone* bone : bones) {
    // Without an owner the bone's destructor does not search a parent's list, which may already be
    // freed by then. The base class's Clear is called by name so that the child pointers are
    // dropped, not followed.
    bone->SetOwner(nullptr);
    bone->TPersistentObjectList::Clear();
  }
  for (TSkeletonBone* bone : bones) delete bone;
  TPersistentObjectList::Clear();
}

void TSkeletonBoneList::DrawChildren(TRenderContextInfo&) {
  TSkeletonBoneWalk walk(*this);
  while (TSkeletonBone* bone = walk.Next()) bone->DrawSelf();
}

// A bone's record holds its children's inside it: the lists are written and read with a stack of
// their own, so that a chain of bones as long as a model file makes it takes no stack of the
// program's. (A bone of a class that writes itself otherwise would do so through its own record.)
void TSkeletonBoneList::WriteToArchive(TVirtualWriter& writer) const {
  // One entry per list still being written. Next is where to resume after a child's record is
  // finished, and Classes belongs to that list alone, as class names are tracked per list.
  struct TLevel {
    const TSkeletonBoneList* List;
    int Next;
    std::vector<const TClassInfo*> Classes;  // named so far in the list
  };
  std::vector<TLevel> levels;
  WriteArchiveHead(writer);
  levels.push_back({this, 0, {}});
  while (!levels.empty()) {
    TLevel& level = levels.back();
    if (level.Next < level.List->Count()) {
      const TPersistentObject* item = level.List->WriteArchivedItemClass(writer, level.Next++, level.Classes);
      if (!item) continue;
      // A bone of exactly this class is written through the stack; an item of another class writes
      // its whole record itself and adds no level.
      if (item->ClassType() != TSkeletonBone::StaticClass()) {
        item->WriteToArchive(writer);
        continue;
      }
      const auto* bone = static_cast<const TSkeletonBone*>(item);
      // A bone's record is opened here and closed only after its children. For a root bone A with
      // child B the order is: list head, A's class and head, B's class and head, B's list end and
      // fields, A's list end and fields, list end.
      bone->WriteArchiveHead(writer);
      levels.push_back({bone, 0, {}});
      continue;
    }
    writer.WriteListEnd();
    writer.WriteInteger(0);
    const TSkeletonBoneList* done = level.List;
    levels.pop_back();
    // The outermost list gets no own fields here: if it is a bone, TSkeletonBone::WriteToArchive
    // adds them after this call, and writing them here too would store them twice.
    if (!levels.empty()) static_cast<const TSkeletonBone*>(done)->WriteOwnFields(writer);
  }
}

void TSkeletonBoneList::ReadFromArchive(TVirtualReader& reader) {
  struct TLevel {
    TSkeletonBoneList* List;
    std::vector<const TClassInfo*> Classes;  // named so far in the list
  };
  std::vector<TLevel> levels;
  // The levels below this list's take no stack: they pass the reader's limit on nesting.
  const TScopeExit giveBack([&, allowed = reader.AllowedNesting()] { reader.AllowNesting(allowed - reader.AllowedNesting()); });
  auto open = [&](TSkeletonBoneList& list) {
    if (!levels.empty()) reader.AllowNesting(1);
    // Bones already in the list are freed before reading, so a second read replaces the contents
    // and does not add to them.
    FreeOwnedItems<TSkeletonBone>(list);
    list.ReadArchiveHead(reader);
    levels.push_back({&list, {}});
  };
  open(*this);
  while (!levels.empty()) {
    TSkeletonBoneList* list = levels.back().List;
    if (!reader.EndOfList()) {
      std::unique_ptr<TPersistentObject> item = CreateArchivedItem(reader, levels.back().Classes);
      if (!item) continue;  // nil: a bone list holds bones only
      if (!item->InheritsFrom(TSkeletonBone::StaticClass()))
        throw EReadError(
            Format("Broken ObjectList archive: %s is not a %s", item->ClassName(), TSkeletonBone::StaticClass()->Name));
      // The class is checked while the unique_ptr still holds the item, so a wrong one is freed
      // when the error is thrown. After release the bone goes into the list before more is read,
      // so a later error does not leak it.
      auto* bone = static_cast<TSkeletonBone*>(item.release());
      bone->SetOwner(list);
      // The bone was created from the archive without an owner, so it takes its skeleton from the
      // list here; its own children take it from the bone in turn.
      bone->skeleton_ = list->skeleton_;
      list->AppendItem(bone);
      if (bone->ClassType() == TSkeletonBone::StaticClass()) open(*bone);
      else bone->ReadFromArchive(reader);
      continue;
    }
    reader.ReadListEnd();
    const int version = reader.ReadInteger();
    if (version != 0) RaiseUnknownArchiveVersion(version);
    levels.pop_back();
    if (levels.empty()) break;
    reader.AllowNesting(-1);
    // Mirrors the writer: a nested bone's name, number and colour come after its children. For the
    // outermost list they are left to the caller.
    static_cast<TSkeletonBone*>(list)->ReadOwnFields(reader);
  }
}

// ---- TSkeletonRootBoneList

void TSkeletonRootBoneList::DrawBones(TRenderContextInfo& rci) {
  // The enable group covers the two switches turned off below. Point size is not part of it, which
  // is why DrawSelf sets the size back to 1 itself.
  GL->glPushAttrib(GL_ENABLE_BIT);
  GL->glDisable(GL_COLOR_MATERIAL);
  GL->glDisable(GL_LIGHTING);
  GL->glColor3f(1, 1, 1);
  DrawChildren(rci);
  GL->glPopAttrib();
}

// Adds a version number of its own after the bone list's record; the reader has to consume it
// before the frames that follow in a skeleton's archive.
void TSkeletonRootBoneList::WriteToArchive(TVirtualWriter& writer) const {
  TSkeletonBoneList::WriteToArchive(writer);
  writer.WriteInteger(0);
}

void TSkeletonRootBoneList::ReadFromArchive(TVirtualReader& reader) {
  TSkeletonBoneList::ReadFromArchive(reader);
  const int version = reader.ReadInteger();
  if (version != 0) RaiseUnknownArchiveVersion(version);
}

// ---- TSkeletonBone

TSkeletonBone::TSkeletonBone(TSkeletonBoneList* owner) : TSkeletonBoneList(owner ? owner->Skeleton() : nullptr) {
  // The base class is constructed before this check runs, hence the null test in the initializer.
  KV_ASSERT(owner);
  owner_ = owner;
  owner_->AppendItem(this);
}

TSkeletonBone::~TSkeletonBone() {
  if (owner_) owner_->Remove(this);
}

void TSkeletonBone::SetOwner(TSkeletonBoneList* owner) { owner_ = owner; }

TSkeletonBone* TSkeletonBone::BoneByNumber(int n) const {
  if (boneNumber_ == n) return const_cast<TSkeletonBone*>(this);
  return TSkeletonBoneList::BoneByNumber(n);
}

TSkeletonBone* TSkeletonBone::BoneByName(const std::string& name) const {
  if (name_ == name) return const_cast<TSkeletonBone*>(this);
  return TSkeletonBoneList::BoneByName(name);
}

// Its own matrix comes first, because the children's are built on it.
void TSkeletonBone::PrepareGlobalMatrices() {
  PoseSelf();
  TSkeletonBoneList::PrepareGlobalMatrices();
}

void TSkeletonBone::PoseSelf() {
  TMatrix local = IdentityHmgMatrix;
  if (TSkeletonFrame* frame = skeleton_ ? skeleton_->CurrentFrame() : nullptr) {
    const std::vector<TMatrix>& matrices = frame->LocalMatrices();
    // A bone whose number lies outside the frame's matrices keeps the identity and so sits exactly
    // on its parent. The same holds for every bone when there is no skeleton or no frame.
    if (boneNumber_ >= 0 && boneNumber_ < int(matrices.size())) local = matrices[size_t(boneNumber_)];
  }
  globalMatrix_ = MatrixMultiply(local, owner_ ? owner_->GlobalMatrix() : IdentityHmgMatrix);
}

void TSkeletonBone::DrawBone(TRenderContextInfo& rci) {
  DrawSelf();
  // DrawChildren already walks all depths and calls DrawSelf, so each descendant is drawn once.
  DrawChildren(rci);
}

void TSkeletonBone::DrawSelf() {
  const TVector4f& at = globalMatrix_[3];
  GL->glPointSize(5);
  GL->glBegin(GL_POINTS);
  // The colour is packed with red in the lowest byte and alpha in the highest: 0xFF0000FF is
  // opaque red.
  GL->glColor4ub(GLubyte(drawColor_), GLubyte(drawColor_ >> 8), GLubyte(drawColor_ >> 16), GLubyte(drawColor_ >> 24));
  GL->glVertex3f(at.x, at.y, at.z);
  GL->glEnd();
  GL->glPointSize(1);
  // The line to the parent is drawn only when the owner is itself a bone; a bone directly under
  // the root list has just its point.
  if (auto* parent = dynamic_cast<TSkeletonBone*>(owner_)) {
    const TVector4f& from = parent->GlobalMatrix()[3];
    GL->glBegin(GL_LINES);
    GL->glVertex3f(from.x, from.y, from.z);
    GL->glVertex3f(at.x, at.y, at.z);
    GL->glEnd();
  }
}

void TSkeletonBone::Clear() {
  boneNumber_ = 0;
  name_.clear();
  TSkeletonBoneList::Clear();
}

void TSkeletonBone::WriteToArchive(TVirtualWriter& writer) const {
  TSkeletonBoneList::WriteToArchive(writer);
  WriteOwnFields(writer);
}

void TSkeletonBone::WriteOwnFields(TVirtualWriter& writer) const {
  writer.WriteInteger(0);
  writer.WriteString(name_);
  writer.WriteInteger(boneNumber_);
  // Stored as a signed integer and cast back on reading, which keeps all 32 bits: 0xFFFFFFFF is
  // written as -1 and returns unchanged.
  writer.WriteInteger(int32_t(drawColor_));
}

void TSkeletonBone::ReadFromArchive(TVirtualReader& reader) {
  TSkeletonBoneList::ReadFromArchive(reader);
  ReadOwnFields(reader);
}

void TSkeletonBone::ReadOwnFields(TVirtualReader& reader) {
  const int version = reader.ReadInteger();
  if (version != 0) RaiseUnknownArchiveVersion(version);
  name_ = reader.ReadString();
  boneNumber_ = reader.ReadInteger();
  drawColor_ = uint32_t(reader.ReadInteger());
}

// ---- Colliders

TSkeletonCollider::TSkeletonCollider(TSkeletonColliderList* owner) : owner_(owner) {
  if (owner_) owner_->AppendItem(this);
}

TSkeletonCollider::~TSkeletonCollider() {
  if (owner_) owner_->Remove(this);
}

// Chains the collider's offset, the bone's pose and the mesh's absolute matrix, in that order.
// Without a mesh the result stays in the skeleton's space, and without a bone it is the offset
// alone. The bone must have been posed beforehand, as its matrix is taken as it stands.
void TSkeletonCollider::AlignToBone() {
  if (!bone_) {
    globalMatrix_ = localMatrix_;
    return;
  }
  TSkeleton* skeleton = owner_ ? owner_->Owner() : nullptr;
  TGLBaseMesh* mesh = skeleton ? skeleton->Owner() : nullptr;
  const TMatrix pose = mesh ? MatrixMultiply(bone_->GlobalMatrix(), mesh->AbsoluteMatrix()) : bone_->GlobalMatrix();
  globalMatrix_ = MatrixMultiply(localMatrix_, pose);
}

void TSkeletonCollider::WriteToArchive(TVirtualWriter& writer) const {
  TPersistentObject::WriteToArchive(writer);
  writer.WriteInteger(0);
  // The bone is stored by number, with -1 for no bone, since a pointer means nothing in an
  // archive.
  writer.WriteInteger(bone_ ? bone_->BoneNumber() : -1);
  writer.Write(&localMatrix_, sizeof localMatrix_);
}

void TSkeletonCollider::ReadFromArchive(TVirtualReader& reader) {
  TPersistentObject::ReadFromArchive(reader);
  const int version = reader.ReadInteger();
  if (version != 0) RaiseUnknownArchiveVersion(version);
  // Only the number is kept here. The bone itself is looked up by the collider list's
  // ReadFromArchive, which can reach the skeleton.
  boneNumber_ = reader.ReadInteger();
  reader.Read(&localMatrix_, sizeof localMatrix_);
}

void TSkeletonColliderList::AlignColliders() {
  for (int i = 0; i < Count(); ++i)
    if (ColliderAt(i)->AutoUpdate()) ColliderAt(i)->AlignToBone();
}

void TSkeletonColliderList::Clear() { FreeOwnedItems<TSkeletonCollider>(*this); }

void TSkeletonColliderList::ReadFromArchive(TVirtualReader& reader) {
  ReadOwnedItems<TSkeletonCollider>(*this, reader);
  for (int i = 0; i < Count(); ++i) {
    TSkeletonCollider* collider = ColliderAt(i);
    // The skeleton's bones must be in place by now. FindBone gives null for a number no bone has,
    // so such a collider does not stop the loading.
    if (collider->BoneNumber() != -1 && owner_) collider->SetBone(owner_->FindBone(collider->BoneNumber()));
  }
}

// ---- TSkeleton

TSkeleton::TSkeleton(TGLBaseMesh* owner) : owner_(owner) {}

TSkeleton::~TSkeleton() = default;

TSkeletonFrame* TSkeleton::CurrentFrame() {
  // With no pose set yet, the first stored frame is copied in as the pose; the result is null only
  // when there are no frames either.
  if (!currentFrame_ && frames_.Count() > 0) SetCurrentFrame(*frames_.FrameAt(0));
  return currentFrame_.get();
}

// Works on a copy, so changing the current frame leaves the stored one alone. Passing the current
// frame itself is harmless, because Assign returns at once on itself.
void TSkeleton::SetCurrentFrame(const TSkeletonFrame& frame) {
  if (!currentFrame_) currentFrame_ = std::make_unique<TSkeletonFrame>();
  currentFrame_->Assign(&frame);
}

// Returns an empty Euler frame to build a pose in. The object is reused from call to call, so
// everything an earlier blend left in it, its matrices included, has to be reset here.
TSkeletonFrame& TSkeleton::BlankSpareFrame() {
  if (!spareFrame_) return *(spareFrame_ = std::make_unique<TSkeletonFrame>());
  TSkeletonFrame& frame = *spareFrame_;
  frame.FlushLocalMatrices();
  frame.SetName({});
  frame.SetTransformKind(sfkEulerAngles);
  frame.Position().ResetCount();
  frame.Rotation().ResetCount();
  frame.Quaternion().ResetCount();
  return frame;
}

void TSkeleton::BuildBoneCache() {
  boneCache_.clear(), sparseBones_.clear(), largestBoneNumber_ = -1;
  // Depth first, the first bone of each number wins (as the lists' own search finds it).
  std::vector<TSkeletonBone*> bones;
  for (TSkeletonBoneWalk walk(rootBones_); TSkeletonBone* bone = walk.Next();) bones.push_back(bone);
  // Numbers below the limit index a table directly; larger ones go to a sorted list, so that one
  // stray number cannot make the table huge. With 10 bones the limit is 64, with 100 it is 400,
  // and a bone numbered 1000000 takes one sparse entry.
  const int denseLimit = std::max(64, 4 * int(bones.size()));
  for (TSkeletonBone* bone : bones) {
    const int n = bone->BoneNumber();
    if (n < 0) continue;
    largestBoneNumber_ = std::max(largestBoneNumber_, n);
    if (n >= denseLimit) {
      sparseBones_.emplace_back(n, bone);
      continue;
    }
    // The table grows to the largest dense number met; numbers that no bone uses stay null.
    if (int(boneCache_.size()) <= n) boneCache_.resize(size_t(n) + 1, nullptr);
    if (!boneCache_[size_t(n)]) boneCache_[size_t(n)] = bone;
  }
  // Stable: of bones sharing a number, the first found stays first.
  std::stable_sort(sparseBones_.begin(), sparseBones_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  boneCacheBuilt_ = true;
}

TSkeletonBone* TSkeleton::CachedBone(int n) const {
  // The caller must have ruled out negative numbers. The table never reaches the dense limit's
  // numbers and the sparse list holds only those from the limit up, so a number is found in one of
  // them at most; one between the two gives null.
  if (n < int(boneCache_.size())) return boneCache_[size_t(n)];
  const auto found = std::lower_bound(sparseBones_.begin(), sparseBones_.end(), n,
                                      [](const auto& entry, int number) { return entry.first < number; });
  return found != sparseBones_.end() && found->first == n ? found->second : nullptr;
}

// Throws outside 0 to the largest number but returns null for a gap. With bones 0 and 2, number 1
// gives null and 3 throws, where FindBone gives null for both.
TSkeletonBone* TSkeleton::BoneByNumber(int n) {
  if (!boneCacheBuilt_) BuildBoneCache();
  if (n < 0 || n > largestBoneNumber_) throw EListError(Format("List index out of bounds (%d)", n));
  return CachedBone(n);
}

TSkeletonBone* TSkeleton::FindBone(int n) {
  if (!boneCacheBuilt_) BuildBoneCache();
  return n >= 0 && n <= largestBoneNumber_ ? CachedBone(n) : nullptr;
}

void TSkeleton::FrameIndexCheck(int i) const {
  if (i < 0 || i >= frames_.Count()) throw EListError(Format("List index out of bounds (%d)", i));
}

namespace {

// `into`'s lists := frame a interpolated towards frame b at t, in a's kind.
void InterpolateFrames(const TSkeletonFrame& a, const TSkeletonFrame& b, float t, TSkeletonFrame& into) {
  // Fills only the rotation list that matches a's kind and leaves the other untouched, so callers
  // pass a frame whose lists have been emptied.
  into.SetTransformKind(a.TransformKind());
  into.Position().InterpolateLists(a.Position(), b.Position(), t);
  if (a.TransformKind() == sfkEulerAngles) into.Rotation().InterpolateAngles(a.Rotation(), b.Rotation(), t);
  else into.Quaternion().InterpolateLists(a.Quaternion(), b.Quaternion(), t);
}

}  // namespace

void TSkeleton::LerpFrames(int i1, int i2, float t) {
  // Both indexes are checked before the spare frame is touched, so a bad one throws with the
  // current pose unchanged.
  FrameIndexCheck(i1);
  FrameIndexCheck(i2);
  InterpolateFrames(*frames_.FrameAt(i1), *frames_.FrameAt(i2), t, BlankSpareFrame());
  TakeSpareFrame();
}

void TSkeleton::BlendFrames(const std::vector<TFrameBlendEntry>& entries) {
  KV_ASSERT(!entries.empty());
  const TFrameBlendEntry& first = entries.front();
  if (entries.size() == 1) return LerpFrames(first.Frame1, first.Frame2, first.Factor);
  // Every index is checked before blending starts, so a bad later entry cannot leave a
  // half-finished blend behind.
  for (const TFrameBlendEntry& entry : entries) {
    FrameIndexCheck(entry.Frame1);
    FrameIndexCheck(entry.Frame2);
  }
  TSkeletonFrame& blended = BlankSpareFrame();
  InterpolateFrames(*frames_.FrameAt(first.Frame1), *frames_.FrameAt(first.Frame2), first.Factor, blended);
  blended.Position().MultiplyAll(first.Weight);
  const bool euler = blended.TransformKind() == sfkEulerAngles;
  TSkeletonFrame own;  // each further entry's interpolation, in storage reused from one to the next
  for (size_t i = 1; i < entries.size(); ++i) {
    const TFrameBlendEntry& entry = entries[i];
    own.Position().ResetCount();
    own.Rotation().ResetCount();
    own.Quaternion().ResetCount();
    InterpolateFrames(*frames_.FrameAt(entry.Frame1), *frames_.FrameAt(entry.Frame2), entry.Factor, own);
    // An entry's extra lists replace its own interpolation one by one: with only ExtraPositions
    // given, its rotations still come from its two frames.
    blended.Position().TranslateItemsByList(entry.ExtraPositions ? *entry.ExtraPositions : own.Position());
    if (euler) blended.Rotation().CombineAngles(entry.ExtraRotations ? *entry.ExtraRotations : own.Rotation(), 1);
    else blended.Quaternion().CombineItems(entry.ExtraQuaternions ? *entry.ExtraQuaternions : own.Quaternion(), 1);
  }
  TakeSpareFrame();
}

void TSkeleton::DeformMeshes(bool normalizeNormals) {
  if (!owner_ || owner_->MeshObjects().Count() == 0) return;
  // The order matters: colliders and skinned meshes both read the global matrices computed here.
  // With no owner or no mesh objects nothing is posed at all, colliders included.
  rootBones_.PrepareGlobalMatrices();
  if (colliders_.Count() > 0) colliders_.AlignColliders();
  TMeshObjectList& meshObjects = owner_->MeshObjects();
  for (int i = 0; i < meshObjects.Count(); ++i)
    if (auto* skeletal = dynamic_cast<TSkeletonMeshObject*>(meshObjects[i])) skeletal->ApplySkeletonFrame(normalizeNormals);
}

// Picks the same pose as CurrentFrame but creates no copy, so it works on a const skeleton.
const TSkeletonFrame* TSkeleton::PoseFrame() const {
  if (currentFrame_) return currentFrame_.get();
  return frames_.Count() > 0 ? frames_.FrameAt(0) : nullptr;
}

// Takes over only the pose, matched by bone number, not the bones or frames. If the other skeleton
// has no pose, this one keeps its own and the meshes are still deformed again.
void TSkeleton::SynchronizeWith(const TSkeleton& other) {
  if (const TSkeletonFrame* frame = other.PoseFrame()) SetCurrentFrame(*frame);
  DeformMeshes(true);
}

void TSkeleton::Clear() {
  // The cache points at the bones freed on the next line; flushing it makes the next lookup
  // rebuild it from the new tree.
  FlushBoneCache();
  rootBones_.Clear();
  frames_.Clear();
  currentFrame_.reset();
  spareFrame_.reset();
  colliders_.Clear();
}

void TSkeleton::Assign(const TPersistent* source) {
  if (!source || source->ClassType() != ClassType()) return TPersistentObject::Assign(source);
  const auto& other = static_cast<const TSkeleton&>(*source);
  if (&other == this) return;
  // Clearing also drops the current pose, which is not copied from the source: the copy starts
  // from its first frame.
  Clear();
  // Each bone under the copy of its parent, met before it.
  std::unordered_map<const TSkeletonBoneList*, TSkeletonBoneList*> copies{{&other.rootBones_, &rootBones_}};
  for (TSkeletonBoneWalk walk(other.rootBones_); const TSkeletonBone* bone = walk.Next();) {
    // The constructor appends the bone to its parent's copy, which then owns it. The map starts
    // with the two root lists, so the parent is already there even for a top-level bone.
    auto* copy = new TSkeletonBone(copies.at(bone->Owner()));
    copy->SetName(bone->Name());
    copy->SetBoneNumber(bone->BoneNumber());
    copy->SetDrawColor(bone->DrawColor());
    copies.emplace(bone, copy);
  }
  for (int i = 0; i < other.frames_.Count(); ++i) (new TSkeletonFrame(&frames_))->Assign(other.frames_.FrameAt(i));
  // Colliders follow the bones of their numbers, found in the copy.
  if (other.colliders_.Count() > 0) colliders_.LoadArchiveFromString(other.colliders_.SaveArchiveToString());
}

void TSkeleton::WriteToArchive(TVirtualWriter& writer) const {
  TPersistentObject::WriteToArchive(writer);
  // Version 1 is used only when there are colliders to store; otherwise the record stays at
  // version 0, which ends after the frames.
  const int version = colliders_.Count() > 0 ? 1 : 0;
  writer.WriteInteger(version);
  rootBones_.WriteToArchive(writer);
  frames_.WriteToArchive(writer);
  if (version == 1) colliders_.WriteToArchive(writer);
}

void TSkeleton::ReadFromArchive(TVirtualReader& reader) {
  TPersistentObject::ReadFromArchive(reader);
  const int version = reader.ReadInteger();
  if (version != 0 && version != 1) RaiseUnknownArchiveVersion(version);
  // Clearing waits until the version is accepted, so an unknown one leaves the skeleton as it was.
  // It also flushes the bone cache, which the colliders' lookup then builds from the bones just
  // read.
  Clear();
  rootBones_.ReadFromArchive(reader);
  frames_.ReadFromArchive(reader);
  if (version == 1) colliders_.ReadFromArchive(reader);
}

}  // namespace kv

// Morph targets and morphable mesh objects.
#include "mesh/morph_target.h"

#include "mesh/owned_items.h"
#include "platform/assertion.h"

namespace kv {

// Holds a mesh object's animation frames and copies or blends them into its live vertex and normal
// lists. Frames sit in an owning list or are made one by one from a source when an index is first
// needed; translating, writing or handing out the whole list makes them all and drops the source.
// Normals can be deferred at two levels, in the frame and in the object showing it, so the source
// has to outlive both.
KV_REGISTER_CLASS(TMeshMorphTarget, TBaseMeshObject)
KV_CLASS_IMPL(TMeshMorphTargetList, TPersistentObjectList)
KV_REGISTER_CLASS(TMorphableMeshObject, TMeshObject)

TMeshMorphTarget::TMeshMorphTarget(TMeshMorphTargetList* owner) : owner_(owner) {
  if (owner_) owner_->AppendItem(this);
}

TMeshMorphTarget::~TMeshMorphTarget() {
  // FreeOwnedItems resets the owner before deleting, so this removal does not disturb a list that
  // is being freed as a whole.
  if (owner_) owner_->Remove(this);
}

void TMeshMorphTarget::DeferNormalsTo(const TMorphTargetSource& source) {
  normalsSource_ = &source;
  DeferNormals();
}

void TMeshMorphTarget::MakeNormals() { normalsSource_->MakeNormals(*this); }

void TMeshMorphTarget::WriteToArchive(TVirtualWriter& writer) const {
  TBaseMeshObject::WriteToArchive(writer);
  writer.WriteInteger(0);
}

void TMeshMorphTarget::ReadFromArchive(TVirtualReader& reader) {
  TBaseMeshObject::ReadFromArchive(reader);
  int version = reader.ReadInteger();
  if (version != 0) RaiseUnknownArchiveVersion(version);
}

void TMeshMorphTargetList::TranslateAll(const TAffineVector3f& delta) {
  for (int i = 0; i < Count(); ++i) TargetAt(i)->TranslateVertices(delta);
}

void TMeshMorphTargetList::Clear() {
  FreeOwnedItems<TMeshMorphTarget>(*this);
}

void TMeshMorphTargetList::ReadFromArchive(TVirtualReader& reader) {
  ReadOwnedItems<TMeshMorphTarget>(*this, reader);
}

void TMorphableMeshObject::CheckTargetIndex(int i) const {
  KV_ASSERT_MSG(i >= 0 && i < TargetCount(), "Morph target index out of range");
}

void TMorphableMeshObject::SetTargetSource(std::unique_ptr<TMorphTargetSource> source) {
  MakeDeferredNormals();  // from the targets about to go
  morphTargets_.Clear();
  targetSource_ = std::move(source);
  sourceCount_ = targetSource_ ? targetSource_->Count() : 0;
}

bool TMorphableMeshObject::TargetMade(int i) const {
  // The count is checked first because TargetCount reports the source's frames while the list
  // itself may still have no slots.
  return i < morphTargets_.Count() && morphTargets_.TargetAt(i);
}

const TMeshMorphTarget& TMorphableMeshObject::FilledTarget(int i) const {
  if (TargetMade(i)) return *morphTargets_.TargetAt(i);
  if (morphTargets_.Count() == 0) morphTargets_.SetCount(sourceCount_);
  // Made without an owner, so the constructor does not append it; if Fill throws, the target is
  // freed and its slot stays empty.
  auto target = std::make_unique<TMeshMorphTarget>();
  targetSource_->Fill(i, *target);
  target->SetOwner(&morphTargets_);
  morphTargets_.WriteItem(i, target.get());
  return *target.release();
}

void TMorphableMeshObject::FillAllTargets() const {
  if (!targetSource_) return;
  // The order matters: targets keep a plain pointer to the source for their normals, and the
  // object's own deferred normals come through FilledTarget, so the source can go only after both.
  for (int i = 0; i < sourceCount_; ++i) FilledTarget(i).MakeDeferredNormals();
  MakeDeferredNormals();
  targetSource_.reset();
}

void TMorphableMeshObject::MorphTo(int i) {
  if (i == 0 && TargetCount() == 0) return;
  CheckTargetIndex(i);
  // Deferred normals would be made from the target shown before, only to be written over.
  if (targetSource_ && !NormalsDeferred() && !TargetMade(i) && targetSource_->FillShown(i, Vertices(), Normals()))
    return InvalidatePreparedArrays();
  const TMeshMorphTarget& target = FilledTarget(i);
  if (target.Vertices().Count() > 0) CopyListItems(Vertices(), target.Vertices());
  // Tested before any call to Normals(), because that read would make the normals at once.
  if (target.NormalsDeferred()) {
    shownTarget_ = i;
    DeferNormals();
  } else if (target.Normals().Count() > 0) {
    AssignNormals(target.Normals());
  }
  InvalidatePreparedArrays();
}

void TMorphableMeshObject::MakeNormals() {
  const TMeshMorphTarget& target = FilledTarget(shownTarget_);
  // Reading the target's normals first resolves the target's own deferral through the source.
  if (target.Normals().Count() > 0) AssignNormals(target.Normals());
}

void TMorphableMeshObject::Lerp(int i1, int i2, float factor) {
  CheckTargetIndex(i1);
  CheckTargetIndex(i2);
  if (factor == 0) return MorphTo(i1);
  if (factor == 1) return MorphTo(i2);
  const TMeshMorphTarget& from = FilledTarget(i1);
  const TMeshMorphTarget& to = FilledTarget(i2);
  if (from.Vertices().Count() > 0) Vertices().InterpolateLists(from.Vertices(), to.Vertices(), factor);
  if (from.Normals().Count() > 0) {
    Normals().InterpolateLists(from.Normals(), to.Normals(), factor);
    // Blending shortens normals: halfway between two perpendicular unit normals the length is
    // about 0.71.
    Normals().NormalizeItems();
  }
  InvalidatePreparedArrays();
}

void TMorphableMeshObject::TranslateVertices(const TAffineVector3f& delta) {
  // A frame made from the source after the move would lack the offset, so all are made first.
  FillAllTargets();
  TMeshObject::TranslateVertices(delta);
  morphTargets_.TranslateAll(delta);
}

void TMorphableMeshObject::Clear() {
  TMeshObject::Clear();  // first: the normals go, so none are made from the targets
  SetTargetSource(nullptr);
}

void TMorphableMeshObject::WriteToArchive(TVirtualWriter& writer) const {
  TMeshObject::WriteToArchive(writer);
  writer.WriteInteger(0);
  MorphTargets().WriteToArchive(writer);
}

void TMorphableMeshObject::ReadFromArchive(TVirtualReader& reader) {
  TMeshObject::ReadFromArchive(reader);
  int version = reader.ReadInteger();
  if (version != 0) RaiseUnknownArchiveVersion(version);
  // TargetCount prefers a source over the list, so one left in place would hide the frames read
  // next.
  SetTargetSource(nullptr);
  morphTargets_.ReadFromArchive(reader);
}

}  // namespace kv

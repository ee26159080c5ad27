// Morph targets: one full set of vertex positions (and normals) per animation frame of a
// vertex-animated mesh object; the object shows a frame by copying a target, or a blend of two.
#pragma once
#include <memory>

#include "mesh/mesh_object.h"

namespace kv {

class TMeshMorphTargetList;
class TMorphableMeshObject;
class TMorphTargetSource;

// One frame; its vertex count equals the mesh object's, normals are empty or one per vertex.
class TMeshMorphTarget : public TBaseMeshObject {
  KV_CLASS(TMeshMorphTarget)
public:
  TMeshMorphTarget() = default;
  // Appends itself to `owner` when given.
  explicit TMeshMorphTarget(TMeshMorphTargetList* owner);
  ~TMeshMorphTarget() override;
  TMeshMorphTargetList* Owner() const { return owner_; }
  void SetOwner(TMeshMorphTargetList* owner) { owner_ = owner; }
  // The normals are made by `source` on their first read; the source must outlive that read.
  void DeferNormalsTo(const TMorphTargetSource& source);
  // The base record, then version 0.
  void WriteToArchive(TVirtualWriter& writer) const override;
  void ReadFromArchive(TVirtualReader& reader) override;

protected:
  void MakeNormals() override;

private:
  TMeshMorphTargetList* owner_ = nullptr;
  const TMorphTargetSource* normalsSource_ = nullptr;
};

// The owning, ordered list of targets; index = frame number.
class TMeshMorphTargetList : public TPersistentObjectList {
  KV_CLASS(TMeshMorphTargetList)
public:
  TMeshMorphTargetList() = default;
  explicit TMeshMorphTargetList(TMorphableMeshObject* owner) : owner_(owner) {}
  ~TMeshMorphTargetList() override { Clear(); }
  TMorphableMeshObject* Owner() const { return owner_; }
  TMeshMorphTarget* TargetAt(int i) const { return static_cast<TMeshMorphTarget*>(ReadItem(i)); }
  void TranslateAll(const TAffineVector3f& delta);
  // Frees every target.
  void Clear();
  // Only morph targets are read; each target's owner becomes this list.
  void ReadFromArchive(TVirtualReader& reader) override;

private:
  TMorphableMeshObject* owner_ = nullptr;
};

// Makes the frames of a morphable mesh object on first use, for formats with many frames of which
// few are ever shown.
class TMorphTargetSource {
public:
  virtual ~TMorphTargetSource() = default;
  virtual int Count() const = 0;
  // Fills the new target i: its name, vertices and normals, or instead of the normals
  // `target.DeferNormalsTo(*this)`, so that MakeNormals makes them when they are first read.
  virtual void Fill(int i, TMeshMorphTarget& target) const = 0;
  // Makes the normals of a target that Fill deferred.
  virtual void MakeNormals(TMeshMorphTarget& target) const { (void)target; }
  // Writes frame i over `vertices` and `normals` (one per vertex, made now) without making a
  // target, and says so; a frame without vertices leaves both lists as they are. False, the lists
  // untouched, when the source only fills whole targets.
  virtual bool FillShown(int i, TAffineVectorList& vertices, TAffineVectorList& normals) const {
    (void)i, (void)vertices, (void)normals;
    return false;
  }
};

// A mesh object with morph targets.
class TMorphableMeshObject : public TMeshObject {
  KV_CLASS(TMorphableMeshObject)
public:
  TMorphableMeshObject() = default;
  explicit TMorphableMeshObject(TMeshObjectList* owner) : TMeshObject(owner) {}
  // Every target, filled from the target source first when there is one.
  TMeshMorphTargetList& MorphTargets() { return FillAllTargets(), morphTargets_; }
  const TMeshMorphTargetList& MorphTargets() const { return FillAllTargets(), morphTargets_; }
  int MorphTargetCount() const override { return TargetCount(); }
  // Replaces the targets by the source's, each made on first use (Lerp makes the frames it shows,
  // MorphTo shows a frame not made yet straight from a source that can, any other access makes all
  // of them); nullptr leaves no targets.
  void SetTargetSource(std::unique_ptr<TMorphTargetSource> source);

  // Copies target i's vertices (and normals, when it has them) into the object; nothing for
  // i = 0 without targets; i must be below the target count (assertion). Normals the target
  // defers are copied when the object's are first read.
  void MorphTo(int i) override;
  // Factor 0 or 1 is MorphTo; otherwise the interpolated vertices and renormalised normals.
  void Lerp(int i1, int i2, float factor) override;
  // Moves the object's vertices and every target's.
  void TranslateVertices(const TAffineVector3f& delta) override;
  void Clear() override;
  // The mesh-object record, then version 0 and the target list.
  void WriteToArchive(TVirtualWriter& writer) const override;
  void ReadFromArchive(TVirtualReader& reader) override;

protected:
  // The normals of the target shown last, deferred by MorphTo.
  void MakeNormals() override;

private:
  int TargetCount() const { return targetSource_ ? sourceCount_ : morphTargets_.Count(); }
  void CheckTargetIndex(int i) const;
  // Whether target i is in the list, made or read.
  bool TargetMade(int i) const;
  // Target i, made by the source when its slot is still empty.
  const TMeshMorphTarget& FilledTarget(int i) const;
  // Makes every target and every deferred normal, then drops the source.
  void FillAllTargets() const;

  // While a source is set, a target not made yet is an empty slot: the list caches the source.
  // It stays empty until the first target is made, then has a slot per source frame, so a load
  // that shows frames without keeping them sets up no slots. Deferred normals, the object's and its
  // targets', exist only while the source is set.
  mutable TMeshMorphTargetList morphTargets_{this};
  mutable std::unique_ptr<TMorphTargetSource> targetSource_;
  int sourceCount_ = 0;  // the source's frame count, while it is set
  int shownTarget_ = 0;  // the target MorphTo showed last
};

}  // namespace kv

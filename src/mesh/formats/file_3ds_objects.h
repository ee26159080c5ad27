// The mesh objects a 3DS file becomes: every mesh and key-framer node is a key-framed object that
// carries its node's tracks and poses itself at any frame of the key-framer (its model matrix places
// the stored vertices, which stay as the file has them). The owner's morph frames are the key-framer's
// frames: showing frame i poses every object at frame i.
#pragma once
#include <string>

#include "core/math/matrix_geometry.h"
#include "core/math/vector_types.h"
#include "mesh/formats/file_3ds_keys.h"
#include "mesh/formats/file_3ds_records.h"
#include "mesh/morph_target.h"

namespace kv {

// A pose: model matrix, colour, target position, spot cut-off, hot spot and roll (104 bytes archived).
struct TGL3DSPoseData {
  TMatrix ModelMatrix = IdentityHmgMatrix;
  TVector4f Color{0, 0, 0, 0};
  TAffineVector3f TargetPos{0, 0, 0};
  float SpotLightCutOff = 0, HotSpot = 0, Roll = 0;
};

// A key-framer node without geometry of its own (and the base of the others).
class TGLFile3DSDummyObject : public TMorphableMeshObject {
  KV_CLASS(TGLFile3DSDummyObject)
public:
  TGLFile3DSDummyObject() = default;
  explicit TGLFile3DSDummyObject(TMeshObjectList* owner) : TMorphableMeshObject(owner) {}

  TGLFile3DSAnimationKeyList& KeyList() { return keyList_; }
  const TGLFile3DSAnimationKeyList& KeyList() const { return keyList_; }
  TGL3DSPoseData& InitialData() { return initial_; }
  const TGL3DSPoseData& CurrentData() const { return current_; }
  TGLFile3DSDummyObject* Parent() const { return parent_; }
  // Links the parent node; a link that would close a loop is refused (no parent).
  void SetParent(TGLFile3DSDummyObject* parent);
  // The frames the owner can show: the key-framer's length (at least every key's frame + 1).
  void SetFrameCount(int count) { frameCount_ = count; }

  // Clears the keys and takes the record's tracks (overrides add them).
  virtual void TakeMotion(const TKFNode3DS& motion);
  // Current data := the pose at `frame` (frames between keys are interpolated).
  virtual void PoseAtFrame(double frame);
  // The node's own transformation at `frame` after its parents' (scale, rotation, position).
  TMatrix NodeMatrixAtFrame(double frame) const;

  // The key-framer frames stand for morph targets.
  int MorphTargetCount() const override;
  void MorphTo(int i) override { PoseAtFrame(i); }
  void Lerp(int i1, int i2, float factor) override;
  // Vertices placed by the current model matrix.
  void Extents(TAffineVector3f& min, TAffineVector3f& max) const override;
  std::unique_ptr<TAffineVectorList> CollectTriangles(TAffineVectorList* texCoords, TAffineVectorList* normals) const override;
  void DrawMesh(TRenderContextInfo& rci) override;

  // Morphable record, then the initial data, the parent's name ("nil" for none, cut to 32
  // characters) and the key lists.
  void WriteToArchive(TVirtualWriter& writer) const override;
  void ReadFromArchive(TVirtualReader& reader) override;
  // The parent's name read from an archive, until it is linked.
  const std::string& PendingParentName() const { return pendingParent_; }

protected:
  TGLFile3DSAnimationKeyList keyList_;
  TGL3DSPoseData initial_, current_;

private:
  TGLFile3DSDummyObject* parent_ = nullptr;
  std::string pendingParent_;
  int frameCount_ = 0;
};

// A 3DS mesh with its node's scale, rotation, position and hide keys; pivot and local frame are
// in its initial matrix.
class TGLFile3DSMeshObject : public TGLFile3DSDummyObject {
  KV_CLASS(TGLFile3DSMeshObject)
public:
  TGLFile3DSMeshObject() = default;
  explicit TGLFile3DSMeshObject(TMeshObjectList* owner) : TGLFile3DSDummyObject(owner) {}
  // The keys of a TKFMesh3DS; the parent is the object of the owner named like the motion's parent.
  void TakeMotion(const TKFNode3DS& motion) override;
};

}  // namespace kv

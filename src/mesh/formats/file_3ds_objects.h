// The mesh objects a 3DS file becomes: every mesh and key-framer node is an object that carries its
// node's tracks as key lists and keeps them in mesh archives, but never applies them: the current
// data stays as the object was made, so a mesh shows its vertices where the file stores them and a
// light or camera stays where its record puts it. The owner's morph frames are the key-framer's
// frames, and every one of them shows that.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/math/matrix_geometry.h"
#include "core/math/vector_types.h"
#include "mesh/formats/file_3ds_keys.h"
#include "mesh/formats/file_3ds_records.h"
#include "mesh/file_3ds_scene_objects.h"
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

  const TGLFile3DSAnimationKeyList& KeyList() const { return keyList_; }
  TGL3DSPoseData& InitialData() { return initial_; }
  const TGL3DSPoseData& CurrentData() const { return current_; }
  TGLFile3DSDummyObject* Parent() const { return parent_; }
  // Links the parent node; a link that would close a loop is refused (no parent).
  void SetParent(TGLFile3DSDummyObject* parent);
  // Links many (child, parent) pairs at once, in time linear in their number: a link that would
  // close a loop is dropped.
  static void LinkParents(std::span<const std::pair<TGLFile3DSDummyObject*, TGLFile3DSDummyObject*>> links);
  // The frames the owner can show: the key-framer's length (at least every key's frame + 1).
  void SetFrameCount(int count) { frameCount_ = count; }

  // Clears the keys and takes the record's tracks, leaving them empty (overrides add them; the
  // record's names and settings stay). The parent the record names is linked by the caller
  // (SetParent), which knows every node's object.
  virtual void TakeMotion(TKFNode3DS& motion);
  // Shows the current data at `frame`: the keys are not applied, so every frame shows the data as
  // made. Lights and cameras put it into their scene objects.
  virtual void PoseAtFrame(double frame);

  // The key-framer frames stand for morph targets.
  int MorphTargetCount() const override;
  void MorphTo(int i) override { PoseAtFrame(i); }
  void Lerp(int i1, int i2, float factor) override {
    (void)i2, (void)factor;
    PoseAtFrame(i1);
  }
  // Vertices placed by the current model matrix (the identity for a mesh: as stored).
  void Extents(TAffineVector3f& min, TAffineVector3f& max) const override;
  std::unique_ptr<TAffineVectorList> CollectTriangles(TAffineVectorList* texCoords, TAffineVectorList* normals) const override;
  void DrawMesh(TRenderContextInfo& rci) override;

  // Morphable record, then the initial data, the parent's name ("nil" for none, cut to 32
  // characters) and the key lists.
  void WriteToArchive(TVirtualWriter& writer) const override;
  void ReadFromArchive(TVirtualReader& reader) override;
  // The parent's name read from an archive (an archive keeps the link by name only).
  const std::string& PendingParentName() const { return pendingParent_; }

protected:
  TGLFile3DSAnimationKeyList keyList_;
  TGL3DSPoseData initial_, current_;

private:
  TGLFile3DSDummyObject* parent_ = nullptr;
  std::string pendingParent_;
  int frameCount_ = 0;
};

// A 3DS mesh with its node's scale, rotation, position, hide and morph keys; pivot and local frame
// are in its initial matrix.
class TGLFile3DSMeshObject : public TGLFile3DSDummyObject {
  KV_CLASS(TGLFile3DSMeshObject)
public:
  TGLFile3DSMeshObject() = default;
  explicit TGLFile3DSMeshObject(TMeshObjectList* owner) : TGLFile3DSDummyObject(owner) {}
  // The keys of a TKFMesh3DS.
  void TakeMotion(TKFNode3DS& motion) override;
};

// A scene object that a 3DS object creates and puts under the mesh scene object. The object frees it
// unless the scene freed it first (it is then no longer a child of the mesh scene object).
class T3DSSceneObjectLink {
public:
  ~T3DSSceneObjectLink() { Release(); }
  TGLBaseSceneObject* Get() const { return object_; }
  // Takes `object` (freeing the one held), not yet in any scene.
  void Reset(TGLBaseSceneObject* object);
  // Puts the object under `parent`.
  void AttachTo(TGLBaseSceneObject* parent);
  // Frees the held object and takes `object`, already a child of `parent`.
  void Adopt(TGLBaseSceneObject* object, TGLBaseSceneObject* parent);
  // The held object, or nullptr when the scene freed it.
  TGLBaseSceneObject* Alive() const;

private:
  void Release();
  TGLBaseSceneObject* object_ = nullptr;
  TGLBaseSceneObject* parent_ = nullptr;
};

// An omni light of the file and the light it drives; its current data is the light's record (a
// mesh archive keeps it as the initial data).
class TGLFile3DSOmniLightObject : public TGLFile3DSDummyObject {
  KV_CLASS(TGLFile3DSOmniLightObject)
public:
  TGLFile3DSOmniLightObject();
  explicit TGLFile3DSOmniLightObject(TMeshObjectList* owner);
  TGLFile3DSLight* Light() const;
  // Puts the light under `owner` and gives it the record's settings.
  virtual void TakeLightRecord(TGLBaseSceneObject* owner, const TLight3DS& light);
  void TakeMotion(TKFNode3DS& motion) override;
  // The light's position and colour from the current data.
  void PoseAtFrame(double frame) override;
  // Then the light's name, cut to 64 characters ("nil" for none).
  void WriteToArchive(TVirtualWriter& writer) const override;
  void ReadFromArchive(TVirtualReader& reader) override;

protected:
  // A light named in an archive, taken from the mesh scene object's children once it is there.
  void ResolvePendingLight();
  void TakeColorAndPosition(TKFOmni3DS& motion);
  T3DSSceneObjectLink light_;
  std::string pendingLight_;
};

// A spot light: the omni light's keys and its target, hot spot and fall-off keys; the light's
// target, cut-off and hot spot from the current data.
class TGLFile3DSSpotLightObject : public TGLFile3DSOmniLightObject {
  KV_CLASS(TGLFile3DSSpotLightObject)
public:
  using TGLFile3DSOmniLightObject::TGLFile3DSOmniLightObject;
  void TakeLightRecord(TGLBaseSceneObject* owner, const TLight3DS& light) override;
  void TakeMotion(TKFNode3DS& motion) override;
  void PoseAtFrame(double frame) override;
};

// A camera of the file with its target object, placed by the current data (the camera's record);
// it carries the node's position, roll and target keys.
class TGLFile3DSCameraObject : public TGLFile3DSDummyObject {
  KV_CLASS(TGLFile3DSCameraObject)
public:
  TGLFile3DSCameraObject();
  explicit TGLFile3DSCameraObject(TMeshObjectList* owner);
  TGLFile3DSCamera* Camera() const;
  TGLBaseSceneObject* Target() const { return target_.Alive(); }
  void TakeCameraRecord(TGLBaseSceneObject* owner, const TCamera3DS& camera);
  void TakeMotion(TKFNode3DS& motion) override;
  void PoseAtFrame(double frame) override;
  void WriteToArchive(TVirtualWriter& writer) const override;
  void ReadFromArchive(TVirtualReader& reader) override;

private:
  T3DSSceneObjectLink target_, camera_;  // the camera goes first: it points at the target
  std::string pendingCamera_;
};

}  // namespace kv

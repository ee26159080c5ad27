// Scene objects that carry 3D Studio notions into the scene graph: a light aimed at a target point,
// a camera with a target position, and a free form and an actor that keep their mesh objects in
// the component stream ("MeshObjectsData"); the free form also turns and scales its meshes by its
// own 3DS rotation and scale.
#pragma once
#include <memory>

#include "core/persist/coordinates.h"
#include "core/scene/camera.h"
#include "core/scene/light_source.h"
#include "mesh/actor.h"
#include "mesh/base_mesh.h"

namespace kv {

// A light whose spot direction points from its position to SpotTargetPos.
class TGLFile3DSLight : public TGLLightSource {
  KV_CLASS(TGLFile3DSLight)
public:
  explicit TGLFile3DSLight(TComponent* owner = nullptr);
  ~TGLFile3DSLight() override;
  // (0, 0, 0, 0) at creation; a change re-aims the spot.
  TGLCoordinates* SpotTargetPos() const { return spotTargetPos_.get(); }
  float HotSpot() const { return hotSpot_; }
  void SetHotSpot(float v) { hotSpot_ = v; }
  // The light's colour multiplier (spelled as the tool stores it).
  float Multipler() const { return multipler_; }
  void SetMultipler(float v) { multipler_ = v; }
  // After the light's own handling, a change of Position or SpotTargetPos sets SpotDirection to
  // the unit vector from the position to the target.
  void CoordinateVectorChanged(TGLCoordinates* coordinates) override;

private:
  std::unique_ptr<TGLCoordinates> spotTargetPos_;
  float hotSpot_ = 1, multipler_ = 1;
};

// A camera that stores a target position beside its target object.
class TGLFile3DSCamera : public TGLCamera {
  KV_CLASS(TGLFile3DSCamera)
public:
  explicit TGLFile3DSCamera(TComponent* owner = nullptr);
  ~TGLFile3DSCamera() override;
  // (0, 0, 0, 0) at creation; stored only.
  TGLCoordinates* CameraTargetPos() const { return cameraTargetPos_.get(); }

private:
  std::unique_ptr<TGLCoordinates> cameraTargetPos_;
};

// An actor whose mesh objects are stored in the component stream.
class TGLFile3DSActor : public TGLActor {
  KV_CLASS(TGLFile3DSActor)
public:
  using TGLActor::TGLActor;
  // "MeshObjectsData": the mesh-object list's archive.
  void DefineProperties(TFiler& filer) override;
};

// A free form whose meshes are turned by S_Rot3DS then Rot3DS (axis x, y, z and angle w in radians)
// and scaled by Scale3DS, under a reference matrix applied to the meshes only.
class TGLFile3DSFreeForm : public TGLFreeForm {
  KV_CLASS(TGLFile3DSFreeForm)
public:
  explicit TGLFile3DSFreeForm(TComponent* owner = nullptr);
  ~TGLFile3DSFreeForm() override;
  TGLCoordinates4* S_Rot3DS() const { return sRot3DS_.get(); }
  TGLCoordinates4* Rot3DS() const { return rot3DS_.get(); }
  TGLCoordinates4* Scale3DS() const { return scale3DS_.get(); }
  const TMatrix& RefMatrix() const { return refMat_; }
  void SetRefMatrix(const TMatrix& m) { refMat_ = m; }
  const TMatrix& RotationMatrix() const { return transfMat_; }
  const TMatrix& ScaleMatrix() const { return scaleMat_; }
  // Rotation x scale x the parent's (when it is a 3DS free form), as of the last draw.
  const TMatrix& AccumulatedMatrix() const { return accumulated_; }

  // Turns and scales the current matrix, then draws the meshes under the reference matrix.
  void EmitGeometry(TRenderContextInfo& rci) override;
  TVector4f HalfExtentsUnscaled() override;
  TVector4f CenterAbsolutePosition() override;
  // A change of the three 3DS coordinates rebuilds the rotation and scale matrices.
  void CoordinateVectorChanged(TGLCoordinates* coordinates) override;
  // "MeshObjectsData": reference matrix, S_Rot3DS, Rot3DS, Scale3DS, then the mesh-object archive.
  void DefineProperties(TFiler& filer) override;

private:
  // The mesh extents placed by reference x accumulated matrix.
  void PlacedExtents(TAffineVector3f& min, TAffineVector3f& max) const;

  std::unique_ptr<TGLCoordinates4> sRot3DS_, rot3DS_, scale3DS_;
  TMatrix refMat_ = IdentityHmgMatrix, transfMat_ = IdentityHmgMatrix, scaleMat_ = IdentityHmgMatrix;
  TMatrix accumulated_ = IdentityHmgMatrix;
};

}  // namespace kv

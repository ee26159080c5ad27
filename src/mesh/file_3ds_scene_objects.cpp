// 3DS scene objects: the aimed light, the camera with a target position, and the stored actor and
// free form.
#include "mesh/file_3ds_scene_objects.h"

#include <GL/gl.h>

#include <cmath>

#include "core/gl/gl_binding.h"
#include "core/math/matrix_geometry.h"
#include "core/math/quaternion.h"
#include "core/persist/binary_archive.h"
#include "platform/binary_properties.h"

namespace kv {

// Gives scene objects the aiming, placement and storage that 3DS data needs. The light turns a
// change of position or target into a spot direction, while the camera only holds its target. The
// free form turns a change of its rotation or scale coordinates into matrices; drawing applies
// these and records their product with the parent's, which the extents then read, so extents
// follow the latest draw. Actor and free form share one helper that streams the mesh objects, and
// the free form puts its matrix and coordinates ahead of them.
KV_CLASS_IMPL(TGLFile3DSLight, TGLLightSource)
KV_CLASS_IMPL(TGLFile3DSCamera, TGLCamera)
KV_CLASS_IMPL(TGLFile3DSActor, TGLActor)
KV_CLASS_IMPL(TGLFile3DSFreeForm, TGLFreeForm)

// ---- light

TGLFile3DSLight::TGLFile3DSLight(TComponent* owner)
    : TGLLightSource(owner), spotTargetPos_(std::make_unique<TGLCoordinates>(this, TVector4f{0, 0, 0, 0}, csPoint)) {}

TGLFile3DSLight::~TGLFile3DSLight() = default;

void TGLFile3DSLight::CoordinateVectorChanged(TGLCoordinates* coordinates) {
  TGLLightSource::CoordinateVectorChanged(coordinates);
  // Other coordinates, the spot direction among them, stop here, so setting the direction below
  // does not start another aiming.
  if (coordinates != Position() && coordinates != spotTargetPos_.get()) return;
  const TAffineVector3f d = VectorSubtractAffine(spotTargetPos_->AsAffineVector(), Position()->AsAffineVector());
  const TAffineVector3f unit = VectorNormalizeAffine(d);
  SetSpotDirection({unit.x, unit.y, unit.z, 0});
}

// ---- camera

TGLFile3DSCamera::TGLFile3DSCamera(TComponent* owner)
    : TGLCamera(owner), cameraTargetPos_(std::make_unique<TGLCoordinates>(this, TVector4f{0, 0, 0, 0}, csPoint)) {}

TGLFile3DSCamera::~TGLFile3DSCamera() = default;

// ---- stored mesh objects

namespace {

// Both callbacks hold `objects` by reference, so the list must outlive the filer's use of them. A
// null header proc means the archive starts at the first byte.
void DefineMeshObjectsData(TFiler& filer, TMeshObjectList& objects, const TStreamProc& readHeader,
                           const TStreamProc& writeHeader) {
  filer.DefineBinaryProperty(
      "MeshObjectsData",
      [&objects, readHeader](TStream& stream) {
        // The header must take exactly the bytes its writer put out, as the archive is read from
        // wherever it stops.
        if (readHeader) readHeader(stream);
        TBinaryReader reader(stream);
        objects.ReadFromArchive(reader);
      },
      [&objects, writeHeader](TStream& stream) {
        if (writeHeader) writeHeader(stream);
        TBinaryWriter writer(stream);
        objects.WriteToArchive(writer);
      },
      true);
}

// The rotation of an axis-angle (x, y, z, angle): the axis scaled to sin(angle / 2), cos(angle / 2).
TQuaternion4f AxisAngleQuaternion(const TVector4f& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length == 0) return IdentityQuaternion;
  // Dividing by the length lets the axis have any size: (0, 0, 2, pi) has length 2, so s is 1/2
  // and the result (0, 0, 1, 0).
  const float s = std::sin(v.w / 2) / length;
  return {v.x * s, v.y * s, v.z * s, std::cos(v.w / 2)};
}

// The matrix of a unit quaternion, as the 3DS tools lay it out.
TMatrix QuaternionMatrix3DS(const TQuaternion4f& q) {
  const float xx = 2 * q.x * q.x, yy = 2 * q.y * q.y, zz = 2 * q.z * q.z;
  const float xy = 2 * q.x * q.y, xz = 2 * q.x * q.z, yz = 2 * q.y * q.z;
  const float wx = 2 * q.w * q.x, wy = 2 * q.w * q.y, wz = 2 * q.w * q.z;
  // A quarter turn about z has zz = wz = 1, so the first row is (0, -1, 0); OpenGL reads it as a
  // column and sends x to -y.
  return {{{1 - (yy + zz), xy - wz, xz + wy, 0},
           {xy + wz, 1 - (zz + xx), yz - wx, 0},
           {xz - wy, yz + wx, 1 - (yy + xx), 0},
           {0, 0, 0, 1}}};
}

}  // namespace

// Written without a header, so this data and the free form's are not interchangeable despite the
// shared property name.
void TGLFile3DSActor::DefineProperties(TFiler& filer) {
  TGLActor::DefineProperties(filer);
  DefineMeshObjectsData(filer, MeshObjects(), nullptr, nullptr);
}

// ---- free form

TGLFile3DSFreeForm::TGLFile3DSFreeForm(TComponent* owner)
    : TGLFreeForm(owner),
      sRot3DS_(std::make_unique<TGLCoordinates4>(this, TVector4f{1, 0, 0, 0}, csUnknown)),
      rot3DS_(std::make_unique<TGLCoordinates4>(this, TVector4f{1, 0, 0, 0}, csUnknown)),
      scale3DS_(std::make_unique<TGLCoordinates4>(this, TVector4f{1, 1, 1, 0}, csUnknown)) {
  SetObjectStyle(ObjectStyle() | osDirectDraw);
}

TGLFile3DSFreeForm::~TGLFile3DSFreeForm() = default;

void TGLFile3DSFreeForm::CoordinateVectorChanged(TGLCoordinates* coordinates) {
  if (coordinates != sRot3DS_.get() && coordinates != rot3DS_.get() && coordinates != scale3DS_.get()) {
    TGLFreeForm::CoordinateVectorChanged(coordinates);
    return;
  }
  TQuaternion4f q = QuaternionProduct(AxisAngleQuaternion(sRot3DS_->AsVector()), AxisAngleQuaternion(rot3DS_->AsVector()));
  // QuaternionMatrix3DS holds for unit length only; rounding in the product would otherwise add
  // scale to the rotation.
  QuaternionNormalizeInPlace(q);
  transfMat_ = QuaternionMatrix3DS(q);
  MatrixOrthonormalizeInPlace(transfMat_);
  scaleMat_ = CreateScaleMatrixAffine(scale3DS_->AsAffineVector());
  StructureChanged();
}

void TGLFile3DSFreeForm::EmitGeometry(TRenderContextInfo& rci) {
  // Rotation and scale go on outside the push, so they stay on the current matrix after the
  // return; only the reference matrix is popped.
  GL->glMultMatrixf(&transfMat_[0].x);
  GL->glMultMatrixf(&scaleMat_[0].x);
  GL->glPushMatrix();
  GL->glMultMatrixf(&refMat_[0].x);
  TGLFreeForm::EmitGeometry(rci);
  GL->glPopMatrix();
  const auto* parent = dynamic_cast<const TGLFile3DSFreeForm*>(Parent());
  // The parent's product dates from its own last EmitGeometry, so the parent has to be drawn first
  // for this one to be current.
  accumulated_ = MatrixMultiply(transfMat_, MatrixMultiply(scaleMat_, parent ? parent->accumulated_ : IdentityHmgMatrix));
}

void TGLFile3DSFreeForm::PlacedExtents(TAffineVector3f& min, TAffineVector3f& max) const {
  MeshObjects().Extents(min, max);
  const TMatrix m = MatrixMultiply(refMat_, accumulated_);
  // An infinite corner skips the transform, where infinity times a zero element would give NaN;
  // the test below then leaves both corners as they were.
  const TAffineVector3f placedMin = std::isinf(min.x) ? min : VectorTransformAffine(min, m);
  const TAffineVector3f placedMax = std::isinf(max.x) ? max : VectorTransformAffine(max, m);
  // A file's matrices beyond the floats (or not numbers) place nothing: the extents stay the
  // meshes' own rather than put infinities or NaNs into the scene's.
  auto finite = [](const TAffineVector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
  if (finite(placedMin) && finite(placedMax)) min = placedMin, max = placedMax;
}

// Halved before the difference and the sum, which could pass the largest float.
TVector4f TGLFile3DSFreeForm::HalfExtentsUnscaled() {
  TAffineVector3f min, max;
  PlacedExtents(min, max);
  // With x from -2 to 4 this gives 2 - (-1) = 3; the centre below gives 2 + (-1) = 1.
  return {max.x / 2 - min.x / 2, max.y / 2 - min.y / 2, max.z / 2 - min.z / 2, 0};
}

TVector4f TGLFile3DSFreeForm::CenterAbsolutePosition() {
  TAffineVector3f min, max;
  PlacedExtents(min, max);
  return LocalToWorld({max.x / 2 + min.x / 2, max.y / 2 + min.y / 2, max.z / 2 + min.z / 2, 1});
}

void TGLFile3DSFreeForm::DefineProperties(TFiler& filer) {
  TGLFreeForm::DefineProperties(filer);
  auto readHeader = [this](TStream& stream) {
    stream.ReadBuffer(&refMat_, sizeof refMat_);
    // The order must match the writer's loop, since nothing in the stream tells the three vectors
    // apart.
    for (TGLCoordinates4* c : {sRot3DS_.get(), rot3DS_.get(), scale3DS_.get()}) {
      TVector4f v;
      stream.ReadBuffer(&v, sizeof v);
      c->SetAsVector(v);
    }
  };
  auto writeHeader = [this](TStream& stream) {
    stream.WriteBuffer(&refMat_, sizeof refMat_);
    for (TGLCoordinates4* c : {sRot3DS_.get(), rot3DS_.get(), scale3DS_.get()}) stream.WriteBuffer(&c->AsVector(), sizeof(TVector4f));
  };
  DefineMeshObjectsData(filer, MeshObjects(), readHeader, writeHeader);
}

}  // namespace kv

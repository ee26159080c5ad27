// Key-framed 3DS mesh objects: posing, placed geometry and archives.
#include "mesh/formats/file_3ds_objects.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

#include "core/gl/gl_binding.h"
#include "core/math/matrix_geometry.h"
#include "core/math/quaternion.h"
#include "core/persist/binary_archive.h"

namespace kv {

KV_CLASS_IMPL(TGLFile3DSDummyObject, TMorphableMeshObject)
KV_CLASS_IMPL(TGLFile3DSMeshObject, TGLFile3DSDummyObject)

namespace {

constexpr size_t kPoseBytes = 104;
constexpr size_t kParentNameLength = 32;

void PoseToBytes(const TGL3DSPoseData& pose, uint8_t* out) {
  std::memcpy(out, &pose.ModelMatrix, 64);
  std::memcpy(out + 64, &pose.Color, 16);
  std::memcpy(out + 80, &pose.TargetPos, 12);
  const float rest[] = {pose.SpotLightCutOff, pose.HotSpot, pose.Roll};
  std::memcpy(out + 92, rest, 12);
}

void PoseFromBytes(const uint8_t* in, TGL3DSPoseData& pose) {
  std::memcpy(&pose.ModelMatrix, in, 64);
  std::memcpy(&pose.Color, in + 64, 16);
  std::memcpy(&pose.TargetPos, in + 80, 12);
  float rest[3];
  std::memcpy(rest, in + 92, 12);
  pose.SpotLightCutOff = rest[0], pose.HotSpot = rest[1], pose.Roll = rest[2];
}

bool IsIdentity(const TMatrix& m) { return MatrixIsEqual(m, IdentityHmgMatrix); }

}  // namespace

void TGLFile3DSDummyObject::SetParent(TGLFile3DSDummyObject* parent) {
  for (const TGLFile3DSDummyObject* p = parent; p; p = p->parent_)
    if (p == this) parent = nullptr;
  parent_ = parent;
}

void TGLFile3DSDummyObject::TakeMotion(const TKFNode3DS& motion) {
  (void)motion;
  keyList_.Clear();
}

TMatrix TGLFile3DSDummyObject::NodeMatrixAtFrame(double frame) const {
  TMatrix m = IdentityHmgMatrix;
  for (const TGLFile3DSDummyObject* node = this; node; node = node->parent_) {
    const TGLFile3DSAnimationKeyList& keys = node->keyList_;
    TMatrix local = IdentityHmgMatrix;
    if (const TGLFile3DSAnimationKeys* scale = keys.Find(kkScale); scale && scale->Count() > 0) {
      TAffineVector3f s;
      scale->Interpolate(frame, &s.x);
      local = CreateScaleMatrixAffine(s);
    }
    if (const TGLFile3DSAnimationKeys* rotation = keys.Find(kkRotation); rotation && rotation->Count() > 0)
      local = MatrixMultiply(local, QuaternionToRotationMatrix(rotation->RotationAt(frame)));
    if (const TGLFile3DSAnimationKeys* position = keys.Find(kkPosition); position && position->Count() > 0) {
      TAffineVector3f p;
      position->Interpolate(frame, &p.x);
      local = MatrixMultiply(local, CreateTranslationMatrixAffine(p));
    }
    m = MatrixMultiply(m, local);
  }
  return m;
}

void TGLFile3DSDummyObject::PoseAtFrame(double frame) {
  if (keyList_.Count() == 0) return;  // a node without motion shows its vertices as stored
  if (!pendingParent_.empty() && Owner())  // a parent named in an archive, linked once its list holds it
    if (auto* parent = dynamic_cast<TGLFile3DSDummyObject*>(Owner()->FindByName(pendingParent_))) {
      SetParent(parent);
      pendingParent_.clear();
    }
  current_.ModelMatrix = MatrixMultiply(initial_.ModelMatrix, NodeMatrixAtFrame(frame));
  if (const TGLFile3DSAnimationKeys* hide = keyList_.Find(kkHide)) SetVisible(hide->VisibleAt(frame));
}

int TGLFile3DSDummyObject::MorphTargetCount() const {
  return std::max({frameCount_, keyList_.LastFrame() + 1, TMorphableMeshObject::MorphTargetCount()});
}

void TGLFile3DSDummyObject::Lerp(int i1, int i2, float factor) {
  // Between neighbouring frames the pose follows the splines; across a wrap it jumps at half way.
  if (i2 == i1 + 1) PoseAtFrame(i1 + double(factor));
  else PoseAtFrame(factor < 0.5f ? i1 : i2);
}

void TGLFile3DSDummyObject::Extents(TAffineVector3f& min, TAffineVector3f& max) const {
  if (IsIdentity(current_.ModelMatrix)) return TMorphableMeshObject::Extents(min, max);
  min = {1e30f, 1e30f, 1e30f}, max = {-1e30f, -1e30f, -1e30f};
  if (Vertices().Count() == 0) {
    min = {INFINITY, INFINITY, INFINITY}, max = {-INFINITY, -INFINITY, -INFINITY};
    return;
  }
  for (int i = 0; i < Vertices().Count(); ++i) {
    const TAffineVector3f v = VectorTransformAffine(Vertices()[i], current_.ModelMatrix);
    for (int c = 0; c < 3; ++c) min[c] = std::min(min[c], v[c]), max[c] = std::max(max[c], v[c]);
  }
}

std::unique_ptr<TAffineVectorList> TGLFile3DSDummyObject::CollectTriangles(TAffineVectorList* texCoords,
                                                                           TAffineVectorList* normals) const {
  std::unique_ptr<TAffineVectorList> triangles = TMorphableMeshObject::CollectTriangles(texCoords, normals);
  if (triangles->Count() == 0 || IsIdentity(current_.ModelMatrix)) return triangles;
  for (int i = 0; i < triangles->Count(); ++i) triangles->List()[i] = VectorTransformAffine(triangles->List()[i], current_.ModelMatrix);
  if (normals) {
    TMatrix rotation = current_.ModelMatrix;
    rotation[3] = {0, 0, 0, 1};
    for (int i = 0; i < normals->Count(); ++i)
      normals->List()[i] = VectorNormalizeAffine(VectorTransformAffine(normals->List()[i], rotation));
  }
  return triangles;
}

void TGLFile3DSDummyObject::DrawMesh(TRenderContextInfo& rci) {
  if (IsIdentity(current_.ModelMatrix)) return TMorphableMeshObject::DrawMesh(rci);
  GL->glPushMatrix();
  GL->glMultMatrixf(&current_.ModelMatrix[0].x);
  TMorphableMeshObject::DrawMesh(rci);
  GL->glPopMatrix();
}

void TGLFile3DSDummyObject::WriteToArchive(TVirtualWriter& writer) const {
  TMorphableMeshObject::WriteToArchive(writer);
  uint8_t pose[kPoseBytes];
  PoseToBytes(initial_, pose);
  writer.Write(pose, kPoseBytes);
  const std::string parent = parent_ ? parent_->Name() : pendingParent_;
  writer.WriteString(parent.empty() ? "nil" : parent.substr(0, kParentNameLength));
  keyList_.WriteToArchive(writer);
}

void TGLFile3DSDummyObject::ReadFromArchive(TVirtualReader& reader) {
  TMorphableMeshObject::ReadFromArchive(reader);
  uint8_t pose[kPoseBytes];
  reader.Read(pose, kPoseBytes);
  PoseFromBytes(pose, initial_);
  const std::string parent = reader.ReadString();
  pendingParent_ = parent == "nil" ? std::string() : parent.substr(0, 64);
  parent_ = nullptr;
  keyList_.ReadFromArchive(reader);
  current_ = TGL3DSPoseData();  // posed on the first frame shown, when the parents are all read
}

void TGLFile3DSMeshObject::TakeMotion(const TKFNode3DS& node) {
  TGLFile3DSDummyObject::TakeMotion(node);
  const auto& motion = static_cast<const TKFMesh3DS&>(node);
  keyList_.Add(kkScale, motion.Scale);
  keyList_.Add(kkRotation, motion.Rot);
  keyList_.Add(kkPosition, motion.Pos);
  if (motion.Hide.Count() > 0) keyList_.Add(kkHide, motion.Hide);
  if (!motion.Parent.empty() && Owner())
    SetParent(dynamic_cast<TGLFile3DSDummyObject*>(Owner()->FindByName(motion.Parent)));
  for (int c = 0; c < 3; ++c) initial_.ModelMatrix[3][c] -= motion.Pivot[c];
  PoseAtFrame(0);
}

}  // namespace kv

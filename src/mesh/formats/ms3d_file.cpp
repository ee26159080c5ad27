// Reading MilkShape 3D models.
#include "mesh/formats/ms3d_file.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/material/lib_material.h"
#include "core/material/material.h"
#include "core/material/material_library.h"
#include "core/persist/byte_reader.h"
#include "mesh/actor.h"
#include "mesh/face_group.h"
#include "mesh/formats/binary_fields.h"
#include "mesh/formats/skeleton_building.h"
#include "mesh/skeleton_mesh_object.h"
#include "platform/assertion.h"
#include "platform/text_utils.h"

namespace kv {

KV_CLASS_IMPL(TGLMS3DVectorFile, TVectorFile)

namespace {

constexpr size_t kVertexSize = 15, kTriangleSize = 70, kMaterialSize = 361, kJointSize = 93, kKeySize = 16;

[[noreturn]] void FailMS3D(const std::string& message) { FailModelData("MS3D", message); }

TVector4f ReadColor(TByteReader& r) {
  const TAffineVector3f rgb = ReadVector(r);
  return {rgb.x, rgb.y, rgb.z, ReadFloat(r)};
}

// A count of records of `recordSize` bytes that must all lie in the data left.
int ReadCount(TByteReader& r, size_t recordSize, const char* what) {
  const int count = r.U16();
  if (size_t(count) * recordSize > r.Left()) FailMS3D(Format("%d %s records run past the end of the file", count, what));
  return count;
}

// One group while reading: its triangle numbers stay in the file's bytes, each checked.
struct TMS3DGroup {
  std::string Name;
  const uint8_t* TriangleIndices = nullptr;  // TriangleCount little-endian 16-bit numbers
  size_t TriangleCount = 0;
  int MaterialIndex = -1;
};

struct TMS3DMaterial {
  std::string Name, Texture;
  TVector4f Ambient, Diffuse, Specular, Emissive;
  float Shininess = 0, Transparency = 1;
};

struct TMS3DJoint {
  std::string Name, ParentName;
  TAffineVector3f Rotation, Position;
  std::vector<TAffineVector3f> RotationKeys, TranslationKeys;
};

// M for Euler angles (p, q, r): Rx(p) x Ry(q) x Rz(r).
TMatrix EulerMatrix(const TAffineVector3f& a) {
  return MatrixMultiply(MatrixMultiply(CreateRotationMatrixX(a.x), CreateRotationMatrixY(a.y)), CreateRotationMatrixZ(a.z));
}

class TMS3DReader {
public:
  TMS3DReader(TGLMS3DVectorFile& file, TByteReader& r) : file_(file), mesh_(*file.Owner()), r_(r), actor_(OwnerActor(file)) {}

  void Read() {
    r_.Skip(10);  // identifier, not checked
    const int32_t version = r_.I32();
    KV_ASSERT_MSG(version == 4, Format("The MilkShape3D importer can only handle MS3D files of version 4, this is version %d",
                                       version).c_str());
    if (actor_) {
      auto* skeletal = new TSkeletonMeshObject(&mesh_.MeshObjects());
      skeletal->SetBoneSlotsPerVertex(1);
      object_ = skeletal;
    } else {
      object_ = new TMeshObject(&mesh_.MeshObjects());
    }
    object_->SetMode(moFaceGroups);
    ReadVertices();
    ReadTriangles();
    ReadGroups();
    ReadMaterials();
    r_.Skip(4 + 4 + 4);  // frames per second, current time, total frames: not used
    ReadJoints();
    if (actor_ && !joints_.empty()) BuildSkeleton();
  }

private:
  void ReadVertices() {
    const int count = ReadCount(r_, kVertexSize, "vertex");
    vertexCount_ = count;
    const uint8_t* p = r_.Take(size_t(count) * kVertexSize);
    TAffineVector3f* vertices = AppendForFilling(object_->Vertices(), count);
    auto* skeletal = dynamic_cast<TSkeletonMeshObject*>(object_);
    TVertexBoneWeight* bones = skeletal ? skeletal->AppendVertexBonesForFilling(count) : nullptr;
    const int slots = skeletal ? skeletal->BoneSlotsPerVertex() : 0;
    // Flags (1 byte), position, bone, reference count (1 byte).
    for (int i = 0; i < count; ++i, p += kVertexSize) {
      vertices[i] = VectorAt(p + 1);
      if (bones) bones[size_t(i) * size_t(slots)] = {int8_t(p[13]), 1};
    }
  }

  // The triangle records stay in the file's bytes, read again by the groups naming them: flags
  // (2 bytes), three vertices, three normals, three s, three t, smoothing group and group index (a
  // byte each).
  void ReadTriangles() {
    triangleCount_ = size_t(ReadCount(r_, kTriangleSize, "triangle"));
    triangles_ = r_.Take(triangleCount_ * kTriangleSize);
    // The largest vertex number first, without branches; the triangles are looked at one by one
    // only to name a bad one.
    uint16_t largest = 0;
    for (size_t t = 0; t < triangleCount_; ++t)
      for (int k = 0; k < 3; ++k) largest = std::max(largest, U16At(triangles_ + t * kTriangleSize + 2 + 2 * k));
    if (largest < vertexCount_) return;
    for (size_t t = 0; t < triangleCount_; ++t)
      for (int k = 0; k < 3; ++k)
        if (const uint16_t vertex = U16At(triangles_ + t * kTriangleSize + 2 + 2 * k); vertex >= vertexCount_)
          FailMS3D(Format("triangle %d names vertex %d of %d", int(t), vertex, vertexCount_));
  }

  void ReadGroups() {
    groups_.resize(size_t(ReadCount(r_, 1 + 32 + 2 + 1, "group")));
    for (size_t g = 0; g < groups_.size(); ++g) {
      TMS3DGroup& group = groups_[g];
      r_.Skip(1);  // flags
      group.Name = ReadFixedName(r_, 32);
      group.TriangleCount = size_t(ReadCount(r_, 2, "group triangle"));
      group.TriangleIndices = r_.Take(group.TriangleCount * 2);
      for (size_t i = 0; i < group.TriangleCount; ++i)
        if (const uint16_t index = U16At(group.TriangleIndices + 2 * i); index >= triangleCount_)
          FailMS3D(Format("group '%s' names triangle %d of %d", group.Name.c_str(), index, int(triangleCount_)));
      group.MaterialIndex = int8_t(r_.U8());
    }
    // Each triangle the groups name adds a normal and a texture coordinate per corner, once: a
    // triangle record takes 70 file bytes, so this is bounded by the file.
    firstCorner_.assign(triangleCount_, kNotNamed);
    size_t named = 0;
    std::vector<bool> seen(triangleCount_);
    for (const TMS3DGroup& group : groups_)
      for (size_t i = 0; i < group.TriangleCount; ++i)
        if (const uint16_t index = U16At(group.TriangleIndices + 2 * i); !seen[index]) seen[index] = true, ++named;
    ReserveForFilling(object_->Normals(), int(named * 3));
    ReserveForFilling(object_->TexCoords(), int(named * 3));
    std::vector<const TMS3DGroup*> unmaterialed;
    for (const TMS3DGroup& group : groups_)
      if (group.MaterialIndex == -1) unmaterialed.push_back(&group);
    if (!unmaterialed.empty()) AddGroups(SharedGroup(), unmaterialed);
  }

  // The face group of the groups without material, made at the first of them.
  TFGVertexNormalTexIndexList& SharedGroup() {
    if (!shared_) shared_ = new TFGVertexNormalTexIndexList(&object_->FaceGroups());
    return *shared_;
  }

  // The triangles of the groups in order, read from the file's records. Normals and texture
  // coordinates are stored per corner of a triangle record, the first time a group names it: the
  // two lists grow together, so one index serves both, and a triangle named again (a file may name
  // one 65,535 times) costs only its indices. Every list is written straight into its sized block.
  void AddGroups(TFGVertexNormalTexIndexList& faceGroup, const std::vector<const TMS3DGroup*>& groups) {
    int corners = 0, newCorners = 0;
    const int firstNew = object_->Normals().Count();
    for (const TMS3DGroup* group : groups)
      for (size_t i = 0; i < group->TriangleCount; ++i) {
        corners += 3;
        if (int& first = firstCorner_[U16At(group->TriangleIndices + 2 * i)]; first == kNotNamed) {
          first = firstNew + newCorners;
          newCorners += 3;
        }
      }
    TAffineVector3f* normal = AppendForFilling(object_->Normals(), newCorners);
    TAffineVector3f* texCoord = AppendForFilling(object_->TexCoords(), newCorners);
    int* vertexIndex = AppendForFilling(faceGroup.VertexIndices(), corners);
    int* normalIndex = AppendForFilling(faceGroup.NormalIndices(), corners);
    int* texCoordIndex = AppendForFilling(faceGroup.TexCoordIndices(), corners);
    // First namings come in the order the count above met them, so the one due next is written.
    int written = firstNew;
    for (const TMS3DGroup* group : groups)
      for (size_t i = 0; i < group->TriangleCount; ++i) {
        const uint16_t index = U16At(group->TriangleIndices + 2 * i);
        const uint8_t* tri = triangles_ + size_t(index) * kTriangleSize;
        const int first = firstCorner_[index];
        const bool due = first == written;
        for (int k = 0; k < 3; ++k) {
          if (due) {
            *normal++ = VectorAt(tri + 8 + 12 * k);
            *texCoord++ = {FloatAt(tri + 44 + 4 * k), -FloatAt(tri + 56 + 4 * k), 0};
          }
          *vertexIndex++ = U16At(tri + 2 + 2 * k);
          *normalIndex++ = *texCoordIndex++ = first + k;
        }
        if (due) written += 3;
      }
  }

  void ReadMaterials() {
    const int count = ReadCount(r_, kMaterialSize, "material");
    TGLMaterialLibrary* library = mesh_.MaterialLibrary();
    // The groups of each material in group order, so each material passes over its own groups only.
    std::vector<std::vector<const TMS3DGroup*>> groupsOfMaterial{size_t(count)};
    for (const TMS3DGroup& group : groups_)
      if (group.MaterialIndex >= 0 && group.MaterialIndex < count) groupsOfMaterial[size_t(group.MaterialIndex)].push_back(&group);
    for (int i = 0; i < count; ++i) {
      TMS3DMaterial m;
      m.Name = ReadFixedName(r_, 32);
      m.Ambient = ReadColor(r_), m.Diffuse = ReadColor(r_), m.Specular = ReadColor(r_), m.Emissive = ReadColor(r_);
      m.Shininess = ReadFloat(r_);
      m.Transparency = ReadFloat(r_);
      r_.Skip(1);  // mode
      m.Texture = ReadFixedName(r_, 128);
      r_.Skip(128);  // alpha map
      if (!library) continue;
      TGLLibMaterial& material = NewMaterial(*library, m);
      auto* faceGroup = new TFGVertexNormalTexIndexList(&object_->FaceGroups());
      faceGroup->SetMaterialName(material.Name());
      AddGroups(*faceGroup, groupsOfMaterial[size_t(i)]);
    }
  }

  TGLLibMaterial& NewMaterial(TGLMaterialLibrary& library, const TMS3DMaterial& m) {
    TGLLibMaterial* material = nullptr;
    if (const std::optional<std::string> texture = ModelTextureFile(file_, m.Texture)) {
      material = library.NewTextureMaterialFromFile(m.Name, *texture);
    } else {
      material = library.Materials()->NewMaterial();
      material->SetName(m.Name);
    }
    TGLMaterial& look = *material->Material();
    TGLFaceProperties& front = *look.FrontProperties();
    front.Emission()->SetColorVector(m.Emissive);
    front.Ambient()->SetColorVector(m.Ambient);
    front.Diffuse()->SetColorVector(m.Diffuse);
    front.Specular()->SetColorVector(m.Specular);
    front.SetShininess(int(std::lround(std::isfinite(m.Shininess) ? std::clamp(m.Shininess, -1e9f, 1e9f) : 0.f)));
    if (m.Transparency < 1) look.SetBlendingMode(bmTransparency);
    return *material;
  }

  void ReadJoints() {
    joints_.resize(size_t(ReadCount(r_, kJointSize, "joint")));
    for (TMS3DJoint& joint : joints_) {
      r_.Skip(1);  // flags
      joint.Name = ReadFixedName(r_, 32);
      joint.ParentName = ReadFixedName(r_, 32);
      joint.Rotation = ReadVector(r_);
      joint.Position = ReadVector(r_);
      const int rotationKeys = r_.U16(), translationKeys = r_.U16();
      r_.Need((size_t(rotationKeys) + size_t(translationKeys)) * kKeySize);
      for (auto [keys, count] : {std::pair{&joint.RotationKeys, rotationKeys}, std::pair{&joint.TranslationKeys, translationKeys}}) {
        keys->resize(size_t(count));
        for (TAffineVector3f& key : *keys) {
          r_.Skip(4);  // time
          key = ReadVector(r_);
        }
      }
    }
  }

  void BuildSkeleton() {
    TSkeleton& skeleton = mesh_.Skeleton();
    TSkeletonBuilder bones(skeleton);
    // A parent is the first joint of that name in file order, compared ignoring case.
    std::unordered_map<std::string, int> byName;
    for (size_t d = 0; d < joints_.size(); ++d) byName.emplace(LowerCase(joints_[d].Name), int(d));
    for (size_t d = 0; d < joints_.size(); ++d) {
      const auto found = joints_[d].ParentName.empty() ? byName.end() : byName.find(LowerCase(joints_[d].ParentName));
      bones.AddBone(int(d), found == byName.end() ? -1 : found->second, joints_[d].Name, "MS3D: joint");
    }
    TSkeletonFrame& bind = AppendSkeletonFrame(skeleton, sfkEulerAngles, 0);
    for (const TMS3DJoint& joint : joints_) {
      bind.Position().AppendVector(joint.Position);
      bind.Rotation().AppendVector(joint.Rotation);
    }
    for (const TMS3DJoint& joint : joints_) {
      if (joint.TranslationKeys.size() != joint.RotationKeys.size() || joint.RotationKeys.empty()) continue;
      const TMatrix jointMatrix = EulerMatrix(joint.Rotation);
      for (size_t k = 0; k < joint.RotationKeys.size(); ++k) {
        if (size_t(skeleton.Frames().Count()) == k + 1) AppendSkeletonFrame(skeleton, sfkEulerAngles, 0);
        TSkeletonFrame& frame = *skeleton.Frames().FrameAt(int(k) + 1);
        if (joint.ParentName.empty()) {
          frame.Position().AppendVector(joint.Position);
          frame.Rotation().AppendVector(joint.Rotation);
          continue;
        }
        const TAffineVector3f& t = joint.TranslationKeys[k];
        frame.Position().AppendXYZ(t.x + joint.Position.x, t.y + joint.Position.y, t.z + joint.Position.z);
        TMatrixDecomposition parts;
        if (DecomposeMatrix(MatrixMultiply(EulerMatrix(joint.RotationKeys[k]), jointMatrix), parts))
          frame.Rotation().AppendXYZ(parts.rotateX, parts.rotateY, parts.rotateZ);
        else
          frame.Rotation().AppendXYZ(0, 0, 0);
      }
    }
    // Without a frame range of its own the actor plays the skeleton's frames.
    if (skeleton.Frames().Count() > 1) actor_->SetReference(aarSkeleton);
    PrepareSkeletalMeshes(file_, static_cast<TSkeletonMeshObject*>(object_));
  }

  TGLMS3DVectorFile& file_;
  TGLBaseMesh& mesh_;
  TByteReader& r_;
  TGLActor* actor_;
  TMeshObject* object_ = nullptr;
  int vertexCount_ = 0;
  const uint8_t* triangles_ = nullptr;  // the triangle records in the file's bytes
  size_t triangleCount_ = 0;
  std::vector<TMS3DGroup> groups_;
  // Per triangle record, the index of its first corner's normal and texture coordinate once a
  // group has named it.
  static constexpr int kNotNamed = -1;
  std::vector<int> firstCorner_;
  TFGVertexNormalTexIndexList* shared_ = nullptr;
  std::vector<TMS3DJoint> joints_;
};

}  // namespace

void TGLMS3DVectorFile::LoadDataFromStream(TStream& stream) {
  TStreamBytes bytes(stream);
  TByteReader r(bytes.Data(), bytes.Size(), FailMS3D);
  TMS3DReader(*this, r).Read();
  bytes.Finish(r.Position());
}

}  // namespace kv

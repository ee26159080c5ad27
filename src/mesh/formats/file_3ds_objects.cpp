// Key-framed 3DS mesh objects: the tracks they carry, their current data and archives.
#include "mesh/formats/file_3ds_objects.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "core/gl/gl_binding.h"
#include "core/math/matrix_geometry.h"
#include "core/persist/binary_archive.h"

namespace kv {

// Holds the mesh objects made from 3DS key-framer nodes, lights and cameras, and their archive
// form. A light or camera record fills the initial and current data, while a node's tracks move
// into the key list. PoseAtFrame ignores the frame and pushes the current data into the linked
// scene objects; drawing, extents and triangles go through the current matrix. An archive keeps
// links as names: a parent's name waits for the caller, a light's or camera's is looked up among
// the mesh's children at the next PoseAtFrame.
KV_CLASS_IMPL(TGLFile3DSDummyObject, TMorphableMeshObject)
KV_CLASS_IMPL(TGLFile3DSMeshObject, TGLFile3DSDummyObject)

namespace {

constexpr size_t kPoseBytes = 104;
constexpr size_t kParentNameLength = 32;

// Copies field by field to fixed offsets, so the archive does not depend on how the struct is
// padded: matrix at 0, colour at 64, target at 80, then cut-off, hot spot and roll at 92, ending
// at 104. PoseFromBytes must use the same offsets.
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
  // Looks for this object among the proposed parent and its ancestors. Finding it clears `parent`
  // but the walk goes on to the root, so it ends only while the existing chain is free of loops. A
  // refused link also drops the parent the object had before.
  for (const TGLFile3DSDummyObject* p = parent; p; p = p->parent_)
    if (p == this) parent = nullptr;
  parent_ = parent;
}

void TGLFile3DSDummyObject::LinkParents(
    std::span<const std::pair<TGLFile3DSDummyObject*, TGLFile3DSDummyObject*>> links) {
  // All links are set before loops are looked for, so the order of the pairs does not matter for
  // finding them; when a child comes twice, its last pair counts.
  for (auto [child, parent] : links) child->parent_ = parent;
  // Walk up from each node until a node already known to lead to a root; meeting a node of the
  // walk itself is a loop, which the last link of the walk closed.
  enum : uint8_t { kOnWalk = 1, kDone = 2 };
  // A node enters the map once and later walks stop at it, which keeps the whole pass linear.
  std::unordered_map<const TGLFile3DSDummyObject*, uint8_t> state;
  std::vector<TGLFile3DSDummyObject*> walk;
  for (auto [start, unused] : links) {
    (void)unused;
    walk.clear();
    TGLFile3DSDummyObject* node = start;
    for (; node && !state.count(node); node = node->parent_) {
      state[node] = kOnWalk;
      walk.push_back(node);
    }
    // With A under B, B under C and C under B, the walk from A collects A, B, C and stops at B
    // again. C, the last collected, loses its parent, and A under B under C remains. Stopping at a
    // node marked kDone is no loop, as that node already leads to a root.
    if (node && state[node] == kOnWalk) walk.back()->parent_ = nullptr;
    for (TGLFile3DSDummyObject* done : walk) state[done] = kDone;
  }
}

void TGLFile3DSDummyObject::TakeMotion(TKFNode3DS& motion) {
  (void)motion;
  // Overrides must call this before they add their tracks: clearing afterwards would throw those
  // away.
  keyList_.Clear();
  keyList_.Reserve(5);  // the most lists a node takes (a spot light's)
}

void TGLFile3DSDummyObject::PoseAtFrame(double frame) { (void)frame; }

int TGLFile3DSDummyObject::MorphTargetCount() const {
  const int lastKey = keyList_.LastFrame();
  // Frames count from 0, so a last key at 30 needs 31 frames. Without keys LastFrame is -1, which
  // gives 0 and leaves the other two counts to decide. The largest int is kept as it is, because
  // adding 1 would overflow.
  const int keyFrames = lastKey == std::numeric_limits<int>::max() ? lastKey : lastKey + 1;
  return std::max({frameCount_, keyFrames, TMorphableMeshObject::MorphTargetCount()});
}

void TGLFile3DSDummyObject::Extents(TAffineVector3f& min, TAffineVector3f& max) const {
  if (IsIdentity(current_.ModelMatrix)) return TMorphableMeshObject::Extents(min, max);
  min = {1e30f, 1e30f, 1e30f}, max = {-1e30f, -1e30f, -1e30f};
  if (Vertices().Count() == 0) {
    // An inverted box: merged with another by min and max, it leaves the other unchanged.
    min = {INFINITY, INFINITY, INFINITY}, max = {-INFINITY, -INFINITY, -INFINITY};
    return;
  }
  for (int i = 0; i < Vertices().Count(); ++i) {
    // Each vertex is transformed before it is measured. Transforming the corners of the stored box
    // instead would give too large a box under a rotation.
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
    // Row 3 holds the translation, which must not act on directions: a move by (5, 0, 0) would
    // turn the normal (0, 0, 1) into (5, 0, 1). The result is normalised because a scale in the
    // matrix changes its length.
    rotation[3] = {0, 0, 0, 1};
    for (int i = 0; i < normals->Count(); ++i)
      normals->List()[i] = VectorNormalizeAffine(VectorTransformAffine(normals->List()[i], rotation));
  }
  return triangles;
}

void TGLFile3DSDummyObject::DrawMesh(TRenderContextInfo& rci) {
  if (IsIdentity(current_.ModelMatrix)) return TMorphableMeshObject::DrawMesh(rci);
  GL->glPushMatrix();
  // With the translation in row 3, the 16 singles lie in memory as OpenGL expects them,
  // translation at indices 12 to 14. The push and pop keep the matrix from reaching whatever is
  // drawn next.
  GL->glMultMatrixf(&current_.ModelMatrix[0].x);
  TMorphableMeshObject::DrawMesh(rci);
  GL->glPopMatrix();
}

void TGLFile3DSDummyObject::WriteToArchive(TVirtualWriter& writer) const {
  TMorphableMeshObject::WriteToArchive(writer);
  uint8_t pose[kPoseBytes];
  PoseToBytes(initial_, pose);
  writer.Write(pose, kPoseBytes);
  // An object read from an archive but not yet linked has only the pending name; writing that
  // keeps the parent through a read and a second write.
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
  // Only the name was archived; the caller finds the parent by PendingParentName and links it
  // again.
  parent_ = nullptr;
  keyList_.ReadFromArchive(reader);
  // Back to the identity, so a mesh shows its vertices as stored whatever matrix its initial data
  // holds. Lights and cameras replace this with their initial data after calling here.
  current_ = TGL3DSPoseData();
}

void TGLFile3DSMeshObject::TakeMotion(TKFNode3DS& node) {
  TGLFile3DSDummyObject::TakeMotion(node);
  // The cast is not checked at run time: the caller must pass the node kind that belongs to the
  // object. The other overrides rely on this too.
  auto& motion = static_cast<TKFMesh3DS&>(node);
  keyList_.Add(kkScale, std::move(motion.Scale));
  keyList_.Add(kkRotation, std::move(motion.Rot));
  keyList_.Add(kkPosition, std::move(motion.Pos));
  // Hide and morph lists are added only when they have keys, while scale, rotation and position
  // are added even when empty.
  if (motion.Hide.Count() > 0) keyList_.Add(kkHide, std::move(motion.Hide));
  if (motion.Morph.Count() > 0) keyList_.Add(kkMorph, std::move(motion.Morph));
  // Taken off the translation already there: 10 with a pivot of 4 becomes 6, and a second call
  // would subtract it again. The current data is not touched, so the mesh does not move on screen.
  for (int c = 0; c < 3; ++c) initial_.ModelMatrix[3][c] -= motion.Pivot[c];
}

}  // namespace kv

// ---- lights and cameras

namespace kv {

KV_CLASS_IMPL(TGLFile3DSOmniLightObject, TGLFile3DSDummyObject)
KV_CLASS_IMPL(TGLFile3DSSpotLightObject, TGLFile3DSOmniLightObject)
KV_CLASS_IMPL(TGLFile3DSCameraObject, TGLFile3DSDummyObject)

namespace {

constexpr size_t kSceneNameLength = 64;

TAffineVector3f Translation(const TMatrix& m) { return {m[3].x, m[3].y, m[3].z}; }

// Undone by PendingName: an empty name is stored as "nil" and read back as empty. Both cut at the
// same length, so a name that was cut reads back as it was written.
std::string ArchivedName(const std::string& name) { return name.empty() ? "nil" : name.substr(0, kSceneNameLength); }
std::string PendingName(const std::string& read) { return read == "nil" ? std::string() : read.substr(0, kSceneNameLength); }

// The direct child of the mesh scene object that owns `object` named `name`, of class T; nullptr when none.
// Names a scene object after the file's light or camera when the name is one a component can bear
// (3DS names may hold blanks or dots); otherwise the object stays unnamed.
void NameSceneObject(TGLBaseSceneObject& object, const std::string& name) {
  if (IsValidIdent(name)) object.SetName(name);
}

template <class T>
T* SceneChildNamed(const TMeshObject& object, const std::string& name) {
  // The object's owner is the mesh object list, whose owner is the mesh scene object. Either may
  // be missing, which gives nullptr, as does a child of that name with another class.
  TGLBaseMesh* mesh = object.Owner() ? object.Owner()->Owner() : nullptr;
  return mesh ? dynamic_cast<T*>(mesh->FindChildNamed(name, true)) : nullptr;
}

}  // namespace

void T3DSSceneObjectLink::Reset(TGLBaseSceneObject* object) {
  Release();
  // Release has cleared parent_, so until AttachTo the object counts as alive and is freed by this
  // link alone.
  object_ = object;
}

void T3DSSceneObjectLink::AttachTo(TGLBaseSceneObject* parent) {
  if (!object_ || !parent) return;
  parent->AddChild(object_);
  // From here on Alive asks this parent whether the object is still its child. With a null parent
  // the link stays as it was and goes on holding the object.
  parent_ = parent;
}

void T3DSSceneObjectLink::Adopt(TGLBaseSceneObject* object, TGLBaseSceneObject* parent) {
  // The held object is deleted first, so `object` must not be the one already held.
  Release();
  object_ = object;
  parent_ = parent;
}

TGLBaseSceneObject* T3DSSceneObjectLink::Alive() const {
  // Tests the pointer against the parent's children rather than asking the object, which may be
  // gone. The parent is called here, so it must still exist whenever the link is used or
  // destroyed.
  if (object_ && parent_ && parent_->ChildIndex(object_) < 0) return nullptr;  // the scene freed it
  return object_;
}

void T3DSSceneObjectLink::Release() {
  // Deletes nothing when the scene freed the object, since Alive is then nullptr. Clearing both
  // pointers makes a second Release harmless.
  delete Alive();
  object_ = parent_ = nullptr;
}

// -- omni light

TGLFile3DSOmniLightObject::TGLFile3DSOmniLightObject() { light_.Reset(new TGLFile3DSLight()); }
TGLFile3DSOmniLightObject::TGLFile3DSOmniLightObject(TMeshObjectList* owner) : TGLFile3DSDummyObject(owner) {
  light_.Reset(new TGLFile3DSLight());
}

// The cast holds because light_ is given only lights: the one made in the constructor or one that
// SceneChildNamed found by this class.
TGLFile3DSLight* TGLFile3DSOmniLightObject::Light() const { return static_cast<TGLFile3DSLight*>(light_.Alive()); }

void TGLFile3DSOmniLightObject::TakeLightRecord(TGLBaseSceneObject* owner, const TLight3DS& record) {
  light_.AttachTo(owner);
  SetName(record.Name);
  const TVector4f color{record.Color.x, record.Color.y, record.Color.z, 0};
  const float k = record.Multiplier;
  initial_.ModelMatrix[3] = {record.Pos.x, record.Pos.y, record.Pos.z, 1};
  // The multiplier scales the diffuse colour but not the specular one: a channel of 0.5 with a
  // multiplier of 2 gives diffuse 1 and specular 0.5.
  initial_.Color = {color.x * k, color.y * k, color.z * k, 0};
  // Set before the light is looked at, so the object's data is complete even when the scene has
  // freed the light.
  current_ = initial_;
  TGLFile3DSLight* light = Light();
  if (!light) return;
  light->SetLightStyle(lsOmni);
  NameSceneObject(*light, record.Name);
  light->Position()->SetPointFromAffine(record.Pos);
  light->SetDiffuse(initial_.Color);
  light->SetSpecular(color);
  light->SetShining(!record.DLOff);
  light->SetMultipler(k);
  // Factors 1, 0, 0 make the attenuation 1 at every distance, so the light does not weaken with
  // distance.
  light->SetConstAttenuation(1);
  light->SetLinearAttenuation(0);
  light->SetQuadraticAttenuation(0);
}

// Shared by omni and spot lights. It clears the key list through the base, so a spot light adds
// its further tracks after this call.
void TGLFile3DSOmniLightObject::TakeColorAndPosition(TKFOmni3DS& motion) {
  TGLFile3DSDummyObject::TakeMotion(motion);
  keyList_.Add(kkPosition, std::move(motion.Pos));
  keyList_.Add(kkColor, std::move(motion.Color));
}

void TGLFile3DSOmniLightObject::TakeMotion(TKFNode3DS& motion) {
  TakeColorAndPosition(static_cast<TKFOmni3DS&>(motion));
}

void TGLFile3DSOmniLightObject::ResolvePendingLight() {
  if (pendingLight_.empty()) return;
  if (auto* light = SceneChildNamed<TGLFile3DSLight>(*this, pendingLight_))
    light_.Adopt(light, Owner()->Owner());
  // Cleared even when nothing was found: the name is tried once, and the object then keeps the
  // light it has.
  pendingLight_.clear();
}

void TGLFile3DSOmniLightObject::PoseAtFrame(double frame) {
  // Resolved first, so that the settings below reach the scene's own light and not the one about
  // to be freed.
  ResolvePendingLight();
  TGLFile3DSDummyObject::PoseAtFrame(frame);
  if (TGLFile3DSLight* light = Light()) {
    light->Position()->SetPointFromAffine(Translation(current_.ModelMatrix));
    light->SetDiffuse(current_.Color);
  }
}

void TGLFile3DSOmniLightObject::WriteToArchive(TVirtualWriter& writer) const {
  TGLFile3DSDummyObject::WriteToArchive(writer);
  // A pending name comes first: until it is resolved, Light() is still the constructor's light,
  // whose name is not the archived one. With neither a pending name nor a light, "nil" is written.
  writer.WriteString(ArchivedName(!pendingLight_.empty() || !Light() ? pendingLight_ : Light()->Name()));
}

void TGLFile3DSOmniLightObject::ReadFromArchive(TVirtualReader& reader) {
  TGLFile3DSDummyObject::ReadFromArchive(reader);
  // The base has just reset the current data to defaults; without this the next PoseAtFrame would
  // put the light at the origin with a black colour.
  current_ = initial_;  // the light's record
  pendingLight_ = PendingName(reader.ReadString());
}

// -- spot light

void TGLFile3DSSpotLightObject::TakeLightRecord(TGLBaseSceneObject* owner, const TLight3DS& record) {
  TGLFile3DSOmniLightObject::TakeLightRecord(owner, record);
  // A record without spot settings gets the defaults of T3DSSpotSettings.
  const T3DSSpotSettings spot = record.Spot.value_or(T3DSSpotSettings());
  initial_.TargetPos = spot.Target;
  // Both angles are halved, as the light takes them from the axis to the edge and not across the
  // cone: a fall-off of 60 gives a cut-off of 30.
  initial_.SpotLightCutOff = spot.FallOff / 2;
  initial_.HotSpot = spot.HotSpot / 2;
  // Copied again, because the omni part took its copy before the target and the angles were set.
  current_ = initial_;
  if (TGLFile3DSLight* light = Light()) {
    // Replaces the omni style that the base call has set.
    light->SetLightStyle(lsSpot);
    light->SpotTargetPos()->SetPointFromAffine(spot.Target);
    light->SetSpotCutOff(initial_.SpotLightCutOff);
    light->SetHotSpot(initial_.HotSpot);
  }
}

void TGLFile3DSSpotLightObject::TakeMotion(TKFNode3DS& node) {
  auto& motion = static_cast<TKFSpot3DS&>(node);
  // TakeColorAndPosition wants an omni record, so one is put together: the node part is copied,
  // and the two tracks are moved rather than copied.
  TKFOmni3DS omni;
  static_cast<TKFNode3DS&>(omni) = motion;
  omni.Pos = std::move(motion.Pos);
  omni.Color = std::move(motion.Color);
  // A moved-from track need not be empty; assigning fresh ones makes sure the record is left
  // without these keys.
  motion.Pos = T3DSTrack(), motion.Color = T3DSTrack();
  TakeColorAndPosition(omni);
  keyList_.Add(kkTargetPosition, std::move(motion.TPos));
  keyList_.Add(kkSpotCutOff, std::move(motion.Fall));
  keyList_.Add(kkHotSpot, std::move(motion.Hot));
}

void TGLFile3DSSpotLightObject::PoseAtFrame(double frame) {
  // Must come first: it swaps in a light named in an archive, and Light() below then returns that
  // one.
  TGLFile3DSOmniLightObject::PoseAtFrame(frame);
  if (TGLFile3DSLight* light = Light()) {
    light->SpotTargetPos()->SetPointFromAffine(current_.TargetPos);
    light->SetSpotCutOff(current_.SpotLightCutOff);
    light->SetHotSpot(current_.HotSpot);
  }
}

// -- camera

TGLFile3DSCameraObject::TGLFile3DSCameraObject() : TGLFile3DSCameraObject(nullptr) {}

TGLFile3DSCameraObject::TGLFile3DSCameraObject(TMeshObjectList* owner) : TGLFile3DSDummyObject(owner) {
  target_.Reset(new TGLBaseSceneObject());
  camera_.Reset(new TGLFile3DSCamera());
  // The camera keeps pointing at the target, so the target has to live at least as long as the
  // camera.
  Camera()->SetTargetObject(target_.Get());
}

TGLFile3DSCamera* TGLFile3DSCameraObject::Camera() const { return static_cast<TGLFile3DSCamera*>(camera_.Alive()); }

void TGLFile3DSCameraObject::TakeCameraRecord(TGLBaseSceneObject* owner, const TCamera3DS& record) {
  // Camera and target become siblings under the owner, so moving one does not carry the other
  // along.
  camera_.AttachTo(owner);
  target_.AttachTo(owner);
  SetName(record.Name);
  initial_.ModelMatrix[3] = {record.Position.x, record.Position.y, record.Position.z, 1};
  initial_.TargetPos = record.Target;
  initial_.Roll = record.Roll;
  current_ = initial_;
  if (TGLFile3DSCamera* camera = Camera()) {
    NameSceneObject(*camera, record.Name);
    camera->Position()->SetPointFromAffine(record.Position);
    camera->SetRollAngle(record.Roll);
    camera->SetFocalLength(record.FOV);
  }
  // Looked up apart from the camera: the scene may have freed either one and left the other.
  if (TGLBaseSceneObject* target = Target()) target->Position()->SetPointFromAffine(record.Target);
}

void TGLFile3DSCameraObject::TakeMotion(TKFNode3DS& node) {
  auto& motion = static_cast<TKFCamera3DS&>(node);
  TGLFile3DSDummyObject::TakeMotion(motion);
  // All three lists are added even when their tracks are empty, so every camera node gives the
  // same kinds in the same order.
  keyList_.Add(kkPosition, std::move(motion.Pos));
  keyList_.Add(kkRoll, std::move(motion.Roll));
  keyList_.Add(kkTargetPosition, std::move(motion.TPos));
}

void TGLFile3DSCameraObject::PoseAtFrame(double frame) {
  TGLFile3DSDummyObject::PoseAtFrame(frame);
  if (!pendingCamera_.empty()) {
    // The camera found replaces the one from the constructor, which is freed. As with lights, the
    // name is tried once and then cleared, found or not.
    if (auto* camera = SceneChildNamed<TGLFile3DSCamera>(*this, pendingCamera_)) camera_.Adopt(camera, Owner()->Owner());
    pendingCamera_.clear();
  }
  if (TGLFile3DSCamera* camera = Camera()) {
    camera->Position()->SetPointFromAffine(Translation(current_.ModelMatrix));
    camera->SetRollAngle(current_.Roll);
  }
  if (TGLBaseSceneObject* target = Target()) target->Position()->SetPointFromAffine(current_.TargetPos);
}

void TGLFile3DSCameraObject::WriteToArchive(TVirtualWriter& writer) const {
  TGLFile3DSDummyObject::WriteToArchive(writer);
  // The pending name wins for the same reason as with a light: before it is resolved, Camera() is
  // the constructor's camera.
  writer.WriteString(ArchivedName(!pendingCamera_.empty() || !Camera() ? pendingCamera_ : Camera()->Name()));
}

void TGLFile3DSCameraObject::ReadFromArchive(TVirtualReader& reader) {
  TGLFile3DSDummyObject::ReadFromArchive(reader);
  // Restores the recorded position, target and roll over the defaults the base has set, ready for
  // the next PoseAtFrame.
  current_ = initial_;  // the camera's record
  pendingCamera_ = PendingName(reader.ReadString());
}

}  // namespace kv

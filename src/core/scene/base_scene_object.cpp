// The scene node: hierarchy, names, transform, matrices, measures, change control and progress.
#include "core/scene/base_scene_object.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/scene/behaviours.h"
#include "core/scene/camera.h"
#include "core/math/matrix_geometry.h"
#include "core/math/ray_casts.h"
#include "core/math/frustum.h"
#include "core/gl/gl_context_handles.h"
#include "core/scene/scene_graph.h"
#include "platform/assertion.h"
#include "platform/scope_exit.h"
#include "platform/binary_properties.h"
#include "platform/exceptions.h"
#include "platform/text_utils.h"

namespace kv {

KV_CLASS_IMPL(TGLBaseSceneObject, TGLCoordinatesUpdateAbleComponent)

// Picking names of nodes (scene_object_rendering.cpp).
void RegisterPickName(TGLBaseSceneObject* node, unsigned& name);
void UnregisterPickName(unsigned name);

namespace {

// Scene trees are built and changed on the main thread only.
unsigned long long treeVersion = 0;

bool IsNullXYZ(const TVector4f& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// The side axis used to repair Direction and Up: D x U, with fallbacks when they are parallel.
TVector4f RepairSide(const TVector4f& direction, const TVector4f& up) {
  // With direction and up both along Z the first two products vanish, and X x Z gives (0, -1, 0).
  // A non-zero up cannot be parallel to both Z and X, so one of the fallbacks yields a side.
  TVector4f s = VectorCrossProduct(direction, up);
  if (VectorMagnitudeXYZ(s) < 1e-5f) s = VectorCrossProduct({0, 0, 1, 0}, up);
  if (VectorMagnitudeXYZ(s) < 1e-5f) s = VectorCrossProduct({1, 0, 0, 0}, up);
  return s;
}

}  // namespace

// The default up (0, 1, 0) and direction (0, 0, 1) give the side (1, 0, 0), so the vectors agree
// with the identity matrices from the start.
TGLBaseSceneObject::TGLBaseSceneObject(TComponent* owner)
    : TGLCoordinatesUpdateAbleComponent(owner),
      localMatrix_(IdentityHmgMatrix),
      absoluteMatrix_(IdentityHmgMatrix),
      position_(this, TVector4f{0, 0, 0, 1}, csPoint),
      direction_(this, TVector4f{0, 0, 1, 0}, csVector),
      up_(this, TVector4f{0, 1, 0, 0}, csVector),
      scale_(this, TVector4f{1, 1, 1, 0}, csVector),
      rotation_(this, TVector4f{0, 0, 0, 0}, csVector),
      invAbsoluteMatrix_(IdentityHmgMatrix) {
  RegisterPickName(this, pickName_);
}

// Behaviours and effects go while the node still has its parent. Leaving the parent takes the
// node's work out of the ancestors' counts in one step, so the later FreeChildren has no ancestors
// left to tell.
TGLBaseSceneObject::~TGLBaseSceneObject() {
  Destroying();
  UnregisterPickName(pickName_);
  FreeDescendantCameras();
  behaviours_.reset();
  effects_.reset();
  if (parent_) parent_->RemoveChild(this, false);
  FreeChildren();
}

// ---- Hierarchy and names ----

TGLBaseSceneObject* TGLBaseSceneObject::ChildAt(int index) const {
  // A bad index yields nullptr rather than an error; AdvanceBusyChildren leans on this for indices
  // from its step list.
  if (index < 0 || index >= ChildCount()) return nullptr;
  return children_[size_t(index)];
}

int TGLBaseSceneObject::ChildIndex(const TGLBaseSceneObject* child) const {
  return int(children_.IndexOf(child));
}

// The index is the place the node has afterwards. Moving A to 2 in A B C D first leaves B C D and
// then gives B C A D; an index past the end means the last place.
void TGLBaseSceneObject::SetIndex(int index) {
  if (!parent_) return;
  index = std::clamp(index, 0, parent_->ChildCount() - 1);
  if (index == Index()) return;
  // RemoveChild clears parent_, so the parent is kept in a local for the insertion.
  TGLBaseSceneObject* parent = parent_;
  if (scene_) scene_->SuspendUpdates();
  parent->RemoveChild(this, false);
  parent->InsertChild(index, this);
  if (scene_) scene_->ResumeUpdates();
}

unsigned long long TGLBaseSceneObject::TreeVersion() { return treeVersion; }

void TGLBaseSceneObject::GetChildren(const TGetChildProc& proc, TComponent*) {
  // A copy: the procedure may move children.
  const std::vector<TGLBaseSceneObject*> children(children_.begin(), children_.end());
  for (TGLBaseSceneObject* child : children) proc(child);
}

void TGLBaseSceneObject::SetParentComponent(TComponent* parent) {
  // A scene graph is not itself a node: cameras go under its camera root and other nodes under its
  // object root. A parent that is neither a scene graph nor a node leaves this node detached.
  if (parent && parent->Is<TGLSceneGraph>()) {
    auto* scene = static_cast<TGLSceneGraph*>(parent);
    MoveUnder(Is<TGLCamera>() ? static_cast<TGLBaseSceneObject*>(scene->Cameras()) : scene->Objects());
  } else {
    MoveUnder(parent && parent->Is<TGLBaseSceneObject>() ? static_cast<TGLBaseSceneObject*>(parent) : nullptr);
  }
}

void TGLBaseSceneObject::SetChildOrder(TComponent* child, int order) {
  auto* node = dynamic_cast<TGLBaseSceneObject*>(child);
  if (node && node->parent_ == this) node->SetIndex(order);
}

void TGLBaseSceneObject::SetName(const std::string& newName) {
  TGLCoordinatesUpdateAbleComponent::SetName(newName);
  // A rename counts as a change of the tree, because a lookup by name depends on names as much as
  // on structure.
  ++treeVersion;
}

namespace {
// Levels between `node` and its root, counted no further than `limit` + 1.
int DepthUpTo(const TGLBaseSceneObject* node, int limit) {
  int depth = 0;
  // Stopping at limit + 1 is enough to show that the limit is passed: with limit 2, a node ten
  // levels down gives 3.
  for (node = node->Parent(); node && depth <= limit; node = node->Parent()) ++depth;
  return depth;
}

// Levels of `top`'s subtree below it (0 for a leaf), counted no further than `limit` + 1: a walk
// with a stack of its own, as the subtree may be anything a script built.
int HeightUpTo(const TGLBaseSceneObject* top, int limit) {
  if (top->ChildCount() == 0) return 0;  // the usual child: a new or leaf node
  int height = 0;
  std::vector<std::pair<const TGLBaseSceneObject*, int>> pending{{top, 0}};
  // Each pending entry carries its own level, so the order of the walk does not matter, and the
  // walk ends as soon as one node lies deeper than the limit.
  while (!pending.empty() && height <= limit) {
    const auto [node, level] = pending.back();
    pending.pop_back();
    height = std::max(height, level);
    for (int i = 0; i < node->ChildCount(); ++i) pending.emplace_back(node->ChildAt(i), level + 1);
  }
  return height;
}

// A node under itself or under one of its own children would make the tree a loop, and one too
// deep would overflow the walks: both are refused before anything changes.
void RefuseChild(const TGLBaseSceneObject* parent, const TGLBaseSceneObject* child) {
  KV_ASSERT_MSG(!child->HoldsInSubtree(parent), "A scene object cannot go under itself or its own children");
  if (!parent->CanHold(child))
    throw EInvalidOperation("A scene object cannot lie more than " +
                            std::to_string(TGLBaseSceneObject::kMaxTreeDepth) + " levels below the root of its tree");
}
}  // namespace

bool TGLBaseSceneObject::CanHold(const TGLBaseSceneObject* child) const {
  if (child->HoldsInSubtree(this)) return false;
  // If kMaxTreeDepth were 10, a parent at depth 3 would put the child at level 4 and leave room
  // for 6 levels below it. A parent already at depth 10 gives -1 and can hold nothing. Passing the
  // room on as the limit ends the height walk once the answer is no.
  const int room = kMaxTreeDepth - 1 - DepthUpTo(this, kMaxTreeDepth);  // levels left below the child
  return room >= 0 && HeightUpTo(child, room) <= room;
}

void TGLBaseSceneObject::AddChild(TGLBaseSceneObject* child) {
  RefuseChild(this, child);
  ++treeVersion;
  // A node sits in one child list only: take it from a former parent first.
  if (child->parent_) child->parent_->RemoveChild(child, false);
  if (scene_) scene_->RegisterLightsOfSubtree(child);
  children_.push_back(child);
  child->parent_ = this;
  stepListStale_ = true;
  // Must follow the setting of parent_, since the ancestors are reached through it.
  if (child->HasPerFrameWork()) TellAncestorsOfWork(child, true);
  child->AttachToScene(scene_);
  TransformationChanged();
  // The child's local matrix is unchanged, but its absolute one now depends on another parent, so
  // it and its subtree must be marked stale.
  child->TransformationChanged();
}

void TGLBaseSceneObject::InsertChild(int index, TGLBaseSceneObject* child) {
  RefuseChild(this, child);
  ++treeVersion;
  if (child->parent_) child->parent_->RemoveChild(child, false);
  // Clamped after the removal, because a move within the same list has just shortened it: with
  // three children, index 3 becomes 2, which is still the end.
  index = std::clamp(index, 0, ChildCount());
  children_.Insert(size_t(index), child);
  child->parent_ = this;
  stepListStale_ = true;
  if (child->HasPerFrameWork()) TellAncestorsOfWork(child, true);
  if (child->scene_ && child->scene_ != scene_) child->DestroyHandles();
  child->AttachToScene(scene_);
  if (scene_) scene_->RegisterLightsOfSubtree(child);
  child->TransformationChanged();
}

// The removed child keeps its scene_; MoveUnder is the place that clears it when no new parent
// follows. Nothing happens for a null child or one that belongs to another parent.
void TGLBaseSceneObject::RemoveChild(TGLBaseSceneObject* child, bool keepChildren) {
  if (!child || child->parent_ != this) return;
  ++treeVersion;
  LetGo(child);
  children_.Remove(child);
  stepListStale_ = true;
  if (keepChildren) {
    // The grandchildren move to the end of this node's list in their old order, keeping their
    // local transforms. AddChild takes each out of the child's list, which is what ends the loop;
    // the update bracket holds this node's own change notices back until the end.
    BeginUpdate();
    while (child->ChildCount() > 0) AddChild(child->children_[0]);
    EndUpdate();
  } else {
    SignalChange(this);
  }
}

// Undoes a child's ties except its place in children_, which the caller must remove. The parent
// pointer is cleared last, because TellAncestorsOfWork climbs through it.
void TGLBaseSceneObject::LetGo(TGLBaseSceneObject* child) {
  if (scene_) scene_->UnregisterLightsOfSubtree(child);
  if (child->Owner() == this) RemoveComponent(child);
  if (child->HasPerFrameWork()) TellAncestorsOfWork(child, false);
  child->parent_ = nullptr;
}

void TGLBaseSceneObject::RemoveChildren(std::span<TGLBaseSceneObject* const> children) {
  size_t leaving = 0;
  for (TGLBaseSceneObject* child : children) {
    // A node named twice in the span is skipped the second time, as its parent is already cleared.
    if (!child || child->parent_ != this) continue;
    LetGo(child);  // its cleared parent is the mark the pass below takes it out by
    ++leaving;
  }
  if (leaving == 0) return;
  ++treeVersion;
  // Every child in the list is alive (a freed one leaves it), so its parent can be read.
  children_.RemoveIf([this](const TGLBaseSceneObject* child) { return child->parent_ != this; });
  stepListStale_ = true;
  SignalChange(this);
}

void TGLBaseSceneObject::MoveUnder(TGLBaseSceneObject* newParent) {
  // A null parent passes this test even for a node without one, so that the node still gets
  // detached from its scene below.
  if (newParent == parent_ && newParent) return;
  if (newParent) RefuseChild(newParent, this);  // before the node leaves its parent
  if (parent_) parent_->RemoveChild(this, false);
  if (newParent)
    newParent->AddChild(this);
  else
    AttachToScene(nullptr);
}

namespace {
// A new node of `cls` owned by `owner`; the class must be a creatable scene object class.
TGLBaseSceneObject* CreateNodeOfClass(const TClassInfo* cls, TComponent* owner) {
  KV_ASSERT_MSG(cls && cls->Create && cls->InheritsFrom(TGLBaseSceneObject::StaticClass()),
                "A new child needs a scene object class");
  return static_cast<TGLBaseSceneObject*>(cls->Create(owner));
}
}  // namespace

// The new node gets the same component owner as this one, not this node itself; its place in the
// tree is separate from that ownership.
TGLBaseSceneObject* TGLBaseSceneObject::NewChildOfClass(const TClassInfo* cls) {
  TGLBaseSceneObject* child = CreateNodeOfClass(cls, Owner());
  TScopeExit dropRefused([child] { delete child; });  // a node too deep stays out of the tree
  AddChild(child);
  dropRefused.Dismiss();
  return child;
}

TGLBaseSceneObject* TGLBaseSceneObject::NewFirstChildOfClass(const TClassInfo* cls) {
  TGLBaseSceneObject* child = CreateNodeOfClass(cls, Owner());
  TScopeExit dropRefused([child] { delete child; });
  InsertChild(0, child);
  dropRefused.Dismiss();
  return child;
}

void TGLBaseSceneObject::FreeChildren() {
  ++treeVersion;
  FreeDescendantCameras();
  // The children's subtrees leave the light table (the node itself stays, when it is a light).
  if (scene_)
    for (TGLBaseSceneObject* child : children_) scene_->UnregisterLightsOfSubtree(child);
  // The list is read afresh on each pass and the child is out of it before being freed, so code
  // run by a child's destructor finds the list consistent. The work count is adjusted while the
  // child's parent is still set.
  while (!children_.empty()) {
    TGLBaseSceneObject* child = children_.back();
    children_.pop_back();
    stepListStale_ = true;
    if (child->HasPerFrameWork()) TellAncestorsOfWork(child, false);
    child->parent_ = nullptr;  // so that it does not try to leave this list
    child->Free();
  }
  // Raised a second time so that nothing noted about the tree during the freeing passes for
  // current.
  ++treeVersion;
}

void TGLBaseSceneObject::FreeDescendantCameras() {
  if (children_.empty()) return;  // a leaf, as most nodes of a map are
  std::vector<TGLBaseSceneObject*> cameras;
  // A camera is collected before those beneath it, so the reverse walk meets the deeper ones
  // first. With camera A above a mesh above camera B, B is freed first; A's removal then hands the
  // mesh to A's parent, so freeing A does not free the mesh.
  std::function<void(TGLBaseSceneObject*)> collect = [&](TGLBaseSceneObject* node) {
    for (TGLBaseSceneObject* child : node->children_) {
      if (child->Is<TGLCamera>()) cameras.push_back(child);
      collect(child);
    }
  };
  collect(this);
  // Deepest first, so that each camera's parent is still alive when it leaves it.
  for (auto it = cameras.rbegin(); it != cameras.rend(); ++it) {
    TGLBaseSceneObject* camera = *it;
    if (camera->parent_) camera->parent_->RemoveChild(camera, true);
    camera->Free();
  }
}

TGLBaseSceneObject* TGLBaseSceneObject::FindChildNamed(const std::string& name, bool directOnly) const {
  TGLBaseSceneObject* direct = nullptr;
  for (TGLBaseSceneObject* child : children_)
    if (SameText(child->Name(), name)) {
      direct = child;
      break;
    }
  // A deeper match wins over a direct one: if child "A" itself has a child "A", the inner one is
  // returned unless directOnly is set. Among several direct matches the first counts.
  if (!directOnly)
    for (TGLBaseSceneObject* child : children_)
      if (TGLBaseSceneObject* deep = child->FindChildNamed(name, false)) return deep;
  return direct;
}

void TGLBaseSceneObject::AttachToScene(TGLSceneGraph* scene) {
  // Stopping here relies on a subtree sharing one scene. Handles are destroyed while scene_ still
  // names the scene they were made in.
  if (scene == scene_) return;
  if (scene_) DestroyHandles();
  scene_ = scene;
  for (TGLBaseSceneObject* child : children_) child->AttachToScene(scene);
}

// ---- Transform ----

void TGLBaseSceneObject::SetDirection(const TVector4f& v) {
  // A zero vector has no direction and is ignored, leaving the present axes in place.
  if (!IsNullXYZ(v)) direction_.SetAsVector(v);
}

void TGLBaseSceneObject::SetUp(const TVector4f& v) {
  if (!IsNullXYZ(v)) up_.SetAsVector(v);
}

// Both vectors are in the parent's space, so the distance is in the parent's units and this node's
// scale plays no part.
void TGLBaseSceneObject::Move(float distance) { position_.AddScaledVector(direction_.AsVector(), distance); }

// Turning up and direction is enough, as the side axis is derived from them. Normalizing keeps
// rounding errors from adding up over many turns. Callers set isCalculating_ around the call and
// run TransformationChanged after it.
void TGLBaseSceneObject::RotateAxes(const TVector4f& axis, float angle) {
  TVector4f up = up_.AsVector(), direction = direction_.AsVector();
  VectorRotateAroundVectorAxisInPlace(up, axis, angle);
  VectorRotateAroundVectorAxisInPlace(direction, axis, angle);
  up_.Initialize(VectorNormalize(up));
  direction_.Initialize(VectorNormalize(direction));
}

float TGLBaseSceneObject::AngleFromAxis(float a, float b, float c) {
  // The arc tangent covers -90 to 90 degrees; a negative a folds the result into the other half.
  // (1, 1, 0) gives -45, (-1, 1, 0) gives -180 + 45 = -135, and (-1, -1, 0) gives 180 - 45 = 135.
  float angle = -RadiansToDegrees(std::atan2(b, std::sqrt(a * a + c * c)));
  if (a < 0) angle = b >= 0 ? -180 - angle : 180 - angle;
  return angle;
}

void TGLBaseSceneObject::Pitch(float angle) {
  {
    // While this is set CoordinateVectorChanged returns at once, so up and direction can be
    // changed one after the other without being repaired against each other halfway.
    TRestoreOnExit calculating(isCalculating_, true);
    RotateAxes(DirectionCrossUp(), -DegreesToRadians(angle));
    const TVector4f d = direction_.AsVector();
    // Pitch derives from the direction's elevation: x decides the quadrant, y the sign.
    TVector4f r = rotation_.AsVector();
    // Only the pitch component is derived anew; the stored turn and roll stay as they were.
    r.x = AngleFromAxis(d.x, d.y, d.z);
    rotation_.Initialize(r);
  }
  TransformationChanged();
}

void TGLBaseSceneObject::Turn(float angle) {
  {
    TRestoreOnExit calculating(isCalculating_, true);
    RotateAxes(up_.AsVector(), DegreesToRadians(angle));
    const TVector4f d = direction_.AsVector();
    TVector4f r = rotation_.AsVector();
    float turn = -RadiansToDegrees(std::atan2(d.x, std::sqrt(d.y * d.y + d.z * d.z)));
    if (d.x < 0) turn = d.y >= 0 ? -180 - turn : 180 - turn;
    r.y = turn;
    rotation_.Initialize(r);
  }
  TransformationChanged();
}

void TGLBaseSceneObject::Roll(float angle) {
  {
    TRestoreOnExit calculating(isCalculating_, true);
    RotateAxes(direction_.AsVector(), DegreesToRadians(angle));
    // Read after the rotation: a roll leaves the direction as it is and shows only in up and side.
    const TVector4f s = DirectionCrossUp();
    TVector4f r = rotation_.AsVector();
    r.z = AngleFromAxis(s.x, s.y, s.z);
    rotation_.Initialize(r);
  }
  TransformationChanged();
}

void TGLBaseSceneObject::SetAngle(int index, const TVector4f& axis, float angle) {
  TVector4f r = rotation_.AsVector();
  if (r[index] == angle) return;
  // While loading only the angle is stored and the axes are left alone. Otherwise they turn by the
  // difference between the stored and the new angle, so going from 30 to 50 uses -20 degrees and
  // keeps whatever orientation the other angles gave.
  if (!IsLoading()) {
    TRestoreOnExit calculating(isCalculating_, true);
    const TMatrix m = CreateRotationMatrix(axis, DegreesToRadians(r[index] - angle));
    up_.Initialize(VectorNormalize(VectorTransform(up_.AsVector(), m)));
    direction_.Initialize(VectorNormalize(VectorTransform(direction_.AsVector(), m)));
  }
  if (!IsLoading()) TransformationChanged();
  r[index] = WrapAngleDegrees(angle);
  rotation_.Initialize(r);
}

void TGLBaseSceneObject::SetPitchAngle(float angle) { SetAngle(0, DirectionCrossUp(), angle); }
void TGLBaseSceneObject::SetTurnAngle(float angle) { SetAngle(1, up_.AsVector(), angle); }
void TGLBaseSceneObject::SetRollAngle(float angle) { SetAngle(2, direction_.AsVector(), angle); }

void TGLBaseSceneObject::ResetRotations() {
  const TVector4f s = scale_.AsVector();
  // With the axes back at their defaults the matrix is known without a rebuild: scale (2, 3, 4)
  // lies on the diagonal and the position fills the last row.
  localMatrix_ = IdentityHmgMatrix;
  localMatrix_[0] = {s.x, 0, 0, 0};
  localMatrix_[1] = {0, s.y, 0, 0};
  localMatrix_[2] = {0, 0, s.z, 0};
  localMatrix_[3] = position_.AsVector();
  rotation_.Initialize({0, 0, 0, 1});
  direction_.Initialize({0, 0, 1, 0});
  up_.Initialize({0, 1, 0, 0});
  // Needed for marking the absolute matrices of the subtree and for the change notice. The
  // transformation flag it sets is dropped again, while the flags for the absolute matrices stay.
  TransformationChanged();
  changes_ &= TGLObjectChanges(~ocTransformation);  // this matrix stands
}

void TGLBaseSceneObject::ResetAndPitchTurnRoll(float pitch, float turn, float roll) {
  ResetRotations();
  {
    TRestoreOnExit calculating(isCalculating_, true);
    TVector4f r = rotation_.AsVector();
    // Each rotation uses the axes left by the one before, so the order pitch, turn, roll is part
    // of the result. The angles are stored as given, wrapped, and not derived back from the axes.
    RotateAxes(DirectionCrossUp(), DegreesToRadians(pitch));
    r.x = WrapAngleDegrees(pitch);
    RotateAxes(up_.AsVector(), DegreesToRadians(turn));
    r.y = WrapAngleDegrees(turn);
    RotateAxes(direction_.AsVector(), DegreesToRadians(roll));
    r.z = WrapAngleDegrees(roll);
    rotation_.Initialize(r);
  }
  TransformationChanged();
  SignalChange(this);
}

void TGLBaseSceneObject::OrbitAround(const TGLBaseSceneObject* object, float pitchDelta, float turnDelta) {
  if (!object) return;
  auto* target = const_cast<TGLBaseSceneObject*>(object);
  const TVector4f own = AbsolutePosition();
  const TVector4f t = VectorSubtract(own, target->AbsolutePosition());
  const float dist = VectorMagnitudeXYZ(t);
  const TVector4f n = VectorNormalize(t);
  const TVector4f absUp = AbsoluteUp();
  TVector4f right = VectorCrossProduct(absUp, n);
  // Straight above or below the target the product vanishes, so the X axis stands in as the tilt
  // axis.
  right = VectorMagnitudeXYZ(right) < 0.001f ? TVector4f{1, 0, 0, 0} : VectorNormalize(right);
  // The elevation is the angle from the up axis to this node as seen from the target. A node level
  // with the target has 90 degrees, and a pitchDelta of 30 makes it 120. The clamp keeps the
  // result short of both poles, where the tilt axis is undefined.
  const float elevation =
      std::clamp(std::acos(std::clamp(VectorDotProduct(absUp, n), -1.0f, 1.0f)) + DegreesToRadians(pitchDelta),
                 0.025f, 3.1165926f);
  TVector4f p = absUp;
  VectorRotateAroundVectorAxisInPlace(p, right, -elevation);
  VectorRotateAroundVectorAxisInPlace(p, absUp, -DegreesToRadians(turnDelta));
  p = VectorScale(p, dist);
  // As t is the node's position minus the target's, own + (p - t) equals the target's position
  // plus p. The length of p is dist, so the distance is kept.
  TVector4f world = VectorAdd(own, VectorSubtract(p, t));
  world.w = 1;
  SetAbsolutePosition(world);
}

// ---- Matrices ----

void TGLBaseSceneObject::RebuildMatrix() {
  if (!(changes_ & ocTransformation)) return;
  // A pure move leaves axesCurrent_ set, and then only the position row is written. The side needs
  // no normalizing, because up and direction are kept at unit length and perpendicular.
  if (!axesCurrent_) {
    const TVector4f side = UpCrossDirection();
    const TVector4f s = scale_.AsVector();
    localMatrix_[0] = VectorScale(side, s.x);
    localMatrix_[1] = VectorScale(up_.AsVector(), s.y);
    localMatrix_[2] = VectorScale(direction_.AsVector(), s.z);
    axesCurrent_ = true;
  }
  localMatrix_[3] = position_.AsVector();
  // The absolute matrices build on the local one, so both become stale whenever it is rebuilt.
  changes_ = TGLObjectChanges((changes_ & ~ocTransformation) | ocAbsoluteMatrix | ocInvAbsoluteMatrix);
}

const TMatrix& TGLBaseSceneObject::Matrix() {
  RebuildMatrix();
  return localMatrix_;
}

// The matrix is split into unit axes and row lengths: a third row (0, 0, 2) gives direction (0, 0,
// 1) and z scale 2. The side row contributes only its length; when the axes are next rebuilt its
// direction comes from up x direction, so skew or mirroring in m is not kept. The scale is set
// last, when the other vectors already match m.
void TGLBaseSceneObject::SetMatrix(const TMatrix& m) {
  localMatrix_ = m;
  direction_.Initialize(VectorNormalize(m[2]));
  up_.Initialize(VectorNormalize(m[1]));
  position_.Initialize(m[3]);
  scale_.SetAsVector({VectorMagnitudeXYZ(m[0]), VectorMagnitudeXYZ(m[1]), VectorMagnitudeXYZ(m[2]), 0});
}

const TMatrix& TGLBaseSceneObject::ParentAbsoluteMatrix() {
  // The scene root's own transform is left out: its direct children count as having no parent
  // transform.
  if (!parent_ || parent_->Is<TGLSceneRootObject>()) return IdentityHmgMatrix;
  return parent_->AbsoluteMatrixRef();
}

TMatrix TGLBaseSceneObject::ParentInvAbsoluteMatrix() {
  if (!parent_ || parent_->Is<TGLSceneRootObject>()) return IdentityHmgMatrix;
  return parent_->InvAbsoluteMatrix();
}

const TMatrix& TGLBaseSceneObject::AbsoluteMatrixRef() {
  // Comes before the flag test, because rebuilding the local matrix may set the very flag tested.
  // The parent's matrix is brought up to date by the recursion, and the product is local x parent.
  RebuildMatrix();
  if (changes_ & ocAbsoluteMatrix) {
    if (!parent_ || parent_->Is<TGLSceneRootObject>())
      absoluteMatrix_ = localMatrix_;
    else
      absoluteMatrix_ = MatrixMultiply(localMatrix_, parent_->AbsoluteMatrixRef());
    changes_ = TGLObjectChanges((changes_ & ~ocAbsoluteMatrix) | ocInvAbsoluteMatrix);
  }
  return absoluteMatrix_;
}

TMatrix TGLBaseSceneObject::AbsoluteMatrix() { return AbsoluteMatrixRef(); }

TMatrix TGLBaseSceneObject::InvAbsoluteMatrix() {
  // Run first, as it may mark the inverse stale.
  AbsoluteMatrixRef();
  if (changes_ & ocInvAbsoluteMatrix) {
    // At scale one the local matrix only rotates and moves, so the angle-preserving inverse
    // serves. It is multiplied after the parent's inverse, as the inverse of local x parent is
    // parent inverse x local inverse. Any other scale inverts the whole absolute matrix.
    if (scale_.Equals({1, 1, 1, 0})) {
      TMatrix localInverse;
      MatrixInvertAnglePreserving(localMatrix_, localInverse);
      invAbsoluteMatrix_ = MatrixMultiply(ParentInvAbsoluteMatrix(), localInverse);
    } else {
      invAbsoluteMatrix_ = absoluteMatrix_;
      InvertMatrix(invAbsoluteMatrix_);
    }
    changes_ &= TGLObjectChanges(~ocInvAbsoluteMatrix);
  }
  return invAbsoluteMatrix_;
}

TVector4f TGLBaseSceneObject::AxisOf(int row) {
  TVector4f v = AbsoluteMatrixRef()[row];
  v.w = 0;
  return v;
}

TVector4f TGLBaseSceneObject::AbsoluteDirection() { return VectorNormalize(AxisOf(2)); }
TVector4f TGLBaseSceneObject::AbsoluteUp() { return VectorNormalize(AxisOf(1)); }

void TGLBaseSceneObject::SetAbsolutePosition(const TVector4f& v) {
  TVector4f p = v;
  // With w = 1 the parent's translation takes part: under an unrotated, unscaled parent at (10, 0,
  // 0), the world point (12, 0, 0) becomes the local position (2, 0, 0).
  p.w = 1;
  position_.SetAsVector(parent_ ? VectorTransform(p, ParentInvAbsoluteMatrix()) : p);
}

void TGLBaseSceneObject::SetAbsoluteDirection(const TVector4f& v) {
  TVector4f d = v;
  // With w = 0 the parent's translation has no effect on a direction.
  d.w = 0;
  SetDirection(parent_ ? VectorTransform(d, ParentInvAbsoluteMatrix()) : d);
}

void TGLBaseSceneObject::SetAbsoluteUp(const TVector4f& v) {
  TVector4f u = v;
  u.w = 0;
  SetUp(parent_ ? VectorTransform(u, ParentInvAbsoluteMatrix()) : u);
}

TVector4f TGLBaseSceneObject::WorldToLocal(const TVector4f& v) { return VectorTransform(v, InvAbsoluteMatrix()); }

TAffineVector3f TGLBaseSceneObject::LocalToWorldAffine(const TAffineVector3f& v) {
  return VectorToAffine(LocalToWorld(VectorMakeFromAffine(v, 1)));
}

TAffineVector3f TGLBaseSceneObject::WorldToLocalAffine(const TAffineVector3f& v) {
  return VectorToAffine(WorldToLocal(VectorMakeFromAffine(v, 1)));
}

// The negative of UpCrossDirection: for the default axes this gives (-1, 0, 0), whereas the
// matrix's side row is (1, 0, 0). Swapping the two reverses the sense of a rotation.
TVector4f TGLBaseSceneObject::DirectionCrossUp() const {
  return VectorCrossProduct(direction_.AsVector(), up_.AsVector());
}

TVector4f TGLBaseSceneObject::UpCrossDirection() const {
  return VectorCrossProduct(up_.AsVector(), direction_.AsVector());
}

// ---- Measures and ray tests ----

float TGLBaseSceneObject::DistanceToObject(TGLBaseSceneObject* other) {
  if (!other) return 0;
  return VectorDistanceXYZ(AbsolutePosition(), other->AbsolutePosition());
}

float TGLBaseSceneObject::DistanceToPoint(const TVector4f& point) {
  // The result is the squared distance, so centres 5 apart give 25; compare it with squared
  // limits.
  return VectorDistanceSquaredXYZ(CenterAbsolutePosition(), point);
}

TVector4f TGLBaseSceneObject::HalfExtents() {
  const TVector4f h = HalfExtentsUnscaled(), s = scale_.AsVector();
  return {h.x * s.x, h.y * s.y, h.z * s.z, 0};
}

float TGLBaseSceneObject::BoundingRadius() { return VectorMagnitudeXYZ(HalfExtents()); }
float TGLBaseSceneObject::BoundingRadiusUnscaled() { return VectorMagnitudeXYZ(HalfExtentsUnscaled()); }

TAABB TGLBaseSceneObject::UnscaledBoxWithChildren() {
  TAABB box;
  AABBFromHalfExtents(box, VectorToAffine(HalfExtentsUnscaled()));
  for (TGLBaseSceneObject* child : children_) {
    TAABB childBox = child->UnscaledBoxWithChildren();
    // The child's matrix holds its scale, so its box is taken unscaled. This node's own scale
    // stays out for the same reason: the caller applies it once to the whole union.
    TransformAABBCorners(childBox, child->Matrix());
    AABBUnionInPlace(box, childBox);
  }
  return box;
}

TAABB TGLBaseSceneObject::BoundingBoxWithChildren() {
  TAABB box = UnscaledBoxWithChildren();
  AABBScaleInPlace(box, scale_.AsAffineVector());
  return box;
}

bool TGLBaseSceneObject::ContainsPoint(const TVector4f& point) {
  // WorldToLocal divides the scale out, so it is multiplied back before comparing with the scaled
  // extents. With half extent 1 and scale 2, a point 1.5 away becomes 0.75, then 1.5 again, and
  // lies within 2. Points on the faces count as inside.
  const TVector4f local = WorldToLocal(point), h = HalfExtents(), s = scale_.AsVector();
  return !(std::abs(local.x * s.x) > h.x || std::abs(local.y * s.y) > h.y || std::abs(local.z * s.z) > h.z);
}

bool TGLBaseSceneObject::IntersectRay(const TVector4f& rayStart, const TVector4f& rayVector,
                                      TVector4f* intersectPoint, TVector4f* intersectNormal) {
  // The node is tested as the sphere around its half extents: (1, 2, 2) gives radius 3. The first
  // hit is reported with the outward normal, and on a miss neither output is written.
  const TVector4f center = AbsolutePosition();
  TVector4f i1, i2;
  // The sphere test measures along a unit vector; callers may pass any length.
  if (RayCastSphere(rayStart, VectorNormalize(rayVector), center, BoundingRadius(), i1, i2) <= 0) return false;
  if (intersectPoint) *intersectPoint = i1;
  if (intersectNormal) *intersectNormal = VectorNormalize(VectorSubtract(i1, center));
  return true;
}

std::unique_ptr<TGLSilhouette> TGLBaseSceneObject::BuildSilhouette(const TGLSilhouetteParameters& parameters) {
  const float r = BoundingRadiusUnscaled();
  const float d = VectorMagnitudeAffine(parameters.SeenFrom);
  float radius = r;
  if (parameters.Style == ssOmni) {
    // The apparent radius seen from distance d; from inside the sphere the sphere itself.
    if (d > r) radius = VisibleSphereRadius(d, r);
  } else {
    KV_ASSERT_MSG(parameters.Style == ssParallel, "Unknown silhouette style");
  }
  // Two axes are built perpendicular to the view direction. X is the helper, and Y takes over when
  // the view runs along X and the product nearly vanishes.
  TAffineVector3f u = VectorCrossProductAffine(parameters.SeenFrom, XVector);
  if (VectorMagnitudeAffine(u) < 0.001f) u = VectorCrossProductAffine(parameters.SeenFrom, YVector);
  TAffineVector3f v = VectorCrossProductAffine(parameters.SeenFrom, u);
  u = VectorNormalizeAffine(u);
  v = VectorNormalizeAffine(v);
  radius *= 0.98f;
  auto silhouette = std::make_unique<TGLSilhouette>();
  constexpr int kSegments = 21;
  // From v towards u: clockwise seen from the light, as every silhouette runs, so that the volume's
  // sides and caps face the way the stencil counting expects.
  for (int i = 0; i < kSegments; ++i) {
    const float angle = float(i) * c2PI / kSegments;
    const TAffineVector3f p = VectorCombineAffine(u, v, std::sin(angle) * radius, std::cos(angle) * radius);
    silhouette->Vertices.push_back(VectorMakePointFromAffine(p));
    // The modulo closes the ring: the last edge joins vertex 20 to vertex 0.
    silhouette->Indices.insert(silhouette->Indices.end(), {i, (i + 1) % kSegments});
    if (parameters.CappingRequired)
      silhouette->CapIndices.insert(silhouette->CapIndices.end(), {kSegments, i, (i + 1) % kSegments});
  }
  // The centre the cap triangles refer to has index kSegments, so it must be appended after the
  // ring.
  if (parameters.CappingRequired) silhouette->Vertices.push_back(NullHmgPoint);
  return silhouette;
}

// ---- Change control ----

void TGLBaseSceneObject::EndUpdate() {
  KV_ASSERT_MSG(updateCount_ > 0, "Unbalanced Begin/EndUpdate");
  // Only the outermost EndUpdate sends the notice, one for all changes made inside the pair.
  if (--updateCount_ == 0) SignalChange(this);
}

void TGLBaseSceneObject::SignalChange(TObject* sender) {
  (void)sender;
  // A notice is dropped, not queued, without a scene or during loading; inside an update the final
  // EndUpdate makes up for it.
  if (!scene_ || updateCount_ > 0 || InState(csReading | csLoading)) return;
  scene_->NotifyChange(this);
}

void TGLBaseSceneObject::PartChanged(TObject* part, TPartChange change) {
  // A mapping change ends here, an appearance change also goes on to the base class, and other
  // changes go to the base class alone.
  if (change == TPartChange::Mapping || change == TPartChange::Appearance) InvalidateGeometry();
  if (change != TPartChange::Mapping) TGLCoordinatesUpdateAbleComponent::PartChanged(part, change);
}

void TGLBaseSceneObject::MarkAbsoluteStale() {
  constexpr TGLObjectChanges both = ocAbsoluteMatrix | ocInvAbsoluteMatrix;
  // Set before the listeners are told, so one that asks for the absolute matrix gets it
  // recomputed. Listeners must not add or remove move listeners of this node from within
  // ObjectMoved, as the loop walks the list itself.
  changes_ |= both;
  if (firstMoveListener_) {
    firstMoveListener_->ObjectMoved(this);
    for (TGLMoveListener* listener : moreMoveListeners_) listener->ObjectMoved(this);
  }
  // A descendant already stale on both counts was marked with its subtree before.
  for (TGLBaseSceneObject* child : children_)
    if ((child->changes_ & both) != both) child->MarkAbsoluteStale();
}

void TGLBaseSceneObject::AddMoveListener(TGLMoveListener* listener) {
  // The first listener has a field of its own, and the list holds others only while that field is
  // filled, so one null test shows that nobody listens. Duplicates are not filtered: a listener
  // added twice is told twice.
  if (!firstMoveListener_)
    firstMoveListener_ = listener;
  else
    moreMoveListeners_.push_back(listener);
}

void TGLBaseSceneObject::RemoveMoveListener(TGLMoveListener* listener) {
  if (listener && listener == firstMoveListener_) {
    // The next one takes its place, so that the order of telling stays the order of adding.
    firstMoveListener_ = moreMoveListeners_.empty() ? nullptr : moreMoveListeners_.front();
    if (firstMoveListener_) moreMoveListeners_.erase(moreMoveListeners_.begin());
    return;
  }
  const auto it = std::find(moreMoveListeners_.begin(), moreMoveListeners_.end(), listener);
  if (it != moreMoveListeners_.end()) moreMoveListeners_.erase(it);
}

void TGLBaseSceneObject::TransformationChanged() {
  // Cleared before PositionChanged may return early: a move can already be pending, and the
  // rebuild would otherwise keep the old axes.
  axesCurrent_ = false;
  PositionChanged();
}

void TGLBaseSceneObject::PositionChanged() {
  // A pending change has already marked the subtree and sent its notice; RebuildMatrix clears the
  // flag when the matrix is next read.
  if (changes_ & ocTransformation) return;
  changes_ |= ocTransformation;
  MarkAbsoluteStale();
  if (!IsLoading()) SignalChange(this);
}

void TGLBaseSceneObject::StructureChanged() {
  // The version rises on every call, but the notice goes out only when the flag was clear; nodes
  // with osDirectDraw send it each time.
  ++structureVersion_;
  if (!(changes_ & ocStructure)) {
    changes_ |= ocStructure;
    SignalChange(this);
  } else if (objectStyle_ & osDirectDraw) {
    SignalChange(this);
  }
}

void TGLBaseSceneObject::CoordinateVectorChanged(TGLCoordinates* coordinates) {
  // The repairs below change the same vectors, and this test keeps them from starting another
  // repair.
  if (isCalculating_) return;
  {
    TRestoreOnExit calculating(isCalculating_, true);
    if (coordinates == &direction_) {
      if (direction_.Magnitude() == 0) direction_.Initialize({0, 0, 1, 0});
      direction_.Initialize(VectorNormalize(direction_.AsVector()));
      // The vector just set wins and the other is made perpendicular to it. Setting the direction
      // to (0, 1, 0) while up is the same gives the side (-1, 0, 0) and a new up of (0, 0, -1).
      const TVector4f s = RepairSide(direction_.AsVector(), up_.AsVector());
      up_.Initialize(VectorNormalize(VectorCrossProduct(s, direction_.AsVector())));
    } else if (coordinates == &up_) {
      if (up_.Magnitude() == 0) up_.Initialize({0, 1, 0, 0});
      up_.Initialize(VectorNormalize(up_.AsVector()));
      const TVector4f s = RepairSide(direction_.AsVector(), up_.AsVector());
      direction_.Initialize(VectorNormalize(VectorCrossProduct(up_.AsVector(), s)));
    } else if (coordinates == &rotation_) {
      const TVector4f r = rotation_.AsVector();
      ResetAndPitchTurnRoll(r.x, r.y, r.z);
    }
  }
  // A move leaves the axes valid, so just the position row is redone; the other vectors, scale
  // included, need the axes rebuilt.
  if (coordinates == &position_)
    PositionChanged();
  else
    TransformationChanged();
}

void TGLBaseSceneObject::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  SignalChange(this);
}

void TGLBaseSceneObject::SetShowAxes(bool show) {
  if (showAxes_ == show) return;
  showAxes_ = show;
  SignalChange(this);
}

void TGLBaseSceneObject::SetObjectsSorting(TGLObjectsSorting sorting) {
  if (objectsSorting_ == sorting) return;
  objectsSorting_ = sorting;
  SignalChange(this);
}

void TGLBaseSceneObject::SetVisibilityCulling(TGLVisibilityCulling culling) {
  if (visibilityCulling_ == culling) return;
  visibilityCulling_ = culling;
  SignalChange(this);
}

// ---- Behaviours, effects and progress ----

TGLBehaviours& TGLBaseSceneObject::Behaviours() {
  // Created on first use, so asking through here allocates; HasBehaviours answers without creating
  // anything.
  if (!behaviours_) behaviours_ = std::make_unique<TGLBehaviours>(this);
  return *behaviours_;
}

TGLObjectEffects& TGLBaseSceneObject::Effects() {
  if (!effects_) effects_ = std::make_unique<TGLObjectEffects>(this);
  return *effects_;
}

void TGLBaseSceneObject::DefineProperties(TFiler& filer) {
  TGLCoordinatesUpdateAbleComponent::DefineProperties(filer);
  // Reading goes through Behaviours(), which creates the collection when needed. Writing uses the
  // pointer directly, with HasBehaviours() passed along as the sign that there is something to
  // write.
  filer.DefineBinaryProperty(
      "BehavioursData",
      [this](TStream& stream) {
        TBinaryReader reader(stream);
        Behaviours().LoadFromReader(reader);
      },
      [this](TStream& stream) {
        TBinaryWriter writer(stream);
        behaviours_->SaveToWriter(writer);
      },
      HasBehaviours());
  filer.DefineBinaryProperty(
      "EffectsData",
      [this](TStream& stream) {
        TBinaryReader reader(stream);
        Effects().LoadFromReader(reader);
      },
      [this](TStream& stream) {
        TBinaryWriter writer(stream);
        effects_->SaveToWriter(writer);
      },
      HasEffects());
}

bool TGLBaseSceneObject::HasBehaviours() const { return behaviours_ && behaviours_->Count() > 0; }
bool TGLBaseSceneObject::HasEffects() const { return effects_ && effects_->Count() > 0; }

void TGLBaseSceneObject::SetBehaviours(const TGLBehaviours& behaviours) { Behaviours().Assign(&behaviours); }
void TGLBaseSceneObject::SetEffects(const TGLObjectEffects& effects) { Effects().Assign(&effects); }

void TGLBaseSceneObject::AdvanceTime(double deltaTime, double newTime) {
  // Busy descendants advance first, then this node's behaviours, effects and handler, so the
  // handler sees their results. With no busy children the subtree is not walked at all.
  if (busyChildren_ > 0) AdvanceBusyChildren(deltaTime, newTime);
  if (behaviours_) behaviours_->AdvanceTime(deltaTime, newTime);
  if (effects_) effects_->AdvanceTime(deltaTime, newTime);
  if (onProgress_) onProgress_(this, deltaTime, newTime);
}

void TGLBaseSceneObject::AdvanceBusyChildren(double deltaTime, double newTime) {
  if (stepListStale_) RebuildStepList();
  // A step may add, free or move children, or change their work: the list is then rebuilt and
  // the walk goes on below the index it was at, as a walk over every child would.
  for (size_t k = stepList_.size(); k-- > 0;) {
    const int index = stepList_[k];
    // The version shows a rebuild even when it happened inside the child's step and the stale flag
    // is clear again.
    const unsigned version = stepListVersion_;
    if (TGLBaseSceneObject* child = ChildAt(index)) child->AdvanceTime(deltaTime, newTime);
    if (stepListStale_) RebuildStepList();
    // The new k is the place of the first entry not below index, and the loop then steps down from
    // it. If child 3 of {1, 3, 5} stops needing steps, the list becomes {1, 5}, k becomes 1, and
    // child 1 is next.
    if (stepListVersion_ != version)
      k = size_t(std::lower_bound(stepList_.begin(), stepList_.end(), index) - stepList_.begin());
  }
}

void TGLBaseSceneObject::RebuildStepList() {
  stepListStale_ = false;
  ++stepListVersion_;
  stepList_.clear();
  if (busyChildren_ == 0) return;
  for (int i = 0; i < ChildCount(); ++i)
    if (children_[size_t(i)]->HasPerFrameWork()) stepList_.push_back(i);
}

void TGLBaseSceneObject::SetOnProgress(TGLProgressEvent handler) {
  onProgress_ = std::move(handler);
  // An empty handler counts as no work, so clearing it lets the ancestors skip this node again.
  SetPerFrameSource(pfHandler, bool(onProgress_));
}

void TGLBaseSceneObject::SetPerFrameSource(TPerFrameSource source, bool present) {
  // Ancestors hear only of a change between some work and none: adding a second source to a node
  // that already has one changes just its own bits.
  const bool was = HasPerFrameWork();
  ownWork_ = present ? uint8_t(ownWork_ | source) : uint8_t(ownWork_ & ~source);
  if (HasPerFrameWork() != was) TellAncestorsOfWork(this, !was);
}

void TGLBaseSceneObject::TellAncestorsOfWork(TGLBaseSceneObject* child, bool busy) {
  // A loop, not a recursion: a tree is as deep as a map or a script makes it.
  for (TGLBaseSceneObject* parent = child->parent_; parent; parent = parent->parent_) {
    // The climb ends at the first ancestor whose own state stays the same, as those above have
    // already counted it. Going from one busy child to two stops there. Its step list is marked
    // stale before that, since the set of its busy children did change.
    const bool was = parent->HasPerFrameWork();
    parent->busyChildren_ += busy ? 1 : -1;
    parent->stepListStale_ = true;
    if (parent->HasPerFrameWork() == was) return;
  }
}

// ---- Copying and loading ----

void TGLBaseSceneObject::Assign(const TPersistent* source) {
  const auto* src = dynamic_cast<const TGLBaseSceneObject*>(source);
  if (!src) {
    TGLCoordinatesUpdateAbleComponent::Assign(source);
    return;
  }
  // The source is not const in practice, because Matrix() may rebuild its cached matrix.
  auto* from = const_cast<TGLBaseSceneObject*>(src);
  DestroyHandles();
  visible_ = from->visible_;
  SetMatrix(from->Matrix());
  showAxes_ = from->showAxes_;
  objectsSorting_ = from->objectsSorting_;
  visibilityCulling_ = from->visibilityCulling_;
  // The matrix does not carry the stored angles, so they are copied separately, after SetMatrix.
  rotation_.Initialize(from->rotation_.AsVector());
  FreeChildren();
  TGLSceneGraph* scene = from->scene_;
  // Joins the source's scene before the children are made, so that AddChild passes the scene on to
  // each of them.
  AttachToScene(scene);
  if (scene) scene->SuspendUpdates();
  for (TGLBaseSceneObject* child : from->children_) NewChildOfClass(child->ClassType())->Assign(child);
  if (scene) scene->ResumeUpdates();
  // Goes through the setter so that the ancestors' counts of busy children follow the copied
  // handler.
  SetOnProgress(from->onProgress_);
  if (from->behaviours_)
    Behaviours().Assign(from->behaviours_.get());
  else
    behaviours_.reset();
  if (from->effects_)
    Effects().Assign(from->effects_.get());
  else
    effects_.reset();
  SetTag(from->Tag());
  tagFloat_ = from->tagFloat_;
}

void TGLBaseSceneObject::Loaded() {
  TGLCoordinatesUpdateAbleComponent::Loaded();
  // The position must be a point: w = 1 is restored whatever was loaded, or the matrix's last row
  // would be wrong.
  position_.Initialize({position_.X(), position_.Y(), position_.Z(), 1});
  if (behaviours_) behaviours_->FinishLoading();
  if (effects_) effects_->FinishLoading();
}

void TGLBaseSceneObject::Notification(TComponent* component, TOperation operation) {
  // Drops the pointer when the tagged component goes away, so it does not dangle.
  if (operation == opRemove && component == tagObject_) tagObject_ = nullptr;
  TGLCoordinatesUpdateAbleComponent::Notification(component, operation);
}

}  // namespace kv

// Static colliders and dynamic bodies of the collision engine.
#include "collision/dce_colliders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/math/matrix_geometry.h"
#include "core/math/vector_geometry.h"
#include "core/persist/manager_registry.h"
#include "core/scene/base_scene_object.h"
#include "platform/assertion.h"

namespace kv {

// Keeps colliders in step with their manager, reads and writes their archives, and integrates the
// motion of dynamic bodies. Setters store a value and, while a manager is set, pass news of filed
// properties on to it. Loading takes two stages: the archive yields a manager name, and
// FinishLoading turns it into a registration. A frame runs from AdvanceTime to StepMotion, which
// turns pushes, gravity and jumps into speeds, hands two displacements to the manager's MoveBodyBy
// and keeps the friction it returns for the next step. Collision handlers may destroy the body
// during that move, so a per-thread list of running steps records it.
KV_REGISTER_XCOLLECTION_ITEM(TGLDCECollider, TGLBehaviour)
KV_REGISTER_XCOLLECTION_ITEM(TGLDCEStatic, TGLDCECollider)
KV_REGISTER_XCOLLECTION_ITEM(TGLDCEDynamic, TGLDCECollider)

namespace {

// Clamps to [0, max]; anything not above 0 (not a number included) gives 0.
float ClampFactor(float value, float max) { return value > 0 ? std::min(value, max) : 0.0f; }

TAffineVector3f Combine(const TAffineVector3f& v, float f, const TAffineVector3f& w, float g) {
  return {v.x * f + w.x * g, v.y * f + w.y * g, v.z * f + w.z * g};
}

template <class T>
T* FindOrAdd(TGLBehaviours& behaviours) {
  const int index = behaviours.FindIndexOfClass<T>();
  if (index >= 0) return static_cast<T*>(behaviours.ItemAt(index));
  return static_cast<T*>(XCollectionItemClassOf<T>()->Create(&behaviours));
}

}  // namespace

// ---- Shared ----

TGLDCECollider::TGLDCECollider()
    : size_(this, TVector4f{1, 1, 1, 0}, csVector) {}

// Does not write manager_ itself: the early return and later calls rely on UnregisterFrom and
// RegisterWith to keep it right. Setting the same manager again does not register twice.
void TGLDCECollider::SetManager(TGLDCEManager* manager) {
  if (manager == manager_) return;
  if (manager_) UnregisterFrom(manager_);
  if (manager) RegisterWith(manager);
}

void TGLDCECollider::SetActive(bool value) {
  active_ = value;
  FilingChanged();
}

void TGLDCECollider::SetLayer(int value) {
  layer_ = value;
  FilingChanged();
}

void TGLDCECollider::SetSolid(bool value) {
  solid_ = value;
  FilingChanged();
}

// Friction has its own notice to the manager and does not go through FilingChanged.
void TGLDCECollider::SetFriction(float value) {
  friction_ = ClampFactor(value, 100);
  if (manager_) manager_->FrictionChanged(this);
}

void TGLDCECollider::SetBounceFactor(float value) { bounceFactor_ = ClampFactor(value, 1); }

// The negated test also catches not a number: (2, -1, NaN) becomes (2, 0.1, 0.1). The fourth
// component passes unchanged.
void TGLDCECollider::SetSize(const TVector4f& value) {
  TVector4f v = value;
  for (int i = 0; i < 3; ++i)
    if (!(v[i] > 0)) v[i] = 0.1f;
  size_.SetAsVector(v);
  FilingChanged();
}

void TGLDCECollider::PartChanged(TObject* part, TPartChange change) {
  if (part == &size_) FilingChanged();
  TGLBehaviour::PartChanged(part, change);
}

void TGLDCECollider::FilingChanged() {
  if (manager_) manager_->ColliderChanged(this);
}

void TGLDCECollider::WriteHead(TVirtualWriter& writer) const {
  writer.WriteInteger(0);
  writer.WriteString(manager_ ? manager_->GetNamePath() : std::string());
}

void TGLDCECollider::ReadHead(TVirtualReader& reader) {
  const int version = reader.ReadInteger();
  KV_ASSERT_MSG(version == 0, "Assertion failure");
  loadedManagerName_ = reader.ReadString();
  // Leaving the old manager before the remaining fields are read keeps it from being told of a
  // half-loaded collider.
  SetManager(nullptr);
}

void TGLDCECollider::FinishLoading() {
  if (!loadedManagerName_.empty())
    SetManager(static_cast<TGLDCEManager*>(FindRegisteredManager(TGLDCEManager::StaticClass(), loadedManagerName_)));
  // With the name gone, a second call does nothing and cannot undo a later SetManager.
  loadedManagerName_.clear();
}

void TGLDCECollider::AssignShared(const TGLDCECollider& source) {
  active_ = source.active_;
  // The copy joins the source's manager here, before layer, solidity and size are copied; the
  // closing FilingChanged brings the manager up to date with them.
  SetManager(source.manager_);
  layer_ = source.layer_;
  solid_ = source.solid_;
  size_.Assign(&source.size_);
  SetFriction(source.friction_);
  bounceFactor_ = source.bounceFactor_;
  FilingChanged();  // the copy of Size is silent
}

// ---- Static ----

void TGLDCEStatic::SetShape(TDCEShape value) {
  shape_ = value;
  FilingChanged();
}

// The reference points into the cache, so a later rebuild changes what it shows. Without a manager
// there is no version to trust, and the box is rebuilt on every call.
const TDCEBoxShape& TGLDCEStatic::BoxShape() {
  if (!box_) box_ = std::make_unique<TBoxCache>();
  const bool filed = Manager() != nullptr;
  // Filed is tested besides Version because a box made while unregistered may carry a number equal
  // to the current one, although the object has moved since.
  if (!filed || !box_->Filed || box_->Version != FilingVersion()) {
    DCEBoxShapeOf(*ColliderObject(), Size()->AsAffineVector(), box_->Box);
    box_->Version = FilingVersion();
    box_->Filed = filed;
  }
  return box_->Box;
}

void TGLDCEStatic::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLDCEStatic*>(source)) {
    // Written directly and before AssignShared, so that both the registration and the final
    // FilingChanged in there see the new shape.
    shape_ = other->shape_;
    AssignShared(*other);
  }
  TGLDCECollider::Assign(source);
}

void TGLDCEStatic::SaveToWriter(TVirtualWriter& writer) const {
  WriteHead(writer);
  writer.WriteInteger(int(shape_));
  writer.WriteInteger(Layer());
  writer.WriteBoolean(Solid());
  writer.WriteBoolean(Active());
  writer.WriteFloat(Friction());
  writer.WriteFloat(BounceFactor());
  Size()->SaveToWriter(writer);
}

// Reads in exactly the order SaveToWriter writes; a field added to one must go to the same place
// in the other. Friction and bounce pass through their setters, so archived values are clamped
// too.
void TGLDCEStatic::LoadFromReader(TVirtualReader& reader) {
  ReadHead(reader);
  const int shape = reader.ReadInteger();
  KV_ASSERT_MSG(shape >= csEllipsoid && shape <= csTerrain, "Assertion failure");
  shape_ = TDCEShape(shape);
  SetLayer(reader.ReadInteger());
  SetSolid(reader.ReadBoolean());
  SetActive(reader.ReadBoolean());
  SetFriction(float(reader.ReadFloat()));
  SetBounceFactor(float(reader.ReadFloat()));
  Size()->LoadFromReader(reader);
}

// ---- Dynamic ----

class TGLDCEDynamic::TStepInProgress {
public:
  // Pushes this step on the thread's list; outer_ takes the old head before it is replaced. If a
  // handler in A's step steps B and B's handler frees A, the walk in Destroyed passes B's entry
  // and marks A's.
  explicit TStepInProgress(const TGLDCEDynamic* body) : body_(body), outer_(stepsInProgress_) { stepsInProgress_ = this; }
  ~TStepInProgress() { stepsInProgress_ = outer_; }
  // The list holds the address of the entry, so a copy would break the unwinding.
  TStepInProgress(const TStepInProgress&) = delete;
  TStepInProgress& operator=(const TStepInProgress&) = delete;
  bool BodyDestroyed() const { return destroyed_; }
  // Marks every step of `body` under way.
  static void Destroyed(const TGLDCEDynamic* body) {
    for (TStepInProgress* step = stepsInProgress_; step; step = step->outer_)
      if (step->body_ == body) step->destroyed_ = true;
  }

private:
  const TGLDCEDynamic* body_;
  TStepInProgress* outer_;
  bool destroyed_ = false;
};

// One list per thread: a destructor marks just the steps running on its own thread.
thread_local TGLDCEDynamic::TStepInProgress* TGLDCEDynamic::stepsInProgress_ = nullptr;

TGLDCEDynamic::~TGLDCEDynamic() {
  TStepInProgress::Destroyed(this);
  // Must happen in this destructor: by the time the base destructor runs, the override of
  // UnregisterFrom is gone.
  SetManager(nullptr);
}

// Copies settings, not motion: speeds, pushes, ground contact and a jump under way stay as they
// are.
void TGLDCEDynamic::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLDCEDynamic*>(source)) {
    AssignShared(*other);
    useGravity_ = other->useGravity_;
    slideOrBounce_ = other->slideOrBounce_;
    recursionLimit_ = other->recursionLimit_;
  }
  TGLDCECollider::Assign(source);
}

void TGLDCEDynamic::SaveToWriter(TVirtualWriter& writer) const {
  WriteHead(writer);
  writer.WriteInteger(Layer());
  writer.WriteBoolean(Solid());
  writer.WriteBoolean(Active());
  writer.WriteBoolean(useGravity_);
  writer.WriteFloat(Friction());
  writer.WriteFloat(BounceFactor());
  writer.WriteInteger(recursionLimit_);
  writer.WriteInteger(int(slideOrBounce_));
  Size()->SaveToWriter(writer);
}

void TGLDCEDynamic::LoadFromReader(TVirtualReader& reader) {
  ReadHead(reader);
  SetLayer(reader.ReadInteger());
  SetSolid(reader.ReadBoolean());
  SetActive(reader.ReadBoolean());
  useGravity_ = reader.ReadBoolean();
  SetFriction(float(reader.ReadFloat()));
  SetBounceFactor(float(reader.ReadFloat()));
  recursionLimit_ = uint8_t(reader.ReadInteger());
  const int mode = reader.ReadInteger();
  KV_ASSERT_MSG(mode == csbSlide || mode == csbBounce, "Assertion failure");
  slideOrBounce_ = TDCESlideOrBounce(mode);
  Size()->LoadFromReader(reader);
}

void TGLDCEDynamic::PushRelative(const TAffineVector3f& v) { relativePush_ = VectorAddAffine(relativePush_, v); }

void TGLDCEDynamic::PushAbsolute(const TVector4f& v) {
  absolutePush_ = VectorAddAffine(absolutePush_, VectorToAffine(v));
}

// For unit vectors the 0.5 limit means ground tilted less than 60 degrees. The speed along the
// object's axes moves into worldSpeed_ before it is cleared, so turning the object in the air no
// longer turns that momentum.
void TGLDCEDynamic::StartJump(float height, float speed) {
  if (jumping_ || !onGround_ || !Manager()) return;
  if (VectorDotProductAffine(groundNormal_, Manager()->WorldDirection()->AsAffineVector()) <= 0.5f) return;
  jumpHeightLeft_ = height;
  jumpForce_ = jumpSpeed_ = speed;
  jumping_ = true;
  onGround_ = false;
  if (TGLBaseSceneObject* object = ColliderObject())
    worldSpeed_ = VectorAddAffine(worldSpeed_, ObjectToParentDirection(object, localSpeed_));
  localSpeed_ = {};
}

void TGLDCEDynamic::AdvanceTime(double deltaTime, double newTime) {
  TGLDCECollider::AdvanceTime(deltaTime, newTime);
  if (!Manager()) {
    if (!reportedNoManager_)
      std::fprintf(stderr, "DCE Manager not assigned to behaviour. (%s; skipped until one is)\n", GetNamePath().c_str());
    reportedNoManager_ = true;
    return;
  }
  // Rearms the report, so losing the manager again is reported once more.
  reportedNoManager_ = false;
  if (Manager()->ManualStep() || !Active()) return;
  // A frame of 0.5 s moves the body by 0.1 s. A time that is not finite gives a step of length 0,
  // which still runs and consumes the pushes.
  StepMotion(std::isfinite(deltaTime) ? std::min(deltaTime, 0.1) : 0.0);
}

void TGLDCEDynamic::StepMotion(double deltaTime) {
  TGLBaseSceneObject* object = ColliderObject();
  if (!Manager() || !object) return;
  const float dt = float(deltaTime);
  const TAffineVector3f up = Manager()->WorldDirection()->AsAffineVector();
  // A speed that became infinite or not a number would freeze the body for good: it restarts at 0.
  for (TAffineVector3f* v : {&relativePush_, &absolutePush_, &localSpeed_, &worldSpeed_, &gravitySpeed_})
    *v = DCEFiniteOrZero(*v);

  // Bounce mode keeps localSpeed_ in the parent's axes, so the push is turned before it is added;
  // slide mode turns the speed itself further down.
  if (slideOrBounce_ == csbBounce) relativePush_ = ObjectToParentDirection(object, relativePush_);
  // The floor at 0 makes strong friction stop the body instead of reversing it: friction 2 over
  // 0.1 s leaves 0.8 of the speed, while 100 would give -9 and leaves 0.
  const float fMet = std::max(0.0f, 1 - dt * frictionMet_);
  const float fOwn = std::max(0.0f, 1 - dt * Friction());
  // In the air a push along the object's own axes keeps a hundredth of its strength, 50 acting as
  // 0.5; absolute pushes are not reduced.
  if (useGravity_ && !onGround_) relativePush_ = VectorScaleAffine(relativePush_, 0.01f);
  localSpeed_ = Combine(localSpeed_, fMet, relativePush_, dt);
  worldSpeed_ = Combine(worldSpeed_, fMet, absolutePush_, dt);

  if (useGravity_) {
    // On the ground, gravity grows with the slope: level ground gives 0, and a normal with a dot
    // product of 0.5 gives half. The result multiplies up, so a downward pull needs a negative
    // Gravity.
    float g = onGround_ ? std::fabs(1 - VectorDotProductAffine(groundNormal_, up)) * Manager()->Gravity()
                        : Manager()->Gravity();
    if (jumping_) g = 0;
    gravitySpeed_ = Combine(gravitySpeed_, fOwn, up, g * dt);
  } else {
    gravitySpeed_ = {};
  }

  // A jump rises at constant speed until its height is used up, then the speed passes to
  // gravitySpeed_. With height 2, speed 10 and steps of 0.1 s, the first step leaves 1 and the
  // second 0, where 10 along up is handed over for gravity to wear down.
  if (jumping_) {
    jumpSpeed_ = jumpForce_;
    jumpHeightLeft_ -= jumpSpeed_ * dt;
    jumping_ = jumpHeightLeft_ > 0;
    if (jumping_) {
      gravitySpeed_ = {};
    } else {
      gravitySpeed_ = Combine(gravitySpeed_, 1, up, jumpSpeed_);
      jumpForce_ = jumpSpeed_ = 0;
    }
  }

  const TAffineVector3f local = slideOrBounce_ == csbBounce ? localSpeed_ : ObjectToParentDirection(object, localSpeed_);
  const TAffineVector3f displacement =
      VectorScaleAffine(Combine(VectorAddAffine(local, worldSpeed_), 1, up, jumpSpeed_), dt);
  const TAffineVector3f worldDisplacement = VectorScaleAffine(gravitySpeed_, dt);
  // Must be on the list before the move, whose collision handlers may free the body.
  const TStepInProgress step(this);
  // The result goes to a local first, since writing the member directly would touch a freed body.
  const float frictionMet = Manager()->MoveBodyBy(this, displacement, worldDisplacement);
  if (step.BodyDestroyed()) return;
  frictionMet_ = frictionMet;
  // Cleared after the move, so pushes that a handler adds to this body meanwhile are dropped as
  // well.
  relativePush_ = absolutePush_ = {};
}

// Needs no step guard, because no member is touched after the move.
void TGLDCEDynamic::MoveByOffset(const TAffineVector3f& offset, double time) {
  if (Manager()) Manager()->MoveBodyBy(this, {0, 0, 0}, VectorScaleAffine(offset, float(time)));
}

// Dividing by nn lets the normal have any nonzero length. With bounce factors 1 and 0, e is 0.5,
// and a speed of -10 along a unit normal gains 15 and leaves at 5. Speeds already pointing away
// are left alone.
void TGLDCEDynamic::Bounce(const TAffineVector3f& normal, float colliderBounceFactor) {
  const float nn = VectorMagnitudeSquaredAffine(normal);
  const float e = (BounceFactor() + colliderBounceFactor) / 2;
  for (TAffineVector3f* v : {&localSpeed_, &worldSpeed_, &gravitySpeed_}) {
    const float vn = VectorDotProductAffine(*v, normal);
    if (!(vn < 0) || nn == 0) continue;
    // With e at most 1, an exact bounce never lengthens the speed; one more than doubled comes
    // from rounding, as with a tiny normal, and is reset to 0.
    const float m = VectorMagnitudeAffine(*v);
    *v = Combine(*v, 1, normal, (1 + e) * -vn / nn);
    if (VectorMagnitudeAffine(*v) > 2 * m) *v = {};
  }
}

// ---- Lookups ----

TGLDCEStatic* FindOrAddDCEStatic(TGLBehaviours& behaviours) { return FindOrAdd<TGLDCEStatic>(behaviours); }

TGLDCEDynamic* FindOrAddDCEDynamic(TGLBehaviours& behaviours) { return FindOrAdd<TGLDCEDynamic>(behaviours); }

TGLDCEDynamic* FindOrAddDCEDynamicOfObject(TGLBaseSceneObject* object) {
  return FindOrAddDCEDynamic(object->Behaviours());
}

// The fourth component of 0 keeps the matrix's translation out; its scale still applies to the
// result.
TAffineVector3f ObjectToParentDirection(TGLBaseSceneObject* object, const TAffineVector3f& v) {
  return VectorToAffine(VectorTransform(VectorMakeFromAffine(v, 0), object->Matrix()));
}

}  // namespace kv

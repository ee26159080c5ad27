// The behaviours of the dynamic collision engine: static colliders (objects that do not move by
// themselves) and dynamic bodies (objects moved under gravity, pushes and jumps). Both register
// with a TGLDCEManager through their Manager property.
#pragma once
#include <memory>
#include <string>

#include "collision/dce_broad_phase.h"
#include "collision/dce_gathering.h"
#include "collision/dce_manager.h"
#include "core/persist/coordinates.h"
#include "core/scene/behaviours.h"

namespace kv {

// What static colliders and dynamic bodies share: manager, layer, solidity, friction, bounce,
// size and their own collision event.
class TGLDCECollider : public TGLBehaviour {
  KV_XCOLLECTION_ITEM(TGLDCECollider)
public:
  bool Active() const { return active_; }
  void SetActive(bool value);
  TGLDCEManager* Manager() const { return manager_; }
  // Leaves the old manager (if any) and registers with the new one (if any).
  void SetManager(TGLDCEManager* manager);
  int Layer() const { return layer_; }
  void SetLayer(int value);
  // A collider that is not solid reports contacts but never blocks.
  bool Solid() const { return solid_; }
  void SetSolid(bool value);
  // Clamped to [0, 100]; negative or not a number gives 0.
  float Friction() const { return friction_; }
  void SetFriction(float value);
  // Clamped to [0, 1]; negative or not a number gives 0.
  float BounceFactor() const { return bounceFactor_; }
  void SetBounceFactor(float value);
  // Radii of an ellipsoid or edge lengths of a box; SetSize turns every component not above 0
  // (or not a number) into 0.1.
  TGLCoordinates* Size() const { return &size_; }
  void SetSize(const TVector4f& value);
  TDCEObjectCollisionEvent OnCollision;
  // OwnerObject, read from the collider's own filing while it is registered (a behaviour keeps its
  // owner for life), which spares the walk through the behaviour collection on every move.
  TGLBaseSceneObject* ColliderObject() const { return manager_ ? broadEntry_.Object : OwnerObject(); }

  // Looks the manager kept by LoadFromReader up in the manager registry.
  void FinishLoading() override;
  // A change of Size through its coordinates reaches the manager's broad phase.
  void PartChanged(TObject* part, TPartChange change) override;

protected:
  TGLDCECollider();
  // The registration calls of the concrete class.
  virtual void RegisterWith(TGLDCEManager* manager) = 0;
  virtual void UnregisterFrom(TGLDCEManager* manager) = 0;
  // The archive head: version 0 and the manager's name; reading asserts the version, keeps the
  // name for FinishLoading and drops the manager.
  void WriteHead(TVirtualWriter& writer) const;
  void ReadHead(TVirtualReader& reader);
  // Copies the shared fields from another collider.
  void AssignShared(const TGLDCECollider& source);
  // Something the manager keeps of the collider (shape, size, layer, solidity, activity) changed:
  // it files and copies it again.
  void FilingChanged();
  // Changes whenever the registered collider's object moves or the collider changes.
  uint32_t FilingVersion() const { return broadEntry_.Version; }

private:
  friend class TGLDCEManager;
  bool active_ = true;
  TGLDCEManager* manager_ = nullptr;
  int layer_ = 0;
  bool solid_ = true;
  float friction_ = 1;
  float bounceFactor_ = 0;
  mutable TGLCoordinates size_;  // inline: made and freed with the collider; changed through Size()
  std::string loadedManagerName_;
  TDCEBroadEntry broadEntry_;  // its Index is the place in the manager's register
};

// A collider that does not move by itself: an ellipsoid, a box, a free form or a terrain.
class TGLDCEStatic : public TGLDCECollider {
  KV_XCOLLECTION_ITEM(TGLDCEStatic)
public:
  TGLDCEStatic() = default;
  // Leaves the manager.
  ~TGLDCEStatic() override { SetManager(nullptr); }
  static std::string DisplayCaption() { return "DCE Static Collider"; }
  static std::string DisplayDescription() { return "Static Collision-detection registration"; }
  // A static collider only answers the moving ones: it never steps.
  bool HasPerFrameWork() const override { return false; }

  TDCEShape Shape() const { return shape_; }
  void SetShape(TDCEShape value);
  // The box of its object (which it needs) and Size in world coordinates; while registered it is
  // kept until the object moves or the collider changes.
  const TDCEBoxShape& BoxShape();
  void Assign(const TPersistent* source) override;
  // Version 0, manager name, Shape, Layer, Solid, Active, Friction, BounceFactor, Size; none of the
  // base item's data.
  void SaveToWriter(TVirtualWriter& writer) const override;
  void LoadFromReader(TVirtualReader& reader) override;

private:
  void RegisterWith(TGLDCEManager* manager) override { manager->RegisterStatic(this); }
  void UnregisterFrom(TGLDCEManager* manager) override { manager->UnregisterStatic(this); }
  TDCEShape shape_ = csEllipsoid;
  struct TBoxCache {
    uint32_t Version = 0;
    bool Filed = false;  // made while registered
    TDCEBoxShape Box;
  };
  std::unique_ptr<TBoxCache> box_;
};

// A body that moves: integrates its speeds every frame and moves through its manager.
class TGLDCEDynamic : public TGLDCECollider {
  KV_XCOLLECTION_ITEM(TGLDCEDynamic)
public:
  TGLDCEDynamic() = default;
  // Leaves the manager.
  ~TGLDCEDynamic() override;
  static std::string DisplayCaption() { return "DCE Dynamic Collider"; }
  static std::string DisplayDescription() { return "Dynamic Collision-detection registration"; }

  bool UseGravity() const { return useGravity_; }
  void SetUseGravity(bool value) { useGravity_ = value; }
  TDCESlideOrBounce SlideOrBounce() const { return slideOrBounce_; }
  void SetSlideOrBounce(TDCESlideOrBounce value) { slideOrBounce_ = value; }
  uint8_t RecursionLimit() const { return recursionLimit_; }
  void SetRecursionLimit(uint8_t value) { recursionLimit_ = value; }

  // Pending accelerations, consumed by the next step: along the object's own axes, along world axes.
  void PushRelative(const TAffineVector3f& v);
  void PushAbsolute(const TVector4f& v);
  void ClearRelativePush() { relativePush_ = {}; }
  void ClearAbsolutePush() { absolutePush_ = {}; }
  const TAffineVector3f& RelativePush() const { return relativePush_; }
  const TAffineVector3f& AbsolutePush() const { return absolutePush_; }
  // Speeds: along the object's axes (world axes in bounce mode), along world axes, from gravity.
  const TAffineVector3f& LocalSpeed() const { return localSpeed_; }
  const TAffineVector3f& WorldSpeed() const { return worldSpeed_; }
  const TAffineVector3f& GravitySpeed() const { return gravitySpeed_; }
  void SetLocalSpeed(const TAffineVector3f& v) { localSpeed_ = v; }
  void SetWorldSpeed(const TAffineVector3f& v) { worldSpeed_ = v; }
  void SetGravitySpeed(const TAffineVector3f& v) { gravitySpeed_ = v; }
  // What the last move met: its friction total, whether its gravity pass hit, and that normal.
  float FrictionMet() const { return frictionMet_; }
  bool OnGround() const { return onGround_; }
  const TAffineVector3f& GroundNormal() const { return groundNormal_; }
  bool Jumping() const { return jumping_; }
  float JumpHeightLeft() const { return jumpHeightLeft_; }

  // Starts a jump when on ground that faces up (GroundNormal . WorldDirection > 0.5) and not jumping.
  void StartJump(float height, float speed);
  // One integration step and move.
  void StepMotion(double deltaTime);
  // The frame's step (at most 0.1 s) unless inactive or the manager steps manually. A body
  // without manager is skipped and reported once on stderr.
  void AdvanceTime(double deltaTime, double newTime) override;
  // Moves by offset x time through the gravity pass; speeds, pushes and FrictionMet stay.
  void MoveByOffset(const TAffineVector3f& offset, double time);

  void Assign(const TPersistent* source) override;
  // Version 0, manager name, Layer, Solid, Active, UseGravity, Friction, BounceFactor,
  // RecursionLimit, SlideOrBounce, Size; none of the base item's data.
  void SaveToWriter(TVirtualWriter& writer) const override;
  void LoadFromReader(TVirtualReader& reader) override;

private:
  friend class TGLDCEManager;
  void RegisterWith(TGLDCEManager* manager) override { manager->RegisterDynamic(this); }
  void UnregisterFrom(TGLDCEManager* manager) override { manager->UnregisterDynamic(this); }
  // The bounce of one event against the collider's normal (bounce mode, nearest collider).
  void Bounce(const TAffineVector3f& normal, float colliderBounceFactor);

  bool useGravity_ = true;
  TDCESlideOrBounce slideOrBounce_ = csbSlide;
  uint8_t recursionLimit_ = 5;
  TAffineVector3f relativePush_{}, absolutePush_{};
  TAffineVector3f localSpeed_{}, worldSpeed_{}, gravitySpeed_{};
  float frictionMet_ = 0;
  bool onGround_ = false;
  TAffineVector3f groundNormal_{};
  float jumpHeightLeft_ = 0, jumpForce_ = 0, jumpSpeed_ = 0;
  bool jumping_ = false;
  bool reportedNoManager_ = false;
  // The steps under way on this thread, innermost first. A collision handler may free the body
  // during its own step: its destructor marks the step, which then leaves the body alone. Kept
  // on the stack rather than in a shared flag, so that a step touches no memory outside the body.
  class TStepInProgress;
  static thread_local TStepInProgress* stepsInProgress_;
};

// The first static (dynamic) behaviour of the collection, or a new one with the defaults.
TGLDCEStatic* FindOrAddDCEStatic(TGLBehaviours& behaviours);
TGLDCEDynamic* FindOrAddDCEDynamic(TGLBehaviours& behaviours);
TGLDCEDynamic* FindOrAddDCEDynamicOfObject(TGLBaseSceneObject* object);
// v as a direction multiplied by the object's local matrix: the object's own axes in its parent's.
TAffineVector3f ObjectToParentDirection(TGLBaseSceneObject* object, const TAffineVector3f& v);

}  // namespace kv

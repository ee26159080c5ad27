// The dynamic collision engine's manager: registers of static colliders and dynamic bodies, the
// world's gravity and up direction, and the move of one body through the ellipsoid sweep with its
// collision events.
#pragma once
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "collision/dce_broad_phase.h"
#include "collision/ellipsoid_sweep.h"
#include "core/persist/coordinates.h"
#include "platform/component.h"

namespace kv {

class TGLBaseSceneObject;
class TGLDCECollider;
class TGLDCEStatic;
class TGLDCEDynamic;

enum TDCEShape { csEllipsoid, csBox, csFreeform, csTerrain };
// The layer rule that decides which colliders a body meets.
enum TDCECollisionSelection { ccsDCEStandard, ccsCollisionStandard, ccsHybrid };
enum TDCESlideOrBounce { csbSlide, csbBounce };

// What every collision event receives.
struct TDCECollision {
  TAffineVector3f ContactPoint{};     // world
  TAffineVector3f ContactNormal{};    // unit normal in the body's unit-sphere space
  TAffineVector3f BounceDirection{};  // the unit move reflected about ContactNormal
  bool IsNearest = false;             // the collider the move last slid against
  bool IsFirstOfCollider = false;     // a collider other than the previous event's
  float ContactDistance = 0;          // unit-sphere space
};

// object1: the moving body's object; object2: the collided object.
using TDCECollisionEvent = std::function<void(TObject* sender, TGLBaseSceneObject* object1,
                                              TGLBaseSceneObject* object2, const TDCECollision& info)>;
using TDCEObjectCollisionEvent =
    std::function<void(TObject* sender, TGLBaseSceneObject* objectCollided, const TDCECollision& info)>;

// The layer rule: whether a body of layer `bodyLayer` meets a collider of layer `otherLayer`.
bool DCELayersCollide(TDCECollisionSelection rule, int otherLayer, int bodyLayer);
// The lengths of the sub-steps a move of reach `collisionRange` is cut into: at most `maxStep`
// each, and never more than kDCEMaxSubSteps (longer steps then).
inline constexpr int kDCEMaxSubSteps = 64;
struct TDCESubSteps {
  std::array<float, kDCEMaxSubSteps> Lengths;
  int Count = 0;
  std::span<const float> List() const { return {Lengths.data(), size_t(Count)}; }
};
TDCESubSteps DCESubSteps(float collisionRange, float maxStep);

// v with every infinite or not-a-number component replaced by 0.
inline TAffineVector3f DCEFiniteOrZero(const TAffineVector3f& v) {
  return {std::isfinite(v.x) ? v.x : 0, std::isfinite(v.y) ? v.y : 0, std::isfinite(v.z) ? v.z : 0};
}

class TGLDCEManager : public TComponent {
  KV_CLASS(TGLDCEManager)
public:
  // Joins the manager registry.
  explicit TGLDCEManager(TComponent* owner = nullptr);
  // Detaches every registered collider (their Manager becomes nil) and leaves the registry.
  ~TGLDCEManager() override;

  // Acceleration along WorldDirection (negative pulls against it).
  float Gravity() const { return gravity_; }
  void SetGravity(float value) { gravity_ = value; }
  // The world's up direction (vector style); SetWorldDirection stores it normalised.
  TGLCoordinates* WorldDirection() const { return worldDirection_.get(); }
  void SetWorldDirection(const TVector4f& value);
  // The sweep's unit scale and half the terrain sampling step: 0 is stored as 0.001, a negative
  // value as its absolute value.
  float WorldScale() const { return worldScale_; }
  void SetWorldScale(float value);
  // Stored only.
  float MovimentScale() const { return movimentScale_; }
  void SetMovimentScale(float value) { movimentScale_ = value; }
  TDCECollisionSelection StandardiseLayers() const { return layers_; }
  void SetStandardiseLayers(TDCECollisionSelection value) { layers_ = value; }
  // When true bodies do not move on their own; MoveBodyBy still moves them.
  bool ManualStep() const { return manualStep_; }
  void SetManualStep(bool value) { manualStep_ = value; }
  TDCECollisionEvent OnCollision;

  // nullptr is ignored; a collider already registered stays where it is. Sets its Manager.
  void RegisterStatic(TGLDCEStatic* item);
  void RegisterDynamic(TGLDCEDynamic* item);
  // nullptr is ignored; clears its Manager and removes it.
  void UnregisterStatic(TGLDCEStatic* item);
  void UnregisterDynamic(TGLDCEDynamic* item);
  int StaticCount() const { return int(statics_.size()) - staticGaps_; }
  int DynamicCount() const { return int(dynamics_.size()) - dynamicGaps_; }
  TGLDCEStatic* StaticAt(int index) const;
  TGLDCEDynamic* DynamicAt(int index) const;
  // A registered collider's shape, size, layer, solidity or activity changed (its own setters call
  // this).
  void ColliderChanged(TGLDCECollider* item);
  // A registered collider's friction changed (its setter calls this).
  void FrictionChanged(TGLDCECollider* item);

  // Whether a move gathers only the colliders the broad phase finds near it (the default) or
  // tests every registered collider; both gather the same colliders in the same order.
  bool UseBroadPhase() const { return useBroadPhase_; }
  void SetUseBroadPhase(bool value) { useBroadPhase_ = value; }

  // Moves the body through collision response and raises the events of the move; returns the
  // friction met (the body's plus that of every collider met). Non-finite components of the
  // displacements count as 0.
  float MoveBodyBy(TGLDCEDynamic* body, const TAffineVector3f& displacement, const TAffineVector3f& worldDisplacement);
  // The sub-step count of the last move (for diagnostics).
  int LastSubStepCount() const { return lastSubSteps_; }

private:
  void GatherColliders(TECMovePack& pack, const TGLDCEDynamic* body);
  // Whether a body of layer `bodyLayer` meets the collider of that record.
  bool Gathers(const TDCERecord& record, int bodyLayer) const;
  void GatherStatic(TECMovePack& pack, int bodyLayer, int index, const TDCERecord& record);
  void GatherDynamic(TECMovePack& pack, int bodyLayer, int index, const TDCERecord& record);
  // Removals leave gaps in the registers; they close (renumbering the rest) before the next use
  // of the indices, so that a run of removals costs one pass.
  void CloseGaps() const;
  template <class T>
  void CloseGapsOf(std::vector<T*>& list, int& gaps) const;
  template <class T>
  void Enrol(std::vector<T*>& list, T* item, bool isDynamic);
  template <class T>
  void Withdraw(std::vector<T*>& list, int& gaps, T* item);
  // Bodies mostly move in the same order frame after frame (the order of their objects in the
  // scene): each body's successor is remembered, and what the next bodies' moves will read is
  // fetched while this one moves.
  void FetchAhead(const TGLDCEDynamic* body);
  // Events of the finished move, resolved to behaviours and objects before any handler runs.
  struct TDCEEvent;
  float DispatchEvents(TGLDCEDynamic* body, const TECMovePack& pack, const TAffineVector3f& move);
  TGLDCECollider* ColliderOfID(int id) const;
  bool RemovedDuringDispatch(const TGLDCECollider* item) const;
  void NoteRemoved(const TGLDCECollider* item);

  float gravity_ = 0;
  std::unique_ptr<TGLCoordinates> worldDirection_;
  float worldScale_ = 1;
  float movimentScale_ = 1;
  TDCECollisionSelection layers_ = ccsDCEStandard;
  bool manualStep_ = false;
  mutable std::vector<TGLDCEStatic*> statics_;
  mutable std::vector<TGLDCEDynamic*> dynamics_;
  mutable int staticGaps_ = 0, dynamicGaps_ = 0;
  mutable TDCEBroadPhase broadPhase_;  // its register indices follow CloseGaps
  bool useBroadPhase_ = true;
  TECMovePack pack_;  // reused between moves for its storage
  std::vector<int> successor_;  // by dynamic register index: the body that moved next, or -1
  int lastMoved_ = -1;
  int lastSubSteps_ = 0;
  int dispatchDepth_ = 0;
  std::vector<const TGLDCECollider*> removedDuringDispatch_;
  // The outermost dispatch's lists, kept for their storage (a handler's own move gets new ones).
  std::vector<TDCEEvent> events_;
  std::vector<int> handled_;
};

}  // namespace kv

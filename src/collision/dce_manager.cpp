// The collision engine's manager: registers, the move of a body and its collision events.
#include "collision/dce_manager.h"

#include <algorithm>
#include <cmath>

#include "collision/dce_colliders.h"
#include "collision/dce_gathering.h"
#include "core/math/vector_geometry.h"
#include "core/persist/manager_registry.h"
#include "core/scene/base_scene_object.h"

namespace kv {

// Moves a body through the ellipsoid sweep and then tells handlers what it met. MoveBodyBy cuts
// the move into sub-steps; each gathers the colliders near it, sweeps and slides, and starts where
// the last one ended. DispatchEvents then turns the collected contacts into one event per
// collider. Contacts name colliders by register index, so the registers must be free of gaps
// before indices are used, and contacts must be resolved to pointers before a handler can remove
// anything. The sweep's working storage, pack_, is shared by all moves of one manager.
KV_CLASS_IMPL(TGLDCEManager, TComponent)

namespace {

// Fetches the lines of an object of `size` bytes at `at`.
void FetchLines(const void* at, size_t size) {
  for (size_t offset = 0; offset < size; offset += 64) __builtin_prefetch(static_cast<const char*>(at) + offset);
}

}  // namespace

// One event of a move, resolved before any handler runs.
struct TGLDCEManager::TDCEEvent {
  // May point to freed memory once a handler has run, so it is checked by address against the
  // removals before it is used.
  TGLDCECollider* Collider;
  bool IsStatic;
  TDCECollision Info;
};

// Negative layers are refused only by ccsHybrid. With ccsDCEStandard a body of layer 1 meets
// layers 1 and 0 but not 2.
bool DCELayersCollide(TDCECollisionSelection rule, int otherLayer, int bodyLayer) {
  const int s = otherLayer, b = bodyLayer;
  switch (rule) {
    case ccsDCEStandard:
      return s <= b;
    case ccsCollisionStandard:
      // Layer 0 meets everything; otherwise only different layers meet: 2 against 3 collide, 2
      // against 2 do not.
      return !(s != 0 && b != 0 && s == b);
    case ccsHybrid:
      // Layer 0 on either side meets every layer not below 0; otherwise the collider's layer may
      // not exceed the body's: collider 3 and body 2 pass each other, collider 2 and body 3
      // collide.
      return !((s != 0 && b != 0 && s > b) || s < 0 || b < 0);
  }
  return false;
}

// Full steps first, the remainder last: a range of 5 with steps of 2.1 gives 2.1, 2.1 and 0.8.
// Lengths beyond Count are left unset.
TDCESubSteps DCESubSteps(float collisionRange, float maxStep) {
  TDCESubSteps steps;
  // Written as a negation so that NaN is refused too. No steps means that the body stays where it
  // is.
  if (!(collisionRange > 0) || !std::isfinite(collisionRange)) return steps;
  // A range of 1000 with steps of 2.1 would need over 470 steps; it gets 64 of 15.625 instead.
  if (!(maxStep > 0) || collisionRange / maxStep > float(kDCEMaxSubSteps)) maxStep = collisionRange / kDCEMaxSubSteps;
  float remaining = collisionRange;
  while (remaining > 0 && steps.Count < kDCEMaxSubSteps) {
    if (remaining > maxStep) {
      steps.Lengths[size_t(steps.Count++)] = maxStep;
      remaining -= maxStep;
    } else {
      steps.Lengths[size_t(steps.Count++)] = remaining;
      remaining = 0;
    }
  }
  // Rounding left a sliver: the last step takes it.
  if (remaining > 0) steps.Lengths[size_t(steps.Count - 1)] += remaining;
  return steps;
}

TGLDCEManager::TGLDCEManager(TComponent* owner)
    : TComponent(owner), worldDirection_(std::make_unique<TGLCoordinates>(this, TVector4f{0, 1, 0, 0}, csVector)) {
  AddManagerToRegistry(this);
}

TGLDCEManager::~TGLDCEManager() {
  // Without this a gap could be the last slot; withdrawing nullptr removes nothing, and the loops
  // below would never end. Taken from the back, each removal shortens the list and leaves no new
  // gap.
  CloseGaps();
  while (!statics_.empty()) UnregisterStatic(statics_.back());
  while (!dynamics_.empty()) UnregisterDynamic(dynamics_.back());
  RemoveManagerFromRegistry(this);
}

void TGLDCEManager::SetWorldDirection(const TVector4f& value) {
  worldDirection_->SetAsVector(value);
  // A zero vector has no direction to normalise and is stored as it is.
  if (!VectorIsZeroXYZ(value)) worldDirection_->Normalize();
}

void TGLDCEManager::SetWorldScale(float value) { worldScale_ = value == 0 ? 0.001f : std::fabs(value); }

template <class T>
void TGLDCEManager::Enrol(std::vector<T*>& list, T* item, bool isDynamic) {
  if (!item || item->manager_ == this) return;  // registered here exactly when its Manager is this
  // A collider belongs to one manager at a time, so it leaves its old one before its entry is
  // reused here.
  if (item->manager_) item->SetManager(nullptr);
  list.push_back(item);
  item->manager_ = this;
  // The index is the slot in the list, gaps included, so the item must be appended first.
  broadPhase_.Add(item, item->broadEntry_, isDynamic, int(list.size()) - 1);
}

template <class T>
void TGLDCEManager::Withdraw(std::vector<T*>& list, int& gaps, T* item) {
  if (!item) return;
  if (item->manager_ == this) {
    item->manager_ = nullptr;
    // Read before the broad phase gives up the entry.
    const size_t index = size_t(item->broadEntry_.Index);
    broadPhase_.Remove(item->broadEntry_);
    // Only the last slot can go without shifting others. Taking slots 1 and then 2 out of three
    // leaves two slots and one gap, a count of 1.
    if (index + 1 == list.size()) {
      list.pop_back();
    } else {
      list[index] = nullptr;
      ++gaps;
    }
  }
  NoteRemoved(item);
}

// Keeps the order of registration: A, gap, C becomes A, C, with C renumbered from 2 to 1. The
// write position never passes the read position, so the list can be compacted in place.
template <class T>
void TGLDCEManager::CloseGapsOf(std::vector<T*>& list, int& gaps) const {
  if (gaps == 0) return;
  size_t kept = 0;
  for (T* item : list)
    if (item) {
      broadPhase_.Renumber(item->broadEntry_, int(kept));
      list[kept++] = item;
    }
  list.resize(kept);
  gaps = 0;
}

void TGLDCEManager::CloseGaps() const {
  CloseGapsOf(statics_, staticGaps_);
  CloseGapsOf(dynamics_, dynamicGaps_);
}

// Affects speed only; a wrong guess costs a useless fetch. With bodies moving in the order 0, 1,
// 2, 3, the move of 0 fetches the object of 2 and the collider of 3.
void TGLDCEManager::FetchAhead(const TGLDCEDynamic* body) {
  if (body->manager_ != this || dynamicGaps_ > 0) return;
  const int index = body->broadEntry_.Index;
  // Equal sizes keep every remembered index within the register, even if the bodies behind them
  // have changed.
  if (successor_.size() != dynamics_.size()) {
    successor_.assign(dynamics_.size(), -1);  // the register changed: learnt again
    lastMoved_ = -1;
  }
  if (lastMoved_ >= 0) successor_[size_t(lastMoved_)] = index;
  lastMoved_ = index;
  const auto next = [&](int k) { return k >= 0 ? successor_[size_t(k)] : -1; };
  const int second = next(next(index));
  // The collider is fetched a move before its object, which is found through it. The
  // coordinates a step reads lie inside the object and the collider.
  if (const int third = next(second); third >= 0) FetchLines(dynamics_[size_t(third)], sizeof(TGLDCEDynamic));
  if (second >= 0)
    if (const TGLBaseSceneObject* object = dynamics_[size_t(second)]->broadEntry_.Object) object->FetchForStep();
}

void TGLDCEManager::RegisterStatic(TGLDCEStatic* item) { Enrol(statics_, item, false); }
void TGLDCEManager::RegisterDynamic(TGLDCEDynamic* item) { Enrol(dynamics_, item, true); }
void TGLDCEManager::UnregisterStatic(TGLDCEStatic* item) { Withdraw(statics_, staticGaps_, item); }
void TGLDCEManager::UnregisterDynamic(TGLDCEDynamic* item) { Withdraw(dynamics_, dynamicGaps_, item); }

// The index is not checked: it must be from 0 to below StaticCount(). Closing gaps may renumber
// colliders, so an index is good only until the next removal.
TGLDCEStatic* TGLDCEManager::StaticAt(int index) const {
  CloseGaps();
  return statics_[size_t(index)];
}

TGLDCEDynamic* TGLDCEManager::DynamicAt(int index) const {
  CloseGaps();
  return dynamics_[size_t(index)];
}

void TGLDCEManager::ColliderChanged(TGLDCECollider* item) {
  if (item && item->manager_ == this) broadPhase_.Changed(item->broadEntry_);
}

// Moves sum friction from the broad phase's copy, which would keep the old value without this
// call.
void TGLDCEManager::FrictionChanged(TGLDCECollider* item) {
  if (item && item->manager_ == this) broadPhase_.FrictionChanged(item->broadEntry_, item->Friction());
}

void TGLDCEManager::NoteRemoved(const TGLDCECollider* item) {
  if (dispatchDepth_ > 0) removedDuringDispatch_.push_back(item);
}

// Compares addresses only, so a collider that has already been freed may be asked about.
bool TGLDCEManager::RemovedDuringDispatch(const TGLDCECollider* item) const {
  return std::find(removedDuringDispatch_.begin(), removedDuringDispatch_.end(), item) != removedDuringDispatch_.end();
}

// Statics have ids from 0 up and dynamics from -1 down: id -3 is the dynamic at index 2. An id
// outside the registers gives nullptr.
TGLDCECollider* TGLDCEManager::ColliderOfID(int id) const {
  CloseGaps();
  if (id >= 0) return size_t(id) < statics_.size() ? statics_[size_t(id)] : nullptr;
  const long long index = -1LL - id;
  return index >= 0 && size_t(index) < dynamics_.size() ? dynamics_[size_t(index)] : nullptr;
}

// Expects registers without gaps, as every slot is dereferenced on the full path. A body not
// registered here gets self -1, which matches no index.
void TGLDCEManager::GatherColliders(TECMovePack& pack, const TGLDCEDynamic* body) {
  const int bodyLayer = body->Layer();
  const int self = body->manager_ == this ? body->broadEntry_.Index : -1;
  if (!useBroadPhase_) {
    // Every collider, its record made afresh from it.
    for (size_t i = 0; i < statics_.size(); ++i)
      GatherStatic(pack, bodyLayer, int(i), DCERecordOf(*statics_[i], false, statics_[i]->ColliderObject()));
    for (size_t j = 0; j < dynamics_.size(); ++j)
      if (int(j) != self)
        GatherDynamic(pack, bodyLayer, int(j), DCERecordOf(*dynamics_[j], true, dynamics_[j]->ColliderObject()));
    return;
  }
  for (const TDCECandidate candidate : broadPhase_.Near(pack.Position, pack.CollisionRange)) {
    const TDCERecord& record = broadPhase_.RecordOf(candidate);
    if (!candidate.IsDynamic())
      GatherStatic(pack, bodyLayer, candidate.Index(), record);
    else if (candidate.Index() != self)
      GatherDynamic(pack, bodyLayer, candidate.Index(), record);
  }
}

// GatherStatic relies on the object test here when it dereferences the collider's object.
bool TGLDCEManager::Gathers(const TDCERecord& record, int bodyLayer) const {
  return record.Has(TDCERecord::kActive) && record.Has(TDCERecord::kHasObject) &&
         DCELayersCollide(layers_, record.Layer, bodyLayer);
}

void TGLDCEManager::GatherStatic(TECMovePack& pack, int bodyLayer, int index, const TDCERecord& record) {
  if (!Gathers(record, bodyLayer)) return;
  TECColliderInfo info;
  info.Solid = record.Has(TDCERecord::kSolid);
  info.ObjectID = index;
  TGLDCEStatic* item = statics_[size_t(index)];
  switch (TDCEShape(record.Shape)) {
    case csEllipsoid:
      GatherEllipsoid(pack, record.Centre, record.Radii, info);
      break;
    case csBox:
      GatherBox(pack, item->BoxShape(), info);
      break;
    case csFreeform:
      GatherFreeForm(pack, *item->ColliderObject(), info);
      break;
    case csTerrain: {
      TGLBaseSceneObject& object = *item->ColliderObject();
      if (const TDCEHeightQuery heightAt = TerrainHeightQueryOf(object))
        GatherTerrain(pack, object.AbsolutePosition().y, 2 * worldScale_, heightAt, info);
      break;
    }
  }
}

void TGLDCEManager::GatherDynamic(TECMovePack& pack, int bodyLayer, int index, const TDCERecord& record) {
  if (!Gathers(record, bodyLayer)) return;
  TECColliderInfo info;
  info.Solid = record.Has(TDCERecord::kSolid);
  // Keeps dynamic ids apart from static ones, index 0 becoming -1; ColliderOfID reverses it.
  info.ObjectID = -1 - index;
  GatherEllipsoid(pack, record.Centre, record.Radii, info);
}

float TGLDCEManager::MoveBodyBy(TGLDCEDynamic* body, const TAffineVector3f& displacement,
                                const TAffineVector3f& worldDisplacement) {
  TGLBaseSceneObject* object = body ? body->ColliderObject() : nullptr;
  if (!object) return 0;
  // Must precede FetchAhead and the gathering, which both work with register indices.
  CloseGaps();
  const TAffineVector3f move = DCEFiniteOrZero(displacement), worldMove = DCEFiniteOrZero(worldDisplacement);
  FetchAhead(body);
  TECMovePack& pack = pack_;
  pack.Radius = DCESaneRadius(body->Size()->AsAffineVector());
  pack.Position = VectorToAffine(object->AbsolutePosition());
  pack.Displacement = move;
  pack.WorldDisplacement = worldMove;
  pack.ObjectInfo.Solid = body->Solid();
  pack.UnitScale = worldScale_;
  pack.RecursionLimit = body->RecursionLimit();
  // The reach of the whole move, largest radius included, so it is above 0 even for a body at
  // rest, which still gets a step and its contacts.
  pack.UpdateRange();
  // Cleared once per move, not per sub-step: the events cover the contacts of all sub-steps.
  pack.Contacts.clear();
  pack.LastNearestObject = kECNoObject;
  const float range = pack.CollisionRange;
  const float maxStep = 2.1f * MaxOf3Floats(pack.Radius.x, pack.Radius.y, pack.Radius.z);
  bool onGround = false;
  body->groundNormal_ = {};
  const TDCESubSteps steps = DCESubSteps(range, maxStep);
  for (const float step : steps.List()) {
    // Both displacements are shared out by the same fraction. For radius 1, a move of 3 and a
    // world move of 1, the range is 5 and the steps 2.1, 2.1, 0.8 move the body by 1.26, 1.26 and
    // 0.48.
    const float f = step / range;
    pack.Displacement = VectorScaleAffine(move, f);
    pack.WorldDisplacement = VectorScaleAffine(worldMove, f);
    // Narrows the reach to this step, so that only colliders near it are gathered: 1.26 + 0.42 + 1
    // = 2.68 in that example.
    pack.UpdateRange();
    pack.ClearGeometry();
    GatherColliders(pack, body);
    SweepAndSlide(pack);
    // One sub-step stopped by the world displacement is enough to be on the ground; the normal is
    // that of the last such step.
    if (pack.GravityCollided) {
      onGround = true;
      body->groundNormal_ = pack.GroundNormal;
    }
    pack.Position = pack.ResultPosition;
  }
  lastSubSteps_ = steps.Count;
  // Gathered boxes are swept in the colliders' own storage, so the pack lets go of them before
  // handlers can change or free a collider.
  pack.ClearGeometry();
  // Set before the events, so handlers see the body where the move ended.
  object->SetAbsolutePosition(VectorMakePointFromAffine(pack.Position));
  body->onGround_ = onGround;
  return DispatchEvents(body, pack, VectorAddAffine(move, worldMove));
}

float TGLDCEManager::DispatchEvents(TGLDCEDynamic* body, const TECMovePack& pack, const TAffineVector3f& move) {
  float friction = body->Friction();
  // Resolve every contact to its behaviour first: handlers may free colliders, which
  // shifts the register indices the contacts carry.
  std::vector<TDCEEvent> nestedEvents;
  // A handler may move another body while the outer loop is still walking events_, so a nested
  // dispatch needs its own list. handled_ and the pack can be shared, being finished with before
  // the first handler runs.
  std::vector<TDCEEvent>& events = dispatchDepth_ == 0 ? events_ : nestedEvents;
  events.clear();
  handled_.clear();
  // Whether any handler will run: without one of the manager or the body, without bouncing and
  // without a static's own, the events do nothing and their bounce directions are not worked out.
  bool anyHandler = OnCollision || body->OnCollision || body->SlideOrBounce() == csbBounce;
  const TGLDCECollider* previous = nullptr;
  for (const TECContact& contact : pack.Contacts) {
    const int id = contact.Info.ObjectID;
    // A collider touched by several triangles or in several sub-steps yields one event, from its
    // first contact, and its friction counts once.
    if (std::find(handled_.begin(), handled_.end(), id) != handled_.end()) continue;
    handled_.push_back(id);
    TGLDCECollider* collider = ColliderOfID(id);
    if (!collider) continue;
    // Read from the dense copies: in a large scene the collider met lies anywhere in memory, and
    // is read below only when no handler of the manager or the body runs anyway.
    friction += id >= 0 ? broadPhase_.FrictionOf(false, id) : broadPhase_.FrictionOf(true, int(-1LL - id));
    anyHandler = anyHandler || (id >= 0 && collider->OnCollision);
    TDCEEvent& event = events.emplace_back(TDCEEvent{collider, id >= 0, {}});
    TDCECollision& info = event.Info;
    info.ContactPoint = contact.Position;
    info.ContactNormal = contact.SurfaceNormal;
    info.IsNearest = id == pack.LastNearestObject;
    info.IsFirstOfCollider = collider != previous;
    info.ContactDistance = contact.Distance;
    previous = collider;
  }
  if (!anyHandler) return friction;
  // The whole requested move, not the path after sliding: direction (0.6, -0.8, 0) on normal (0,
  // 1, 0) bounces to (0.6, 0.8, 0). Without a move the bounce direction stays zero.
  const TAffineVector3f moveDirection = VectorIsZeroAffine(move) ? move : VectorNormalizeAffine(move);
  for (TDCEEvent& event : events) {
    TDCECollision& info = event.Info;
    info.BounceDirection = VectorReflectAffine(moveDirection, info.ContactNormal);
    if (!VectorIsZeroAffine(info.BounceDirection)) info.BounceDirection = VectorNormalizeAffine(info.BounceDirection);
  }
  if (events.empty()) return friction;

  TGLBaseSceneObject* bodyObject = body->ColliderObject();
  // From here on removals are recorded, which the checks in the loop depend on.
  ++dispatchDepth_;
  for (const TDCEEvent& event : events) {
    if (RemovedDuringDispatch(body)) break;
    if (RemovedDuringDispatch(event.Collider)) continue;
    // Asked again before each later handler, since the one before it may have removed either
    // party.
    auto alive = [&] { return !RemovedDuringDispatch(body) && !RemovedDuringDispatch(event.Collider); };
    if (body->SlideOrBounce() == csbBounce && event.Info.IsNearest)
      body->Bounce(event.Info.ContactNormal, event.Collider->BounceFactor());
    // A collider not removed is registered here, and its object is the one it had when met.
    if (OnCollision) OnCollision(this, bodyObject, event.Collider->ColliderObject(), event.Info);
    if (alive() && body->OnCollision) body->OnCollision(this, event.Collider->ColliderObject(), event.Info);
    // Only a static's own handler is called; a dynamic body that was run into is reported through
    // the other two.
    if (alive() && event.IsStatic && event.Collider->OnCollision)
      event.Collider->OnCollision(this, bodyObject, event.Info);
  }
  // Kept until the outermost dispatch ends, because removals made during a nested move matter to
  // the outer events still waiting.
  if (--dispatchDepth_ == 0) removedDuringDispatch_.clear();
  return friction;
}

}  // namespace kv

// Behaviours and object effects of scene nodes.
#include "core/scene/behaviours.h"

#include "core/scene/base_scene_object.h"
#include "platform/assertion.h"

namespace kv {

// Gives scene nodes their two item collections, one for behaviours and one for effects, with
// archiving, class filtering and per-frame stepping. When a collection's items change, it asks
// them for per-frame work and sets or clears its own flag on the owning node. A time step is
// passed on to the items in index order, and the drawing passes pick effects by class. Each
// archiving class writes its parent's data first and then its own version number, so loading must
// follow the same nesting.
KV_REGISTER_XCOLLECTION_ITEM(TGLBaseBehaviour, TXCollectionItem)
KV_REGISTER_XCOLLECTION_ITEM(TGLBehaviour, TGLBaseBehaviour)
KV_REGISTER_XCOLLECTION_ITEM(TGLObjectEffect, TGLBaseBehaviour)
KV_REGISTER_XCOLLECTION_ITEM(TGLObjectPreEffect, TGLObjectEffect)
KV_REGISTER_XCOLLECTION_ITEM(TGLObjectPostEffect, TGLObjectEffect)
KV_CLASS_IMPL(TGLBehaviours, TXCollection)
KV_CLASS_IMPL(TGLObjectEffects, TXCollection)

namespace {

void ReadArchiveVersion0(TVirtualReader& reader) {
  const int version = reader.ReadInteger();
  KV_ASSERT_MSG(version == 0, "Behaviour archive version is not 0");
}

// Every item runs, also one appended meanwhile only from the next pass.
template <class Collection, class Step>
void ForEachItem(const Collection& items, Step step) {
  // The second test covers a step that shrinks the collection. If 3 items drop to 1 during the
  // first step, the loop ends at index 1 instead of asking for a missing item.
  const int count = items.Count();
  for (int i = 0; i < count && i < items.Count(); ++i) step(static_cast<TGLBaseBehaviour*>(items.ItemAt(i)));
}

// Whether an item of the collection has per-frame work.
bool AnyItemSteps(const TXCollection& items) {
  // The first item with work settles the answer. An empty collection gives false, which clears the
  // node's flag.
  for (int i = 0; i < items.Count(); ++i)
    if (static_cast<const TGLBaseBehaviour*>(items.ItemAt(i))->HasPerFrameWork()) return true;
  return false;
}

TGLBaseSceneObject* SceneNodeOwner(TPersistent* owner, const char* message) {
  // Through the class records, not a dynamic_cast's search of the C++ class tree: every solid row
  // of a map makes a collection of behaviours.
  auto* node = detail::OwnerAs<TGLBaseSceneObject>(owner);
  // The collections later use the node without a null check, even in their destructors, so a wrong
  // owner has to be caught here.
  KV_ASSERT_MSG(node != nullptr, message);
  return node;
}

std::string CollectionNamePath(const TXCollection& collection, const char* suffix) {
  // An owner path of "Cube" gives "Cube.Behaviours". With no owner, or an owner whose path is
  // empty, the class name stands in.
  if (const TPersistent* owner = collection.GetOwner()) {
    const std::string path = owner->GetNamePath();
    if (!path.empty()) return path + suffix;
  }
  return collection.ClassName();
}

}  // namespace

void TGLBaseBehaviour::SaveToWriter(TVirtualWriter& writer) const {
  TXCollectionItem::SaveToWriter(writer);
  // The version follows the item data. ReadArchiveVersion0 expects it at exactly this place.
  writer.WriteInteger(0);
}

void TGLBaseBehaviour::LoadFromReader(TVirtualReader& reader) {
  TXCollectionItem::LoadFromReader(reader);
  ReadArchiveVersion0(reader);
}

TGLBaseSceneObject* TGLBaseBehaviour::OwnerObject() const {
  const TXCollection* collection = Owner();
  if (!collection) return nullptr;
  // A node's own collections are made with the node as owner (their constructors check it): no
  // cross cast is needed there, and colliders ask this for every pair of bodies every frame.
  const TClassInfo* kind = collection->ClassType();
  // The comparison is for the exact class, so a class derived from either collection takes the
  // dynamic_cast below.
  if (kind == TGLBehaviours::StaticClass() || kind == TGLObjectEffects::StaticClass())
    return static_cast<TGLBaseSceneObject*>(collection->GetOwner());
  return dynamic_cast<TGLBaseSceneObject*>(collection->GetOwner());
}

void TGLObjectEffect::SaveToWriter(TVirtualWriter& writer) const {
  TGLBaseBehaviour::SaveToWriter(writer);
  // A second version number, for the effect level. An effect's archive holds the item data, the
  // base's 0 and then this 0.
  writer.WriteInteger(0);
}

void TGLObjectEffect::LoadFromReader(TVirtualReader& reader) {
  TGLBaseBehaviour::LoadFromReader(reader);
  ReadArchiveVersion0(reader);
}

TGLBehaviours::TGLBehaviours(TPersistent* owner)
    : TXCollection(owner), node_(SceneNodeOwner(owner, "Behaviours need a scene object owner")) {}

// The flag is cleared through the node, so the node must still be alive when its collection is
// destroyed.
TGLBehaviours::~TGLBehaviours() { node_->SetPerFrameSource(TGLBaseSceneObject::pfBehaviours, false); }

// The flag is worked out afresh from all items, so removing the last working one clears it. An
// item whose HasPerFrameWork answer changes later goes unnoticed until this runs again.
void TGLBehaviours::ItemsChanged() { node_->SetPerFrameSource(TGLBaseSceneObject::pfBehaviours, AnyItemSteps(*this)); }

const TXCollectionItemClass* TGLBehaviours::BaseItemClass() const { return XCollectionItemClassOf<TGLBehaviour>(); }

bool TGLBehaviours::AcceptsItemClass(const TXCollectionItemClass* itemClass) const {
  // Effects share TGLBaseBehaviour with behaviours, so they are turned away by name before the
  // general test is asked.
  if (itemClass->InheritsFrom(XCollectionItemClassOf<TGLObjectEffect>())) return false;
  return TXCollection::AcceptsItemClass(itemClass);
}

std::string TGLBehaviours::GetNamePath() const { return CollectionNamePath(*this, ".Behaviours"); }

void TGLBehaviours::AdvanceTime(double deltaTime, double newTime) {
  ForEachItem(*this, [&](TGLBaseBehaviour* item) { item->AdvanceTime(deltaTime, newTime); });
}

TGLObjectEffects::TGLObjectEffects(TPersistent* owner)
    : TXCollection(owner), node_(SceneNodeOwner(owner, "Effects need a scene object owner")) {}

TGLObjectEffects::~TGLObjectEffects() { node_->SetPerFrameSource(TGLBaseSceneObject::pfEffects, false); }

void TGLObjectEffects::ItemsChanged() { node_->SetPerFrameSource(TGLBaseSceneObject::pfEffects, AnyItemSteps(*this)); }

const TXCollectionItemClass* TGLObjectEffects::BaseItemClass() const {
  return XCollectionItemClassOf<TGLObjectEffect>();
}

bool TGLObjectEffects::AcceptsItemClass(const TXCollectionItemClass* itemClass) const {
  // The static_cast to TGLObjectEffect in the drawing passes and in AddEffectOfClass relies on
  // this test.
  return itemClass->InheritsFrom(XCollectionItemClassOf<TGLObjectEffect>()) &&
         TXCollection::AcceptsItemClass(itemClass);
}

std::string TGLObjectEffects::GetNamePath() const { return CollectionNamePath(*this, ".Effects"); }

void TGLObjectEffects::AdvanceTime(double deltaTime, double newTime) {
  ForEachItem(*this, [&](TGLBaseBehaviour* item) { item->AdvanceTime(deltaTime, newTime); });
}

void TGLObjectEffects::RunPreEffects(TGLSceneBuffer* buffer, TRenderContextInfo& rci) {
  ForEachItem(*this, [&](TGLBaseBehaviour* item) {
    // An effect that is neither a pre-effect nor a post-effect still gets its time step but is
    // drawn in neither pass.
    if (item->Is<TGLObjectPreEffect>()) static_cast<TGLObjectEffect*>(item)->DrawEffect(buffer, rci);
  });
}

void TGLObjectEffects::RunPostEffects(TGLSceneBuffer* buffer, TRenderContextInfo& rci) {
  ForEachItem(*this, [&](TGLBaseBehaviour* item) {
    if (item->Is<TGLObjectPostEffect>()) static_cast<TGLObjectEffect*>(item)->DrawEffect(buffer, rci);
  });
}

TGLObjectEffect* TGLObjectEffects::AddEffectOfClass(const TXCollectionItemClass* itemClass) {
  // The class is dereferenced by the test, so it must not be null.
  KV_ASSERT_MSG(AcceptsItemClass(itemClass), "Effect class refused by the object's effects");
  return static_cast<TGLObjectEffect*>(itemClass->Create(this));
}

}  // namespace kv

// Behaviours and object effects: items of registered classes that a scene node carries in two
// collections. Behaviours act on the node once per frame (colliders, movement, sound emitters);
// effects also draw before (pre-effects) or after (post-effects) the node's content.
#pragma once
#include "core/persist/xcollection.h"

namespace kv {

class TGLBaseSceneObject;
class TGLSceneBuffer;
struct TRenderContextInfo;

// Base of behaviours and effects: archive version 0 after the item data, and a time step.
class TGLBaseBehaviour : public TXCollectionItem {
  KV_XCOLLECTION_ITEM(TGLBaseBehaviour)
public:
  void SaveToWriter(TVirtualWriter& writer) const override;
  // Reads the item data, then asserts the archive version 0.
  void LoadFromReader(TVirtualReader& reader) override;
  // The scene node owning the item's collection; nullptr when detached.
  TGLBaseSceneObject* OwnerObject() const;
  // One frame: step and new time in seconds; empty here.
  virtual void AdvanceTime(double deltaTime, double newTime) {
    (void)deltaTime;
    (void)newTime;
  }
  // Whether AdvanceTime does anything: a node whose items all answer false is not stepped. True
  // here; a class that keeps the empty AdvanceTime answers false.
  virtual bool HasPerFrameWork() const { return true; }
};

// Base of behaviour items.
class TGLBehaviour : public TGLBaseBehaviour {
  KV_XCOLLECTION_ITEM(TGLBehaviour)
};

// Base of effect items: drawn with the node.
class TGLObjectEffect : public TGLBaseBehaviour {
  KV_XCOLLECTION_ITEM(TGLObjectEffect)
public:
  void SaveToWriter(TVirtualWriter& writer) const override;
  void LoadFromReader(TVirtualReader& reader) override;
  // Draws the effect in the owner's frame; empty here.
  virtual void DrawEffect(TGLSceneBuffer* buffer, TRenderContextInfo& rci) {
    (void)buffer;
    (void)rci;
  }
};

// Drawn before the node's content.
class TGLObjectPreEffect : public TGLObjectEffect {
  KV_XCOLLECTION_ITEM(TGLObjectPreEffect)
};

// Drawn after the node's content.
class TGLObjectPostEffect : public TGLObjectEffect {
  KV_XCOLLECTION_ITEM(TGLObjectPostEffect)
};

// A node's behaviours: refuses every effect class.
class TGLBehaviours : public TXCollection {
  KV_CLASS(TGLBehaviours)
public:
  // The owner must be a scene node (asserted).
  explicit TGLBehaviours(TPersistent* owner);
  ~TGLBehaviours() override;
  const TXCollectionItemClass* BaseItemClass() const override;
  bool AcceptsItemClass(const TXCollectionItemClass* itemClass) const override;
  std::string GetNamePath() const override;
  TGLBaseBehaviour* BehaviourAt(int index) const { return static_cast<TGLBaseBehaviour*>(ItemAt(index)); }
  // AdvanceTime of every item in index order (the count taken at the start).
  void AdvanceTime(double deltaTime, double newTime);

protected:
  // Tells the node whether an item has per-frame work.
  void ItemsChanged() override;

private:
  TGLBaseSceneObject* node_;
};

// A node's effects: accepts effect classes only.
class TGLObjectEffects : public TXCollection {
  KV_CLASS(TGLObjectEffects)
public:
  explicit TGLObjectEffects(TPersistent* owner);
  ~TGLObjectEffects() override;
  const TXCollectionItemClass* BaseItemClass() const override;
  bool AcceptsItemClass(const TXCollectionItemClass* itemClass) const override;
  std::string GetNamePath() const override;
  TGLObjectEffect* EffectAt(int index) const { return static_cast<TGLObjectEffect*>(ItemAt(index)); }
  void AdvanceTime(double deltaTime, double newTime);
  // DrawEffect of every pre-effect, then (RunPostEffects) of every post-effect, in index order.
  void RunPreEffects(TGLSceneBuffer* buffer, TRenderContextInfo& rci);
  void RunPostEffects(TGLSceneBuffer* buffer, TRenderContextInfo& rci);
  // Asserts that the class is accepted, then creates and appends an item of it.
  TGLObjectEffect* AddEffectOfClass(const TXCollectionItemClass* itemClass);

protected:
  // Tells the node whether an item has per-frame work.
  void ItemsChanged() override;

private:
  TGLBaseSceneObject* node_;
};

}  // namespace kv

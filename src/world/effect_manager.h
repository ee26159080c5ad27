// Cadenced effect managers and the object effects that draw their state: a manager computes its
// effect (particles, a bolt) once per cadencer step and any number of effects, each on its own
// scene object, draw what it computed. Both sides detach when either is destroyed. Also the GL
// state and the depth order the effects draw with.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/math/vector_geometry.h"
#include "core/persist/list_sorting.h"
#include "core/persist/update_able.h"
#include "core/scene/behaviours.h"

namespace kv {

class TGLStateCache;

class TGLCadencer;
class TGLManagedEffect;

// Base of the fire and lightning managers: cadencer subscription, the client effects, the manager
// registry and the random source of the effect.
class TGLEffectManager : public TGLCadenceAbleComponent {
  KV_CLASS(TGLEffectManager)
public:
  // Joins the manager registry; the random source is seeded from the process-wide generator.
  explicit TGLEffectManager(TComponent* owner = nullptr);
  // Detaches every client (their Manager becomes nil), leaves the cadencer and the registry.
  ~TGLEffectManager() override;

  TGLCadencer* Cadencer() const { return cadencer_; }
  // Leaves the old cadencer's subscribers and joins the new one's.
  void SetCadencer(TGLCadencer* cadencer);
  // The attached effects, in attachment order (not owned).
  const std::vector<TGLManagedEffect*>& Clients() const { return clients_; }
  // Restarts the random source at `seed`: the same seed gives the same effect (tests).
  void SetRandomSeed(uint32_t seed) { seed_ = seed; }

  // Drops the cadencer when it is destroyed.
  void Notification(TComponent* component, TOperation operation) override;

protected:
  // Uniform in [0, 1).
  double Random() {
    seed_ = seed_ * 134775813u + 1u;
    return seed_ * (1.0 / 4294967296.0);
  }
  // SignalChange on the owner object of every client, with the client as sender (redraw).
  void SignalClientOwners();

private:
  friend class TGLManagedEffect;
  std::vector<TGLManagedEffect*> clients_;
  TGLCadencer* cadencer_ = nullptr;
  uint32_t seed_;
};

// Base of the fire and lightning object effects: a post effect attached to at most one manager.
// Archive: the post effect's data, version 0, the manager's name path (empty without manager).
class TGLManagedEffect : public TGLObjectPostEffect {
  KV_XCOLLECTION_ITEM(TGLManagedEffect)
public:
  TGLManagedEffect() = default;
  // Leaves its manager.
  ~TGLManagedEffect() override;
  // The manager steps its effects: the effect item never steps.
  bool HasPerFrameWork() const override { return false; }

  // From another managed effect: the same manager, then the name.
  void Assign(const TPersistent* source) override;
  void SaveToWriter(TVirtualWriter& writer) const override;
  // Asserts version 0, keeps the manager name for FinishLoading and drops the manager.
  void LoadFromReader(TVirtualReader& reader) override;
  // Attaches to the registered manager of the kept name, when one of the right class bears it.
  void FinishLoading() override;

protected:
  TGLEffectManager* BaseManager() const { return manager_; }
  // Leaves the old manager's clients and joins the new one's, once.
  void AttachTo(TGLEffectManager* manager);
  // The class a stored manager name must name.
  virtual const TClassInfo* ManagerClass() const = 0;

private:
  friend class TGLEffectManager;  // detaches its clients when destroyed
  TGLEffectManager* manager_ = nullptr;
  std::string pendingManagerName_;
};

// While it lives, the GL state both effects draw in: every attribute and the model-view matrix
// saved, no face culling, texturing or lighting, additive blending (source alpha, one).
class TEffectDrawingScope {
public:
  explicit TEffectDrawingScope(TGLStateCache& states);
  ~TEffectDrawingScope();
  TEffectDrawingScope(const TEffectDrawingScope&) = delete;
  TEffectDrawingScope& operator=(const TEffectDrawingScope&) = delete;

private:
  TGLStateCache& states_;
};

// `order` := the items ordered by the dot product of position(item) with `direction`, ascending
// (the farthest last), by the engine's single-list quicksort; `depths` holds the sort keys.
template <class T, class Position>
void SortByDepth(std::span<T> items, Position position, const TVector4f& direction, TSingleList& depths,
                 std::vector<T*>& order) {
  depths.Clear();
  order.clear();
  for (T& item : items) {
    depths.AppendValue(VectorDotProduct(position(item), direction));
    order.push_back(&item);
  }
  if (!items.empty()) SortSingleListWithObjects(0, int(items.size()) - 1, depths, order);
}

}  // namespace kv

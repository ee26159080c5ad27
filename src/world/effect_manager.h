// Cadenced effect managers and the object effects that draw their state: a manager computes its
// effect (particles, a bolt) once per cadencer step and any number of effects, each on its own
// scene object, draw what it computed. Both sides detach when either is destroyed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/persist/update_able.h"
#include "core/scene/behaviours.h"

namespace kv {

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

}  // namespace kv

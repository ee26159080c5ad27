// Lightning: TGLThorFXManager computes, at every cadencer step, a jagged bolt from the local origin
// towards Target by midpoint displacement; TGLBThorFX draws the bolt of its manager in its owner's
// frame as a core line and glow billboards.
#pragma once
#include <functional>
#include <memory>
#include <span>

#include "core/material/gl_color.h"
#include "core/persist/coordinates.h"
#include "core/persist/value_lists.h"
#include "world/effect_manager.h"

namespace kv {

class TGLStateCache;

// Lets the application move point `index` before the bolt is turned towards the target.
using TCalcPointEvent = std::function<void(TObject* sender, int index, float& x, float& y, float& z)>;

class TGLThorFXManager : public TGLEffectManager {
  KV_CLASS(TGLThorFXManager)
public:
  explicit TGLThorFXManager(TComponent* owner = nullptr);

  // End of the bolt in the owner's frame; (0, 1, 0).
  TGLCoordinates* Target() const { return target_.get(); }
  void SetTarget(const TVector4f& value);
  // Points per bolt, 64. Storing a new value resizes the point buffer and cuts the current bolt to
  // it; a value below 1 makes bolts of no points, one above kMaxPoints is lowered to it (a table's
  // 2,147,483,647 asked for 32 GiB at once).
  int Maxpoints() const { return maxpoints_; }
  void SetMaxpoints(int value);
  static constexpr int kMaxPoints = 10000;
  // Glow colour at a point, (1, 1, 1, 1); at the billboard's rim, (0, 0, 1, 0); of the core line,
  // (1, 1, 1, 1). Setting another colour object copies it.
  TGLColor* InnerColor() const { return innerColor_.get(); }
  void SetInnerColor(const TGLColor* color);
  TGLColor* OuterColor() const { return outerColor_.get(); }
  void SetOuterColor(const TGLColor* color);
  TGLColor* CoreColor() const { return coreColor_.get(); }
  void SetCoreColor(const TGLColor* color);
  // Half size of each glow billboard; 0.2.
  float GlowSize() const { return glowSize_; }
  void SetGlowSize(float value) { glowSize_ = value; }
  // Width of the extra random jitter of every point; 0.
  float Vibrate() const { return vibrate_; }
  void SetVibrate(float value) { vibrate_ = value; }
  // Strength of the midpoint displacement; 1.
  float Wildness() const { return wildness_; }
  void SetWildness(float value) { wildness_ = value; }
  // Keep the last bolt (no recomputation); false.
  bool Disabled() const { return disabled_; }
  void SetDisabled(bool value) { disabled_ = value; }
  // Draw the core line; true.
  bool Core() const { return core_; }
  void SetCore(bool value) { core_ = value; }
  // Draw the glow billboards; true.
  bool Glow() const { return glow_; }
  void SetGlow(bool value) { glow_ = value; }
  TCalcPointEvent OnCalcPoint;

  // The current bolt's points in the owner's frame (none before the first step).
  std::span<const TVector4f> Points() const { return {points_.data(), size_t(pointCount_)}; }

  // One step: a new bolt unless Disabled, then every client's owner is signalled.
  void AdvanceTime(double deltaTime, double newTime) override;
  // A new bolt of Maxpoints points.
  void CalcBolt();

private:
  void FractureAxis(int left, int right, int axis, float rightValue, float leftValue);

  std::unique_ptr<TGLCoordinates> target_;
  std::unique_ptr<TGLColor> innerColor_, outerColor_, coreColor_;
  int maxpoints_ = 64;
  float glowSize_ = 0.2f, vibrate_ = 0, wildness_ = 1;
  bool disabled_ = false, core_ = true, glow_ = true;
  std::vector<TVector4f> points_;
  int pointCount_ = 0;
};

// Draws its manager's bolt after the owner object; without manager it draws nothing.
class TGLBThorFX : public TGLManagedEffect {
  KV_XCOLLECTION_ITEM(TGLBThorFX)
public:
  static std::string DisplayCaption() { return "ThorFX"; }
  static std::string DisplayDescription() { return "Thor FX"; }

  TGLThorFXManager* Manager() const { return static_cast<TGLThorFXManager*>(BaseManager()); }
  void SetManager(TGLThorFXManager* manager) { AttachTo(manager); }

  // With at least two points: the core line through the points in bolt order, then a glow fan at
  // every point from the farthest, blended additively.
  void DrawEffect(TGLSceneBuffer* buffer, TRenderContextInfo& rci) override;

protected:
  const TClassInfo* ManagerClass() const override { return TGLThorFXManager::StaticClass(); }

private:
  void DrawCore(TGLThorFXManager& manager, TGLStateCache& states);
  void DrawGlow(TGLThorFXManager& manager, TRenderContextInfo& rci);
  // Reused by every draw: the sort keys and the points in drawing order.
  TSingleList depths_;
  std::vector<const TVector4f*> order_;
};

}  // namespace kv

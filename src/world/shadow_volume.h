// Stencil shadow volumes for the subtree of one scene object. TGLShadowVolume draws its children,
// then for each of its lights extrudes the silhouettes of its occluders away from the light,
// counts them in the stencil buffer and darkens the shadowed pixels (svmDarkening) or adds the
// light only where no shadow falls (svmAccurate). Silhouettes are cached per light and occluder
// and rebuilt only when the light's place in the caster's frame, the caster or its geometry change.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/material/gl_color.h"
#include "core/scene/light_source.h"
#include "core/scene/scene_object_kinds.h"
#include "platform/collection.h"
#include "platform/probe_table.h"

namespace kv {

class TGLShadowVolume;

enum TGLShadowVolumeCapping : unsigned char { svcDefault, svcAlways, svcNever };
enum TGLShadowCastingMode : unsigned char {
  scmAlways, scmVisible, scmRecursivelyVisible, scmParentVisible, scmParentRecursivelyVisible
};
enum TGLShadowVolumeOption : unsigned char {
  svoShowVolumes = 1, svoCacheSilhouettes = 2, svoScissorClips = 4, svoWorldScissorClip = 8,
  svoDesignVisible = 16
};
using TGLShadowVolumeOptions = unsigned char;  // a set of TGLShadowVolumeOption bits
enum TGLShadowVolumeMode : unsigned char { svmAccurate, svmDarkening, svmOff };

// One caster of a volume's Lights or Occluders.
class TGLShadowVolumeCaster : public TCollectionItem {
  KV_CLASS(TGLShadowVolumeCaster)
public:
  // Drops the free notification of its caster.
  ~TGLShadowVolumeCaster() override;
  // Casters of this class's size (every occluder) come from a pool of slots: a map registers one
  // per object, and its unload frees them all at once.
  static void* operator new(size_t size);
  static void operator delete(void* item, size_t size);

  TGLBaseSceneObject* Caster() const { return caster_; }
  // Follows the new caster's destruction and invalidates the volume's geometry.
  void SetCaster(TGLBaseSceneObject* caster);
  // Above 0: casts only while nearer the camera than this; for lights the scissor sphere's radius.
  float EffectiveRadius = 0;
  TGLShadowVolumeCapping Capping = svcDefault;
  TGLShadowCastingMode CastingMode = scmRecursivelyVisible;

  // The volume owning the collection; nullptr when detached.
  TGLShadowVolume* ShadowVolume() const;
  // Caster, EffectiveRadius and Capping (not CastingMode).
  void Assign(const TPersistent* source) override;
  // "nil", or "[Light] name" / "[Object] name", with " (radius)" when EffectiveRadius > 0.
  std::string DisplayName() const override;
  // Whether the caster casts now: its casting mode and, with an effective radius, its distance
  // to `cameraPosition`.
  bool Casts(const TVector4f& cameraPosition) const;

private:
  friend class TGLShadowVolume;  // drops many casters at once (DropCasters)
  TGLBaseSceneObject* caster_ = nullptr;
};

class TGLShadowVolumeOccluder : public TGLShadowVolumeCaster {
  KV_CLASS(TGLShadowVolumeOccluder)
};

// A light: its silhouette cache holds one extruded silhouette per occluder.
class TGLShadowVolumeLight : public TGLShadowVolumeCaster {
  KV_CLASS(TGLShadowVolumeLight)
public:
  TGLLightSource* LightSource() const { return dynamic_cast<TGLLightSource*>(Caster()); }
  void SetLightSource(TGLLightSource* light) { SetCaster(light); }

  // A silhouette as built for one occluder, with what it was built from.
  struct TCachedSilhouette {
    TGLSilhouetteParameters request;
    const TGLBaseSceneObject* caster = nullptr;
    unsigned geometryVersion = 0;
    std::unique_ptr<TGLSilhouette> silhouette;
  };
  // The cache, by occluder item ID.
  const std::unordered_map<int, TCachedSilhouette>& SilhouetteCache() const { return cache_; }
  void FlushSilhouetteCache() { cache_.clear(); }
  // Sets the scissor box to the light's sphere of influence (or `worldClip`) seen on the viewport;
  // false when there is nothing to clip to or the camera is inside the box.
  bool SetupScissorRect(const TAABB* worldClip, TRenderContextInfo& rci);

private:
  friend class TGLShadowVolume;
  friend class TGLShadowVolumeCasters;
  std::unordered_map<int, TCachedSilhouette> cache_;
};

// The volume's Lights or Occluders.
class TGLShadowVolumeCasters : public TCollection {
  KV_CLASS(TGLShadowVolumeCasters)
public:
  TGLShadowVolumeCasters(const TClassInfo* itemClass, TGLShadowVolume* volume);
  TGLShadowVolume* ShadowVolume() const { return volume_; }
  TGLShadowVolumeCaster* CasterAt(int index) const { return ItemAs<TGLShadowVolumeCaster>(index); }
  // Appends an item for `caster` with these settings.
  TGLShadowVolumeCaster* RegisterCaster(TGLBaseSceneObject* caster, float effectiveRadius = 0,
                                        TGLShadowCastingMode castingMode = scmRecursivelyVisible);

protected:
  // An occluder leaving drops its cached silhouettes.
  void Notify(TCollectionItem* item, TCollectionNotification action) override;

private:
  TGLShadowVolume* volume_;
};

class TGLShadowVolume : public TGLImmaterialSceneObject {
  KV_CLASS(TGLShadowVolume)
public:
  explicit TGLShadowVolume(TComponent* owner = nullptr);
  ~TGLShadowVolume() override;

  bool Active() const { return active_; }
  void SetActive(bool active);
  TGLShadowVolumeCasters& Lights() const { return *lights_; }
  TGLShadowVolumeCasters& Occluders() const { return *occluders_; }
  // Copies the items of a collection of the right item class (an assertion fails otherwise).
  void SetLights(const TGLShadowVolumeCasters& lights);
  void SetOccluders(const TGLShadowVolumeCasters& occluders);
  TGLShadowVolumeCapping Capping() const { return capping_; }
  void SetCapping(TGLShadowVolumeCapping capping) { capping_ = capping; }
  TGLShadowVolumeOptions Options() const { return options_; }
  // Dropping svoCacheSilhouettes frees every cached silhouette.
  void SetOptions(TGLShadowVolumeOptions options);
  TGLShadowVolumeMode Mode() const { return mode_; }
  void SetMode(TGLShadowVolumeMode mode);
  TGLColor* DarkeningColor() const { return darkeningColor_.get(); }
  void SetDarkeningColor(const TGLColor* color) { darkeningColor_->Assign(color); }

  // Silhouettes built since the volume was made (a measure for tests and benchmarks).
  unsigned SilhouettesBuilt() const { return silhouettesBuilt_; }
  void FlushSilhouetteCache();

  // Lights, occluders and capping, then the base copy.
  void Assign(const TPersistent* source) override;
  // Items whose caster goes are deleted.
  void Notification(TComponent* component, TOperation operation) override;
  // Deletes, from both collections, every item whose caster `goes` picks, and stops following
  // those casters, in one pass over each list: when many casters go at once (a whole map), so that
  // each of them leaves nothing to find on its way out.
  void DropCasters(const std::function<bool(const TGLBaseSceneObject*)>& goes);
  void DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) override;

private:
  struct TCasterEntry {
    TGLShadowVolumeOccluder* item;  // nullptr: does not cast this frame
    bool caps;
  };
  std::vector<TCasterEntry> CastingOccluders(const TRenderContextInfo& rci) const;
  void DrawShadowsOfLight(TGLShadowVolumeLight& light, int lightIndex,
                          const std::vector<TCasterEntry>& casters, const TAABB* worldClip,
                          TRenderContextInfo& rci);
  const TGLSilhouette* SilhouetteFor(TGLShadowVolumeLight& light, TGLShadowVolumeOccluder& occluder,
                                     const TGLSilhouetteParameters& request,
                                     std::unique_ptr<TGLSilhouette>& uncached);
  void DrawVolume(const TGLSilhouette& silhouette, TGLBaseSceneObject& caster, bool caps,
                  TRenderContextInfo& rci);

  bool active_ = true;
  std::unique_ptr<TGLShadowVolumeCasters> lights_, occluders_;
  TGLShadowVolumeCapping capping_ = svcAlways;
  TGLShadowVolumeOptions options_ = svoCacheSilhouettes | svoScissorClips;
  TGLShadowVolumeMode mode_ = svmAccurate;
  std::unique_ptr<TGLColor> darkeningColor_;
  bool rendering_ = false;
  unsigned silhouettesBuilt_ = 0;

  // The items of both collections by caster, so that a caster going finds its items at once. The
  // volume asks free notification of a caster while at least one item names it.
  friend class TGLShadowVolumeCaster;
  friend class TGLShadowVolumeCasters;
  struct TCasterSlot {
    uint64_t Hash = 0;
    const TComponent* Key = nullptr;  // the caster
    TGLShadowVolumeCaster* Item = nullptr;
    uint64_t Linked = 0;  // when it was linked: the latest linked item of a caster goes first
  };
  void LinkCaster(TGLShadowVolumeCaster* item);
  void UnlinkCaster(TGLShadowVolumeCaster* item);
  // Calls `visit` with the slot of each item of `caster`.
  template <class TVisit>
  void ForEachItemOf(const TComponent* caster, TVisit&& visit);
  TProbeTable<TCasterSlot> itemsByCaster_;
  uint64_t linkCount_ = 0;
};

}  // namespace kv

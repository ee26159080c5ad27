// Stencil shadow volumes.
#include "world/shadow_volume.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/gl/gl_binding.h"
#include "core/gl/render_context_info.h"
#include "core/gl/state_cache.h"
#include "core/math/bounding_box.h"
#include "core/math/vector_geometry.h"
#include "mesh/connectivity.h"
#include "platform/assertion.h"
#include "platform/pointer_index.h"
#include "platform/scope_exit.h"
#include "platform/slot_pool.h"
#include "platform/text_utils.h"
#include "world/geometry_property.h"

namespace kv {

// Draws the children of a scene object with stencil shadows cast by listed occluders from listed
// lights. DrawContent draws the children once to fill colour and depth; then, for each shining
// light, DrawShadowsOfLight counts shadow volume faces in the stencil buffer and either darkens
// the shadowed pixels or adds the light where the count is zero. SilhouetteFor supplies the
// volumes and can keep them in the light's cache under the occluder's ID. An index from caster to
// items lets the volume drop the items of a destroyed object, so an item has to be unlinked under
// its old caster before its pointer changes.
KV_REGISTER_CLASS(TGLShadowVolumeCaster, TCollectionItem)
KV_REGISTER_CLASS(TGLShadowVolumeOccluder, TGLShadowVolumeCaster)
KV_REGISTER_CLASS(TGLShadowVolumeLight, TGLShadowVolumeCaster)
KV_CLASS_IMPL(TGLShadowVolumeCasters, TCollection)
KV_REGISTER_CLASS(TGLShadowVolume, TGLImmaterialSceneObject)

// ---- Casters

namespace {
// Made on first use and never destroyed: a caster may be freed during the program's exit.
TSlotPool& CasterPool() {
  static TSlotPool* pool = new TSlotPool(sizeof(TGLShadowVolumeOccluder), 512);
  return *pool;
}
}  // namespace

// The size decides which allocator owns a block, and operator delete repeats the same test to give
// it back to the right one, so the two must change together. A class larger than a pool slot goes
// to the global heap.
void* TGLShadowVolumeCaster::operator new(size_t size) {
  return size <= CasterPool().SlotBytes() ? CasterPool().Allocate() : ::operator new(size);
}

void TGLShadowVolumeCaster::operator delete(void* item, size_t size) {
  // The unsized global form: a compiler without sized deallocation has no other.
  if (size <= CasterPool().SlotBytes()) CasterPool().Release(item);
  else ::operator delete(item);
}

TGLShadowVolumeCaster::~TGLShadowVolumeCaster() {
  // Harmless when the item was unlinked before: UnlinkCaster returns if the caster is null or the
  // index has no slot for this item.
  if (TGLShadowVolume* volume = ShadowVolume()) volume->UnlinkCaster(this);
}

TGLShadowVolume* TGLShadowVolumeCaster::ShadowVolume() const {
  auto* casters = dynamic_cast<TGLShadowVolumeCasters*>(Collection());
  return casters ? casters->ShadowVolume() : nullptr;
}

void TGLShadowVolumeCaster::SetCaster(TGLBaseSceneObject* caster) {
  if (caster == caster_) return;
  TGLShadowVolume* volume = ShadowVolume();
  // The index is keyed by the caster, so the old link has to go while caster_ still holds the old
  // pointer, and the new one can be made only after the change. An item outside a volume just
  // stores the pointer; Notify links it once it is added.
  if (volume) volume->UnlinkCaster(this);
  caster_ = caster;
  if (!volume) return;
  volume->LinkCaster(this);
  volume->InvalidateGeometry();
}

void TGLShadowVolumeCaster::Assign(const TPersistent* source) {
  auto* other = dynamic_cast<const TGLShadowVolumeCaster*>(source);
  if (!other) return TCollectionItem::Assign(source);
  SetCaster(other->caster_);
  EffectiveRadius = other->EffectiveRadius;
  Capping = other->Capping;
  // SetCaster returns early when the caster stays the same, so this call is what reports a changed
  // radius or capping.
  if (TGLShadowVolume* volume = ShadowVolume()) volume->InvalidateGeometry();
}

std::string TGLShadowVolumeCaster::DisplayName() const {
  if (!caster_) return "nil";
  // An object named Cube with a radius of 12.5 reads "[Object] Cube (12.5)".
  std::string text = (caster_->Is<TGLLightSource>() ? "[Light] " : "[Object] ") + caster_->Name();
  if (EffectiveRadius > 0) text += Format(" (%.1f)", double(EffectiveRadius));
  return text;
}

namespace {
// Two requests are the same when their vectors hold the same bits and their flags are equal.
bool SameRequest(const TGLSilhouetteParameters& a, const TGLSilhouetteParameters& b) {
  // Comparing bits is stricter than comparing floats: 0 and -0 count as different, which merely
  // costs a rebuild, while a NaN matches itself and does not force one each time.
  return std::memcmp(&a.SeenFrom, &b.SeenFrom, sizeof a.SeenFrom) == 0 &&
         std::memcmp(&a.LightDirection, &b.LightDirection, sizeof a.LightDirection) == 0 &&
         a.Style == b.Style && a.CappingRequired == b.CappingRequired;
}

// The node and its ancestors below `stop` are all visible.
bool RecursivelyVisible(const TGLBaseSceneObject* node, const TGLBaseSceneObject* stop) {
  // `stop` itself is not tested. When it is null or not an ancestor, the walk goes up to the root.
  for (; node && node != stop; node = node->Parent())
    if (!node->Visible()) return false;
  return true;
}
}  // namespace

bool TGLShadowVolumeCaster::Casts(const TVector4f& cameraPosition) const {
  if (!caster_) return false;
  const TGLBaseSceneObject* stop = ShadowVolume();
  const TGLBaseSceneObject* parent = caster_->Parent();
  bool casts = true;
  switch (CastingMode) {
    case scmAlways: break;
    case scmVisible: casts = caster_->Visible(); break;
    case scmRecursivelyVisible: casts = RecursivelyVisible(caster_, stop); break;
    // The two parent modes do not look at the caster's own flag, so a hidden caster under a
    // visible parent still casts. A caster without a parent passes.
    case scmParentVisible: casts = !parent || parent->Visible(); break;
    case scmParentRecursivelyVisible: casts = !parent || RecursivelyVisible(parent, stop); break;
  }
  // A radius of 0 or less sets no distance limit. Otherwise the camera must be strictly nearer
  // than the radius: with a radius of 10, a camera exactly 10 away gets no shadow from this
  // caster.
  if (!casts || EffectiveRadius <= 0) return casts;
  const TVector4f p = caster_->AbsolutePosition();
  const float dx = p.x - cameraPosition.x, dy = p.y - cameraPosition.y, dz = p.z - cameraPosition.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz) < EffectiveRadius;
}

bool TGLShadowVolumeLight::SetupScissorRect(const TAABB* worldClip, TRenderContextInfo& rci) {
  TGLLightSource* light = LightSource();
  TAABB box;
  // The radius bounds the light only if its intensity falls off; a light without attenuation
  // reaches any distance, so just the world box can limit it. With neither bound the result is
  // false, and the caller then leaves the scissor test off.
  if (light && EffectiveRadius > 0 && light->HasAttenuation()) {
    const TVector4f p = light->AbsolutePosition();
    box = AABBFromSphere({p.x, p.y, p.z}, EffectiveRadius);
    if (worldClip) box = IntersectAABBs(box, *worldClip);
  } else if (worldClip) {
    box = *worldClip;
  } else {
    return false;
  }
  const TVector4f& eye = rci.cameraPosition;
  // Seen from inside, the box surrounds the viewer and has no useful outline on the screen, so the
  // light is drawn unclipped.
  if (IsPointInAABB({eye.x, eye.y, eye.z}, box)) return false;
  TMatrix projection;
  // The projection is read back from GL while the model view comes from rci, so the scene's
  // projection must be the current one when this runs.
  GL->glGetFloatv(GL_PROJECTION_MATRIX, projection.Data());
  const TMatrix modelView = rci.modelViewMatrix ? *rci.modelViewMatrix : IdentityHmgMatrix;
  const TScreenRect rect = ProjectAABBToScreenRect(box, MatrixMultiply(modelView, projection),
                                                   rci.viewPortWidth, rci.viewPortHeight);
  // The rectangle's Top is its lowest window row (y up), Bottom its highest.
  if (rect.Right < 0 || rect.Left > float(rci.viewPortWidth) || rect.Bottom < 0 ||
      rect.Top > float(rci.viewPortHeight))
    return false;
  GL->glScissor(GLint(std::lrint(rect.Left)), GLint(std::lrint(rect.Top)),
                GLsizei(std::lrint(rect.Right - rect.Left)), GLsizei(std::lrint(rect.Bottom - rect.Top)));
  return true;
}

TGLShadowVolumeCasters::TGLShadowVolumeCasters(const TClassInfo* itemClass, TGLShadowVolume* volume)
    : TCollection(itemClass, volume), volume_(volume) {}

TGLShadowVolumeCaster* TGLShadowVolumeCasters::RegisterCaster(TGLBaseSceneObject* caster,
                                                              float effectiveRadius,
                                                              TGLShadowCastingMode castingMode) {
  auto* item = static_cast<TGLShadowVolumeCaster*>(Add());
  // A new item has no caster yet, so its link is made here rather than when it is added.
  // Registering one object twice gives it two items, which the index allows.
  item->SetCaster(caster);
  item->EffectiveRadius = effectiveRadius;
  item->CastingMode = castingMode;
  return item;
}

void TGLShadowVolumeCasters::Notify(TCollectionItem* item, TCollectionNotification action) {
  if (!volume_) return;
  auto* caster = static_cast<TGLShadowVolumeCaster*>(item);
  if (action == cnAdded) return volume_->LinkCaster(caster);
  volume_->UnlinkCaster(caster);
  // Lights cache silhouettes under occluder IDs, so a leaving occluder takes its entries along.
  // IDs from the lights' own list mean something else and must not be used to erase there.
  if (this != &volume_->Occluders()) return;
  for (int i = 0; i < volume_->Lights().Count(); ++i)
    volume_->Lights().ItemAs<TGLShadowVolumeLight>(i)->cache_.erase(item->ID());
}

// ---- The volume

TGLShadowVolume::TGLShadowVolume(TComponent* owner)
    : TGLImmaterialSceneObject(owner),
      lights_(std::make_unique<TGLShadowVolumeCasters>(TGLShadowVolumeLight::StaticClass(), this)),
      occluders_(std::make_unique<TGLShadowVolumeCasters>(TGLShadowVolumeOccluder::StaticClass(), this)),
      darkeningColor_(std::make_unique<TGLColor>(this, TVector4f{0, 0, 0, 0.5f})) {
  SetObjectStyle(ObjectStyle() | osNoVisibilityCulling);
}

TGLShadowVolume::~TGLShadowVolume() {
  // Items drop their casters' free notifications while the volume still exists.
  lights_->Clear();
  occluders_->Clear();
}

void TGLShadowVolume::SetActive(bool active) { StoreAndInvalidate(*this, active_, active); }

void TGLShadowVolume::SetMode(TGLShadowVolumeMode mode) { StoreAndInvalidate(*this, mode_, mode); }

void TGLShadowVolume::SetOptions(TGLShadowVolumeOptions options) {
  if (options == options_) return;
  options_ = options;
  // SilhouetteFor searches the cache even when caching is off, so entries left here would still be
  // used and keep their memory.
  if (!(options & svoCacheSilhouettes)) FlushSilhouetteCache();
  InvalidateGeometry();
}

void TGLShadowVolume::FlushSilhouetteCache() {
  for (int i = 0; i < lights_->Count(); ++i) lights_->ItemAs<TGLShadowVolumeLight>(i)->FlushSilhouetteCache();
}

void TGLShadowVolume::SetLights(const TGLShadowVolumeCasters& lights) {
  // Later code reads these items as TGLShadowVolumeLight, cache_ included, so the list's item
  // class has to be that class or one derived from it.
  KV_ASSERT_MSG(lights.ItemClass()->InheritsFrom(TGLShadowVolumeLight::StaticClass()),
                "Lights must hold TGLShadowVolumeLight items");
  lights_->Assign(&lights);
  InvalidateGeometry();
}

void TGLShadowVolume::SetOccluders(const TGLShadowVolumeCasters& occluders) {
  KV_ASSERT_MSG(occluders.ItemClass()->InheritsFrom(TGLShadowVolumeOccluder::StaticClass()),
                "Occluders must hold TGLShadowVolumeOccluder items");
  occluders_->Assign(&occluders);
  InvalidateGeometry();
}

void TGLShadowVolume::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLShadowVolume*>(source)) {
    lights_->Assign(other->lights_.get());
    occluders_->Assign(other->occluders_.get());
    capping_ = other->capping_;
    InvalidateGeometry();
  }
  TGLImmaterialSceneObject::Assign(source);
}

namespace {
// Fibonacci hashing of a caster's address: the multiplication spreads its bits, the shift keeps the
// best mixed ones, so that neighbouring objects do not crowd one run of the table.
uint64_t CasterHash(const TComponent* caster) {
  // The upper 44 bits of the product remain. Different casters may share a hash, so lookups
  // compare the key as well.
  return (uint64_t(reinterpret_cast<uintptr_t>(caster)) * 0x9E3779B97F4A7C15ull) >> 20;
}
}  // namespace

// The predicate turns down each slot it is shown, so FindIf keeps searching and `visit` sees all
// items of the caster instead of the first. `visit` must not add or remove slots during the walk,
// which is why Notification gathers items before it drops them.
template <class TVisit>
void TGLShadowVolume::ForEachItemOf(const TComponent* caster, TVisit&& visit) {
  itemsByCaster_.FindIf(CasterHash(caster), [&](const TCasterSlot& slot) {
    if (slot.Key == caster) visit(slot);
    return false;
  });
}

void TGLShadowVolume::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove) {
    auto drop = [](TGLShadowVolumeCaster* item) {
      // This unlinks the item while its caster is still known, and the last item to go also ends
      // the free notification. The deletion that follows then meets a null caster and has nothing
      // left to unlink.
      item->SetCaster(nullptr);
      item->Collection()->DeleteItem(item);
    };
    // A caster mostly has one item, dropped without gathering; several go the latest linked first.
    TGLShadowVolumeCaster* only = nullptr;
    size_t count = 0;
    ForEachItemOf(component, [&](const TCasterSlot& slot) { only = slot.Item, ++count; });
    if (count == 1) {
      drop(only);
    } else if (count > 1) {
      std::vector<TCasterSlot> items;
      ForEachItemOf(component, [&](const TCasterSlot& slot) { items.push_back(slot); });
      // The order of slots in the index depends on hashes, so the link numbers give a stable one:
      // items linked as 3, 7 and 5 go as 7, 5, 3.
      std::sort(items.begin(), items.end(), [](const TCasterSlot& a, const TCasterSlot& b) { return a.Linked > b.Linked; });
      for (const TCasterSlot& slot : items) drop(slot.Item);
    }
  }
  TGLImmaterialSceneObject::Notification(component, operation);
}

void TGLShadowVolume::DropCasters(const std::function<bool(const TGLBaseSceneObject*)>& goes) {
  // A set of the casters gone rather than a sorted list: sorting a whole map's casters cost more
  // than the rest of this together.
  TPointerIndex<TComponent> gone;
  // An upper bound, as an item adds at most one caster to the set.
  gone.Reserve(size_t(lights_->Count() + occluders_->Count()));
  // An item loses its caster before Notify hears of it, so that it unlinks nothing one by one.
  auto drops = [&](TCollectionItem* entry) {
    auto* item = static_cast<TGLShadowVolumeCaster*>(entry);
    if (!item->caster_ || !goes(item->caster_)) return false;
    gone.Set(item->caster_, 0);
    item->caster_ = nullptr;
    return true;
  };
  lights_->DeleteItemsIf(drops);
  occluders_->DeleteItemsIf(drops);
  // With no item dropped, the index, the notifications and the built geometry are still right.
  if (gone.size() == 0) return;
  // `goes` judges a caster, so all the items of a caster went together.
  auto went = [&](const TComponent* caster) { return gone.Contains(caster); };
  // Between the deletions above and this sweep the index holds slots whose items are gone, so
  // nothing may follow slot.Item there. The sweep looks at the key alone, and compares it without
  // reading the caster.
  itemsByCaster_.RemoveIf([&](const TCasterSlot& slot) { return went(slot.Key); });
  RemoveFreeNotificationsIf(went);
  InvalidateGeometry();
}

void TGLShadowVolume::LinkCaster(TGLShadowVolumeCaster* item) {
  TGLBaseSceneObject* caster = item->Caster();
  if (!caster) return;
  bool linked = false;
  // One free notification serves all items of a caster. The search has to come before the
  // insertion, or the item's own slot would count as an earlier link and the notification would
  // never be asked for.
  ForEachItemOf(caster, [&](const TCasterSlot&) { linked = true; });
  if (!linked) caster->FreeNotification(this);
  itemsByCaster_.Insert({CasterHash(caster), caster, item, ++linkCount_});
}

void TGLShadowVolume::UnlinkCaster(TGLShadowVolumeCaster* item) {
  TGLBaseSceneObject* caster = item->Caster();
  if (!caster) return;
  TCasterSlot* slot = itemsByCaster_.FindIf(
      CasterHash(caster), [&](const TCasterSlot& s) { return s.Key == caster && s.Item == item; });
  // Without a slot this item holds no share in the notification, so leaving here keeps it for the
  // items that do.
  if (!slot) return;
  itemsByCaster_.Remove(slot);
  // The slot is already out, so what is found now belongs to other items. With two items on one
  // caster, the first unlink keeps the notification and the second ends it.
  bool linked = false;
  ForEachItemOf(caster, [&](const TCasterSlot&) { linked = true; });
  if (!linked) caster->RemoveFreeNotification(this);
}

std::vector<TGLShadowVolume::TCasterEntry> TGLShadowVolume::CastingOccluders(
    const TRenderContextInfo& rci) const {
  // Entries stay at the occluders' own positions, with a null item for those that do not cast now.
  // DrawContent builds the list once and all lights share it, so visibility and distance are not
  // tested again for each light.
  std::vector<TCasterEntry> entries(size_t(occluders_->Count()), TCasterEntry{nullptr, false});
  for (int i = 0; i < occluders_->Count(); ++i) {
    auto* item = occluders_->ItemAs<TGLShadowVolumeOccluder>(i);
    if (!item->Casts(rci.cameraPosition)) continue;
    // svcDefault follows the volume's setting, and svcAlways on the item wins over it.
    entries[size_t(i)] = {item, item->Capping == svcAlways ||
                                    (item->Capping == svcDefault && capping_ == svcAlways)};
  }
  return entries;
}

void TGLShadowVolume::DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) {
  if (!active_) return TGLImmaterialSceneObject::DrawContent(rci, drawSelf, drawChildren);
  // Drawing the children can lead back into this volume; the nested call then draws nothing
  // instead of starting the passes again.
  if (rendering_ || !(drawSelf || drawChildren)) return;
  MarkGeometryBuilt();
  if ((InState(csDesigning) && !(options_ & svoDesignVisible)) || mode_ == svmOff ||
      rci.drawState == dsPicking)
    return TGLImmaterialSceneObject::DrawContent(rci, drawSelf, drawChildren);

  TAABB worldClip;
  const bool clipToWorld = options_ & svoWorldScissorClip;
  if (clipToWorld) {
    // The box is in the volume's own space and the scissor code compares it with world positions,
    // so its corners are transformed first.
    worldClip = BoundingBoxWithChildren();
    TransformAABBCorners(worldClip, AbsoluteMatrixRef());
  }
  rendering_ = true;
  TScopeExit endRendering([&] {
    rendering_ = false;
    rci.ignoreDepthRequests = false;
  });
  const std::vector<TCasterEntry> casters = CastingOccluders(rci);

  TGLStateCache& states = *rci.glStates;
  states.PushAttrib(GL_ENABLE_BIT);
  const TVector4f black{0, 0, 0, 0};
  auto shiningLight = [&](int i) {
    TGLLightSource* light = lights_->ItemAs<TGLShadowVolumeLight>(i)->LightSource();
    return light && light->Shining() ? light : nullptr;
  };
  // In accurate mode the first pass keeps just the ambient part of these lights.
  // DrawShadowsOfLight puts diffuse and specular back and adds them where the light is not
  // blocked.
  if (mode_ == svmAccurate)
    for (int i = 0; i < lights_->Count(); ++i)
      if (TGLLightSource* light = shiningLight(i)) {
        GL->glLightfv(light->LightID(), GL_DIFFUSE, &black.x);
        GL->glLightfv(light->LightID(), GL_SPECULAR, &black.x);
      }
  GL->glDepthMask(GL_TRUE);
  DrawChildren(0, ChildCount() - 1, rci);

  // From here on the depth buffer must stay as the children left it: the volumes are counted
  // against it, and the accurate pass draws where depths are equal.
  GL->glDepthMask(GL_FALSE);
  rci.ignoreDepthRequests = true;
  // Each accurate light pass adds to the colour already there.
  GL->glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  states.ForceState(stAlphaTest, false);
  states.ForceState(stStencilTest, true);
  states.ForceState(stDepthTest, true);
  for (int i = 0; i < kGLLightCount; ++i) states.ForceState(LightState(i), false);
  // The first pass already holds the scene's ambient light; left on, it would be added again with
  // each light.
  const TVector4f ambientOff{0, 0, 0, 1};
  GL->glLightModelfv(GL_LIGHT_MODEL_AMBIENT, &ambientOff.x);

  for (int i = 0; i < lights_->Count(); ++i)
    if (shiningLight(i))
      DrawShadowsOfLight(*lights_->ItemAs<TGLShadowVolumeLight>(i), i, casters,
                         clipToWorld ? &worldClip : nullptr, rci);

  // GL_ENABLE_BIT brings back the enable switches alone, so the depth mask, depth function and
  // scene ambient are set by hand.
  states.PopAttrib();
  GL->glDepthMask(GL_TRUE);
  GL->glDepthFunc(GL_LESS);
  GL->glLightModelfv(GL_LIGHT_MODEL_AMBIENT, &rci.sceneAmbientColor.x);
}

const TGLSilhouette* TGLShadowVolume::SilhouetteFor(TGLShadowVolumeLight& light,
                                                    TGLShadowVolumeOccluder& occluder,
                                                    const TGLSilhouetteParameters& request,
                                                    std::unique_ptr<TGLSilhouette>& uncached) {
  TGLBaseSceneObject& caster = *occluder.Caster();
  // Direct drawing also turns off storing, though an entry that still matches is used.
  const bool caching = (options_ & svoCacheSilhouettes) && !(ObjectStyle() & osDirectDraw);
  auto found = light.cache_.find(occluder.ID());
  if (found != light.cache_.end()) {
    // SeenFrom is in the caster's space, so a light or a caster that moves relative to the other
    // changes the request. The version catches a changed shape, and the caster pointer an occluder
    // that was given another object.
    const auto& entry = found->second;
    if (SameRequest(entry.request, request) && entry.caster == &caster &&
        entry.geometryVersion == caster.StructureVersion())
      return entry.silhouette.get();
  }
  std::unique_ptr<TGLSilhouette> built = caster.BuildSilhouette(request);
  ++silhouettesBuilt_;
  // A missing silhouette is not stored, so the caster is asked again next time.
  if (!built) return nullptr;
  ExtrudeSilhouetteToInfinity(*built, request.SeenFrom);
  // The result belongs to `uncached` here and to the light's cache below. The caller must keep
  // `uncached` alive until the volume is drawn.
  if (!caching) {
    uncached = std::move(built);
    return uncached.get();
  }
  auto& entry = light.cache_[occluder.ID()];
  entry = {request, &caster, caster.StructureVersion(), std::move(built)};
  return entry.silhouette.get();
}

void TGLShadowVolume::DrawShadowsOfLight(TGLShadowVolumeLight& light, int lightIndex,
                                         const std::vector<TCasterEntry>& casters,
                                         const TAABB* worldClip, TRenderContextInfo& rci) {
  TGLLightSource& source = *light.LightSource();
  const GLenum id = source.LightID();
  const int slot = int(id) - GL_LIGHT0;  // a light outside the scene's slots has no state to set
  const bool hasSlot = slot >= 0 && slot < kGLLightCount;
  TGLStateCache& states = *rci.glStates;
  TGLSilhouetteParameters request;
  const TVector4f spot = source.SpotDirection()->AsVector();
  request.LightDirection = {spot.x, spot.y, spot.z};
  request.Style = source.LightStyle() == lsParallel ? ssParallel : ssOmni;
  // Caps are requested even for occluders drawn without them, so a change of capping leaves the
  // request the same and the cached silhouette usable.
  request.CappingRequired = true;

  if (worldClip || (options_ & svoScissorClips)) {
    // This must precede the clear, because glClear obeys the scissor rectangle and then touches
    // just this light's area. A false result switches the test off, so the rectangle of an earlier
    // light does not linger.
    states.ForceState(stScissorTest, light.SetupScissorRect(worldClip, rci));
  }
  GL->glClear(GL_STENCIL_BUFFER_BIT);
  GL->glStencilFunc(GL_ALWAYS, 0, 0);
  GL->glDepthFunc(GL_LESS);
  if (options_ & svoShowVolumes) {
    // The tint tells the lights apart: light 3 gets a red of 0.15. Without this option the volumes
    // write no colour and leave their mark in the stencil buffer alone.
    GL->glColor3f(0.05f * float(lightIndex), 0.1f, 0);
    states.ForceState(stBlend, true);
  } else {
    GL->glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    states.ForceState(stBlend, false);
  }
  states.ForceState(stCullFace, true);
  states.ForceState(stLighting, false);
  GL->glEnableClientState(GL_VERTEX_ARRAY);
  // Used by DrawVolume for the caps. It pushes them slightly away from the viewer, so that a cap
  // lying on the caster's own surface fails the depth test steadily instead of flickering.
  GL->glPolygonOffset(1, 1);

  const TVector4f lightPosition = source.AbsolutePosition();
  for (const TCasterEntry& entry : casters) {
    if (!entry.item) continue;
    TGLBaseSceneObject& caster = *entry.item->Caster();
    // Silhouettes are built from the caster's own coordinates, so the light has to be brought into
    // that space; DrawVolume applies the caster's matrix again.
    const TVector4f local = caster.WorldToLocal(lightPosition);
    request.SeenFrom = {local.x, local.y, local.z};
    std::unique_ptr<TGLSilhouette> uncached;
    // A caster can have no silhouette edge towards the light (an open mesh, no faces): then it
    // casts nothing, and locking or drawing its empty arrays would only raise a GL error.
    const TGLSilhouette* silhouette = SilhouetteFor(light, *entry.item, request, uncached);
    if (silhouette && !silhouette->Vertices.empty()) DrawVolume(*silhouette, caster, entry.caps, rci);
  }

  GL->glDisableClientState(GL_VERTEX_ARRAY);
  if (hasSlot) states.ForceState(LightState(slot), true);
  const TVector4f black{0, 0, 0, 0};
  // The first pass has already added this light's ambient part, so it is left out here and
  // restored at the end.
  GL->glLightfv(id, GL_AMBIENT, &black.x);
  GL->glLightfv(id, GL_DIFFUSE, source.Diffuse()->ColorAddress());
  GL->glLightfv(id, GL_SPECULAR, source.Specular()->ColorAddress());
  GL->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  GL->glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  states.ForceState(stBlend, true);
  GL->glCullFace(GL_BACK);
  if (mode_ == svmDarkening) {
    // A count other than zero means shadow. The depth test is opened so that the quad reaches
    // those pixels whatever their depth, and blending scales them: with the default black at alpha
    // 0.5, a colour of 0.8 becomes 0.4. A pixel shadowed from two lights is darkened twice.
    GL->glStencilFunc(GL_NOTEQUAL, 0, 255);
    GL->glDepthFunc(GL_ALWAYS);
    GL->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GL->glMatrixMode(GL_PROJECTION);
    GL->glPushMatrix();
    GL->glLoadIdentity();
    // y runs downwards here, so the vertex order below is counter-clockwise on the screen and the
    // quad survives back face culling.
    gluOrtho2D(0, 1, 1, 0);
    GL->glMatrixMode(GL_MODELVIEW);
    GL->glPushMatrix();
    GL->glLoadIdentity();
    GL->glColor4fv(darkeningColor_->ColorAddress());
    GL->glBegin(GL_QUADS);
    GL->glVertex2f(0, 0);
    GL->glVertex2f(0, 1);
    GL->glVertex2f(1, 1);
    GL->glVertex2f(1, 0);
    GL->glEnd();
    GL->glPopMatrix();
    GL->glMatrixMode(GL_PROJECTION);
    GL->glPopMatrix();
    GL->glMatrixMode(GL_MODELVIEW);
    GL->glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  } else if (mode_ == svmAccurate) {
    // Children are drawn a second time, lit by this light alone, where no volume encloses the
    // surface. GL_EQUAL limits them to the surfaces visible in the first pass, so their vertices
    // must be transformed exactly as they were then.
    GL->glStencilFunc(GL_EQUAL, 0, 255);
    GL->glDepthFunc(GL_EQUAL);
    states.ForceState(stLighting, true);
    DrawChildren(0, ChildCount() - 1, rci);
  }
  // The next light must not find this one still on, or its pass would add both.
  if (hasSlot) states.ForceState(LightState(slot), false);
  GL->glLightfv(id, GL_AMBIENT, source.Ambient()->ColorAddress());
}

void TGLShadowVolume::DrawVolume(const TGLSilhouette& silhouette, TGLBaseSceneObject& caster,
                                 bool caps, TRenderContextInfo& rci) {
  GL->glPushMatrix();
  GL->glLoadMatrixf(rci.modelViewMatrix ? rci.modelViewMatrix->Data() : IdentityHmgMatrix.Data());
  GL->glMultMatrixf(caster.AbsoluteMatrixRef().Data());
  // Four components per vertex, so that a vertex can lie at infinity with w = 0.
  GL->glVertexPointer(4, GL_FLOAT, 0, silhouette.Vertices.data());
  const GLsizei quads = GLsizei(silhouette.Indices.size());
  const GLsizei capCount = GLsizei(silhouette.CapIndices.size());
  auto drawQuads = [&] { GL->glDrawElements(GL_QUADS, quads, GL_UNSIGNED_INT, silhouette.Indices.data()); };
  if (caps) {
    // Depth-fail counting: volumes closed by caps stay right with the camera inside them.
    const bool lock = GLCaps.EXT_compiled_vertex_array;
    if (lock) GL->glLockArraysEXT(0, GLsizei(silhouette.Vertices.size()));
    auto drawClosed = [&] {
      drawQuads();
      rci.glStates->ForceState(stPolygonOffsetFill, true);
      GL->glDrawElements(GL_TRIANGLES, capCount, GL_UNSIGNED_INT, silhouette.CapIndices.data());
      rci.glStates->ForceState(stPolygonOffsetFill, false);
    };
    GL->glCullFace(GL_FRONT);
    // Back faces behind the visible surface add 1, then front faces behind it take 1 away. A
    // surface inside the volume has just the back face behind it and ends at 1; one in front of
    // the volume gets +1 and -1, one beyond it gets neither. Incrementing comes first because
    // GL_DECR stops at 0 and would lose counts.
    GL->glStencilOp(GL_KEEP, GL_INCR, GL_KEEP);
    drawClosed();
    GL->glCullFace(GL_BACK);
    GL->glStencilOp(GL_KEEP, GL_DECR, GL_KEEP);
    drawClosed();
    if (lock) GL->glUnlockArraysEXT();
  } else {
    GL->glCullFace(GL_BACK);
    // Depth-pass counting: front faces before the surface add 1 and back faces before it take 1
    // away, so a surface inside the volume ends at 1 and one beyond it at 0. This needs the camera
    // outside the volume, since from inside the front face is not seen.
    GL->glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    drawQuads();
    GL->glCullFace(GL_FRONT);
    GL->glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
    drawQuads();
  }
  GL->glPopMatrix();
}

}  // namespace kv

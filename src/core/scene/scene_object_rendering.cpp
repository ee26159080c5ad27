// Drawing of scene nodes: the display list that caches a node's geometry, the per-object render
// step (culling, matrix, picking name, axes, effects, content) and the drawing of children in
// their sorting order.
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "core/scene/base_scene_object.h"

#include "core/scene/axis_lines.h"
#include "core/scene/behaviours.h"
#include "core/scene/camera.h"
#include "core/gl/gl_context_handles.h"
#include "core/gl/render_context_info.h"
#include "core/scene/scene_buffer.h"
#include "core/scene/scene_graph.h"
#include "core/gl/state_cache.h"
#include "platform/assertion.h"
#include "platform/probe_table.h"
#include "platform/scope_exit.h"

namespace kv {

namespace {

// Picking names are 32-bit: each node gets a serial number, mapped back to the node here. The
// table is flat, so that making and freeing a node costs no heap block of its own.
// Fibonacci hashing: serial names spread over the whole table, whatever their spacing.
uint64_t PickHash(unsigned name) { return (uint64_t(name) * 0x9E3779B97F4A7C15ull) >> 32; }
// Compact: the hash is computed again from the name.
struct TPickSlot {
  TGLBaseSceneObject* Key = nullptr;  // the node
  unsigned Name = 0;
  static uint64_t HashOf(const TPickSlot& slot) { return PickHash(slot.Name); }
};
TProbeTable<TPickSlot>& PickNames() {
  static TProbeTable<TPickSlot> names;
  return names;
}
unsigned nextPickName = 1;

TPickSlot* PickSlotOf(unsigned name) {
  return PickNames().FindIf(PickHash(name), [name](const TPickSlot& slot) { return slot.Name == name; });
}

// The scene's buffer of the pass in progress (effects draw with it).
TGLSceneBuffer* CurrentBufferOf(const TRenderContextInfo& rci) {
  return rci.scene ? rci.scene->CurrentBuffer() : rci.buffer;
}

// Keeps the model-view matrix for the time a node draws: on OpenGL's stack for the upper levels
// of the tree, in memory below them. OpenGL's stack holds 32 matrices at least, some of them the
// viewer's; a tree may be as deep as a script makes it.
class TModelViewSave {
public:
  explicit TModelViewSave(TRenderContextInfo& rci) : rci_(rci) {
    if (rci_.nodeMatrixDepth++ < kStackLevels) {
      GL->glPushMatrix();
    } else {
      saved_.emplace();
      GL->glGetFloatv(GL_MODELVIEW_MATRIX, saved_->Data());
    }
  }
  ~TModelViewSave() {
    --rci_.nodeMatrixDepth;
    if (saved_)
      GL->glLoadMatrixf(saved_->Data());
    else
      GL->glPopMatrix();
  }
  TModelViewSave(const TModelViewSave&) = delete;
  TModelViewSave& operator=(const TModelViewSave&) = delete;

private:
  static constexpr int kStackLevels = 24;  // the rest of OpenGL's 32 left to the viewer and effects
  TRenderContextInfo& rci_;
  std::optional<TMatrix> saved_;
};

}  // namespace

void RegisterPickName(TGLBaseSceneObject* node, unsigned& name) {
  name = nextPickName++;
  if (TPickSlot* slot = PickSlotOf(name))  // the serial wrapped round to a living node's name
    slot->Key = node;
  else
    PickNames().Insert({node, name});
}

void UnregisterPickName(unsigned name) {
  if (TPickSlot* slot = PickSlotOf(name)) PickNames().Remove(slot);
}

TGLBaseSceneObject* TGLBaseSceneObject::NodeOfPickName(unsigned name) {
  const TPickSlot* slot = PickSlotOf(name);
  return slot ? slot->Key : nullptr;
}

bool TGLBaseSceneObject::HasValidDisplayList() const {
  return listHandle_ && listHandle_->Handle() != 0 && !(changes_ & ocStructure);
}

void TGLBaseSceneObject::FreeDisplayList() {
  if (listHandle_) listHandle_->ReleaseHandle();
}

void TGLBaseSceneObject::DestroyHandles() {
  for (TGLBaseSceneObject* child : children_) child->DestroyHandles();
  FreeDisplayList();
}

unsigned TGLBaseSceneObject::DisplayListHandle(TRenderContextInfo& rci) {
  if (HasValidDisplayList()) return listHandle_->Handle();
  changes_ &= TGLObjectChanges(~ocStructure);
  if (!listHandle_) listHandle_ = std::make_unique<TGLListHandle>();
  if (listHandle_->Handle() == 0) {
    listHandle_->ObtainHandle();
    KV_ASSERT_MSG(listHandle_->Handle() != 0, "No display list name could be allocated");
  }
  GL->glNewList(listHandle_->Handle(), GL_COMPILE);
  {
    TScopeExit endList([] { GL->glEndList(); });
    EmitGeometry(rci);
  }
  return listHandle_->Handle();
}

void TGLBaseSceneObject::DrawGeometry(TRenderContextInfo& rci) {
  if ((objectStyle_ & osDirectDraw) || rci.directGeometry)
    EmitGeometry(rci);
  else
    GL->glCallList(DisplayListHandle(rci));
}

void TGLBaseSceneObject::DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) {
  if (drawSelf) DrawGeometry(rci);
  if (drawChildren) DrawChildren(0, ChildCount() - 1, rci);
}

void TGLBaseSceneObject::DrawAxes(TRenderContextInfo& rci) {
  TGLSceneBuffer* buffer = CurrentBufferOf(rci);
  const float length = (buffer && buffer->Camera()) ? buffer->Camera()->DepthOfView() : 100.0f;
  DrawAxisLines(rci, 0xCCCC, length);
}

void TGLBaseSceneObject::DrawContentWithDepthRule(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) {
  const bool depthOff = (objectStyle_ & osNoDepthTest) && rci.glStates &&
                        (rci.glStates->States() & (TGLStates(1) << stDepthTest));
  if (depthOff) rci.glStates->DisableCached(stDepthTest);
  {
    TScopeExit depthBack([&] {
      if (depthOff) rci.glStates->EnableCached(stDepthTest);
    });
    DrawContent(rci, drawSelf, drawChildren);
  }
  if (drawSelf && (objectStyle_ & osResetsStateCache) && rci.glStates) rci.glStates->ResetAll();
}

void TGLBaseSceneObject::DrawObject(TRenderContextInfo& rci) {
  bool drawSelf = true, drawChildren = ChildCount() > 0;
  const bool cullable = !(objectStyle_ & osNoVisibilityCulling);
  switch (rci.visibilityCulling) {
    case vcInherited:
    case vcNone:
      break;
    case vcObjectBased:
      drawSelf = !cullable || !SphereOutsideFrustum(AbsolutePosition(), BoundingRadius(), rci.clipping.frustum);
      break;
    case vcHierarchical: {
      // The box of the subtree moved into world space, where the frustum is.
      TAABB box = UnscaledBoxWithChildren();
      TransformAABBCorners(box, AbsoluteMatrixRef());
      drawSelf = !cullable || !BoxOutsideFrustum(box.min, box.max, rci.clipping.frustum);
      drawChildren = drawChildren && drawSelf;
      break;
    }
    default:
      KV_ASSERT_MSG(false, "Unknown visibility culling option");
  }
  if (!drawSelf && !drawChildren) return;

  TModelViewSave objectMatrix(rci);
  GL->glMultMatrixf(Matrix().Data());
  const bool picking = rci.drawState == dsPicking;
  if (picking) {
    if (rci.pickNamesPushed)
      GL->glPushName(pickName_);
    else
      GL->glLoadName(pickName_);
  }
  if (drawSelf) {
    if (showAxes_) DrawAxes(rci);
    if (HasEffects()) {
      {
        TModelViewSave effectMatrix(rci);
        effects_->RunPreEffects(CurrentBufferOf(rci), rci);
      }
      TModelViewSave effectMatrix(rci);
      DrawContentWithDepthRule(rci, true, drawChildren);
      effects_->RunPostEffects(CurrentBufferOf(rci), rci);
    } else {
      DrawContentWithDepthRule(rci, true, drawChildren);
    }
  } else {
    DrawContentWithDepthRule(rci, false, drawChildren);
  }
  if (picking && rci.pickNamesPushed) GL->glPopName();
}

void TGLBaseSceneObject::DrawChildren(int first, int last, TRenderContextInfo& rci) {
  if (children_.empty()) return;
  first = std::max(first, 0);
  last = std::min(last, ChildCount() - 1);
  TRestoreOnExit culling(rci.visibilityCulling);
  TRestoreOnExit sorting(rci.objectsSorting);
  if (visibilityCulling_ != vcInherited) rci.visibilityCulling = visibilityCulling_;

  if (first == last) {
    if (children_[size_t(first)]->Visible()) children_[size_t(first)]->DrawObject(rci);
    return;
  }
  if (objectsSorting_ != osInherited) rci.objectsSorting = objectsSorting_;
  // Children drawn after sorting: (sort value, child); the largest value is drawn first.
  std::vector<std::pair<float, TGLBaseSceneObject*>> sorted;
  for (int i = first; i <= last; ++i) {
    TGLBaseSceneObject* child = children_[size_t(i)];
    if (!child->Visible()) continue;
    switch (rci.objectsSorting) {
      case osNone:
        child->DrawObject(rci);
        break;
      case osRenderFarthestFirst:
        sorted.emplace_back(child->DistanceToPoint(rci.cameraPosition) + 1, child);
        break;
      case osRenderBlendedLast:
        if (!child->NeedsBlending())
          child->DrawObject(rci);
        else
          sorted.emplace_back(child->DistanceToPoint(rci.cameraPosition) + 1, child);
        break;
      case osRenderNearestFirst:
        sorted.emplace_back(-1 - child->DistanceToPoint(rci.cameraPosition), child);
        break;
      default:
        KV_ASSERT(false);
    }
  }
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) it->second->DrawObject(rci);
}

}  // namespace kv

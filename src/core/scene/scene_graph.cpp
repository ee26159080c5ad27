// The scene: roots, names, light slots, buffers, progress and ray casts.
#include "core/scene/scene_graph.h"

#include <functional>

#include "core/scene/camera.h"
#include "core/gl/gl_context.h"
#include "core/scene/light_source.h"
#include "core/scene/scene_buffer.h"
#include "platform/assertion.h"

namespace kv {

// Builds the tree a scene is made of and keeps the tables that refer into it. The scene creates
// two roots and owns them; lights, buffers, current camera and rendered object are held as plain
// pointers, so they must be cleared before their targets die. Changes pass through NotifyChange to
// each buffer unless updates are suspended. Lights enter a fixed slot table by subtree walk, and
// ray queries walk the object root only.
KV_CLASS_IMPL(TGLSceneRootObject, TGLBaseSceneObject)
KV_REGISTER_CLASS(TGLSceneGraph, TGLUpdateAbleComponent)

namespace {

// Visits a node before its children, in child order, so lights higher in the tree get their slots
// first. The child count is read afresh at each step.
void ForEachInSubtree(TGLBaseSceneObject* node, const std::function<void(TGLBaseSceneObject*)>& visit) {
  visit(node);
  for (int i = 0; i < node->ChildCount(); ++i) ForEachInSubtree(node->ChildAt(i), visit);
}

}  // namespace

TGLSceneRootObject::TGLSceneRootObject(TComponent* owner) : TGLBaseSceneObject(owner) {
  // The cast succeeds although the scene is still being constructed, because the roots are created
  // in the body of its constructor, where its dynamic type is already TGLSceneGraph.
  auto* scene = dynamic_cast<TGLSceneGraph*>(owner);
  KV_ASSERT_MSG(scene != nullptr, "A scene root is created by its scene");
  SetObjectStyle(ObjectStyle() | osDirectDraw);
  AttachToScene(scene);
}

namespace {

std::optional<TMatrix> Light0Matrix(const TGLSceneGraph* scene) {
  TGLLightSource* light = scene->Light(0);
  return light ? std::optional<TMatrix>(light->AbsoluteMatrix()) : std::nullopt;
}

}  // namespace

TGLSceneGraph::TGLSceneGraph(TComponent* owner) : TGLUpdateAbleComponent(owner) {
  // The current camera and the rendered object are plain references to sibling components.
  ListenToSiblings();
  SceneLight0Matrix = &Light0Matrix;
  objects_ = new TGLSceneRootObject(this);
  objects_->SetName("ObjectRoot");
  cameras_ = new TGLSceneRootObject(this);
  cameras_->SetName("CameraRoot");
}

TGLSceneGraph::~TGLSceneGraph() {
  Destroying();
  objects_->DestroyHandles();
  TGLSceneRootObject* cameras = cameras_;
  TGLSceneRootObject* objects = objects_;
  cameras->Free();
  // Empties the slots before the object tree is freed, so none points to a light destroyed with
  // it.
  lights_.fill(nullptr);
  objects->Free();
  cameras_ = objects_ = nullptr;
}

TGLBaseSceneObject* TGLSceneGraph::FindObjectNamed(const std::string& name) const {
  if (TGLBaseSceneObject* found = objects_->FindChildNamed(name, false)) return found;
  return cameras_->FindChildNamed(name, false);
}

void TGLSceneGraph::ResumeUpdates() {
  KV_ASSERT_MSG(updateCount_ > 0, "Unbalanced Suspend/ResumeUpdates");
  // Suspensions nest: after two suspends the first resume only lowers the count to 1, the second
  // notifies. That signal is sent even if nothing changed meanwhile.
  if (--updateCount_ == 0) NotifyChange(this);
}

void TGLSceneGraph::NotifyChange(TObject* sender) {
  if (updateCount_ > 0 || InState(csLoading | csDestroying) || buffers_.empty()) return;
  for (TGLSceneBuffer* buffer : buffers_) buffer->NotifyChange(sender);
}

void TGLSceneGraph::RegisterLightsOfSubtree(TGLBaseSceneObject* node) {
  ForEachInSubtree(node, [this](TGLBaseSceneObject* n) {
    // The class record answers without a dynamic_cast: a map adds thousands of nodes that are no light.
    if (!n->Is<TGLLightSource>()) return;
    auto* light = static_cast<TGLLightSource*>(n);
    // The whole table is searched before a free slot is taken. Otherwise a light in slot 3 would
    // be entered again in slot 1 if that had been vacated.
    for (int slot = 0; slot < cMaxLights; ++slot)
      if (lights_[size_t(slot)] == light) return;  // already lit
    for (int slot = 0; slot < cMaxLights; ++slot)
      if (!lights_[size_t(slot)]) {
        lights_[size_t(slot)] = light;
        light->SetLightID(cLight0 + unsigned(slot));
        return;
      }
    // All slots taken: the light gets none and keeps its previous id.
  });
}

void TGLSceneGraph::UnregisterLightsOfSubtree(TGLBaseSceneObject* node) {
  ForEachInSubtree(node, [this](TGLBaseSceneObject* n) {
    // Slots are not compacted: the remaining lights keep their positions, and with them the ids
    // they were given.
    for (TGLLightSource*& slot : lights_)
      if (slot == n) slot = nullptr;
  });
}

void TGLSceneGraph::AddBuffer(TGLSceneBuffer* buffer) {
  for (TGLSceneBuffer* b : buffers_)
    if (b == buffer) return;
  // Further buffers share the GL objects of the first one's context.
  if (!buffers_.empty() && buffer->RenderingContext() && buffers_.front()->RenderingContext())
    buffer->RenderingContext()->ShareObjectsWith(buffers_.front()->RenderingContext());
  buffers_.push_back(buffer);
}

void TGLSceneGraph::RemoveBuffer(TGLSceneBuffer* buffer) {
  std::erase(buffers_, buffer);
  if (currentBuffer_ == buffer) currentBuffer_ = nullptr;
}

void TGLSceneGraph::SetObjectsSorting(TGLObjectsSorting sorting) {
  // Resolved before the comparison, so asking for osInherited while osRenderBlendedLast is stored
  // notifies nobody.
  if (sorting == osInherited) sorting = osRenderBlendedLast;
  if (sorting == objectsSorting_) return;
  objectsSorting_ = sorting;
  NotifyChange(this);
}

void TGLSceneGraph::SetVisibilityCulling(TGLVisibilityCulling culling) {
  if (culling == vcInherited) culling = vcNone;
  if (culling == visibilityCulling_) return;
  visibilityCulling_ = culling;
  NotifyChange(this);
}

void TGLSceneGraph::AdvanceScene(double deltaTime, double newTime) {
  objects_->AdvanceTime(deltaTime, newTime);
  cameras_->AdvanceTime(deltaTime, newTime);
}

TGLBaseSceneObject* TGLSceneGraph::FirstObjectOnRay(const TVector4f& rayStart, const TVector4f& rayVector,
                                                    TVector4f* intersectPoint, TVector4f* intersectNormal) {
  TGLBaseSceneObject* best = nullptr;
  // Squared distance, so hits 1e10 units away or farther are not reported.
  float bestDistance2 = 1e20f;
  std::function<void(TGLBaseSceneObject*)> walk = [&](TGLBaseSceneObject* node) {
    for (int i = 0; i < node->ChildCount(); ++i) {
      TGLBaseSceneObject* child = node->ChildAt(i);
      // Skips the whole subtree, so visible children of a hidden node are not hit either.
      if (!child->Visible()) continue;
      TVector4f point, normal;
      if (child->IntersectRay(rayStart, rayVector, &point, &normal)) {
        const float d2 = VectorDistanceSquaredXYZ(rayStart, point);
        // Hits at distances 5 and 3 compare as 25 and 9, and the second wins; on a tie the first
        // visited stays. Without a hit the caller's point and normal remain untouched.
        if (d2 < bestDistance2) {
          bestDistance2 = d2;
          best = child;
          if (intersectPoint) *intersectPoint = point;
          if (intersectNormal) *intersectNormal = normal;
        }
      }
      walk(child);
    }
  };
  walk(objects_);
  return best;
}

void TGLSceneGraph::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove) {
    if (component == currentCamera_) currentCamera_ = nullptr;
    if (component == renderedObject_) renderedObject_ = nullptr;
  }
  TGLUpdateAbleComponent::Notification(component, operation);
}

void TGLSceneGraph::GetChildren(const TGetChildProc& proc, TComponent* root) {
  objects_->GetChildren(proc, root);
  cameras_->GetChildren(proc, root);
}

void TGLSceneGraph::SetChildOrder(TComponent* child, int order) {
  auto* node = dynamic_cast<TGLBaseSceneObject*>(child);
  // Only direct children of this scene's two roots are reordered; deeper nodes and other
  // components are ignored.
  if (node && node->Scene() == this && (node->Parent() == objects_ || node->Parent() == cameras_)) node->SetIndex(order);
}

}  // namespace kv

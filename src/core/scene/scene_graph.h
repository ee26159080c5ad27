// TGLSceneGraph: the component that holds a scene: an object root and a camera root, the table of
// OpenGL light slots and the buffers that show the scene. It finds objects by name, advances the
// scene in time and casts rays into it.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "core/scene/base_scene_object.h"
#include "core/gl/render_context_info.h"

namespace kv {

class TGLLightSource;
class TGLCamera;
class TGLSceneBuffer;
class TGLStateCache;

// The two roots of a scene; a root draws directly and counts as the identity for its children.
class TGLSceneRootObject : public TGLBaseSceneObject {
  KV_CLASS(TGLSceneRootObject)
public:
  // `owner` must be a TGLSceneGraph (asserted); the root belongs to that scene from the start.
  explicit TGLSceneRootObject(TComponent* owner);
};

// Number of light slots of a scene: slot i lights with GL_LIGHT0 + i.
inline constexpr int cMaxLights = 8;

class TGLSceneGraph : public TGLUpdateAbleComponent {
  KV_CLASS(TGLSceneGraph)
public:
  explicit TGLSceneGraph(TComponent* owner = nullptr);
  ~TGLSceneGraph() override;

  TGLSceneRootObject* Objects() const { return objects_; }
  TGLSceneRootObject* Cameras() const { return cameras_; }
  // Streaming hooks: a scene streams the object root's children, then the camera root's; a child's
  // order is its index under its own root (clamped).
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  void SetChildOrder(TComponent* child, int order) override;
  // FindChildNamed on the object root, then on the camera root.
  TGLBaseSceneObject* FindObjectNamed(const std::string& name) const;

  // Hold back change notification; the last ResumeUpdates signals.
  void SuspendUpdates() { ++updateCount_; }
  void ResumeUpdates();
  // Each buffer's change notification, unless held back, loading, destroying or without buffers.
  void NotifyChange(TObject* sender);
  void SignalChange(TObject* sender) override { NotifyChange(sender); }

  // The light in slot i (nullptr when empty).
  TGLLightSource* Light(int slot) const { return lights_[size_t(slot)]; }
  // Every light of the subtree takes the first free slot / leaves its slot.
  void RegisterLightsOfSubtree(TGLBaseSceneObject* node);
  void UnregisterLightsOfSubtree(TGLBaseSceneObject* node);

  // Buffers showing the scene: the first one's context is the base context.
  void AddBuffer(TGLSceneBuffer* buffer);
  void RemoveBuffer(TGLSceneBuffer* buffer);
  const std::vector<TGLSceneBuffer*>& Buffers() const { return buffers_; }
  TGLSceneBuffer* CurrentBuffer() const { return currentBuffer_; }
  void SetCurrentBuffer(TGLSceneBuffer* buffer) { currentBuffer_ = buffer; }
  TGLCamera* CurrentCamera() const { return currentCamera_; }
  void SetCurrentCamera(TGLCamera* camera) { currentCamera_ = camera; }
  // The last custom object that drew itself (cleared at each pass).
  TGLBaseSceneObject* RenderedObject() const { return renderedObject_; }
  void SetRenderedObject(TGLBaseSceneObject* object) { renderedObject_ = object; }

  TGLObjectsSorting ObjectsSorting() const { return objectsSorting_; }
  // osInherited stores osRenderBlendedLast.
  void SetObjectsSorting(TGLObjectsSorting sorting);
  TGLVisibilityCulling VisibilityCulling() const { return visibilityCulling_; }
  // vcInherited stores vcNone.
  void SetVisibilityCulling(TGLVisibilityCulling culling);

  // Sets up the GL lights of the first min(8, maxLights) slots; the others are disabled. The
  // enables of the slots go through `states`.
  void SetupLights(int maxLights, TGLStateCache& states);
  // Fills the pass's record and draws from `start` (nullptr: the object root).
  void RenderScene(TGLSceneBuffer* buffer, int width, int height, TDrawState drawState, TGLBaseSceneObject* start);
  // AdvanceTime of the object root, then of the camera root.
  void AdvanceScene(double deltaTime, double newTime);
  // The nearest visible object whose IntersectRay hits; its point and normal where given.
  TGLBaseSceneObject* FirstObjectOnRay(const TVector4f& rayStart, const TVector4f& rayVector,
                                       TVector4f* intersectPoint = nullptr, TVector4f* intersectNormal = nullptr);
  // Stored; the scene's progress does not call it.
  TGLProgressEvent OnProgress;
  void Notification(TComponent* component, TOperation operation) override;

private:
  int updateCount_ = 0;
  TGLSceneRootObject* objects_ = nullptr;
  TGLSceneRootObject* cameras_ = nullptr;
  std::array<TGLLightSource*, cMaxLights> lights_{};
  std::vector<TGLSceneBuffer*> buffers_;
  TGLSceneBuffer* currentBuffer_ = nullptr;
  TGLCamera* currentCamera_ = nullptr;
  TGLBaseSceneObject* renderedObject_ = nullptr;
  TGLObjectsSorting objectsSorting_ = osRenderBlendedLast;
  TGLVisibilityCulling visibilityCulling_ = vcNone;
};

}  // namespace kv

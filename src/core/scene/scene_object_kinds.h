// The direct kinds of scene objects that the rest of the engine derives from: objects with a
// material (TGLCustomSceneObject, published as TGLSceneObject), objects drawn without material
// (TGLImmaterialSceneObject), objects fixed relative to the camera (TGLCameraInvariantObject),
// objects drawn by a host event (TGLDirectOpenGL) or by registered callbacks (TGLRenderPoint).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/scene/base_scene_object.h"
#include "core/material/material.h"
#include "core/scene/scene_buffer.h"

namespace kv {

// Base of objects with a material.
class TGLCustomSceneObject : public TGLBaseSceneObject {
  KV_CLASS(TGLCustomSceneObject)
public:
  explicit TGLCustomSceneObject(TComponent* owner = nullptr);
  ~TGLCustomSceneObject() override;
  TGLMaterial* Material() const { return &material_; }
  // Copies the material, then signals.
  void SetMaterial(const TGLMaterial* material);
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint) { hint_ = hint; }
  // The material's blending.
  bool NeedsBlending() override;
  void Assign(const TPersistent* source) override;
  // The node's, then the material's extra texture units rebuild their matrices from what was read.
  void Loaded() override;
  // The node's, then the material's texture handle.
  void FreeDisplayList() override;
  // Records the object as the scene's rendered object, applies the material and draws the
  // geometry as many passes as the material asks; then the children.
  void DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) override;

private:
  // Held inline: the object always has its material, for as long as it lives.
  mutable TGLMaterial material_;
  std::string hint_;
};

class TGLSceneObject : public TGLCustomSceneObject {
  KV_CLASS(TGLSceneObject)
public:
  using TGLCustomSceneObject::TGLCustomSceneObject;
};

// Drawn without touching a material.
class TGLImmaterialSceneObject : public TGLCustomSceneObject {
  KV_CLASS(TGLImmaterialSceneObject)
public:
  using TGLCustomSceneObject::TGLCustomSceneObject;
  void DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) override;
};

enum TGLCameraInvarianceMode : unsigned char { cimNone, cimPosition, cimOrientation };

// Keeps its offset from the camera (cimPosition) or ignores the camera entirely (cimOrientation).
class TGLCameraInvariantObject : public TGLImmaterialSceneObject {
  KV_CLASS(TGLCameraInvariantObject)
public:
  using TGLImmaterialSceneObject::TGLImmaterialSceneObject;
  TGLCameraInvarianceMode CamInvarianceMode() const { return camInvarianceMode_; }
  void SetCamInvarianceMode(TGLCameraInvarianceMode mode);
  void Assign(const TPersistent* source) override;
  void DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) override;

private:
  TGLCameraInvarianceMode camInvarianceMode_ = cimNone;
};

// Drawn by OnRender, every frame (direct) or compiled into a display list (UseBuildList).
class TGLDirectOpenGL : public TGLImmaterialSceneObject {
  KV_CLASS(TGLDirectOpenGL)
public:
  explicit TGLDirectOpenGL(TComponent* owner = nullptr);
  bool UseBuildList() const { return useBuildList_; }
  // True compiles the event into a display list replayed until InvalidateGeometry.
  void SetUseBuildList(bool use);
  bool Blend() const { return blend_; }
  void SetBlend(bool blend);
  bool NeedsBlending() override { return blend_; }
  TDirectRenderEvent OnRender;
  void Assign(const TPersistent* source) override;
  // Routes texture coordinates to the main unit and calls OnRender.
  void EmitGeometry(TRenderContextInfo& rci) override;

private:
  bool useBuildList_ = false, blend_ = false;
};

// Drawn by registered callbacks; the free callbacks run when it goes.
class TGLRenderPoint : public TGLImmaterialSceneObject {
  KV_CLASS(TGLRenderPoint)
public:
  explicit TGLRenderPoint(TComponent* owner = nullptr);
  // Calls the free callbacks from the last registered to the first.
  ~TGLRenderPoint() override;
  void RegisterCallBack(TDirectRenderEvent render, std::function<void(TObject*)> onFree);
  void EmitGeometry(TRenderContextInfo& rci) override;

private:
  std::vector<TDirectRenderEvent> renderCallbacks_;
  std::vector<std::function<void(TObject*)>> freeCallbacks_;
};

}  // namespace kv

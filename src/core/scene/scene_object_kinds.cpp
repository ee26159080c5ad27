// The scene object kinds: content drawing of custom, immaterial, camera-invariant, direct-GL
// objects and render points.
#include "core/scene/scene_object_kinds.h"

#include "core/gl/gl_binding.h"
#include "core/gl/render_context_info.h"
#include "core/scene/scene_graph.h"
#include "core/gl/tex_coord_routing.h"
#include "platform/assertion.h"
#include "platform/scope_exit.h"

namespace kv {

// Turns the draw step of a node into geometry for several kinds of object. DrawObject in the base
// class has already culled the node and multiplied in its matrix when DrawContent runs.
// DrawContent sets up a material or a camera-relative matrix where the kind calls for it, then
// goes through DrawGeometry, which either calls EmitGeometry directly or replays a display list,
// as the osDirectDraw flag says. Children are drawn after the object itself.
KV_CLASS_IMPL(TGLCustomSceneObject, TGLBaseSceneObject)
KV_CLASS_IMPL(TGLSceneObject, TGLCustomSceneObject)
KV_CLASS_IMPL(TGLImmaterialSceneObject, TGLCustomSceneObject)
KV_CLASS_IMPL(TGLCameraInvariantObject, TGLImmaterialSceneObject)
KV_REGISTER_CLASS(TGLDirectOpenGL, TGLImmaterialSceneObject)
KV_REGISTER_CLASS(TGLRenderPoint, TGLImmaterialSceneObject)

TGLCustomSceneObject::TGLCustomSceneObject(TComponent* owner)
    : TGLBaseSceneObject(owner), material_(this) {}

TGLCustomSceneObject::~TGLCustomSceneObject() = default;

void TGLCustomSceneObject::SetMaterial(const TGLMaterial* material) {
  material_.Assign(material);
  SignalChange(this);
}

bool TGLCustomSceneObject::NeedsBlending() { return material_.NeedsBlending(); }

void TGLCustomSceneObject::Assign(const TPersistent* source) {
  if (auto* custom = dynamic_cast<const TGLCustomSceneObject*>(source)) {
    material_.Assign(&custom->material_);
    hint_ = custom->hint_;
  }
  TGLBaseSceneObject::Assign(source);
}

void TGLCustomSceneObject::FreeDisplayList() {
  TGLBaseSceneObject::FreeDisplayList();
  material_.FreeTextureHandle();
}

void TGLCustomSceneObject::Loaded() {
  TGLBaseSceneObject::Loaded();
  material_.RecomputeTextureExMatrices();
}

void TGLCustomSceneObject::DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) {
  if (drawSelf) {
    if (rci.scene) rci.scene->SetRenderedObject(this);
    if (rci.ignoreMaterials) {
      DrawGeometry(rci);
    } else {
      material_.PrepareRender(rci);
      // FinishRender answers true while the material wants another pass, so the geometry is drawn
      // at least once: true, then false, makes two passes.
      do DrawGeometry(rci);
      while (material_.FinishRender(rci));
    }
  }
  if (drawChildren) DrawChildren(0, ChildCount() - 1, rci);
}

void TGLImmaterialSceneObject::DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) {
  if (drawSelf) DrawGeometry(rci);
  if (drawChildren) DrawChildren(0, ChildCount() - 1, rci);
}

void TGLCameraInvariantObject::SetCamInvarianceMode(TGLCameraInvarianceMode mode) {
  if (mode == camInvarianceMode_) return;
  camInvarianceMode_ = mode;
  SignalChange(this);
}

void TGLCameraInvariantObject::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLCameraInvariantObject*>(source))
    camInvarianceMode_ = other->camInvarianceMode_;
  TGLImmaterialSceneObject::Assign(source);
}

void TGLCameraInvariantObject::DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) {
  if (camInvarianceMode_ == cimNone) {
    TGLImmaterialSceneObject::DrawContent(rci, drawSelf, drawChildren);
    return;
  }
  GL->glPushMatrix();
  switch (camInvarianceMode_) {
    case cimPosition:
      GL->glLoadMatrixf(rci.buffer->ModelViewMatrix().Data());
      // The reload dropped the parents' transforms, so the object's own position becomes an offset
      // from the camera: camera (10,0,5) and offset (0,0,-2) put it at (10,0,3).
      GL->glTranslatef(rci.cameraPosition.x, rci.cameraPosition.y, rci.cameraPosition.z);
      break;
    case cimOrientation:
      GL->glLoadIdentity();
      // Starting from identity keeps the view out of it; y and z change sign, so (1,2,3) lands at
      // (1,-2,-3) in eye space.
      GL->glScalef(1, -1, -1);
      break;
    default:
      GL->glPopMatrix();
      KV_ASSERT_MSG(false, "Unknown camera invariance mode");
  }
  // DrawObject had multiplied this matrix in already, but both cases above replaced the current
  // matrix, so it has to be applied again.
  GL->glMultMatrixf(Matrix().Data());
  TMatrix modelView;
  GL->glGetFloatv(GL_MODELVIEW_MATRIX, modelView.Data());
  // A cimPosition object further down reloads its matrix from the buffer, so the buffer's record
  // has to match OpenGL's while the content draws.
  rci.buffer->PushModelViewMatrix(modelView);
  TScopeExit pop([&rci] {
    rci.buffer->PopModelViewMatrix();
    GL->glPopMatrix();
  });
  if (drawSelf) DrawGeometry(rci);
  if (drawChildren) DrawChildren(0, ChildCount() - 1, rci);
}

TGLDirectOpenGL::TGLDirectOpenGL(TComponent* owner) : TGLImmaterialSceneObject(owner) {
  // The render event can change OpenGL state behind the cache's back; osResetsStateCache makes the
  // base class call ResetAll once the object has drawn.
  SetObjectStyle(ObjectStyle() | osDirectDraw | osResetsStateCache);
}

void TGLDirectOpenGL::SetUseBuildList(bool use) {
  useBuildList_ = use;
  if (use)
    SetObjectStyle(ObjectStyle() & TGLObjectStyle(~osDirectDraw));
  else
    SetObjectStyle(ObjectStyle() | osDirectDraw);
}

void TGLDirectOpenGL::SetBlend(bool blend) {
  if (blend == blend_) return;
  blend_ = blend;
  // Blending also affects order: under osRenderBlendedLast, DrawChildren holds back the children
  // that need it.
  StructureChanged();
}

void TGLDirectOpenGL::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLDirectOpenGL*>(source)) {
    SetUseBuildList(other->useBuildList_);
    OnRender = other->OnRender;
    SetOnProgress(other->OnProgress());
    blend_ = other->blend_;
  }
  TGLImmaterialSceneObject::Assign(source);
}

void TGLDirectOpenGL::EmitGeometry(TRenderContextInfo& rci) {
  if (!OnRender) return;
  RouteTexCoordsToMainUnit();
  OnRender(this, rci);
}

TGLRenderPoint::TGLRenderPoint(TComponent* owner) : TGLImmaterialSceneObject(owner) {
  SetObjectStyle(ObjectStyle() | osDirectDraw | osResetsStateCache);
}

TGLRenderPoint::~TGLRenderPoint() {
  while (!freeCallbacks_.empty()) {
    // Moved out and popped from both lists before the call, so the lists keep equal lengths and a
    // callback registered by onFree is also released by this loop.
    auto onFree = std::move(freeCallbacks_.back());
    freeCallbacks_.pop_back();
    renderCallbacks_.pop_back();
    if (onFree) onFree(this);
  }
}

void TGLRenderPoint::RegisterCallBack(TDirectRenderEvent render, std::function<void(TObject*)> onFree) {
  renderCallbacks_.push_back(std::move(render));
  freeCallbacks_.push_back(std::move(onFree));
}

// Runs in registration order. A callback must not register another one here, as growing the vector
// would invalidate the loop's iterators.
void TGLRenderPoint::EmitGeometry(TRenderContextInfo& rci) {
  for (const auto& render : renderCallbacks_)
    if (render) render(this, rci);
}

}  // namespace kv

// The colour proxy.
#include "world/color_proxy.h"

#include "core/gl/gl_binding.h"
#include "core/gl/render_context_info.h"
#include "core/scene/behaviours.h"
#include "core/scene/scene_graph.h"
#include "core/scene/scene_object_kinds.h"
#include "platform/scope_exit.h"

namespace kv {

// Draws the master object in the proxy's place, first copying the proxy's front colours onto the
// master's material where they differ. They are not put back afterwards, so several proxies of one
// master repaint it in turn, each just before its own draw. The proxy's children and the master's
// post effects follow.
KV_REGISTER_CLASS(TGLColorProxy, TGLProxyObject)

namespace {

// Exact comparison: a difference in any one of the colours, the shininess or the polygon mode is
// enough for a repaint.
bool SameColors(const TGLFaceProperties& a, const TGLFaceProperties& b) {
  return a.Ambient()->Color() == b.Ambient()->Color() && a.Diffuse()->Color() == b.Diffuse()->Color() &&
         a.Specular()->Color() == b.Specular()->Color() && a.Emission()->Color() == b.Emission()->Color() &&
         a.Shininess() == b.Shininess() && a.PolygonMode() == b.PolygonMode();
}

}  // namespace

TGLColorProxy::TGLColorProxy(TComponent* owner)
    : TGLProxyObject(owner), frontColor_(std::make_unique<TGLFaceProperties>(this)) {}

TGLColorProxy::~TGLColorProxy() = default;

void TGLColorProxy::DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) {
  // Stops the recursion when drawing the master leads back to this proxy, for instance when the
  // proxy is among the master's descendants.
  if (rendering_) return;
  TRestoreOnExit rendering(rendering_, true);
  TGLBaseSceneObject* master = MasterObject();
  if (master && (ProxyOptions() & pooObjects)) {
    TRestoreOnExit pushed(rci.pickNamesPushed, true);
    // Nothing here pushes or pops the matrix, so the master's transformation also carries over to
    // the proxy's children drawn below.
    if (ProxyOptions() & pooTransformation) GL->glMultMatrixf(master->Matrix().Data());
    // Repainting only on a difference keeps the master's geometry valid from frame to frame.
    if (auto* painted = dynamic_cast<TGLCustomSceneObject*>(master);
        painted && !SameColors(*painted->Material()->FrontProperties(), *frontColor_))
      painted->Material()->FrontProperties()->Assign(frontColor_.get());
    master->DrawContent(rci, drawSelf, drawChildren);
  }
  if (drawChildren && ChildCount() > 0) DrawChildren(0, ChildCount() - 1, rci);
  if (master && (ProxyOptions() & pooEffects) && master->HasEffects())
    master->Effects().RunPostEffects(rci.scene ? rci.scene->CurrentBuffer() : rci.buffer, rci);
  MarkGeometryBuilt();
}

}  // namespace kv

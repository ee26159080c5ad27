// The dummy cube and the wireframe cube.
#include "world/dummy_cube.h"

#include <cmath>

#include "core/gl/gl_binding.h"
#include "core/gl/gl_context_handles.h"
#include "core/gl/render_context_info.h"
#include "core/gl/state_cache.h"
#include "platform/assertion.h"
#include "platform/scope_exit.h"
#include "world/geometry_property.h"

namespace kv {

// Groups children under one node and can replay the whole subtree from a single display list.
// DrawContent is where this is decided: it draws plainly, or records the list when the handle is 0
// and then calls it. The handle thus doubles as the sign that the recording is current, and
// releasing it is how the other methods force a new one. The wire cube is ordinary content of the
// node, so it is recorded along with the children.
KV_REGISTER_CLASS(TGLDummyCube, TGLCameraInvariantObject)

void DrawWireCube(TRenderContextInfo& rci, bool stippled, const TVector4f& color, float size) {
  const float s = size * 0.5f;
  TGLStateCache& states = *rci.glStates;
  // These groups cover the colour, enables, colour material, line settings and blend function
  // changed below. The matching PopAttrib ends the function, so a return in between would leak the
  // state.
  states.PushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_LINE_BIT | GL_COLOR_BUFFER_BIT);
  states.ForceState(stLighting, false);
  states.ForceState(stLineSmooth, true);
  if (stippled) {
    states.ForceState(stLineStipple, true);
    states.ForceState(stBlend, true);
    GL->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GL->glLineStipple(1, 0xCCCC);
  }
  GL->glLineWidth(1);
  states.RestoreDefaultMaterial();
  // The tracked parameter is chosen before the enable, because enabling copies the current colour
  // into whatever is tracked at that moment.
  GL->glColorMaterial(GL_FRONT, GL_EMISSION);
  states.ForceState(stColorMaterial, true);
  GL->glColor4fv(&color.x);
  GL->glBegin(GL_LINE_STRIP);
  // The strip's 10 points give 9 edges and the line list adds the 3 left over, so no edge is drawn
  // twice and blended darker or brighter than the rest.
  const float strip[10][3] = {{s, -s, -s}, {s, s, -s},   {s, s, s},   {s, -s, s},   {s, -s, -s},
                              {-s, -s, -s}, {-s, -s, s}, {-s, s, s}, {-s, s, -s}, {s, s, -s}};
  for (const auto& p : strip) GL->glVertex3f(p[0], p[1], p[2]);
  GL->glEnd();
  GL->glBegin(GL_LINES);
  const float lines[6][3] = {{s, s, s},    {-s, s, s}, {-s, -s, -s},
                             {-s, s, -s}, {s, -s, s}, {-s, -s, s}};
  for (const auto& p : lines) GL->glVertex3f(p[0], p[1], p[2]);
  GL->glEnd();
  states.PopAttrib();
}

TGLDummyCube::TGLDummyCube(TComponent* owner)
    : TGLCameraInvariantObject(owner),
      edgeColor_(std::make_unique<TGLColor>(this, TVector4f{1, 1, 1, 1})),
      groupList_(std::make_unique<TGLListHandle>()) {
  SetObjectStyle(ObjectStyle() | osDirectDraw);
}

TGLDummyCube::~TGLDummyCube() = default;

void TGLDummyCube::SetCubeSize(float size) { StoreAndInvalidate(*this, cubeSize_, size); }

void TGLDummyCube::SetEdgeColor(const TGLColor* color) {
  if (color == edgeColor_.get()) return;
  edgeColor_->Assign(color);
  InvalidateGeometry();
}

void TGLDummyCube::SetVisibleAtRunTime(bool visible) {
  StoreAndInvalidate(*this, visibleAtRunTime_, visible);
}

void TGLDummyCube::SetAmalgamate(bool amalgamate) {
  if (amalgamate == amalgamate_) return;
  amalgamate_ = amalgamate;
  // Nothing is recorded here when turned on; the next DrawContent does it on finding the handle 0.
  if (amalgamate) {
    SetObjectStyle(ObjectStyle() | osResetsStateCache);
  } else {
    groupList_->ReleaseHandle();
    SetObjectStyle(ObjectStyle() & TGLObjectStyle(~osResetsStateCache));
  }
  InvalidateGeometry();
}

void TGLDummyCube::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLDummyCube*>(source)) {
    cubeSize_ = other->cubeSize_;
    edgeColor_->SetColorVector(other->edgeColor_->Color());
    visibleAtRunTime_ = other->visibleAtRunTime_;
    SignalChange(this);
  }
  TGLCameraInvariantObject::Assign(source);
}

TVector4f TGLDummyCube::CenterAbsolutePosition() {
  // Also keeps the division below away from zero. Each child counts once, however large its own
  // subtree: centres at x = 0 and x = 4 give 2.
  if (ChildCount() == 0) return AbsolutePosition();
  TVector4f sum{0, 0, 0, 0};
  for (int i = 0; i < ChildCount(); ++i) {
    const TVector4f c = ChildAt(i)->CenterAbsolutePosition();
    sum = {sum.x + c.x, sum.y + c.y, sum.z + c.z, sum.w + c.w};
  }
  const float f = 1.0f / float(ChildCount());
  return {sum.x * f, sum.y * f, sum.z * f, sum.w * f};
}

TVector4f TGLDummyCube::HalfExtentsUnscaled() {
  const float h = std::fabs(cubeSize_) * 0.5f;
  return {h, h, h, 0};
}

void TGLDummyCube::EmitGeometry(TRenderContextInfo& rci) {
  if (InState(csDesigning) || visibleAtRunTime_)
    DrawWireCube(rci, true, edgeColor_->Color(), cubeSize_);
}

void TGLDummyCube::DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) {
  if (OnVisibilityDetermination && !OnVisibilityDetermination(this, rci)) return;
  // While an outer cube is recording, a nested one draws plainly into that list, since OpenGL does
  // not allow one glNewList inside another.
  if (!amalgamate_ || rci.amalgamating) {
    TGLCameraInvariantObject::DrawContent(rci, drawSelf, drawChildren);
    return;
  }
  if (groupList_->Handle() == 0) {
    groupList_->AllocateHandle(false);
    if (groupList_->Handle() == 0)
      AssertionFailed((std::string("Handle=0 for ") + ClassName()).c_str(), __FILE__, __LINE__);
    GL->glNewList(groupList_->Handle(), GL_COMPILE);
    rci.amalgamating = true;
    // Runs at the end of this block, even on an exception, so the list is closed and the flag
    // cleared before glCallList below.
    TScopeExit closeList([&] {
      rci.amalgamating = false;
      GL->glEndList();
    });
    TGLCameraInvariantObject::DrawContent(rci, drawSelf, drawChildren);
  }
  // GL_COMPILE only records, so the frame that builds the list needs this call too.
  GL->glCallList(groupList_->Handle());
}

void TGLDummyCube::StructureChanged() {
  if (amalgamate_) groupList_->ReleaseHandle();
  TGLCameraInvariantObject::StructureChanged();
}

}  // namespace kv

// The sky box: a camera-centred cube of six materials and a cloud plane.
#include "world/sky_box.h"

#include "core/gl/render_context_info.h"
#include "core/gl/state_cache.h"
#include "core/material/material_library.h"
#include "core/math/vector_geometry.h"
#include "core/scene/scene_buffer.h"
#include "platform/scope_exit.h"

namespace kv {

// Paints a sky around the eye by replacing the current view matrix with one built from the
// camera's position and the object's axes. DrawContent switches the GL states, sets that frame up
// and scales it, then hands over to DrawFaces, which walks a constant face table and passes each
// quad to DrawWithMaterial as a callback. With the depth test off, drawing order alone decides
// what covers what: faces, then clouds, then children. The setters only store values and
// invalidate the geometry; the names are looked up in the library at each draw.
KV_REGISTER_CLASS(TGLSkyBox, TGLImmaterialSceneObject)

namespace {

struct TCorner {
  float X, Y, Z;
};

// Corner i takes texture coordinate i; the coordinates stop short of the texture's edges so that
// clamped textures show no seams along the cube's edges.
constexpr float kTexCoords[4][2] = {{0.002f, 0.998f}, {0.002f, 0.002f}, {0.998f, 0.002f}, {0.998f, 0.998f}};

// Corners run counter-clockwise as seen from inside the cube, so the front sides face the camera.
// In side faces, corners 1 and 2 must be the lower edge, because DrawFace hangs the clamped
// extension from them.
struct TFace {
  const std::string& (TGLSkyBox::*MaterialName)() const;
  TCorner Corners[4];
  bool Side;  // front, back, left, right: extended downwards by the clamped style
};

// In drawing order.
const TFace kFaces[] = {
    {&TGLSkyBox::MatNameFront, {{-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}}, true},
    {&TGLSkyBox::MatNameBack, {{1, 1, 1}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}}, true},
    {&TGLSkyBox::MatNameTop, {{-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, 1, 1}}, false},
    {&TGLSkyBox::MatNameBottom, {{-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, -1, -1}}, false},
    {&TGLSkyBox::MatNameLeft, {{-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}}, true},
    {&TGLSkyBox::MatNameRight, {{1, 1, -1}, {1, -1, -1}, {1, -1, 1}, {1, 1, 1}}, true},
};

void Vertex(float s, float t, const TCorner& corner) {
  GL->glTexCoord2f(s, t);
  GL->glVertex3f(corner.X, corner.Y, corner.Z);
}

// The face as one quad; with `clamped` a second quad below it, from y = -1 down to y = -3, that
// repeats the texture's bottom row.
void DrawFace(const TFace& face, bool clamped) {
  GL->glBegin(GL_QUADS);
  for (int i = 0; i < 4; ++i) Vertex(kTexCoords[i][0], kTexCoords[i][1], face.Corners[i]);
  if (clamped && face.Side) {
    const TCorner a = face.Corners[1], b = face.Corners[2];
    Vertex(0.002f, 0.002f, a);
    Vertex(0.002f, 0.002f, {a.X, -3, a.Z});
    Vertex(0.998f, 0.002f, {b.X, -3, b.Z});
    Vertex(0.998f, 0.002f, b);
  }
  GL->glEnd();
}

// The quad is wound to face downwards and carries the texture once across its whole width. The
// defaults give corners at x and z = ±16 and y = 0.2.
void DrawCloudPlane(float size, float offset) {
  const float h = size * 0.5f;
  GL->glBegin(GL_QUADS);
  Vertex(0, 1, {-h, offset, h});
  Vertex(0, 0, {-h, offset, -h});
  Vertex(1, 0, {h, offset, -h});
  Vertex(1, 1, {h, offset, h});
  GL->glEnd();
}

// The part of the box a style keeps, as a translation and a vertical scale.
void ApplyStyle(TGLSkyBoxStyle style) {
  // Each case maps the cube's y range of -1..1 to the part kept: 0..1 for the top half, -1..0 for
  // the bottom half, -1/3..1 for the two thirds. In the clamped style the extension's y = -3
  // becomes -3 * 0.5 + 0.5 = -1, so the sides still reach below the horizon.
  switch (style) {
    case sbsTopHalf:
    case sbsTopHalfClamped:
      GL->glTranslatef(0, 0.5f, 0);
      GL->glScalef(1, 0.5f, 1);
      break;
    case sbsBottomHalf:
      GL->glTranslatef(0, -0.5f, 0);
      GL->glScalef(1, 0.5f, 1);
      break;
    case sbTopTwoThirds:
      GL->glTranslatef(0, 1.0f / 3, 0);
      GL->glScalef(1, 2.0f / 3, 1);
      break;
    case sbsFull:
      break;
  }
}

bool Has(TGLStates states, TGLState state) { return (states & (1u << state)) != 0; }

}  // namespace

TGLSkyBox::TGLSkyBox(TComponent* owner) : TGLImmaterialSceneObject(owner) {
  // The box surrounds the camera wherever the object itself stands, so culling by the object's own
  // place would be meaningless.
  SetObjectStyle(ObjectStyle() | osDirectDraw | osNoVisibilityCulling);
}

TGLSkyBox::~TGLSkyBox() {
  if (materialLibrary_) materialLibrary_->RemoveFreeNotification(this);
}

void TGLSkyBox::SetMaterialLibrary(TGLMaterialLibrary* library) {
  if (materialLibrary_ != library) {
    if (materialLibrary_) materialLibrary_->RemoveFreeNotification(this);
    materialLibrary_ = library;
    if (materialLibrary_) materialLibrary_->FreeNotification(this);
  }
  InvalidateGeometry();
}

void TGLSkyBox::StoreName(std::string& field, const std::string& name) {
  field = name;
  InvalidateGeometry();
}

void TGLSkyBox::SetCloudsPlaneOffset(float offset) {
  cloudsPlaneOffset_ = offset;
  InvalidateGeometry();
}

void TGLSkyBox::SetCloudsPlaneSize(float size) {
  cloudsPlaneSize_ = size;
  InvalidateGeometry();
}

void TGLSkyBox::Notification(TComponent* component, TOperation operation) {
  // Clearing the pointer keeps later draws and the destructor from touching a library that is
  // gone.
  if (operation == opRemove && component == materialLibrary_) materialLibrary_ = nullptr;
  TGLImmaterialSceneObject::Notification(component, operation);
}

template <class Quads>
void TGLSkyBox::DrawWithMaterial(TRenderContextInfo& rci, const std::string& name, const Quads& quads) {
  // The library is dereferenced unchecked here; DrawContent returns early when there is none.
  TGLLibMaterial* material = materialLibrary_->FindMaterial(name);
  if (!material) return;
  material->PrepareRender(rci);
  do quads();
  while (material->FinishRender(rci));
}

void TGLSkyBox::DrawFaces(TRenderContextInfo& rci) {
  // The style's translation and scale stay inside this push and pop, so the children drawn
  // afterwards are not squashed by them.
  GL->glPushMatrix();
  ApplyStyle(style_);
  const bool clamped = style_ == sbsTopHalfClamped;
  for (const TFace& face : kFaces)
    DrawWithMaterial(rci, (this->*face.MaterialName)(), [&] { DrawFace(face, clamped); });
  // The clouds come last because, without a depth test, they show only when painted over the
  // faces.
  if (!matNameClouds_.empty())
    DrawWithMaterial(rci, matNameClouds_, [&] { DrawCloudPlane(cloudsPlaneSize_, cloudsPlaneOffset_); });
  GL->glPopMatrix();
}

void TGLSkyBox::DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) {
  (void)drawSelf;
  // Leaves before any state is changed; the children are skipped too.
  if (!materialLibrary_) return;
  TGLStateCache& states = *rci.glStates;
  // Taken before the switches below, so that only states that were on at entry are turned on
  // again.
  const TGLStates enabled = states.States();
  states.DisableCached(stDepthTest);
  states.DisableCached(stLighting);
  states.DisableCached(stFog);
  GL->glDepthMask(GL_FALSE);

  // The camera's view, then the box's own axes around the camera's position.
  const TAffineVector3f up = VectorToAffine(Up()->AsVector()), direction = VectorToAffine(Direction()->AsVector());
  // Up cross direction gives a right-handed frame: up (0,1,0) and direction (0,0,1) yield side
  // (1,0,0). The winding of the faces is thus preserved, and the front face, at z = -1, lies
  // opposite to Direction.
  const TAffineVector3f side = VectorCrossProductAffine(up, direction);
  const TVector4f& eye = rci.cameraPosition;
  const TMatrix frame = {{{side.x, side.y, side.z, 0},
                          {up.x, up.y, up.z, 0},
                          {direction.x, direction.y, direction.z, 0},
                          {eye.x, eye.y, eye.z, 1}}};
  // Loading rather than multiplying discards the object's own transform, which is why its position
  // and scale have no effect.
  GL->glLoadMatrixf(rci.buffer->ModelViewMatrix().Data());
  GL->glMultMatrixf(frame.Data());
  // Half the far distance keeps the cube's corners inside the far plane: at 1000 the size is 500
  // and a corner lies about 866 away.
  const float size = rci.clipping.farClippingDistance * 0.5f;  // (near plane + depth of view) / 2
  GL->glScalef(size, size, size);
  // Children see the box's frame as the view.
  TMatrix boxView;
  GL->glGetFloatv(GL_MODELVIEW_MATRIX, boxView.Data());
  rci.buffer->PushModelViewMatrix(boxView);
  TScopeExit popView([&] { rci.buffer->PopModelViewMatrix(); });

  DrawFaces(rci);
  GL->glDepthMask(GL_TRUE);
  if (Has(enabled, stLighting)) states.EnableCached(stLighting);
  if (Has(enabled, stFog)) states.EnableCached(stFog);
  if (drawChildren && size != 0) {
    // Undoes the box's scale in the current GL matrix, leaving the rotation and the camera-centred
    // origin; the check on size avoids a division by zero.
    GL->glScalef(1 / size, 1 / size, 1 / size);
    DrawChildren(0, ChildCount() - 1, rci);
  }
  // Restored only after the children, so the test is still off when their drawing starts, whereas
  // lighting and fog are already back.
  if (Has(enabled, stDepthTest)) states.EnableCached(stDepthTest);
}

}  // namespace kv

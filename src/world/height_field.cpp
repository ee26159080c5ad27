// The height field.
#include "world/height_field.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/gl/gl_binding.h"
#include "core/gl/render_context_info.h"
#include "core/gl/state_cache.h"
#include "core/gl/tex_coord_routing.h"
#include "core/material/face_properties.h"
#include "world/geometry_property.h"

namespace kv {

KV_REGISTER_CLASS(TGLHeightField, TGLSceneObject)

namespace {

// The ripple drawn without a height handler.
void DefaultHeight(float x, float y, float& z, TVector4f& color, TTexPoint&) {
  const float r = x * x + y * y;
  z = std::cos(12 * r) / (2 * (6.28f * r + 1));
  color = {0.8f, 0.8f, 0.8f, 1};
}

GLenum ColorMaterialMode(THeightFieldColorMode mode) {
  switch (mode) {
    case hfcmEmission: return GL_EMISSION;
    case hfcmAmbient: return GL_AMBIENT;
    case hfcmDiffuse: return GL_DIFFUSE;
    default: return GL_AMBIENT_AND_DIFFUSE;
  }
}

// Samples along one axis: the loop from the base by the step up to Max, never more than the
// buffers hold.
int SampleCount(float base, float step, float max, int limit) {
  int count = 0;
  for (float v = base; v <= max && count < limit; v += step) ++count;
  return count;
}

}  // namespace

TGLHeightField::TGLHeightField(TComponent* owner)
    : TGLSceneObject(owner),
      xSamplingScale_(std::make_unique<TGLSamplingScale>(this)),
      ySamplingScale_(std::make_unique<TGLSamplingScale>(this)) {
  SetObjectStyle(ObjectStyle() | osResetsStateCache);
}

TGLHeightField::~TGLHeightField() = default;

void TGLHeightField::SetOptions(THeightFieldOptions options) { StoreAndInvalidate(*this, options_, options); }
void TGLHeightField::SetColorMode(THeightFieldColorMode mode) { StoreAndInvalidate(*this, colorMode_, mode); }

void TGLHeightField::SetOnGetHeight(THeightFieldGetHeightEvent handler) {
  onGetHeight_ = std::move(handler);
  InvalidateGeometry();
}

void TGLHeightField::SetOnGetHeight2(THeightFieldGetHeight2Event handler) {
  onGetHeight2_ = std::move(handler);
  InvalidateGeometry();
}

void TGLHeightField::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLHeightField*>(source)) {
    xSamplingScale_->Assign(other->xSamplingScale_.get());
    ySamplingScale_->Assign(other->ySamplingScale_.get());
    onGetHeight_ = other->onGetHeight_;
    options_ = other->options_;
    colorMode_ = other->colorMode_;
  }
  TGLSceneObject::Assign(source);
}

void TGLHeightField::PartChanged(TObject* part, TPartChange change) {
  if (part == xSamplingScale_.get() || part == ySamplingScale_.get()) InvalidateGeometry();
  TGLSceneObject::PartChanged(part, change);
}

THeightFieldGetHeightEvent TGLHeightField::HeightFunction() {
  if (onGetHeight_ && !InState(csDesigning)) return onGetHeight_;
  if (onGetHeight2_)
    return [this](float x, float y, float& z, TVector4f& color, TTexPoint& texPoint) {
      onGetHeight2_(this, x, y, z, color, texPoint);
    };
  return &DefaultHeight;
}

void TGLHeightField::ComputeNormals(std::vector<TSample>& row, const std::vector<TSample>* previous,
                                    const std::vector<TSample>* next, int count) const {
  const float ix = 1 / xSamplingScale_->Step(), iy = 1 / ySamplingScale_->Step();
  for (int i = 0; i < count; ++i) {
    float dx = 0, dy = 0;
    if (i >= 1) dx += (row[i - 1].Z - row[i].Z) * ix;
    if (i < count - 1) dx += (row[i].Z - row[i + 1].Z) * ix;
    if (previous) dy += ((*previous)[i].Z - row[i].Z) * iy;
    if (next) dy += (row[i].Z - (*next)[i].Z) * iy;
    row[i].Normal = VectorNormalizeAffine(TAffineVector3f{dx, dy, 1});
  }
}

void TGLHeightField::DrawStrip(const std::vector<TSample>& earlier, float earlierY, const std::vector<TSample>& later,
                               float laterY, int count, std::vector<TStripVertex>& strip) const {
  const float step = xSamplingScale_->Step();
  float x = xSamplingScale_->StepBase();
  for (int i = 0; i < count; ++i, x += step) {
    for (int k = 0; k < 2; ++k) {
      const TSample& p = k == 0 ? later[size_t(i)] : earlier[size_t(i)];
      TStripVertex& v = strip[size_t(2 * i + k)];
      v.Normal = p.Normal;
      v.Color = p.Color;
      v.TexPoint = p.TexPoint;
      v.Position = {x, k == 0 ? laterY : earlierY, p.Z};
    }
  }
  GL->glDrawArrays(GL_TRIANGLE_STRIP, 0, 2 * count);
}

void TGLHeightField::EmitGeometry(TRenderContextInfo& rci) {
  if (!xSamplingScale_->IsValid() || !ySamplingScale_->IsValid()) return;
  const THeightFieldGetHeightEvent height = HeightFunction();
  const TGLSamplingScale &xs = *xSamplingScale_, &ys = *ySamplingScale_;
  const int capacity = std::min(xs.MaxStepCount(), kMaxSamplesPerAxis - 1) + 1;
  const int count = SampleCount(xs.StepBase(), xs.Step(), xs.Max(), capacity);
  std::array<std::vector<TSample>, 3> buffers;
  for (auto& buffer : buffers) buffer.assign(size_t(capacity), TSample{});

  const bool saveState = (options_ & hfoTwoSided) || colorMode_ != hfcmNone;
  if (saveState) GL->glPushAttrib(GL_ENABLE_BIT);
  if (options_ & hfoTwoSided) {
    GL->glDisable(GL_CULL_FACE);
    const GLenum mode = GLenum(PolygonModeToGLEnum(Material()->FrontProperties()->PolygonMode()));
    if (rci.glStates) rci.glStates->ApplyPolygonMode(GL_FRONT_AND_BACK, mode);
    else GL->glPolygonMode(GL_FRONT_AND_BACK, mode);
  }
  if (colorMode_ != hfcmNone) {
    GL->glEnable(GL_COLOR_MATERIAL);
    GL->glColorMaterial(GL_FRONT_AND_BACK, ColorMaterialMode(colorMode_));
    if (rci.glStates) rci.glStates->RestoreDefaultMaterial();
  }

  // The strips go through vertex arrays: one call per strip, however many samples it has.
  std::vector<TStripVertex> strip(size_t(2 * count));
  const bool colors = colorMode_ != hfcmNone, texCoords = options_ & hfoTextureCoordinates;
  constexpr GLsizei stride = sizeof(TStripVertex);
  GL->glVertexPointer(3, GL_FLOAT, stride, &strip[0].Position);
  GL->glNormalPointer(GL_FLOAT, stride, &strip[0].Normal);
  GL->glEnableClientState(GL_VERTEX_ARRAY);
  GL->glEnableClientState(GL_NORMAL_ARRAY);
  if (colors) {
    GL->glColorPointer(4, GL_FLOAT, stride, &strip[0].Color);
    GL->glEnableClientState(GL_COLOR_ARRAY);
  }
  if (texCoords) {
    XGL.glTexCoordPointer(2, GL_FLOAT, stride, &strip[0].TexPoint);
    XGL.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  }

  std::vector<TSample>*older = nullptr, *previous = nullptr, *current = nullptr;
  float olderY = 0, previousY = 0, currentY = 0;
  int rows = 0;
  for (float y = ys.StepBase(); y <= ys.Max() && rows < kMaxSamplesPerAxis; y += ys.Step(), ++rows) {
    older = previous;
    olderY = previousY;
    previous = current;
    previousY = currentY;
    current = &buffers[size_t(rows % 3)];
    currentY = y;
    float x = xs.StepBase();
    for (int i = 0; i < count; ++i, x += xs.Step()) {
      TSample& p = (*current)[size_t(i)];
      p.TexPoint = {x, y};
      height(x, y, p.Z, p.Color, p.TexPoint);
    }
    if (previous) {
      ComputeNormals(*previous, older, current, count);
      if (older) DrawStrip(*older, olderY, *previous, previousY, count, strip);
    }
  }
  if (current) {
    ComputeNormals(*current, previous, nullptr, count);
    if (previous) DrawStrip(*previous, previousY, *current, currentY, count, strip);
  }
  GL->glDisableClientState(GL_VERTEX_ARRAY);
  GL->glDisableClientState(GL_NORMAL_ARRAY);
  if (colors) GL->glDisableClientState(GL_COLOR_ARRAY);
  if (texCoords) XGL.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  triangleCount_ = (count - 1) * (2 * rows - 2);
  if (saveState) GL->glPopAttrib();
}

}  // namespace kv

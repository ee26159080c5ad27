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

// Samples a height function over a regular grid into vertex arrays kept by the object, and draws
// them as one triangle strip per pair of rows. EmitGeometry drives it: after a geometry change it
// calls BuildSurface, which runs the chosen height function for each sample, derives the normals
// and lays out the strip indices; otherwise it reuses the arrays. The setters and the sampling
// scales only invalidate, so the sampling cost falls on the next drawing.
KV_REGISTER_CLASS(TGLHeightField, TGLSceneObject)

namespace {

// The ripple drawn without a height handler.
void DefaultHeight(float x, float y, float& z, TVector4f& color, TTexPoint&) {
  // r is never negative, so the divisor is at least 2; at the origin the height is 1 / 2 = 0.5.
  // The texture point is left as it came in, at (x, y).
  const float r = x * x + y * y;
  z = std::cos(12 * r) / (2 * (6.28f * r + 1));
  color = {0.8f, 0.8f, 0.8f, 1};
}

GLenum ColorMaterialMode(THeightFieldColorMode mode) {
  switch (mode) {
    case hfcmEmission: return GL_EMISSION;
    case hfcmAmbient: return GL_AMBIENT;
    case hfcmDiffuse: return GL_DIFFUSE;
    // Serves hfcmAmbientAndDiffuse; EmitGeometry does not ask for hfcmNone.
    default: return GL_AMBIENT_AND_DIFFUSE;
  }
}

// Samples along one axis: the loop from the base by the step up to Max, never more than the
// buffers hold.
int SampleCount(float base, float step, float max, int limit) {
  int count = 0;
  // From 0 by 0.25 up to 1 this counts 5 samples, both ends included. The limit also ends the loop
  // when the step is too small to change v.
  for (float v = base; v <= max && count < limit; v += step) ++count;
  return count;
}

}  // namespace

TGLHeightField::TGLHeightField(TComponent* owner)
    : TGLSceneObject(owner),
      xSamplingScale_(std::make_unique<TGLSamplingScale>(this)),
      ySamplingScale_(std::make_unique<TGLSamplingScale>(this)) {
  SetObjectStyle(ObjectStyle() | osDirectDraw | osResetsStateCache);
}

TGLHeightField::~TGLHeightField() = default;

void TGLHeightField::SetOptions(THeightFieldOptions options) { StoreAndInvalidate(*this, options_, options); }
void TGLHeightField::SetColorMode(THeightFieldColorMode mode) { StoreAndInvalidate(*this, colorMode_, mode); }

void TGLHeightField::SetOnGetHeight(THeightFieldGetHeightEvent handler) {
  // Two std::function handlers cannot be compared, so each assignment invalidates, even with the
  // same handler.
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
  // The scales are recognised by address; the base class gets the notification in either case.
  if (part == xSamplingScale_.get() || part == ySamplingScale_.get()) InvalidateGeometry();
  TGLSceneObject::PartChanged(part, change);
}

THeightFieldGetHeightEvent TGLHeightField::HeightFunction() {
  // OnGetHeight comes before OnGetHeight2, but is passed over in design mode. The returned copy
  // stays valid while sampling, whatever happens to the member.
  if (onGetHeight_ && !InState(csDesigning)) return onGetHeight_;
  if (onGetHeight2_)
    return [this](float x, float y, float& z, TVector4f& color, TTexPoint& texPoint) {
      onGetHeight2_(this, x, y, z, color, texPoint);
    };
  return &DefaultHeight;
}

void TGLHeightField::BuildSurface() {
  // Cleared first, so that invalid scales leave Rows at 0 and EmitGeometry draws nothing.
  surface_ = {};
  if (!xSamplingScale_->IsValid() || !ySamplingScale_->IsValid()) return;
  const THeightFieldGetHeightEvent height = HeightFunction();
  const TGLSamplingScale &xs = *xSamplingScale_, &ys = *ySamplingScale_;
  // The step limit becomes a sample limit by adding 1: 10 steps allow 11 samples. Taking the
  // minimum with 4095 beforehand keeps the result within 4096.
  const int columns = SampleCount(xs.StepBase(), xs.Step(), xs.Max(),
                                  std::min(xs.MaxStepCount(), kMaxSamplesPerAxis - 1) + 1);
  const int rows = SampleCount(ys.StepBase(), ys.Step(), ys.Max(), kMaxSamplesPerAxis);
  const size_t samples = size_t(columns) * size_t(rows);
  const bool colors = colorMode_ != hfcmNone, texCoords = options_ & hfoTextureCoordinates;
  surface_.Columns = columns;
  surface_.Rows = rows;
  surface_.Positions.resize(samples);
  if (colors) surface_.Colors.resize(samples);
  if (texCoords) surface_.TexPoints.resize(samples);

  // Rows and columns advance by repeated steps, as the sample counts were taken.
  TVector4f color{};
  TTexPoint texPoint{};
  size_t k = 0;
  float y = ys.StepBase();
  for (int row = 0; row < rows; ++row, y += ys.Step()) {
    float x = xs.StepBase();
    for (int i = 0; i < columns; ++i, x += xs.Step(), ++k) {
      float z = 0;
      // Reset for each sample, so a handler that leaves the colour or texture point alone gets the
      // defaults and not the previous sample's values.
      color = TVector4f{};
      texPoint = {x, y};
      height(x, y, z, color, texPoint);
      surface_.Positions[k] = {x, y, z};
      if (colors) surface_.Colors[k] = color;
      if (texCoords) surface_.TexPoints[k] = texPoint;
    }
  }
  ComputeNormals();
  // One index list serves every strip, because the array pointers move on by a row instead. With 3
  // columns it is 3, 0, 4, 1, 5, 2.
  surface_.StripIndices.resize(size_t(2 * columns));
  for (int i = 0; i < columns; ++i) {
    surface_.StripIndices[size_t(2 * i)] = unsigned(columns + i);
    surface_.StripIndices[size_t(2 * i + 1)] = unsigned(i);
  }
  // A strip of 2 * columns indices makes 2 * columns - 2 triangles: 3 columns and 2 rows give 2 *
  // 2 = 4.
  triangleCount_ = (columns - 1) * (2 * rows - 2);
}

void TGLHeightField::ComputeNormals() {
  const int columns = surface_.Columns, rows = surface_.Rows;
  const float ix = 1 / xSamplingScale_->Step(), iy = 1 / ySamplingScale_->Step();
  const auto z = [&](int row, int i) { return surface_.Positions[size_t(row) * size_t(columns) + size_t(i)][2]; };
  surface_.Normals.resize(surface_.Positions.size());
  for (int row = 0; row < rows; ++row) {
    for (int i = 0; i < columns; ++i) {
      const float here = z(row, i);
      float dx = 0, dy = 0;
      // Each existing neighbour adds its slope, so edge samples use one side only and a single
      // column leaves dx at 0. Heights 0, 1, 3 at step 0.5 give the middle sample (0 - 1) * 2 + (1
      // - 3) * 2 = -6, leaning away from the rise.
      if (i >= 1) dx += (z(row, i - 1) - here) * ix;
      if (i < columns - 1) dx += (here - z(row, i + 1)) * ix;
      if (row >= 1) dy += (z(row - 1, i) - here) * iy;
      if (row < rows - 1) dy += (here - z(row + 1, i)) * iy;
      // The z part of 1 keeps the vector from having zero length.
      surface_.Normals[size_t(row) * size_t(columns) + size_t(i)] = VectorNormalizeAffine(TAffineVector3f{dx, dy, 1});
    }
  }
}

void TGLHeightField::PointArraysAtRow(int row) const {
  const size_t first = size_t(row) * size_t(surface_.Columns);
  // OpenGL reads this memory only at the draw call, so surface_ must not be resized in between. No
  // array buffer may be bound, or the pointers would be taken as offsets into it.
  GL->glVertexPointer(3, GL_FLOAT, 0, &surface_.Positions[first]);
  GL->glNormalPointer(GL_FLOAT, 0, &surface_.Normals[first]);
  if (!surface_.Colors.empty()) GL->glColorPointer(4, GL_FLOAT, 0, &surface_.Colors[first]);
  if (!surface_.TexPoints.empty()) XGL.glTexCoordPointer(2, GL_FLOAT, 0, &surface_.TexPoints[first]);
}

void TGLHeightField::DrawSurface() const {
  const bool colors = !surface_.Colors.empty(), texCoords = !surface_.TexPoints.empty();
  GL->glEnableClientState(GL_VERTEX_ARRAY);
  GL->glEnableClientState(GL_NORMAL_ARRAY);
  if (colors) GL->glEnableClientState(GL_COLOR_ARRAY);
  if (texCoords) XGL.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  // Each strip reads two rows: the arrays start at the earlier one and the indices pick the later
  // row's vertex, then the earlier row's, column by column.
  for (int row = 0; row + 1 < surface_.Rows; ++row) {
    PointArraysAtRow(row);
    GL->glDrawElements(GL_TRIANGLE_STRIP, GLsizei(surface_.StripIndices.size()), GL_UNSIGNED_INT,
                       surface_.StripIndices.data());
  }
  // The same flags decide enabling and disabling, so no array stays on for later drawing code.
  GL->glDisableClientState(GL_VERTEX_ARRAY);
  GL->glDisableClientState(GL_NORMAL_ARRAY);
  if (colors) GL->glDisableClientState(GL_COLOR_ARRAY);
  if (texCoords) XGL.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void TGLHeightField::EmitGeometry(TRenderContextInfo& rci) {
  // Compiling a quarter million vertices into a display list costs several times what sampling
  // them does, so the field keeps its own arrays and draws them directly.
  if (Changes() & ocStructure) {
    BuildSurface();
    // Also reached when the scales were invalid, so an empty surface is not rebuilt at each
    // drawing.
    MarkGeometryBuilt();
  }
  // Leaves before any state is pushed, which keeps PushAttrib and PopAttrib paired.
  if (surface_.Rows == 0) return;

  const bool saveState = (options_ & hfoTwoSided) || colorMode_ != hfcmNone;
  TGLStateCache& states = *rci.glStates;
  // The enable bits cover the face culling and colour material switches changed below.
  if (saveState) states.PushAttrib(GL_ENABLE_BIT);
  if (options_ & hfoTwoSided) {
    // With culling off, the underside of the surface shows as well, and both sides take the front
    // face's polygon mode.
    states.ForceState(stCullFace, false);
    states.ApplyPolygonMode(GL_FRONT_AND_BACK, GLenum(PolygonModeToGLEnum(Material()->FrontProperties()->PolygonMode())));
  }
  if (colorMode_ != hfcmNone) {
    states.ForceState(stColorMaterial, true);
    GL->glColorMaterial(GL_FRONT_AND_BACK, ColorMaterialMode(colorMode_));
    states.RestoreDefaultMaterial();
  }
  DrawSurface();
  if (saveState) states.PopAttrib();
}

}  // namespace kv

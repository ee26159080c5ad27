// The XYZ grid.
#include "world/xyz_grid.h"

#include <vector>

#include "core/gl/gl_binding.h"
#include "world/geometry_property.h"

namespace kv {

// Draws lines parallel to the axes as GL line strips. EmitGeometry turns each axis' sampling scale
// into a list of values through LoopValues, then runs strips along every enabled axis, placed by
// pairs of values of the other two. A disabled axis thus still places lines, at its single value.
// Setters and scale changes only invalidate the geometry.
KV_REGISTER_CLASS(TGLXYZGrid, TGLLineBase)

namespace {

// The values of one axis' loop; a disabled axis has its origin only.
std::vector<float> LoopValues(const TGLSamplingScale& scale, bool enabled, long limit) {
  const TGLSamplingScale::TLoop loop = scale.LoopBounds(enabled);
  std::vector<float> values;
  // The limit also ends the loop when the step is zero or too small to change v, where v <=
  // loop.Max alone would stay true.
  for (float v = loop.Base; v <= loop.Max && long(values.size()) < limit; v += loop.Step) values.push_back(v);
  return values;
}

}  // namespace

TGLXYZGrid::TGLXYZGrid(TComponent* owner) : TGLLineBase(owner) {
  for (auto& scale : scales_) scale = std::make_unique<TGLSamplingScale>(this);
}

TGLXYZGrid::~TGLXYZGrid() = default;

void TGLXYZGrid::SetParts(TXYZGridParts parts) { StoreAndInvalidate(*this, parts_, parts); }
void TGLXYZGrid::SetLinesStyle(TXYZGridLinesStyle style) { StoreAndInvalidate(*this, linesStyle_, style); }

void TGLXYZGrid::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLXYZGrid*>(source)) {
    for (int i = 0; i < 3; ++i) scales_[i]->Assign(other->scales_[i].get());
    parts_ = other->parts_;
    linesStyle_ = other->linesStyle_;
  }
  TGLLineBase::Assign(source);
}

void TGLXYZGrid::PartChanged(TObject* part, TPartChange change) {
  for (const auto& scale : scales_)
    if (part == scale.get()) InvalidateGeometry();
  TGLLineBase::PartChanged(part, change);
}

void TGLXYZGrid::EmitGeometry(TRenderContextInfo& rci) {
  SetupLineStyle(*rci.glStates);
  std::vector<float> values[3];
  for (int axis = 0; axis < 3; ++axis) values[axis] = LoopValues(*scales_[axis], parts_ & (1 << axis), kMaxSamplesPerAxis);
  long budget = kMaxVertices;
  // Lines along `axis`, one for every pair of values of the two other axes.
  for (int axis = 0; axis < 3; ++axis) {
    if (!(parts_ & (1 << axis))) continue;
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    std::vector<float> along = values[axis];
    if (linesStyle_ == glsLine) along = {scales_[axis]->Min(), scales_[axis]->Max()};
    // The budget is checked against a whole strip before it starts, so no line is cut midway. With
    // 65536 samples along a line, 4194304 / 65536 = 64 lines fit.
    for (size_t i = 0; i < values[a].size() && budget >= long(along.size()); ++i)
      for (size_t j = 0; j < values[b].size() && budget >= long(along.size()); ++j) {
        budget -= long(along.size());
        float p[3];
        p[a] = values[a][i];
        p[b] = values[b][j];
        GL->glBegin(GL_LINE_STRIP);
        for (float w : along) {
          p[axis] = w;
          GL->glVertex3fv(p);
        }
        GL->glEnd();
      }
  }
  RestoreLineStyle(*rci.glStates);
}

}  // namespace kv

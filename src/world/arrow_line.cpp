// The arrow line.
#include "world/arrow_line.h"

#include <GL/glu.h>

#include "core/gl/gl_binding.h"
#include "world/glu_quadric.h"

namespace kv {

KV_REGISTER_CLASS(TGLArrowLine, TGLCylinderBase)

TGLArrowLine::TGLArrowLine(TComponent* owner) : TGLCylinderBase(owner) { SetBottomRadius(0.1f); }

void TGLArrowLine::Assign(const TPersistent* source) {
  // Fields are taken only from another arrow; the inherited ones are left to the base call in
  // either case.
  if (auto* other = dynamic_cast<const TGLArrowLine*>(source)) {
    parts_ = other->parts_;
    topRadius_ = other->topRadius_;
    topHeadHeight_ = other->topHeadHeight_;
    topHeadRadius_ = other->topHeadRadius_;
    bottomHeadHeight_ = other->bottomHeadHeight_;
    bottomHeadRadius_ = other->bottomHeadRadius_;
    headStackingStyle_ = other->headStackingStyle_;
  }
  TGLCylinderBase::Assign(source);
}

std::unique_ptr<TGLSilhouette> TGLArrowLine::BuildSilhouette(const TGLSilhouetteParameters& parameters) {
  // The base builds about the Y axis: (x, y, z) here is (x, z, -y) there.
  auto toBase = [](const TAffineVector3f& v) { return TAffineVector3f{v.x, v.z, -v.y}; };
  TGLSilhouetteParameters turned = parameters;
  // Viewer and light are turned into the base's frame, while the copy keeps the remaining
  // parameters unchanged.
  turned.SeenFrom = toBase(parameters.SeenFrom);
  turned.LightDirection = toBase(parameters.LightDirection);
  std::unique_ptr<TGLSilhouette> silhouette = TGLCylinderBase::BuildSilhouette(turned);
  // The inverse of toBase. The point (0, 0, 1) on the arrow's axis is (0, 1, 0) for the base and
  // comes back here as (0, 0, 1).
  for (TVector4f& v : silhouette->Vertices) v = {v.x, -v.z, v.y, v.w};
  return silhouette;
}

void TGLArrowLine::EmitGeometry(TRenderContextInfo& rci) {
  (void)rci;
  // The share of each head's height that is cut from the shaft: none when stacked, half when
  // centred, all when included.
  const double f = headStackingStyle_ == ahssStacked ? 0 : headStackingStyle_ == ahssCentered ? 0.5 : 1;
  const double height = Height();
  // With Height 2 and one centred top head of height 0.5, the shaft shrinks to 1.75 and runs from
  // -1 to 0.75, where the head's base sits; the tip is at 1.25.
  double shaftLength = height, shaftStart = -height / 2;
  const TGLUQuadric quadric = NewGLUQuadric();
  GLUquadric* q = quadric.get();
  ApplyQuadricSettings(q);
  const bool line = parts_ & alLine;
  // A head pointing up the current Z axis, its base at z, closed around the shaft (or fully).
  auto head = [&](double z, double headHeight, double headRadius, double shaftRadius) {
    // The lambda moves the current matrix and leaves the quadric inverted, so callers wrap it in a
    // push and pop, and whatever is drawn next must set the orientation again.
    GL->glTranslated(0, 0, z);
    gluCylinder(q, headRadius, 0, headHeight, Slices(), Stacks());
    ApplyInvertedOrientation(q);
    gluDisk(q, line ? shaftRadius : 0, headRadius, Slices(), Loops());
  };
  if (parts_ & alTopArrow) {
    shaftLength -= f * topHeadHeight_;
    GL->glPushMatrix();
    head(height / 2 - f * topHeadHeight_, topHeadHeight_, topHeadRadius_, topRadius_);
    GL->glPopMatrix();
  }
  if (parts_ & alBottomArrow) {
    shaftLength -= f * bottomHeadHeight_;
    shaftStart += f * bottomHeadHeight_;
    GL->glPushMatrix();
    // Half a turn about X points the Z axis down, so the same lambda draws the bottom head, with
    // its distance from the centre given as a positive number.
    GL->glRotated(180, 1, 0, 0);
    ApplyOrientation(q);
    head(height / 2 - f * bottomHeadHeight_, bottomHeadHeight_, bottomHeadRadius_, BottomRadius());
    GL->glPopMatrix();
  }
  // Heads can use up the whole shaft: Height 1 with two included heads of 0.5 leaves 0, and then
  // only the heads are drawn.
  if (shaftLength > 0 && line) {
    GL->glPushMatrix();
    GL->glTranslated(0, 0, shaftStart);
    ApplyOrientation(q);
    gluCylinder(q, BottomRadius(), topRadius_, shaftLength, Slices(), Stacks());
    if (!(parts_ & alTopArrow)) {
      GL->glPushMatrix();
      GL->glTranslated(0, 0, shaftLength);
      gluDisk(q, 0, topRadius_, Slices(), Loops());
      GL->glPopMatrix();
    }
    // The pop above has returned to the foot of the shaft, so this disk needs no move, only the
    // inverted orientation to face away from the shaft.
    if (!(parts_ & alBottomArrow)) {
      ApplyInvertedOrientation(q);
      gluDisk(q, 0, BottomRadius(), Slices(), Loops());
    }
    GL->glPopMatrix();
  }
}

}  // namespace kv

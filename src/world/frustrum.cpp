// The frustum.
#include "world/frustrum.h"

#include <cmath>

#include "core/gl/gl_binding.h"
#include "core/gl/tex_coord_routing.h"
#include "platform/binary_properties.h"
#include "platform/exceptions.h"

namespace kv {

// Models a pyramid cut parallel to its base and draws it as textured quads. The setters keep
// Height within ApexHeight and invalidate the geometry only when a size really changes. Faces
// derives corners, normals and texture coordinates from the sizes at each call, and EmitGeometry
// sends them to GL, so no face data is stored.
KV_REGISTER_CLASS(TGLFrustrum, TGLSceneObject)

bool TGLFrustrum::StoreSize(float& field, float v) {
  // The result tells the setter whether anything changed. Keeping Height and ApexHeight consistent
  // is left to their two setters.
  if (v < 0 || v == field) return false;
  field = v;
  return true;
}

void TGLFrustrum::SetApexHeight(float v) {
  if (!StoreSize(apexHeight_, v)) return;
  // With Height 0.5, lowering the apex to 0.3 also lowers Height to 0.3. The field is written
  // directly, so the geometry is invalidated once.
  if (height_ > apexHeight_) height_ = apexHeight_;
  InvalidateGeometry();
}

void TGLFrustrum::SetHeight(float v) {
  if (!StoreSize(height_, v)) return;
  if (apexHeight_ < height_) apexHeight_ = height_;
  InvalidateGeometry();
}

void TGLFrustrum::SetBaseDepth(float v) {
  if (StoreSize(baseDepth_, v)) InvalidateGeometry();
}

void TGLFrustrum::SetBaseWidth(float v) {
  if (StoreSize(baseWidth_, v)) InvalidateGeometry();
}

void TGLFrustrum::DefineProperties(TFiler& filer) {
  TGLSceneObject::DefineProperties(filer);
  filer.DefineBinaryProperty(
      "FrustrumSize",
      [this](TStream& stream) {
        float sizes[4];  // a block of another length leaves the sizes as they were
        if (stream.Remaining() != int64_t(sizeof sizes))
          throw EReadError("FrustrumSize holds " + std::to_string(stream.Remaining()) + " bytes, not 16");
        stream.ReadBuffer(sizes, sizeof sizes);
        apexHeight_ = sizes[0], baseDepth_ = sizes[1], baseWidth_ = sizes[2], height_ = sizes[3];
      },
      [this](TStream& stream) {
        // The order must match the reader above. The condition below repeats the member
        // initializers: an omitted property leaves those in place, so a changed default must
        // change in both places.
        const float sizes[4] = {apexHeight_, baseDepth_, baseWidth_, height_};
        stream.WriteBuffer(sizes, sizeof sizes);
      },
      apexHeight_ != 1 || baseDepth_ != 1 || baseWidth_ != 1 || height_ != 0.5f);
}

void TGLFrustrum::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLFrustrum*>(source)) {
    apexHeight_ = other->apexHeight_;
    baseDepth_ = other->baseDepth_;
    baseWidth_ = other->baseWidth_;
    height_ = other->height_;
    parts_ = other->parts_;
    normalDirection_ = other->normalDirection_;
  }
  TGLSceneObject::Assign(source);
}

TVector4f TGLFrustrum::HalfExtentsUnscaled() {
  return {baseWidth_ / 2, height_ / 2, baseDepth_ / 2, 0};
}

std::vector<TGLFrustrum::TFace> TGLFrustrum::Faces() const {
  const float w = baseWidth_ / 2, d = baseDepth_ / 2, a = apexHeight_, h = height_;
  // A flat frustum (apex at 0) has nothing above its base: its top is the base.
  const float shrink = a > 0 ? (a - h) / a : 1;
  const float tw = shrink * w, td = shrink * d;
  // Only the normals change sign; the corner order, and with it the winding, stays the same.
  const float n = normalDirection_ == ndOutside ? 1.0f : -1.0f;
  // Slope angles of the sides. For a = 1 and d = 0.5 the front normal is about (0, 0.447, 0.894),
  // which is perpendicular to the slope and already of unit length.
  const float alpha = std::atan(a / d), beta = std::atan(a / w);
  const float ca = n * std::cos(alpha), sa = n * std::sin(alpha), cb = n * std::cos(beta), sb = n * std::sin(beta);
  // Each face lists its corners counterclockwise as seen from outside.
  const TFace all[6] = {
      {fpFront, {0, ca, sa}, {{tw, h, td}, {-tw, h, td}, {-w, 0, d}, {w, 0, d}},
       {{1, 1}, {0, 1}, {0, 0}, {1, 0}}},
      {fpBack, {0, ca, -sa}, {{tw, h, -td}, {w, 0, -d}, {-w, 0, -d}, {-tw, h, -td}},
       {{0, 1}, {0, 0}, {1, 0}, {1, 1}}},
      {fpLeft, {-sb, cb, 0}, {{-tw, h, td}, {-tw, h, -td}, {-w, 0, -d}, {-w, 0, d}},
       {{1, 1}, {0, 1}, {0, 0}, {1, 0}}},
      {fpRight, {sb, cb, 0}, {{tw, h, td}, {w, 0, d}, {w, 0, -d}, {tw, h, -td}},
       {{0, 1}, {0, 0}, {1, 0}, {1, 1}}},
      {fpTop, {0, n, 0}, {{-tw, h, -td}, {-tw, h, td}, {tw, h, td}, {tw, h, -td}},
       {{0, 1}, {0, 0}, {1, 0}, {1, 1}}},
      {fpBottom, {0, -n, 0}, {{-w, 0, -d}, {w, 0, -d}, {w, 0, d}, {-w, 0, d}},
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
  };
  std::vector<TFace> faces;
  // With the cut at the apex the top has no area and is skipped, while the side quads narrow to
  // triangles.
  for (const TFace& face : all)
    if ((parts_ & face.part) && (face.part != fpTop || h < a)) faces.push_back(face);
  return faces;
}

void TGLFrustrum::EmitGeometry(TRenderContextInfo& rci) {
  (void)rci;
  GL->glBegin(GL_QUADS);
  for (const TFace& face : Faces()) {
    GL->glNormal3fv(&face.normal.x);
    for (int k = 0; k < 4; ++k) {
      // The texture coordinate must precede glVertex3fv, which emits the vertex with the current
      // attributes.
      XGL.glTexCoord2fv(&face.texCoords[k].s);
      GL->glVertex3fv(&face.corners[k].x);
    }
  }
  GL->glEnd();
}

}  // namespace kv

// The cube.
#include "world/cube.h"

#include <cmath>
#include <cstring>

#include "core/gl/gl_binding.h"
#include "core/gl/tex_coord_routing.h"
#include "mesh/connectivity.h"
#include "platform/binary_properties.h"
#include "platform/exceptions.h"

namespace kv {

// Builds a box from three sizes held as one vector. Faces turns the sizes and the part bits into
// quads, and both the drawing and the silhouette take their corners from it, so they agree on
// which faces exist. Ray tests work from the sizes alone and ignore the parts and the normal
// direction, so a ray can hit a face that is not drawn.
KV_REGISTER_CLASS(TGLCube, TGLSceneObject)

TGLCube::TGLCube(TComponent* owner) : TGLSceneObject(owner) {
  SetObjectStyle(ObjectStyle() | osDirectDraw);
}

void TGLCube::DefineProperties(TFiler& filer) {
  TGLSceneObject::DefineProperties(filer);
  filer.DefineBinaryProperty(
      "CubeSize",
      [this](TStream& stream) {
        TAffineVector3f size;  // a block of another length leaves the sizes as they were
        if (stream.Remaining() != int64_t(sizeof size))
          throw EReadError("CubeSize holds " + std::to_string(stream.Remaining()) + " bytes, not 12");
        stream.ReadBuffer(&size, sizeof size);
        size_ = size;
      },
      [this](TStream& stream) { stream.WriteBuffer(&size_, sizeof size_); },
      size_.x != 1 || size_.y != 1 || size_.z != 1);
}

void TGLCube::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLCube*>(source)) {
    size_ = other->size_;
    parts_ = other->parts_;
    normalDirection_ = other->normalDirection_;
  }
  TGLSceneObject::Assign(source);
}

TVector4f TGLCube::HalfExtentsUnscaled() {
  return {size_.x * 0.5f, size_.y * 0.5f, size_.z * 0.5f, 0};
}

std::vector<TGLCube::TFace> TGLCube::Faces() const {
  // Corners lie at half the size on either side of the origin: sizes 2, 4, 6 put the front face at
  // z = 3 with x = -1 to 1 and y = -2 to 2.
  const float w = size_.x * 0.5f, h = size_.y * 0.5f, d = size_.z * 0.5f;
  const TFace all[6] = {
      {cpFront, {0, 0, 1}, {{w, h, d}, {-w, h, d}, {-w, -h, d}, {w, -h, d}},
       {{1, 1}, {0, 1}, {0, 0}, {1, 0}}},
      {cpBack, {0, 0, -1}, {{w, h, -d}, {w, -h, -d}, {-w, -h, -d}, {-w, h, -d}},
       {{0, 1}, {0, 0}, {1, 0}, {1, 1}}},
      {cpLeft, {-1, 0, 0}, {{-w, h, d}, {-w, h, -d}, {-w, -h, -d}, {-w, -h, d}},
       {{1, 1}, {0, 1}, {0, 0}, {1, 0}}},
      {cpRight, {1, 0, 0}, {{w, h, d}, {w, -h, d}, {w, -h, -d}, {w, h, -d}},
       {{0, 1}, {0, 0}, {1, 0}, {1, 1}}},
      {cpTop, {0, 1, 0}, {{-w, h, -d}, {-w, h, d}, {w, h, d}, {w, h, -d}},
       {{0, 1}, {0, 0}, {1, 0}, {1, 1}}},
      {cpBottom, {0, -1, 0}, {{-w, -h, -d}, {w, -h, -d}, {w, -h, d}, {-w, -h, d}},
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
  };
  std::vector<TFace> faces;
  for (const TFace& face : all)
    if (parts_ & face.part) faces.push_back(face);
  return faces;
}

void TGLCube::EmitGeometry(TRenderContextInfo& rci) {
  (void)rci;
  // Only the normals turn for the inside; the corner order, and with it the winding, stays the
  // same.
  const float n = normalDirection_ == ndOutside ? 1.0f : -1.0f;
  GL->glBegin(GL_QUADS);
  for (const TFace& face : Faces()) {
    GL->glNormal3f(face.normal.x * n, face.normal.y * n, face.normal.z * n);
    for (int k = 0; k < 4; ++k) {
      // The texture coordinate must come before its vertex, because glVertex takes the attributes
      // current at that moment.
      XGL.glTexCoord2fv(&face.texCoords[k].s);
      GL->glVertex3fv(&face.corners[k].x);
    }
  }
  GL->glEnd();
}

bool TGLCube::IntersectRay(const TVector4f& rayStart, const TVector4f& rayVector,
                           TVector4f* intersectPoint, TVector4f* intersectNormal) {
  const TVector4f p = WorldToLocal(rayStart);
  TVector4f v = WorldToLocal(rayVector);
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // With a unit direction, k below is a distance in local units. A zero direction divides 0 by 0,
  // and the resulting NaN fails the mv test for every face, so the ray misses.
  v = {v.x / length, v.y / length, v.z / length, 0};
  // Slightly more than half, because the computed point may land just beyond its own plane by
  // rounding. A size of 2 accepts coordinates up to 1.0002.
  const float tolerance = 0.5001f;
  const TAffineVector3f extent{size_.x * tolerance, size_.y * tolerance, size_.z * tolerance};
  for (int i = 0; i < 6; ++i) {
    // Inward normal m of the face m.x + s/2 = 0: +X, +Y, +Z, then -X, -Y, -Z.
    const int axis = i % 3;
    const float sign = i < 3 ? 1.0f : -1.0f;
    const float mv = sign * v[axis];
    // Keeps only planes the ray crosses going inwards; faces it leaves by or runs parallel to are
    // skipped.
    if (!(mv > 0)) continue;
    // Distance to the plane. For a width of 2 and a ray from x = -5 along +X, k = -(-5 + 1) / 1 =
    // 4, which gives q.x = -1, the left face.
    const float k = -(sign * p[axis] + size_[axis] * 0.5f) / mv;
    const TVector4f q{p.x + k * v.x, p.y + k * v.y, p.z + k * v.z, 1};
    if (!(std::fabs(q.x) <= extent.x && std::fabs(q.y) <= extent.y && std::fabs(q.z) <= extent.z))
      continue;
    // Drops planes at or behind the start. From inside the box all entry planes lie behind, which
    // is why such a ray finds nothing.
    if (!((q.x - p.x) * v.x + (q.y - p.y) * v.y + (q.z - p.z) * v.z > 0)) continue;
    if (intersectPoint) *intersectPoint = LocalToWorld(q);
    if (intersectNormal) {
      TVector4f outward{0, 0, 0, 0};
      outward[axis] = -sign;
      *intersectNormal = LocalToWorld(outward);
    }
    return true;
  }
  return false;
}

std::unique_ptr<TGLSilhouette> TGLCube::BuildSilhouette(const TGLSilhouetteParameters& parameters) {
  TConnectivity connectivity(true);
  // Faces missing from the parts are not added, so the set can be open, with border edges that
  // belong to a single face.
  for (const TFace& face : Faces())
    connectivity.AddQuadByPositions(face.corners[0], face.corners[1], face.corners[2],
                                    face.corners[3]);
  std::unique_ptr<TGLSilhouette> silhouette;
  connectivity.MakeSilhouette(parameters, silhouette, false);
  return silhouette;
}

}  // namespace kv

// The explosion effect: pieces from the owner's triangles, and their step-by-step flight.
#include "world/explosion_fx.h"

#include <cmath>

#include "core/gl/gl_binding.h"
#include "core/gl/render_context_info.h"
#include "core/gl/state_cache.h"
#include "core/math/matrix_geometry.h"
#include "core/math/scalar_math.h"
#include "mesh/base_mesh.h"
#include "platform/random_seed.h"

namespace kv {

// Turns the owner mesh into loose triangles and flies them apart while drawing. The first draw
// that finds the flag set and no pieces calls BuildPieces, which copies the triangles and empties
// the mesh; DrawPieces then moves and draws the copies. The motion is stored back into the pieces,
// so every draw is also a simulation step.
KV_REGISTER_XCOLLECTION_ITEM(TGLBExplosionFX, TGLObjectPreEffect)

namespace {

// v normalised; a zero vector stays zero rather than becoming not-a-number, so a degenerate
// triangle's piece only turns in place.
TAffineVector3f NormalizedOrZero(const TAffineVector3f& v) {
  const float length2 = VectorMagnitudeSquaredAffine(v);
  return length2 > 0 ? VectorScaleAffine(v, 1 / std::sqrt(length2)) : TAffineVector3f{0, 0, 0};
}

// A random whole number of degrees in 0 .. range - 1, in radians.
float RandomDegrees(int32_t range) { return DegreesToRadians(float(RandomInt(range))); }

}  // namespace

TGLBExplosionFX::TGLBExplosionFX()
    : direction_(std::make_unique<TGLCoordinates>(this, TVector4f{0, 0, 0, 0}, csVector)) {}

TGLBExplosionFX::~TGLBExplosionFX() { exploding_ = false; }

void TGLBExplosionFX::SetDirection(const TVector4f& value) {
  // The w component is dropped: (0, 3, 4, 1) is stored as (0, 0.6, 0.8, 0).
  const TAffineVector3f unit = NormalizedOrZero({value.x, value.y, value.z});
  direction_->SetAsVector({unit.x, unit.y, unit.z, 0});
}

TExplosionPiece TGLBExplosionFX::NewPiece(const TAffineVector3f& a, const TAffineVector3f& b,
                                          const TAffineVector3f& c) const {
  TExplosionPiece piece{{a, b, c}, {}, {}, {}};
  // An all-zero direction is the sign that each piece picks its own; otherwise all pieces share
  // the stored unit vector.
  if (direction_->Equals({0, 0, 0, 0})) {
    // Off the triangle's face by a random turn of up to 44 degrees about one axis.
    TAffineVector3f n = VectorCrossProductAffine(NormalizedOrZero(VectorSubtractAffine(b, a)),
                                                 NormalizedOrZero(VectorSubtractAffine(b, c)));
    static constexpr TAffineVector3f kAxes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const TAffineVector3f& axis = kAxes[RandomInt(3)];
    VectorRotateAroundAxisInPlace(n, axis, RandomDegrees(45));
    piece.Direction = NormalizedOrZero(n);
  } else {
    piece.Direction = direction_->AsAffineVector();
  }
  // The mean of the corners: (0, 0, 0), (3, 0, 0) and (0, 3, 0) give (1, 1, 0).
  piece.Centre = VectorScaleAffine(VectorAddAffine(VectorAddAffine(a, b), c), 1.0f / 3);
  // Each angle is 0, 1 or 2 degrees per step; when all three come out 0 the piece flies without
  // turning.
  const float rx = RandomDegrees(3), ry = RandomDegrees(3), rz = RandomDegrees(3);
  piece.Turn = MatrixMultiply(MatrixMultiply(CreateRotationMatrixX(rx), CreateRotationMatrixY(ry)),
                              CreateRotationMatrixZ(rz));
  return piece;
}

void TGLBExplosionFX::BuildPieces() {
  // The cast also yields null when there is no owner object.
  auto* mesh = dynamic_cast<TGLBaseMesh*>(OwnerObject());
  if (!mesh) {
    exploding_ = false;
    return;
  }
  const std::unique_ptr<TAffineVectorList> triangles = mesh->MeshObjects().CollectTriangles();
  const TAffineVector3f* v = triangles->List();
  const int count = triangles->Count() / 3;
  pieces_.clear();
  pieces_.reserve(size_t(count));
  for (int i = 0; i < count; ++i) pieces_.push_back(NewPiece(v[3 * i], v[3 * i + 1], v[3 * i + 2]));
  // The mesh is emptied only after its triangles have been copied into pieces_.
  mesh->MeshObjects().Clear();
  mesh->StructureChanged();
}

void TGLBExplosionFX::DrawEffect(TGLSceneBuffer*, TRenderContextInfo& rci) {
  if (!exploding_) return;
  if (pieces_.empty()) {
    BuildPieces();
    if (!exploding_) return;
  }
  // Pieces are seen from both sides as they tumble.
  const bool culling = rci.glStates && (rci.glStates->States() & (1u << stCullFace));
  if (culling) rci.glStates->DisableCached(stCullFace);
  DrawPieces();
  if (culling) rci.glStates->EnableCached(stCullFace);
  // With MaxSteps 3 the third draw clears the flag and the fourth draws nothing. With MaxSteps 0
  // the short circuit leaves step_ as it is.
  if (maxSteps_ != 0 && ++step_ == maxSteps_) exploding_ = false;
}

void TGLBExplosionFX::DrawPieces() {
  GL->glBegin(GL_TRIANGLES);
  for (TExplosionPiece& piece : pieces_) {
    const TAffineVector3f step = VectorScaleAffine(piece.Direction, speed_);
    for (TAffineVector3f& v : piece.Vertices) {
      // Turns about the centre as it was before this step, then moves. The result is kept, so a
      // turn of 2 degrees adds up to 20 after ten draws.
      v = VectorAddAffine(VectorTransformAffine(VectorSubtractAffine(v, piece.Centre), piece.Turn), piece.Centre);
      v = VectorAddAffine(v, step);
    }
    // Moved by the same step as the vertices; otherwise the next turn would swing the piece around
    // a point left behind.
    piece.Centre = VectorAddAffine(piece.Centre, step);
    // The flight direction serves as the normal of all three vertices and does not follow the
    // piece's turning.
    GL->glNormal3fv(&piece.Direction.x);
    for (const TAffineVector3f& v : piece.Vertices) GL->glVertex3fv(&v.x);
  }
  GL->glEnd();
}

}  // namespace kv

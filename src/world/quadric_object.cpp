// The quadric base.
#include "world/quadric_object.h"

#include <GL/glu.h>

#include "world/geometry_property.h"

namespace kv {

// Turns the two stored settings into GLU constants by table lookup and writes them to a quadric
// the caller supplies. A GLU quadric keeps its orientation until it is set again, so a subclass
// that inverts it for one surface must call ApplyOrientation before drawing the next normal one.
KV_CLASS_IMPL(TGLQuadricObject, TGLSceneObject)

namespace {
// Indexed by TNormalSmoothing, so the order must follow that enum.
constexpr GLenum kNormalsMode[] = {GLU_FLAT, GLU_SMOOTH, GLU_NONE};
constexpr GLenum kOrientation[] = {GLU_INSIDE, GLU_OUTSIDE};
// Holds the opposite of kOrientation at each index; the two tables must change together.
constexpr GLenum kInvertedOrientation[] = {GLU_OUTSIDE, GLU_INSIDE};
}  // namespace

void TGLQuadricObject::SetNormals(TNormalSmoothing v) { StoreAndInvalidate(*this, normals_, v); }

void TGLQuadricObject::SetNormalDirection(TNormalDirection v) { StoreAndInvalidate(*this, normalDirection_, v); }

void TGLQuadricObject::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLQuadricObject*>(source)) {
    normals_ = other->normals_;
    normalDirection_ = other->normalDirection_;
  }
  TGLSceneObject::Assign(source);
}

void TGLQuadricObject::ApplyQuadricSettings(GLUquadric* quadric) const {
  gluQuadricDrawStyle(quadric, GLU_FILL);
  gluQuadricNormals(quadric, kNormalsMode[normals_]);
  ApplyOrientation(quadric);
  gluQuadricTexture(quadric, GL_TRUE);
}

void TGLQuadricObject::ApplyOrientation(GLUquadric* quadric) const {
  gluQuadricOrientation(quadric, kOrientation[normalDirection_]);
}

void TGLQuadricObject::ApplyInvertedOrientation(GLUquadric* quadric) const {
  gluQuadricOrientation(quadric, kInvertedOrientation[normalDirection_]);
}

}  // namespace kv

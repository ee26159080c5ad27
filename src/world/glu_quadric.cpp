// The self-deleting GLU quadric.
#include "world/glu_quadric.h"

#include <GL/glu.h>

#include <new>

namespace kv {

// Pairs gluNewQuadric with gluDeleteQuadric through a unique_ptr and turns a null result into an
// exception.
void TGLUQuadricDeleter::operator()(GLUquadric* quadric) const { gluDeleteQuadric(quadric); }

TGLUQuadric NewGLUQuadric() {
  TGLUQuadric quadric(gluNewQuadric());
  if (!quadric) throw std::bad_alloc();
  return quadric;
}

}  // namespace kv

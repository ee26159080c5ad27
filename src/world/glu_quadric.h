// A GLU quadric that deletes itself: the round primitives create one per drawing.
#pragma once
#include <memory>

struct GLUquadric;

namespace kv {

struct TGLUQuadricDeleter {
  void operator()(GLUquadric* quadric) const;
};
using TGLUQuadric = std::unique_ptr<GLUquadric, TGLUQuadricDeleter>;

// A new quadric; throws std::bad_alloc when GLU has no memory for one.
TGLUQuadric NewGLUQuadric();

}  // namespace kv

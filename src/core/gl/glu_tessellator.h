// TGLUTessellator: GLU's polygon tessellator sending its triangles straight to OpenGL (glBegin,
// glVertex, glEnd), for filled outlines with any number of contours, holes and crossings.
#pragma once
#include <deque>
#include <string>

#include "core/gl/gl_binding.h"
#include "core/math/vector_types.h"

struct GLUtesselator;

namespace kv {

class TGLUTessellator {
public:
  // With `textured`, each vertex is also sent as a 3D texture coordinate through the routed
  // texture-coordinate procedures. Fails an assertion when GLU cannot make a tessellator.
  explicit TGLUTessellator(bool textured = false);
  ~TGLUTessellator();
  TGLUTessellator(const TGLUTessellator&) = delete;
  TGLUTessellator& operator=(const TGLUTessellator&) = delete;

  // The normal the polygon is seen along (its triangles come out counter-clockwise about it).
  void SetNormal(const TAffineVector3f& normal);
  // GLU_TESS_WINDING_ODD, GLU_TESS_WINDING_NONZERO, ...
  void SetWindingRule(GLenum rule);
  void BeginPolygon();
  void BeginContour();
  void Vertex(const TAffineVector3f& v);
  void EndContour();
  // Emits the triangles.
  void EndPolygon();
  // The first error GLU reported (0 when none), and its text "<code>: <GLU text>".
  GLenum Error() const { return error_; }
  std::string ErrorText() const;

private:
  friend struct TGLUTessellatorAccess;
  GLUtesselator* tess_;
  // Vertices in a deque, so that the addresses handed to GLU stay valid as combined vertices are
  // added, however many there are.
  std::deque<TAffineVector3f> vertices_;
  GLenum error_ = 0;
};

}  // namespace kv

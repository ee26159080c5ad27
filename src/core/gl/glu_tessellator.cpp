// The GLU tessellator and its callbacks.
#include "core/gl/glu_tessellator.h"

#include <GL/glu.h>

#include "core/gl/tex_coord_routing.h"
#include "platform/assertion.h"

namespace kv {

namespace {

// Feeds outlines to GLU and passes the resulting primitives on to OpenGL as they are produced. The
// caller brackets contours within a polygon and vertices within a contour; GLU answers through the
// callbacks here, which run inside its own calls. Vertices live in the tessellator object, and GLU
// holds pointers to them that come back as the callbacks' vertex data.
struct TCallbacks {
  static void APIENTRY Begin(GLenum type) { GL->glBegin(type); }
  static void APIENTRY End() { GL->glEnd(); }
  static void APIENTRY Vertex(void* vertex) { GL->glVertex3fv(static_cast<const GLfloat*>(vertex)); }
  static void APIENTRY TexturedVertex(void* vertex) {
    // The texture coordinate has to precede the position, because glVertex emits the vertex with
    // the attributes current at that moment.
    XGL.glTexCoord3fv(static_cast<const GLfloat*>(vertex));
    GL->glVertex3fv(static_cast<const GLfloat*>(vertex));
  }
};

template <class F>
_GLUfuncptr Callback(F* f) {
  return reinterpret_cast<_GLUfuncptr>(f);
}

}  // namespace

// The callbacks that need the tessellator object reach it through the polygon data.
struct TGLUTessellatorAccess {
  static void APIENTRY Error(GLenum error, void* data) {
    auto* t = static_cast<TGLUTessellator*>(data);
    if (t->error_ == 0) t->error_ = error;  // raised once GLU is done: never throw through it
  }
  // GLU calls this where edges cross or vertices merge and a new vertex is needed. The neighbours
  // and their weights are ignored because a vertex carries nothing but its position.
  static void APIENTRY Combine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data) {
    auto* t = static_cast<TGLUTessellator*>(data);
    t->vertices_.push_back({float(coords[0]), float(coords[1]), float(coords[2])});
    *out = &t->vertices_.back();
  }
};

TGLUTessellator::TGLUTessellator(bool textured) : tess_(gluNewTess()) {
  KV_ASSERT_MSG(tess_ != nullptr, "Cannot create a GLU tessellator");
  gluTessCallback(tess_, GLU_TESS_BEGIN, Callback(&TCallbacks::Begin));
  gluTessCallback(tess_, GLU_TESS_VERTEX, textured ? Callback(&TCallbacks::TexturedVertex) : Callback(&TCallbacks::Vertex));
  gluTessCallback(tess_, GLU_TESS_END, Callback(&TCallbacks::End));
  // The _DATA variants receive the polygon data, which BeginPolygon sets to this object; the
  // drawing callbacks need no object and use the plain variants.
  gluTessCallback(tess_, GLU_TESS_ERROR_DATA, Callback(&TGLUTessellatorAccess::Error));
  gluTessCallback(tess_, GLU_TESS_COMBINE_DATA, Callback(&TGLUTessellatorAccess::Combine));
}

TGLUTessellator::~TGLUTessellator() { gluDeleteTess(tess_); }

void TGLUTessellator::SetNormal(const TAffineVector3f& normal) { gluTessNormal(tess_, normal.x, normal.y, normal.z); }
void TGLUTessellator::SetWindingRule(GLenum rule) { gluTessProperty(tess_, GLU_TESS_WINDING_RULE, rule); }
void TGLUTessellator::BeginPolygon() { gluTessBeginPolygon(tess_, this); }
void TGLUTessellator::BeginContour() { gluTessBeginContour(tess_); }

void TGLUTessellator::Vertex(const TAffineVector3f& v) {
  // Stored before the call because GLU keeps the address, not the float values, for the drawing
  // callbacks. The double copy below only serves GLU's geometry.
  vertices_.push_back(v);
  GLdouble location[3] = {v.x, v.y, v.z};
  gluTessVertex(tess_, location, &vertices_.back());
}

void TGLUTessellator::EndContour() { gluTessEndContour(tess_); }
void TGLUTessellator::EndPolygon() { gluTessEndPolygon(tess_); }

std::string TGLUTessellator::ErrorText() const {
  const GLubyte* text = gluErrorString(error_);
  return std::to_string(error_) + ": " + (text ? reinterpret_cast<const char*>(text) : "unknown GLU error");
}

}  // namespace kv

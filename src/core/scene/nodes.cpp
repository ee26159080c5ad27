// Nodes, their spline and their tessellated drawing.
#include "core/scene/nodes.h"

#include <deque>

#include "core/gl/gl_binding.h"
#include "core/math/plane_geometry.h"
#include "core/gl/tex_coord_routing.h"
#include "platform/assertion.h"
#include "platform/text_utils.h"

namespace kv {

KV_REGISTER_CLASS(TGLNode, TPersistent)
KV_CLASS_IMPL(TGLNodes, TPersistent)

// ---- TGLNode

std::string TGLNode::GetDisplayName() const {
  return Format("%.4f; %.4f; %.4f", double(coords_.x), double(coords_.y), double(coords_.z));
}

void TGLNode::Assign(const TPersistent* source) {
  if (auto* node = dynamic_cast<const TGLNode*>(source))
    coords_ = node->coords_;
  else
    TPersistent::Assign(source);
}

TPersistent* TGLNode::GetOwner() const { return collection_; }

void TGLNode::SetCoordinate(int index, float value) {
  coords_[index] = value;
  if (collection_) collection_->SignalChange();
}

// ---- TGLNodes

TGLNodes::TGLNodes(TPersistent* owner, const TClassInfo* nodeClass)
    : owner_(owner), nodeClass_(nodeClass ? nodeClass : TGLNode::StaticClass()) {
  KV_ASSERT_MSG(nodeClass_->InheritsFrom(TGLNode::StaticClass()) && nodeClass_->Create,
                "Node class must be a creatable TGLNode");
}

TGLNodes::~TGLNodes() = default;

TGLNode* TGLNodes::Add() {
  std::unique_ptr<TGLNode> node(static_cast<TGLNode*>(nodeClass_->Create(nullptr)));
  node->collection_ = this;
  nodes_.push_back(std::move(node));
  SignalChange();
  return nodes_.back().get();
}

TGLNode* TGLNodes::AddNode(float x, float y, float z) {
  BeginUpdate();
  TGLNode* node = Add();
  node->coords_ = {x, y, z, 0};
  EndUpdate();
  return node;
}

void TGLNodes::Delete(int i) {
  KV_ASSERT_MSG(i >= 0 && i < Count(), "Node index out of range");
  nodes_.erase(nodes_.begin() + i);
  SignalChange();
}

void TGLNodes::Clear() {
  nodes_.clear();
  SignalChange();
}

void TGLNodes::EndUpdate() {
  KV_ASSERT_MSG(updating_ > 0, "Unbalanced node list update");
  if (--updating_ == 0) SignalChange();
}

void TGLNodes::SignalChange() {
  if (updating_ != 0) return;
  if (owner_) owner_->PartChanged(this, TPartChange::Content);
}

TAffineVector3f TGLNodes::PlaneNormal() const {
  if (Count() < 3) return {};
  return PlaneNormalFromPoints(nodes_[0]->coords_, nodes_[1]->coords_, nodes_[2]->coords_);
}

std::unique_ptr<TCubicSpline> TGLNodes::MakeCubicSpline() const {
  std::vector<float> x, y, z;
  for (const auto& node : nodes_) {
    x.push_back(node->coords_.x);
    y.push_back(node->coords_.y);
    z.push_back(node->coords_.z);
  }
  return std::make_unique<TCubicSpline>(x.data(), y.data(), z.data(), nullptr, Count());
}

namespace {

// What the tessellator callbacks share for one drawing. Vertices live in a deque, so that the
// addresses handed to GLU stay valid as combined vertices are added, however many there are.
struct TTessellation {
  std::deque<TAffineVector3f> vertices;
  GLenum error = 0;
};

void APIENTRY TessBegin(GLenum type) { GL->glBegin(type); }
void APIENTRY TessEnd() { GL->glEnd(); }
void APIENTRY TessVertex(void* vertex) { GL->glVertex3fv(static_cast<const GLfloat*>(vertex)); }
void APIENTRY TessTexturedVertex(void* vertex) {
  XGL.glTexCoord3fv(static_cast<const GLfloat*>(vertex));
  GL->glVertex3fv(static_cast<const GLfloat*>(vertex));
}
void APIENTRY TessError(GLenum error, void* data) {
  TTessellation* t = static_cast<TTessellation*>(data);
  if (t->error == 0) t->error = error;  // raised once GLU is done: never throw through it
}
void APIENTRY TessCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data) {
  TTessellation* t = static_cast<TTessellation*>(data);
  t->vertices.push_back({float(coords[0]), float(coords[1]), float(coords[2])});
  *out = &t->vertices.back();
}

template <class F>
_GLUfuncptr Callback(F* f) {
  return reinterpret_cast<_GLUfuncptr>(f);
}

}  // namespace

void TGLNodes::TessellateAndDraw(bool textured, const TAffineVector3f* normal, bool reversed,
                                 int divisions) const {
  const int count = Count();
  if (count < 3) return;
  TTessellation t;
  GLUtesselator* tess = gluNewTess();
  KV_ASSERT_MSG(tess != nullptr, "Cannot create a GLU tessellator");
  gluTessCallback(tess, GLU_TESS_BEGIN, Callback(&TessBegin));
  gluTessCallback(tess, GLU_TESS_VERTEX, textured ? Callback(&TessTexturedVertex) : Callback(&TessVertex));
  gluTessCallback(tess, GLU_TESS_END, Callback(&TessEnd));
  gluTessCallback(tess, GLU_TESS_ERROR_DATA, Callback(&TessError));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, Callback(&TessCombine));
  if (normal) {
    GL->glNormal3fv(&normal->x);
    gluTessNormal(tess, normal->x, normal->y, normal->z);
  }
  gluTessBeginPolygon(tess, &t);
  gluTessBeginContour(tess);
  auto pass = [&](const TAffineVector3f& v) {
    t.vertices.push_back(v);
    GLdouble location[3] = {v.x, v.y, v.z};
    gluTessVertex(tess, location, &t.vertices.back());
  };
  if (divisions > 1) {
    std::unique_ptr<TCubicSpline> spline = MakeCubicSpline();
    const int last = divisions * (count - 1);
    for (int i = 0; i <= last; ++i) {
      int k = reversed ? last - i : i;
      pass(spline->EvaluateAffine(float(k) / float(divisions)));
    }
  } else {
    for (int i = 0; i < count; ++i) {
      const TVector4f& c = nodes_[size_t(reversed ? count - 1 - i : i)]->coords_;
      pass({c.x, c.y, c.z});
    }
  }
  gluTessEndContour(tess);
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  if (t.error != 0) {
    const GLubyte* text = gluErrorString(t.error);
    std::string message = std::to_string(t.error) + ": " +
                          (text ? reinterpret_cast<const char*>(text) : "unknown GLU error");
    KV_ASSERT_MSG(false, message.c_str());
  }
}

}  // namespace kv

// Nodes, their spline and their tessellated drawing.
#include "core/scene/nodes.h"

#include "core/gl/gl_binding.h"
#include "core/gl/glu_tessellator.h"
#include "core/math/plane_geometry.h"
#include "platform/assertion.h"
#include "platform/text_utils.h"

namespace kv {

// Keeps an ordered, owned list of points and turns it into a plane normal, a cubic spline or a
// filled outline. Adding, deleting, clearing and setting a coordinate all end in
// TGLNodes::SignalChange, which tells the owner unless an update is open.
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
  // Add casts what this class creates to TGLNode without a check, so the test has to be made here.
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
  // Add signals by itself, before the coordinates are set. The update holds that back, so the
  // owner hears once, of a complete node.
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
  // Updates nest: only the outermost end brings the count to 0 and signals, even when nothing
  // changed in between.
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

void TGLNodes::TessellateAndDraw(bool textured, const TAffineVector3f* normal, bool reversed,
                                 int divisions) const {
  const int count = Count();
  if (count < 3) return;
  TGLUTessellator tess(textured);
  if (normal) {
    GL->glNormal3fv(&normal->x);
    tess.SetNormal(*normal);
  }
  tess.BeginPolygon();
  tess.BeginContour();
  if (divisions > 1) {
    std::unique_ptr<TCubicSpline> spline = MakeCubicSpline();
    // The spline parameter grows by 1 per node. With 4 nodes and 5 divisions last is 15, which
    // gives 16 points at 0, 0.2, ... 3. The edge from the last node back to the first stays
    // straight.
    const int last = divisions * (count - 1);
    for (int i = 0; i <= last; ++i) {
      int k = reversed ? last - i : i;
      tess.Vertex(spline->EvaluateAffine(float(k) / float(divisions)));
    }
  } else {
    // Reversing the order flips the winding of the outline.
    for (int i = 0; i < count; ++i) {
      const TVector4f& c = nodes_[size_t(reversed ? count - 1 - i : i)]->coords_;
      tess.Vertex({c.x, c.y, c.z});
    }
  }
  tess.EndContour();
  tess.EndPolygon();
  // GLU tessellates when the polygon ends, so errors are complete only now.
  if (tess.Error() != 0) KV_ASSERT_MSG(false, tess.ErrorText().c_str());
}

}  // namespace kv

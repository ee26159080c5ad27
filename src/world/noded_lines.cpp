// The noded lines and their nodes.
#include "world/noded_lines.h"

#include <cmath>
#include <cstring>

#include "core/gl/gl_binding.h"
#include "core/gl/render_context_info.h"
#include "core/gl/state_cache.h"
#include "core/scene/axis_lines.h"
#include "platform/assertion.h"
#include "world/dummy_cube.h"
#include "world/polyhedra.h"

namespace kv {

// Keeps a list of coloured nodes for a line object and draws a marker at each of them. A colour
// change travels from a node to its list and from the list to the lines, which then invalidate
// their geometry. The node colour is held twice, as the current value and as the previous one, so
// that a change can find the nodes still carrying the old colour. DrawNodes sets the shared GL
// state once and leaves the placing of each marker to DrawNode.
KV_REGISTER_CLASS(TGLLinesNode, TGLNode)
KV_REGISTER_CLASS(TGLNodedLines, TGLLineBase)

namespace {

constexpr TVector4f kDefaultNodeColor{0, 0, 1, 1};

// Compares bit patterns, not values: 0.0 and -0.0 count as different, and a NaN equals a NaN with
// the same bits.
bool SameBits(const TVector4f& a, const TVector4f& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// ---- TGLLinesNode

TGLLinesNode::TGLLinesNode() : color_(std::make_unique<TGLColor>(this, kDefaultNodeColor)) {}

TGLLinesNode::~TGLLinesNode() = default;

void TGLLinesNode::Assign(const TPersistent* source) {
  // A plain node fails this cast, so the colour stays as it was and only the base copy below takes
  // effect.
  if (auto* other = dynamic_cast<const TGLLinesNode*>(source)) color_->SetInitialColor(other->color_->Color());
  TGLNode::Assign(source);
}

void TGLLinesNode::PartChanged(TObject* part, TPartChange change) {
  (void)part;
  (void)change;
  // A node may exist outside a list, and then there is nobody to tell.
  if (Collection()) Collection()->SignalChange();
}

// ---- TGLNodedLines

TGLNodedLines::TGLNodedLines(TComponent* owner)
    : TGLLineBase(owner),
      nodes_(std::make_unique<TGLNodes>(this, TGLLinesNode::StaticClass())),
      nodeColor_(std::make_unique<TGLColor>(this, kDefaultNodeColor, [this](TObject*) { NodeColorChanged(); })),
      oldNodeColor_(kDefaultNodeColor) {}

TGLNodedLines::~TGLNodedLines() = default;

void TGLNodedLines::SetNodes(const TGLNodes* nodes) {
  // Passing the object's own list must skip the copy, because Clear would empty the source before
  // it is read.
  if (nodes != nodes_.get()) {
    nodes_->BeginUpdate();
    nodes_->Clear();
    for (int i = 0; i < nodes->Count(); ++i) nodes_->Add()->Assign(nodes->NodeAt(i));
    nodes_->EndUpdate();
  }
  InvalidateGeometry();
}

TGLLinesNode* TGLNodedLines::AddNode(float x, float y, float z) {
  nodes_->BeginUpdate();
  // The cast holds because the constructor gave the list TGLLinesNode as its item class.
  auto* node = static_cast<TGLLinesNode*>(nodes_->AddNode(x, y, z));
  node->Color()->SetInitialColor(nodeColor_->Color());
  nodes_->EndUpdate();
  return node;
}

void TGLNodedLines::SetNodeColor(const TGLColor* color) {
  if (color != nodeColor_.get()) nodeColor_->SetColorVector(color->Color());
  InvalidateGeometry();
}

void TGLNodedLines::NodeColorChanged() {
  const TVector4f color = nodeColor_->Color();
  nodes_->BeginUpdate();
  for (int i = 0; i < nodes_->Count(); ++i) {
    TGLColor* nodeColor = NodeAt(i)->Color();
    // Only nodes that match the previous colour follow the change. With blue replaced by red, a
    // blue node turns red and a green one stays green.
    if (SameBits(nodeColor->Color(), oldNodeColor_)) nodeColor->SetInitialColor(color);
  }
  nodes_->EndUpdate();
  // Must come after the loop, which still compares against the previous colour.
  oldNodeColor_ = color;
}

void TGLNodedLines::SetNodesAspect(TLineNodesAspect aspect) {
  if (aspect == nodesAspect_) return;
  nodesAspect_ = aspect;
  InvalidateGeometry();
}

void TGLNodedLines::SetNodeSize(float size) {
  nodeSize_ = size <= 0 ? 1 : size;
  InvalidateGeometry();
}

bool TGLNodedLines::IsNodeColorStored(const TGLLinesNode& node) const {
  return !SameBits(node.Color()->Color(), nodeColor_->Color());
}

void TGLNodedLines::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLNodedLines*>(source)) {
    SetNodes(other->nodes_.get());
    nodesAspect_ = other->nodesAspect_;
    nodeColor_->SetInitialColor(other->nodeColor_->Color());
    // Kept in step with the copied colour, so that the next change recognises the nodes that carry
    // it.
    oldNodeColor_ = nodeColor_->Color();
    nodeSize_ = other->nodeSize_;
  }
  TGLLineBase::Assign(source);
}

TVector4f TGLNodedLines::HalfExtentsUnscaled() {
  TVector4f extents{0, 0, 0, 0};
  for (int i = 0; i < nodes_->Count(); ++i) {
    const TVector4f p = nodes_->NodeAt(i)->ReadVector4();
    // Nodes (1, -3, 0) and (-2, 1, 0) give (2, 3, 0). The marker size is not added, and w stays 0.
    for (int axis = 0; axis < 3; ++axis) extents[axis] = std::max(extents[axis], std::fabs(p[axis]));
  }
  return extents;
}

void TGLNodedLines::PartChanged(TObject* part, TPartChange change) {
  if (part == nodes_.get()) {
    InvalidateGeometry();
    return;
  }
  TGLLineBase::PartChanged(part, change);
}

void TGLNodedLines::DrawNode(TRenderContextInfo& rci, const TVector4f& color, float x, float y, float z) {
  GL->glPushMatrix();
  GL->glTranslatef(x, y, z);
  switch (nodesAspect_) {
    case lnaAxes:
      DrawAxisLines(rci, 0xCCCC, nodeSize_ * 0.5f);
      break;
    case lnaCube:
      DrawWireCube(rci, false, color, nodeSize_);
      break;
    case lnaDodecahedron:
      if (rci.glStates)
        rci.glStates->ApplyMaterialColors(GL_FRONT, {0, 0, 0, 1}, {0.2f, 0.2f, 0.2f, 1}, color, {0, 0, 0, 1}, 0);
      // BuildDodecahedron takes no size, so the matrix scales it; the pop below undoes both this
      // and the translation.
      if (nodeSize_ != 1) GL->glScalef(nodeSize_, nodeSize_, nodeSize_);
      BuildDodecahedron();
      break;
    default:
      // lnaInvisible would land here too, so a caller has to filter it out first, as DrawNodes
      // does.
      KV_ASSERT_MSG(false, "Assertion failure");
  }
  GL->glPopMatrix();
}

void TGLNodedLines::DrawNodes(TRenderContextInfo& rci) {
  if (nodesAspect_ == lnaInvisible) return;
  TGLStateCache& states = *rci.glStates;
  // Saves the enable flags, so that the blending and texture switches below end with PopAttrib.
  states.PushAttrib(GL_ENABLE_BIT);
  if (!rci.ignoreBlending) {
    states.ForceState(stBlend, true);
    GL->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  states.ForceState(stTexture2D, false);
  if (GLCaps.ARB_texture_cube_map) states.ForceState(stTextureCubeMap, false);
  for (int i = 0; i < nodes_->Count(); ++i) {
    const TGLLinesNode* node = NodeAt(i);
    DrawNode(rci, node->Color()->Color(), node->X(), node->Y(), node->Z());
  }
  states.PopAttrib();
}

}  // namespace kv

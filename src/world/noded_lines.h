// TGLNodedLines: a line base with a list of coloured nodes (TGLLinesNode) and a marker drawn at
// each node (local axes, a wire cube or a small dodecahedron).
#pragma once
#include <memory>

#include "core/scene/nodes.h"
#include "world/line_base.h"

namespace kv {

// A node with its own colour; a change of the colour is a change of the node list.
class TGLLinesNode : public TGLNode {
  KV_CLASS(TGLLinesNode)
public:
  // Blue until the owning lines give it their node colour.
  TGLLinesNode();
  ~TGLLinesNode() override;
  TGLColor* Color() const { return color_.get(); }
  // Copies the colour (signals through the list).
  void SetColor(const TGLColor* color) { color_->Assign(color); }
  // The coordinates and the colour from another lines node, the coordinates from a plain node.
  void Assign(const TPersistent* source) override;
  // The colour changed: the list tells the lines.
  void PartChanged(TObject* part, TPartChange change) override;

private:
  std::unique_ptr<TGLColor> color_;
};

// The marker drawn at each node.
enum TLineNodesAspect : unsigned char { lnaInvisible, lnaAxes, lnaCube, lnaDodecahedron };

class TGLNodedLines : public TGLLineBase {
  KV_CLASS(TGLNodedLines)
public:
  // No nodes, node colour blue, axes markers of size 1.
  explicit TGLNodedLines(TComponent* owner = nullptr);
  ~TGLNodedLines() override;

  // The nodes (TGLLinesNode items); any change of the list or of a node invalidates the geometry.
  TGLNodes* Nodes() const { return nodes_.get(); }
  // Replaces the nodes by copies of the given ones, then invalidates.
  void SetNodes(const TGLNodes* nodes);
  // A new node at (x, y, z) in the current node colour.
  TGLLinesNode* AddNode(float x, float y, float z);
  TGLLinesNode* NodeAt(int i) const { return static_cast<TGLLinesNode*>(nodes_->NodeAt(i)); }
  // The colour new nodes take. A change recolours every node that still had the previous one.
  TGLColor* NodeColor() const { return nodeColor_.get(); }
  void SetNodeColor(const TGLColor* color);
  TLineNodesAspect NodesAspect() const { return nodesAspect_; }
  void SetNodesAspect(TLineNodesAspect aspect);
  // Edge of the markers; writes of 0 or less store 1. Always invalidates.
  float NodeSize() const { return nodeSize_; }
  void SetNodeSize(float size);
  // True when the node's colour differs from the node colour (only then is it streamed).
  bool IsNodeColorStored(const TGLLinesNode& node) const;

  // Nodes, aspect, node colour and size, then the line settings.
  void Assign(const TPersistent* source) override;
  // The largest absolute node coordinate on each axis; zero without nodes.
  TVector4f HalfExtentsUnscaled() override;
  // The node list's changes invalidate the geometry.
  void PartChanged(TObject* part, TPartChange change) override;

protected:
  // The marker of one node at (x, y, z), in `color`.
  void DrawNode(TRenderContextInfo& rci, const TVector4f& color, float x, float y, float z);
  // Every node's marker with blending and without textures; nothing with lnaInvisible.
  void DrawNodes(TRenderContextInfo& rci);

private:
  void NodeColorChanged();

  std::unique_ptr<TGLNodes> nodes_;
  std::unique_ptr<TGLColor> nodeColor_;
  TVector4f oldNodeColor_;
  TLineNodesAspect nodesAspect_ = lnaAxes;
  float nodeSize_ = 1;
};

}  // namespace kv

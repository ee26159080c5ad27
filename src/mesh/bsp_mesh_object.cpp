// BSP tree nodes and the BSP mesh object: the tree walks and drawing by cluster.
#include "mesh/bsp_mesh_object.h"

#include <utility>

#include "core/gl/render_context_info.h"
#include "core/material/material_library.h"
#include "mesh/base_mesh.h"
#include "platform/assertion.h"

namespace kv {

KV_REGISTER_CLASS(TFGBSPNode, TFGVertexIndexList)
KV_REGISTER_CLASS(TBSPMeshObject, TMeshObject)

bool TFGBSPNode::InFront(const TAffineVector3f& p) const {
  const TVector4f& n = dividingPlane_;
  return n.x * p.x + n.y * p.y + n.z * p.z - n.w >= 0;
}

TBSPMeshObject::TBSPMeshObject() { SetMode(moFaceGroups); }

TBSPMeshObject::TBSPMeshObject(TMeshObjectList* owner) : TMeshObject(owner) { SetMode(moFaceGroups); }

TFGBSPNode* TBSPMeshObject::Node(int i) const {
  if (i < 0 || i >= FaceGroups().Count()) return nullptr;
  return dynamic_cast<TFGBSPNode*>(FaceGroups().FaceGroupAt(i));
}

std::vector<TFGBSPNode*> TBSPMeshObject::NodesInDrawOrder(const TAffineVector3f& camera) const {
  KV_ASSERT_MSG(drawOrder_ <= bdoFrontToBack, "Assertion failure");
  std::vector<TFGBSPNode*> out;
  std::vector<bool> reached(size_t(FaceGroups().Count()));
  // An in-order walk with a stack of its own, as maps make deep trees: a node met the first time
  // stacks its second subtree, itself to be listed, then its first subtree on top.
  struct TStep {
    int index;
    bool list;  // list the node now (its first subtree is done)
  };
  std::vector<TStep> stack{{0, false}};
  while (!stack.empty()) {
    const TStep step = stack.back();
    stack.pop_back();
    TFGBSPNode* node = Node(step.index);
    if (!node) continue;
    if (step.list) {
      if (node->VertexIndices().Count() > 0) out.push_back(node);
      continue;
    }
    if (reached[size_t(step.index)]) continue;
    reached[size_t(step.index)] = true;
    int first = node->FrontChild(), second = node->BackChild();
    // Back to front lists the side away from the camera first, front to back the camera's side.
    const bool swap = drawOrder_ == bdoBackToFront  ? node->InFront(camera)
                      : drawOrder_ == bdoFrontToBack ? !node->InFront(camera)
                                                     : false;
    if (swap) std::swap(first, second);
    if (second > 0) stack.push_back({second, false});
    stack.push_back({step.index, true});
    if (first > 0) stack.push_back({first, false});
  }
  return out;
}

const TFGBSPNode* TBSPMeshObject::CameraLeaf(const TAffineVector3f& camera) const {
  const TFGBSPNode* node = Node(0);
  // A walk down a tree takes at most one step per node; more means the children loop.
  for (int steps = 0; node && steps < FaceGroups().Count(); ++steps) {
    if (node->VertexIndices().Count() > 0) return node;
    const int child = node->InFront(camera) ? node->FrontChild() : node->BackChild();
    if (child <= 0) return nullptr;
    node = Node(child);
  }
  return nullptr;
}

void TBSPMeshObject::DrawMesh(TRenderContextInfo& rci) {
  if (Mode() != moFaceGroups) {
    TMeshObject::DrawMesh(rci);
    return;
  }
  if (FaceGroups().Count() == 0) return;
  TVector4f eye = rci.cameraPosition;
  eye.w = 1;
  if (TGLBaseMesh* mesh = Owner() ? Owner()->Owner() : nullptr) eye = mesh->WorldToLocal(eye);
  const TAffineVector3f camera{eye.x, eye.y, eye.z};
  const std::vector<TFGBSPNode*> nodes = NodesInDrawOrder(camera);
  const TFGBSPNode* leaf = cullByCluster_ ? CameraLeaf(camera) : nullptr;
  // Nodes whose cluster, or the camera's, is none the visibility knows are drawn.
  auto visible = [&](const TFGBSPNode* node) {
    if (!leaf) return true;
    const int from = leaf->ClusterIndex(), to = node->ClusterIndex();
    return !visibilityBits_.HasCluster(from) || !visibilityBits_.HasCluster(to) || visibilityBits_.CanSee(from, to);
  };
  TGLMaterialLibrary* library = rci.meshMaterialLibrary;
  auto materialOf = [&](const TFGBSPNode* node) { return library ? node->MaterialCache() : nullptr; };
  const size_t count = nodes.size();
  for (size_t i = 0; i < count;) {
    if (!visible(nodes[i])) {
      ++i;
      continue;
    }
    // A run: the following visible nodes of the same material (or of none).
    TGLLibMaterial* material = materialOf(nodes[i]);
    size_t end = i + 1;
    while (end < count && materialOf(nodes[end]) == material && visible(nodes[end])) ++end;
    if (material) material->PrepareRender(rci);
    do {
      for (size_t j = i; j < end; ++j) nodes[j]->DrawGroup(rci);
    } while (material && material->FinishRender(rci));
    i = end;
  }
  if (library) RestoreBufferFaceCulling(rci);
  ReleaseArrays(rci);
}

}  // namespace kv

// BSP tree nodes and the BSP mesh object: the tree walks and drawing by cluster.
#include "mesh/bsp_mesh_object.h"

#include <cstring>
#include <utility>

#include "core/gl/render_context_info.h"
#include "core/material/material_library.h"
#include "core/persist/binary_archive.h"
#include "core/persist/value_lists.h"
#include "mesh/base_mesh.h"
#include "platform/assertion.h"
#include "platform/text_utils.h"

namespace kv {

KV_REGISTER_CLASS(TFGBSPNode, TFGVertexIndexList)
KV_REGISTER_CLASS(TBSPMeshObject, TMeshObject)

namespace {

// Opens the block of BSP data after `item`'s usual data and returns its version (up to `newest`);
// -1 when the archive has no block. Inside an archived list an item is followed by the next one's
// class, a nil item or the list's end, never by a list: the block can be told from its absence.
int ReadBlockStart(TVirtualReader& reader, const TPersistentObject& item, int newest) {
  if (reader.Stream().Remaining() == 0 || reader.NextValueType() != vaList) return -1;
  reader.ReadListBegin();
  const int version = reader.ReadInteger();
  if (version < 0 || version > newest) item.RaiseUnknownArchiveVersion(version);
  return version;
}

}  // namespace

void TFGBSPNode::WriteToArchive(TVirtualWriter& writer) const {
  TFGVertexIndexList::WriteToArchive(writer);
  writer.WriteListBegin();
  writer.WriteInteger(1);  // version
  for (float value : {dividingPlane_.x, dividingPlane_.y, dividingPlane_.z, dividingPlane_.w}) writer.WriteFloat(value);
  writer.WriteInteger(frontChild_);
  writer.WriteInteger(backChild_);
  writer.WriteInteger(clusterIndex_);
  writer.WriteInteger(faceNode_);
  writer.WriteListEnd();
}

void TFGBSPNode::ReadFromArchive(TVirtualReader& reader) {
  TFGVertexIndexList::ReadFromArchive(reader);
  const int version = ReadBlockStart(reader, *this, 1);
  if (version < 0) return;
  float plane[4];
  for (float& value : plane) value = float(reader.ReadFloat());
  dividingPlane_ = {plane[0], plane[1], plane[2], plane[3]};
  // Children outside the face groups are not followed by the walks: any index is safe.
  frontChild_ = reader.ReadInteger();
  backChild_ = reader.ReadInteger();
  clusterIndex_ = reader.ReadInteger();
  // Like the children, a face node the walks cannot find is not drawn.
  faceNode_ = version >= 1 ? reader.ReadInteger() : -1;
  reader.ReadListEnd();
}

bool TFGBSPNode::InFront(const TAffineVector3f& p) const {
  const TVector4f& n = dividingPlane_;
  return n.x * p.x + n.y * p.y + n.z * p.z - n.w >= 0;
}

TBSPMeshObject::TBSPMeshObject() { SetMode(moFaceGroups); }

TBSPMeshObject::TBSPMeshObject(TMeshObjectList* owner) : TMeshObject(owner) { SetMode(moFaceGroups); }

void TBSPMeshObject::WriteToArchive(TVirtualWriter& writer) const {
  TMeshObject::WriteToArchive(writer);
  writer.WriteListBegin();
  writer.WriteInteger(0);  // version
  writer.WriteInteger(drawOrder_);
  writer.WriteBoolean(cullByCluster_);
  writer.WriteInteger(visibilityBits_.ClusterTotal());
  TByteList bits;
  bits.AppendZeroed(int(visibilityBits_.Bits().size()));
  if (bits.Count() > 0) std::memcpy(bits.List(), visibilityBits_.Bits().data(), size_t(bits.Count()));
  bits.WriteToArchive(writer);
  writer.WriteListEnd();
}

void TBSPMeshObject::ReadFromArchive(TVirtualReader& reader) {
  TMeshObject::ReadFromArchive(reader);
  if (ReadBlockStart(reader, *this, 0) < 0) return;
  const int order = reader.ReadInteger();
  if (order < bdoNone || order > bdoFrontToBack) throw EReadError(Format("Invalid BSP draw order %d", order));
  const bool cull = reader.ReadBoolean();
  const int clusters = reader.ReadInteger();
  TByteList bits;  // its reading checks the count against the data left
  bits.ReadFromArchive(reader);
  if (clusters < 0 || int64_t(clusters) * (clusters / 8 + 2) != bits.Count())
    throw EReadError(Format("BSP visibility of %d clusters with %d bytes", clusters, bits.Count()));
  reader.ReadListEnd();
  drawOrder_ = uint8_t(order);
  cullByCluster_ = cull;
  visibilityBits_ = TBSPClusterVisibility();
  visibilityBits_.LoadBits(bits.List(), clusters);
}

TFGBSPNode* TBSPMeshObject::Node(int i) const {
  if (i < 0 || i >= FaceGroups().Count()) return nullptr;
  return dynamic_cast<TFGBSPNode*>(FaceGroups().FaceGroupAt(i));
}

std::vector<TFGBSPNode*> TBSPMeshObject::NodesInDrawOrder(const TAffineVector3f& camera) const {
  std::vector<TFGBSPNode*> out;
  for (int index : NodeIndicesInDrawOrder(camera)) out.push_back(Node(index));
  return out;
}

std::vector<int> TBSPMeshObject::NodeIndicesInDrawOrder(const TAffineVector3f& camera) const {
  KV_ASSERT_MSG(drawOrder_ <= bdoFrontToBack, "Assertion failure");
  std::vector<int> out;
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
      if (node->ListsFace()) out.push_back(step.index);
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
    if (node->ListsFace()) return node;
    const int child = node->InFront(camera) ? node->FrontChild() : node->BackChild();
    if (child <= 0) return nullptr;
    node = Node(child);
  }
  return nullptr;
}

std::vector<TFGBSPNode*> TBSPMeshObject::FacesToDraw(const TAffineVector3f& camera) const {
  const std::vector<int> listing = NodeIndicesInDrawOrder(camera);
  const TFGBSPNode* leaf = cullByCluster_ ? CameraLeaf(camera) : nullptr;
  // Nodes whose cluster, or the camera's, is none the visibility knows are drawn.
  auto visible = [&](const TFGBSPNode* node) {
    if (!leaf) return true;
    const int from = leaf->ClusterIndex(), to = node->ClusterIndex();
    return !visibilityBits_.HasCluster(from) || !visibilityBits_.HasCluster(to) || visibilityBits_.CanSee(from, to);
  };
  // This frame's marks: a face is drawn where it is first listed, and once.
  std::vector<bool> drawn(size_t(FaceGroups().Count()), false);
  std::vector<TFGBSPNode*> out;
  for (int index : listing) {
    const TFGBSPNode* node = Node(index);
    if (!visible(node)) continue;
    const int holder = node->FaceNode() >= 0 ? node->FaceNode() : index;
    TFGBSPNode* face = Node(holder);
    if (!face || face->VertexIndices().Count() == 0 || drawn[size_t(holder)]) continue;
    drawn[size_t(holder)] = true;
    out.push_back(face);
  }
  return out;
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
  const std::vector<TFGBSPNode*> nodes = FacesToDraw(camera);
  TGLMaterialLibrary* library = rci.meshMaterialLibrary;
  auto materialOf = [&](const TFGBSPNode* node) { return library ? node->MaterialCache() : nullptr; };
  const size_t count = nodes.size();
  for (size_t i = 0; i < count;) {
    // A run: the following nodes of the same material (or of none).
    TGLLibMaterial* material = materialOf(nodes[i]);
    size_t end = i + 1;
    while (end < count && materialOf(nodes[end]) == material) ++end;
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

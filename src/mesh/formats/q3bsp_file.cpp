// BSP maps: shader materials, lightmaps, vertices, the tree as face groups and the visibility.
#include "mesh/formats/q3bsp_file.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/image/bitmap32.h"
#include "core/image/graphics.h"
#include "core/material/material_library.h"
#include "core/material/texture.h"
#include "mesh/base_mesh.h"
#include "mesh/bsp_mesh_object.h"
#include "mesh/formats/q3_bsp.h"
#include "platform/assertion.h"
#include "platform/content_path.h"
#include "platform/text_utils.h"

namespace kv {

KV_REGISTER_CLASS(TGLQ3BSPVectorFile, TVectorFile)

namespace {

constexpr float kLightmapBrightness = 2.0f;
constexpr float kLightmapGamma = 2.5f;

[[noreturn]] void FailBSP(const std::string& message) { throw EReadError("Q3BSP: " + message); }

// The game file of that name, nullopt when there is none (a name leaving the game folder is none).
std::optional<std::string> GameFile(const TContentPathResolver& paths, const std::string& name) {
  try {
    return paths.TryResolve(name);
  } catch (const EInvalidContentPath&) {
    return std::nullopt;
  }
}

// The image of a shader: the name itself when it has an extension, else the name with ".bmp",
// ".jpg" or ".tga", else those with the part of the name after its last separator.
std::optional<std::string> ShaderImage(const TContentPathResolver& paths, const std::string& name) {
  if (name.find('.') != std::string::npos) return GameFile(paths, name);
  const size_t slash = name.find_last_of("\\/");
  for (const std::string& base : {name, slash == std::string::npos ? std::string() : name.substr(slash + 1)}) {
    if (base.empty()) continue;
    for (const char* extension : {".bmp", ".jpg", ".tga"})
      if (std::optional<std::string> path = GameFile(paths, base + extension)) return path;
  }
  return std::nullopt;
}

void AddShaderMaterials(const TQ3BSP& bsp, TGLMaterialLibrary& library, const TContentPathResolver& paths) {
  for (const std::string& shader : bsp.Shaders) {
    const std::string name = Trim(shader);
    if (library.Materials()->FindByName(name)) continue;
    const std::optional<std::string> image = ShaderImage(paths, name);
    library.NewTextureMaterialFromFile(name, image.value_or(""))->Material()->Texture()->SetTextureMode(tmModulate);
  }
}

void AddLightmaps(const TQ3BSP& bsp, TGLMaterialLibrary& library) {
  constexpr int size = TQ3BSP::kLightmapSize;
  TBitmap bitmap(size, size, TPixelFormat::pf24bit);  // one bitmap serves every lightmap
  std::vector<uint8_t> texels(TQ3BSP::kLightmapBytes);
  for (int n = 0; n < bsp.LightmapCount(); ++n) {
    std::memcpy(texels.data(), bsp.Lightmap(n), texels.size());
    if (kLightmapBrightness != 1) ApplyBrightnessToRGB24(texels.data(), size * size, kLightmapBrightness);
    if (kLightmapGamma != 1) ApplyGammaToRGB24(texels.data(), size * size, kLightmapGamma);
    for (int row = 0; row < size; ++row) {
      const uint8_t* from = texels.data() + size_t(row) * size * 3;
      uint8_t* to = bitmap.ScanLine(size - 1 - row);
      for (int x = 0; x < size; ++x) {  // the bitmap holds blue, green, red
        to[3 * x] = from[3 * x + 2];
        to[3 * x + 1] = from[3 * x + 1];
        to[3 * x + 2] = from[3 * x];
      }
    }
    TGLTexture* texture = library.NewTextureMaterialFromGraphic(std::to_string(n), &bitmap)->Material()->Texture();
    texture->SetMinFilter(miLinear);
    texture->SetTextureWrap(twNone);
    texture->SetTextureFormat(tfRGB);
  }
}

void AddVertices(const TQ3BSP& bsp, TMeshObject& object, bool lightmaps) {
  const int count = int(bsp.Vertices.size());
  object.Vertices().SetCapacity(count);
  object.Normals().SetCapacity(count);
  object.TexCoords().SetCapacity(count);
  if (lightmaps) object.LightmapTexCoords().SetCapacity(count);
  for (const TQ3BSPVertex& v : bsp.Vertices) {
    object.Vertices().AppendVector(v.Position);
    object.Normals().AppendVector(v.Normal);
    object.TexCoords().AppendXYZ(v.TexCoord.s, 1 - v.TexCoord.t, 0);
    if (lightmaps) object.LightmapTexCoords().AppendST(v.LightmapCoord.s, v.LightmapCoord.t);
  }
}

// A node of the tree while it is built and pruned, before it becomes a face group.
struct TBuildNode {
  TVector4f Plane{0, 0, 0, 0};
  int Front = 0, Back = 0;  // node indices, 0 for none
  int Cluster = 0;
  const TQ3BSPFace* Face = nullptr;
  int FaceNode = -1;  // the node holding the face, when another leaf listed it first
  bool Removed = false;
};

// The tree of the map's nodes, its leaves and the polygon faces chained under each leaf.
class TBSPTreeBuilder {
public:
  TBSPTreeBuilder(const TQ3BSP& bsp, size_t byteBudget) : bsp_(bsp), cornerBudget_(byteBudget) {}

  std::vector<TBuildNode> Build() {
    const int nodes = int(bsp_.Nodes.size()), leaves = int(bsp_.Leaves.size());
    tree_.resize(size_t(nodes) + size_t(leaves));
    parentOf_.assign(tree_.size(), -1);
    holderOf_.assign(bsp_.Faces.size(), -1);
    for (int i = 0; i < nodes; ++i) AddNode(i);
    for (int i = 0; i < leaves; ++i) AddLeafFaces(i);
    Prune();
    return Packed();
  }

private:
  void AddNode(int i) {
    const TQ3BSPNode& node = bsp_.Nodes[size_t(i)];
    if (node.Plane < 0 || size_t(node.Plane) >= bsp_.Planes.size())
      FailBSP(Format("node %d: plane %d, the file has %zu planes", i, node.Plane, bsp_.Planes.size()));
    const TQ3BSPPlane& plane = bsp_.Planes[size_t(node.Plane)];
    TBuildNode& out = tree_[size_t(i)];
    out.Plane = {plane.Normal.x, plane.Normal.y, plane.Normal.z, plane.Distance};
    out.Front = Child(i, node.Front);
    out.Back = Child(i, node.Back);
  }

  // The face-group index of a child (leaves after the nodes). Each node has one parent at most,
  // so walking the tree from its root meets every node once.
  int Child(int parent, int32_t child) {
    const int64_t nodes = int64_t(bsp_.Nodes.size());
    const int64_t index = child >= 0 ? child : nodes - (int64_t(child) + 1);
    KV_ASSERT_MSG(index > 0 && index < int64_t(tree_.size()), "Assertion failure");
    int& known = parentOf_[size_t(index)];
    if (known >= 0) FailBSP(Format("node %d: its child %d is a child of node %d too", parent, child, known));
    known = parent;
    return int(index);
  }

  // The face numbers of a leaf come from the leaf-face table, or straight from its entries in a
  // map without that table; its list ends at the first number that names no face. A face is held
  // by the first node that lists it: a leaf listing it later names that node, so every face is
  // stored, counted and drawn once however many leaves list it.
  void AddLeafFaces(int i) {
    const TQ3BSPLeaf& leaf = bsp_.Leaves[size_t(i)];
    const bool table = !bsp_.LeafFaces.empty();
    const size_t leafNode = bsp_.Nodes.size() + size_t(i);
    int last = -1;  // the node that holds the leaf's previous face
    for (int64_t k = 0; k < leaf.LeafFaceCount; ++k) {
      const int64_t entry = int64_t(leaf.FirstLeafFace) + k;
      if (table && (entry < 0 || entry >= int64_t(bsp_.LeafFaces.size()))) break;
      const int64_t number = table ? bsp_.LeafFaces[size_t(entry)] : entry;
      if (number < 0 || number >= int64_t(bsp_.Faces.size())) break;
      const TQ3BSPFace& face = bsp_.Faces[size_t(number)];
      if (face.Type != q3ftPolygon || face.VertexCount == 0) continue;
      int& holder = holderOf_[size_t(number)];
      if (holder < 0) CheckFace(face, int(number));
      size_t at = leafNode;
      if (last >= 0) {
        at = tree_.size();
        tree_.emplace_back();
        parentOf_.push_back(last);
        tree_[size_t(last)].Front = int(at);
      }
      if (holder < 0) {
        tree_[at].Face = &face;
        holder = int(at);
      } else {
        tree_[at].FaceNode = holder;
      }
      tree_[at].Cluster = leaf.Cluster;
      last = int(at);
    }
  }

  // A polygon's vertices lie in the vertex records, and all the fans together stay within the
  // file's size in corners: faces claiming the same vertices over and over cannot make index lists
  // far larger than the file.
  void CheckFace(const TQ3BSPFace& face, int number) {
    const int64_t vertices = int64_t(bsp_.Vertices.size());
    if (face.FirstVertex < 0 || face.VertexCount < 0 || int64_t(face.FirstVertex) + face.VertexCount > vertices)
      FailBSP(Format("face %d: %d vertices from vertex %d, the file has %lld", number, face.VertexCount,
                     face.FirstVertex, (long long)vertices));
    corners_ += uint64_t(face.VertexCount);
    if (corners_ > cornerBudget_)
      FailBSP(Format("the leaves list faces of %llu corners, more than the file's %zu bytes could hold",
                     (unsigned long long)corners_, cornerBudget_));
  }

  // Nodes with neither children nor faces go, and with them parents left so; a parent is looked
  // at again whenever it loses a child.
  void Prune() {
    for (size_t i = 0; i < tree_.size(); ++i)
      for (int at = int(i); at >= 0 && !tree_[size_t(at)].Removed;) {
        TBuildNode& node = tree_[size_t(at)];
        if (node.Front && tree_[size_t(node.Front)].Removed) node.Front = 0;
        if (node.Back && tree_[size_t(node.Back)].Removed) node.Back = 0;
        if (node.Front || node.Back || node.Face || node.FaceNode >= 0) break;
        node.Removed = true;
        at = parentOf_[size_t(at)];
      }
  }

  // The surviving nodes in their order, children renumbered.
  std::vector<TBuildNode> Packed() const {
    std::vector<int> newIndex(tree_.size(), 0);
    std::vector<TBuildNode> out;
    for (size_t i = 0; i < tree_.size(); ++i)
      if (!tree_[i].Removed) {
        newIndex[i] = int(out.size());
        out.push_back(tree_[i]);
      }
    // A face's holder has the face and is never removed.
    for (TBuildNode& node : out) {
      node.Front = newIndex[size_t(node.Front)];
      node.Back = newIndex[size_t(node.Back)];
      if (node.FaceNode >= 0) node.FaceNode = newIndex[size_t(node.FaceNode)];
    }
    return out;
  }

  const TQ3BSP& bsp_;
  std::vector<TBuildNode> tree_;
  std::vector<int> parentOf_;
  std::vector<int> holderOf_;  // per face number, the node holding it; -1 before it is listed
  uint64_t corners_ = 0;
  size_t cornerBudget_;
};

void AddNodes(const TQ3BSP& bsp, const std::vector<TBuildNode>& tree, TBSPMeshObject& object, int lightmapCount) {
  for (const TBuildNode& built : tree) {
    auto* node = new TFGBSPNode(&object.FaceGroups());
    node->SetDividingPlane(built.Plane);
    node->SetFrontChild(built.Front);
    node->SetBackChild(built.Back);
    node->SetClusterIndex(built.Cluster);
    node->SetFaceNode(built.FaceNode);
    if (!built.Face) continue;
    const TQ3BSPFace& face = *built.Face;
    if (face.Shader >= 0 && size_t(face.Shader) < bsp.Shaders.size()) node->SetMaterialName(Trim(bsp.Shaders[size_t(face.Shader)]));
    // A lightmap the file does not have would fail when drawn: the face goes without.
    if (lightmapCount >= 0) node->SetLightmapIndex(face.Lightmap < lightmapCount ? face.Lightmap : -1);
    node->SetMode(fgTriangleFan);
    TIntegerList& indices = node->VertexIndices();
    indices.SetCapacity(face.VertexCount);
    indices.AppendValue(face.FirstVertex);
    for (int v = face.FirstVertex + face.VertexCount - 1; v > face.FirstVertex; --v) indices.AppendValue(v);
  }
}

// The file's rows laid out at the visibility's own row size: the file's may be shorter, so each
// row is copied to its place and the rest of it left clear.
void LoadVisibility(const TQ3BSP& bsp, TBSPClusterVisibility& visibility) {
  if (bsp.ClusterCount <= 0) return;
  const size_t rowBytes = size_t(bsp.ClusterCount / 8 + 2);
  const size_t copied = std::min(rowBytes, size_t(bsp.ClusterBytes));
  std::vector<uint8_t> block(size_t(bsp.ClusterCount) * rowBytes, 0);
  for (int a = 0; a < bsp.ClusterCount; ++a)
    if (copied) std::memcpy(block.data() + size_t(a) * rowBytes, bsp.VisibilityRow(a), copied);
  visibility.LoadBits(block.data(), bsp.ClusterCount);
}

}  // namespace

void TGLQ3BSPVectorFile::LoadDataFromStream(TStream& stream) {
  TQ3BSP bsp;
  bsp.LoadFromStream(stream);
  TGLBaseMesh& mesh = *Owner();
  auto* object = new TBSPMeshObject(&mesh.MeshObjects());
  if (TGLMaterialLibrary* library = mesh.MaterialLibrary()) AddShaderMaterials(bsp, *library, mesh.ContentPaths());
  TGLMaterialLibrary* lightmaps = mesh.LightmapLibrary();
  if (lightmaps) AddLightmaps(bsp, *lightmaps);
  AddVertices(bsp, *object, lightmaps != nullptr);
  const std::vector<TBuildNode> tree = TBSPTreeBuilder(bsp, bsp.FileSize).Build();
  AddNodes(bsp, tree, *object, lightmaps ? bsp.LightmapCount() : -1);
  LoadVisibility(bsp, object->VisibilityBits());
}

}  // namespace kv

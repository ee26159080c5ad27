// Reading Blitz 3D chunked model files.
#include "mesh/formats/b3d_file.h"

#include <algorithm>
#include <cmath>

#include "core/material/lib_material.h"
#include "core/material/material.h"
#include "core/material/material_library.h"
#include "core/material/texture.h"
#include "core/math/matrix_geometry.h"
#include "core/math/quaternion.h"
#include "core/math/vector_geometry.h"
#include "mesh/base_mesh.h"
#include "mesh/face_group.h"
#include "mesh/formats/binary_fields.h"
#include "mesh/formats/skeleton_building.h"
#include "platform/text_utils.h"

namespace kv {

// Loads a Blitz 3D model into the owner's mesh in two stages. The parser walks the nested chunks
// into a TFileB3D, keeping vertices and indices as raw records, and checks the texture, brush and
// vertex numbers once the chunks they point into are read. The builder then turns brushes into
// library materials and light maps, and nodes with a mesh into mesh objects. It indexes without
// further checks, so it must run only on data that parsed completely. Brushes come before nodes,
// because face groups pick up the light-map numbers found for the brushes.
KV_CLASS_IMPL(TGLB3DVectorFile, TVectorFile)

namespace {

// Nodes nest by chunks of a few bytes each; deeper trees than this are refused rather than read by
// a recursion as deep as the file is long.
constexpr int kMaxB3DNodeDepth = 256;
constexpr size_t kMaxNameBytes = 255;

// Also handed to the byte reader as its failure handler, so its errors carry the same "B3D" label
// as the checks made here.
[[noreturn]] void FailB3D(const std::string& message) { FailModelData("B3D", message); }

// End has been checked against the enclosing content, so it can serve both as the limit for nested
// reads and as the place to resume from.
struct TChunk {
  std::string Tag;  // upper case
  size_t End;       // absolute end of the content
};

// Each Read method gets the absolute end of its own chunk and checks fixed-size records with Need
// before reading them. Methods may stop short of that end, since the calling loop seeks to it
// afterwards.
class TB3DParser {
public:
  TB3DParser(TFileB3D& file, TByteReader& r) : file_(file), r_(r) {}

  void Parse() {
    // The limit starts as the whole input and shrinks to the BB3D content once that header is met.
    // The `continue` skips the seek below, so the loop goes on inside that chunk instead of
    // stepping over it; bytes after it are not read.
    size_t end = r_.Size();
    while (r_.Position() < end) {
      const TChunk chunk = ReadChunk(end);
      if (chunk.Tag == "BB3D") {
        r_.Skip(4);  // version, not checked
        end = chunk.End;
        continue;
      }
      if (chunk.Tag == "TEXS") {
        ReadTextures(chunk.End);
      } else if (chunk.Tag == "BRUS") {
        ReadBrushes(chunk.End);
      } else if (chunk.Tag == "NODE" && !file_.Root) {
        // Only the first top-level node becomes the root; later ones are passed over by the seek.
        file_.Root = ReadNode(chunk.End, 0);
      }
      // Steps over chunks with other tags and over anything a reader left unread, so the next
      // header is read from the right place.
      r_.Seek(chunk.End);
    }
    // Waits until all chunks are read, because brushes may come before the textures they name, and
    // nodes before their brushes.
    CheckIds();
  }

private:
  // A chunk header; its content must lie inside the enclosing content ending at `end`.
  TChunk ReadChunk(size_t end) {
    // The subtraction is unsigned, so the position must not be past `end`; the calling loops
    // ensure this by testing Position() < end first.
    if (end - r_.Position() < 8) FailB3D("B3D data truncated (a chunk header is cut off)");
    TChunk chunk{UpperCase(ReadFixedName(r_, 4)), 0};
    const int32_t length = r_.I32();
    // The sign is tested before the cast, as a negative length would turn into a huge size.
    // Comparing with the bytes left, rather than adding to the position, cannot overflow.
    if (length < 0 || size_t(length) > end - r_.Position())
      FailB3D(Format("B3D data truncated (chunk '%s' of %d bytes runs past its end)", chunk.Tag.c_str(), length));
    chunk.End = r_.Position() + size_t(length);
    return chunk;
  }

  void Need(size_t bytes, size_t end) {
    if (bytes > end - r_.Position()) FailB3D("B3D data truncated (a record runs past its chunk)");
  }

  // Bytes up to and including a zero byte, at most 255 of them.
  std::string ReadName(size_t end) {
    std::string name;
    // A name that reaches 255 characters ends there without reading a zero byte, so the next field
    // starts at the byte that follows.
    while (name.size() < kMaxNameBytes) {
      Need(1, end);
      const char c = char(r_.U8());
      if (!c) break;
      name.push_back(c);
    }
    return name;
  }

  void ReadTextures(size_t end) {
    while (r_.Position() < end) {
      TB3DTexture t;
      t.FileName = ReadName(end);
      // Two integers and five floats, 7 x 4 = 28 bytes. The comma expressions below run left to
      // right, which keeps the reads in file order.
      Need(28, end);
      t.Flags = r_.I32(), t.Blend = r_.I32();
      t.X = ReadFloat(r_), t.Y = ReadFloat(r_), t.ScaleX = ReadFloat(r_), t.ScaleY = ReadFloat(r_);
      t.Rotation = ReadFloat(r_);
      file_.Textures.push_back(std::move(t));
    }
  }

  void ReadBrushes(size_t end) {
    // Less than a 4-byte count and one byte of a name holds no brush, so the chunk is passed over
    // without an error.
    if (end - r_.Position() < 5) return;
    const int32_t declared = r_.I32();
    // One count serves every brush of the chunk: each record has this many id slots, and unused
    // slots hold negative ids.
    const int textureCount = CheckedRecordCount(r_, declared, 4, end - r_.Position(), "brush texture");
    while (r_.Position() < end) {
      TB3DMaterial b;
      b.Name = ReadName(end);
      // Five floats and two integers make 28 bytes, then 4 per texture id; with 3 ids that is 40
      // bytes after the name.
      Need(28 + size_t(textureCount) * 4, end);
      b.Red = ReadFloat(r_), b.Green = ReadFloat(r_), b.Blue = ReadFloat(r_), b.Alpha = ReadFloat(r_);
      b.Shininess = ReadFloat(r_);
      b.Blend = r_.I32(), b.Fx = r_.I32();
      b.TextureIds.resize(size_t(textureCount));
      for (int32_t& id : b.TextureIds) id = r_.I32();
      file_.Brushes.push_back(std::move(b));
    }
  }

  std::unique_ptr<TB3DNode> ReadNode(size_t end, int depth) {
    // The root has depth 0, so depths 0 to 255 are accepted and a node at depth 256 is refused.
    if (depth >= kMaxB3DNodeDepth) FailB3D(Format("nodes nested deeper than %d levels", kMaxB3DNodeDepth));
    auto node = std::make_unique<TB3DNode>();
    node->Depth = depth;
    node->Name = ReadName(end);
    // Ten floats: position, scale and a rotation whose W comes first in the file.
    Need(40, end);
    node->Position = ReadVector(r_);
    node->Scale = ReadVector(r_);
    node->RotationW = ReadFloat(r_), node->RotationX = ReadFloat(r_), node->RotationY = ReadFloat(r_);
    node->RotationZ = ReadFloat(r_);
    while (r_.Position() < end) {
      const TChunk chunk = ReadChunk(end);
      if (chunk.Tag == "NODE") {
        node->Children.push_back(ReadNode(chunk.End, depth + 1));
      } else if (chunk.Tag == "MESH") {
        // A node holds one mesh, so a further MESH chunk in the same node replaces the earlier
        // one.
        node->Mesh = ReadMesh(chunk.End, node->Name);
      }
      r_.Seek(chunk.End);
    }
    return node;
  }

  TB3DMesh ReadMesh(size_t end, const std::string& nodeName) {
    TB3DMesh mesh;
    Need(4, end);
    mesh.BrushId = r_.I32();
    while (r_.Position() < end) {
      const TChunk chunk = ReadChunk(end);
      if (chunk.Tag == "VRTS") {
        // A second vertex chunk replaces the first, while triangle chunks add up, each with its
        // own brush.
        mesh.Vertices = ReadVertices(chunk.End);
      } else if (chunk.Tag == "TRIS") {
        mesh.TriangleLists.push_back(ReadTriangles(chunk.End));
      }
      r_.Seek(chunk.End);
    }
    // The vertex chunk may follow the triangles: indices are checked once the mesh is whole. A
    // negative index, taken as unsigned, is beyond every count.
    const size_t vertexCount = mesh.Vertices.Count;
    // AllBelow passes a good list in one test; the slower loop runs only to find the index to name
    // in the message. Without vertices, a list holding any index fails.
    for (const TB3DTriangles& list : mesh.TriangleLists) {
      if (AllBelow(list.Indices, list.IndexCount, uint32_t(vertexCount))) continue;
      for (size_t i = 0; i < list.IndexCount; ++i)
        if (const int32_t index = int32_t(U32At(list.Indices + 4 * i)); index < 0 || size_t(index) >= vertexCount)
          FailB3D(Format("mesh of node '%s' names vertex %d of %d", nodeName.c_str(), index, int(vertexCount)));
    }
    return mesh;
  }

  TB3DVertices ReadVertices(size_t end) {
    TB3DVertices v;
    Need(12, end);
    v.Flags = r_.I32(), v.SetCount = r_.I32(), v.SetSize = r_.I32();
    const uint64_t left = end - r_.Position();
    // Both factors are below 2^31, so the product times 4 stays under 2^64 and cannot wrap. The
    // limit also keeps the stride computed from them small.
    if (v.SetCount < 0 || v.SetSize < 0 || uint64_t(v.SetCount) * uint64_t(v.SetSize) * 4 > left)
      FailB3D(Format("vertex texture coordinates %d x %d exceed their chunk", v.SetCount, v.SetSize));
    const size_t coords = size_t(v.SetCount) * size_t(v.SetSize);
    // A position is always present; flag 1 adds a normal and flag 2 a colour. Flags 3 with one set
    // of 2 values gives 12 + 12 + 16 + 8 = 48 bytes. The stride is at least 12, so the division
    // below never meets zero.
    v.Stride = 12 + (v.Flags & 1 ? 12 : 0) + (v.Flags & 2 ? 16 : 0) + coords * 4;
    if (left % v.Stride) FailB3D("B3D data truncated (a vertex is cut off)");
    v.Count = left / v.Stride;
    v.Records = r_.Take(v.Count * v.Stride);
    return v;
  }

  TB3DTriangles ReadTriangles(size_t end) {
    TB3DTriangles list;
    Need(4, end);
    list.BrushId = r_.I32();
    list.IndexCount = (end - r_.Position()) / 4;  // a remainder of 1 to 3 bytes is passed over
    list.Indices = r_.Take(list.IndexCount * 4);
    return list;
  }

  void CheckBrushId(int32_t id, const std::string& where) const {
    // Widening to 64 bits keeps a negative id negative in the comparison, so it passes as "no
    // brush".
    if (id >= int64_t(file_.Brushes.size()))
      FailB3D(Format("%s names brush %d of %d", where.c_str(), id, int(file_.Brushes.size())));
  }

  // Brush and texture ids name entries that exist (-1 and below name none).
  void CheckIds() const {
    for (const TB3DMaterial& brush : file_.Brushes)
      for (int32_t id : brush.TextureIds)
        if (id >= int64_t(file_.Textures.size()))
          FailB3D(Format("brush '%s' names texture %d of %d", brush.Name.c_str(), id, int(file_.Textures.size())));
    // Uses its own stack instead of recursion. A file without a node puts a null root on it, which
    // the loop skips.
    std::vector<const TB3DNode*> pending{file_.Root.get()};
    while (!pending.empty()) {
      const TB3DNode* node = pending.back();
      pending.pop_back();
      if (!node) continue;
      if (node->Mesh)
        for (const TB3DTriangles& list : node->Mesh->TriangleLists) CheckBrushId(list.BrushId, "node '" + node->Name + "'");
      for (const auto& child : node->Children) pending.push_back(child.get());
    }
  }

  TFileB3D& file_;
  TByteReader& r_;
};

// A file name without its folders (either separator style).
std::string BareFileName(const std::string& name) {
  // "maps\wall.png" and "maps/wall.png" both give "wall.png". The colon also cuts off a drive, as
  // in "C:wall.png".
  const size_t slash = name.find_last_of("\\/:");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The texture file a brush names, found inside the game folder as given or, failing that, by its
// bare file name beside the model.
std::optional<std::string> TextureFile(const TVectorFile& file, const std::string& name) {
  if (auto found = ModelTextureFile(file, name)) return found;
  const std::string bare = BareFileName(name);
  // A name without folders was already tried above, so it is not looked up again.
  return bare == name ? std::nullopt : ModelTextureFile(file, bare);
}

void SetTexturePlacement(TGLLibMaterial& material, const TB3DTexture& texture) {
  const TGLCoordinates offset(nullptr, {texture.X, texture.Y, 0, 0}, csVector);
  const TGLCoordinates scale(nullptr, {texture.ScaleX, texture.ScaleY, 1, 0}, csVector);
  material.SetTextureOffset(&offset);
  material.SetTextureScale(&scale);
}

// Relies on the id checks made by the parser, and keeps references to the file object and the
// parsed data, which must outlive it.
class TB3DBuilder {
public:
  // The owner is dereferenced here, so the file object must have one before loading.
  TB3DBuilder(const TGLB3DVectorFile& file, TFileB3D& data) : file_(file), mesh_(*file.Owner()), data_(data) {}

  void Build() {
    // Every brush gets an entry before any material is made, because AddMaterial can return early
    // and AddMesh still reads the entry.
    lightmapIndex_.assign(data_.Brushes.size(), -1);
    for (size_t i = 0; i < data_.Brushes.size(); ++i) AddMaterial(int(i));
    mesh_.SetNormalsOrientation(mnoDefault);
    if (data_.Root) AddNode(*data_.Root, IdentityHmgMatrix);
  }

private:
  // Negative ids mean no texture. The upper bound is not tested here, as CheckIds has already
  // refused larger ids.
  const TB3DTexture* Texture(int32_t id) const { return id >= 0 ? &data_.Textures[size_t(id)] : nullptr; }

  void AddMaterial(int i) {
    const TB3DMaterial& brush = data_.Brushes[size_t(i)];
    const std::vector<int32_t>& ids = brush.TextureIds;
    const TB3DTexture* main = ids.empty() ? nullptr : Texture(ids[0]);
    const TB3DTexture* lightmap = nullptr;
    // The light map is the second texture, or the third when the second slot is empty: ids 4, -1,
    // 7 give main texture 4 and light map 7, while 4, 2, 7 give light map 2.
    if (ids.size() >= 2) lightmap = ids[1] >= 0 ? Texture(ids[1]) : ids.size() >= 3 ? Texture(ids[2]) : nullptr;
    TGLMaterialLibrary* library = mesh_.MaterialLibrary();
    // Without a material library the light map is skipped too, and the brush keeps its -1.
    if (!library) return;
    if (!library->Materials()->FindByName(brush.Name)) AddBrushMaterial(*library, brush, i, main);
    if (TGLMaterialLibrary* lightmaps = mesh_.LightmapLibrary(); lightmaps && lightmap)
      lightmapIndex_[size_t(i)] = LightmapMaterial(*lightmaps, *lightmap);
  }

  void AddBrushMaterial(TGLMaterialLibrary& library, const TB3DMaterial& brush, int i, const TB3DTexture* main) {
    // The brush number is appended, so brushes 0 and 2 both called "wall" become "wall0" and
    // "wall2". AddMesh builds the same name to refer to the material; change both together.
    const std::string name = brush.Name + std::to_string(i);
    const std::optional<std::string> path = main ? TextureFile(file_, main->FileName) : std::nullopt;
    TGLLibMaterial* material = nullptr;
    if (path) {
      material = library.NewTextureMaterialFromFile(name, *path, false);
    } else {
      material = library.Materials()->NewMaterial();
      material->SetName(name);
    }
    TGLMaterial& look = *material->Material();
    look.FrontProperties()->Diffuse()->SetColorVector({brush.Red, brush.Green, brush.Blue, brush.Alpha});
    // Rounding a NaN or a value too large for an int has no defined result, so non-finite input
    // becomes 0 and the rest is clamped to a range an int can hold. A shininess of 0.5 becomes 50.
    const float shininess = std::isfinite(brush.Shininess) ? std::clamp(brush.Shininess * 100, -1e9f, 1e9f) : 0.f;
    look.FrontProperties()->SetShininess(int(std::lround(shininess)));
    look.SetMaterialOptions(moNoLighting);
    const bool translucent = brush.Alpha != 1.0f;
    if (translucent || (main && main->Flags == 2)) {
      look.SetFaceCulling(fcNoCull);
      look.SetBlendingMode(bmTransparency);
    }
    if (!main) return;
    // Applies even when the image was not found, since it needs only the texture record.
    SetTexturePlacement(*material, *main);
    if (translucent) {
      TGLTexture& texture = *look.Texture();
      texture.SetImageAlpha(tiaAlphaFromIntensity);
      texture.SetTextureFormat(tfRGBA);
      texture.SetTextureMode(tmModulate);
    }
  }

  // The index in the light-map library of the material showing `texture`, made when missing.
  int LightmapMaterial(TGLMaterialLibrary& lightmaps, const TB3DTexture& texture) {
    // Textures are shared by file name: a later record with the same name reuses this material,
    // along with the offset and scale of the record that created it.
    TGLLibMaterial* material = lightmaps.Materials()->FindByName(texture.FileName);
    if (!material) {
      const std::optional<std::string> path = TextureFile(file_, texture.FileName);
      if (!path) return -1;
      // Uses whichever spelling located the image. If that was the bare name, a material may
      // already exist under it, hence the second search.
      const std::string name = ModelTextureFile(file_, texture.FileName) ? texture.FileName : BareFileName(texture.FileName);
      material = lightmaps.Materials()->FindByName(name);
      if (!material) {
        material = lightmaps.NewTextureMaterialFromFile(name, *path, false);
        material->Material()->Texture()->SetTextureMode(tmReplace);
        SetTexturePlacement(*material, texture);
      }
    }
    return lightmaps.Materials()->IndexOf(material);
  }

  // The node's own transform: the rotation as a direction transform, then scale and translation.
  static TMatrix NodeMatrix(const TB3DNode& node) {
    // x and y are exchanged here, and likewise in the scale, translation, vertices and normals;
    // changing one alone would pull the model apart.
    TQuaternion4f q{node.RotationY, node.RotationX, node.RotationZ, node.RotationW};
    TMatrix m = IdentityHmgMatrix;
    // A rotation of zero or non-finite length cannot be normalised, so the node keeps the identity
    // rotation.
    if (QuaternionLength(q) > 0 && std::isfinite(QuaternionLength(q))) {
      QuaternionNormalizeInPlace(q);
      m = QuaternionToRotationMatrix(q);
    }
    // A name containing "ENT_" in any letter case drops the node's own position but keeps its
    // rotation and scale; its children inherit that placement.
    const bool entity = UpperCase(node.Name).find("ENT_") != std::string::npos;
    const TVector4f translation = entity ? TVector4f{0, 0, 0, 1} : TVector4f{node.Position.y, node.Position.x, node.Position.z, 1};
    return MatrixMultiply(m, CreateScaleAndTranslationMatrix({node.Scale.y, node.Scale.x, node.Scale.z, 1}, translation));
  }

  // Every node of the tree in file order, each placed by its own transform and then its parents'.
  void AddNode(const TB3DNode& node, const TMatrix& parents) {
    const TMatrix placement = MatrixMultiply(NodeMatrix(node), parents);
    if (node.Mesh) AddMesh(node, *node.Mesh, placement);
    // The recursion is bounded by the depth limit the parser enforces.
    for (const auto& child : node.Children) AddNode(*child, placement);
  }

  void AddMesh(const TB3DNode& node, const TB3DMesh& data, const TMatrix& placement) {
    auto* object = new TMeshObject(&mesh_.MeshObjects());
    object->SetName(node.Name);
    object->SetMode(moFaceGroups);
    AddVertices(*object, data.Vertices, placement);
    for (const TB3DTriangles& list : data.TriangleLists) {
      auto* group = new TFGVertexIndexList(&object->FaceGroups());
      // A list with a negative brush id gets neither a material name nor a light-map index from
      // here.
      if (list.BrushId >= 0) {
        group->SetMaterialName(data_.Brushes[size_t(list.BrushId)].Name + std::to_string(list.BrushId));
        group->SetLightmapIndex(lightmapIndex_[size_t(list.BrushId)]);
      }
      // The whole triangles, stored last to first: their winding is reversed.
      const size_t whole = list.IndexCount / 3 * 3;
      int* index = AppendForFilling(group->VertexIndices(), int(whole));
      // Exchanging x and y mirrors the shape, which would turn its faces round; the reversed order
      // makes up for that. Indices 0 1 2 3 4 5 are stored as 5 4 3 2 1 0, and a seventh would be
      // dropped.
      for (size_t i = whole; i-- > 0;) *index++ = int32_t(U32At(list.Indices + 4 * i));
    }
  }

  // The vertex records into the object's lists, an attribute per pass so that no pass tests the
  // layout per vertex: positions placed, normals normalised, colours, the first texture coordinate
  // set and the light-map pair when the sets hold them.
  static void AddVertices(TMeshObject& object, const TB3DVertices& v, const TMatrix& placement) {
    const int count = int(v.Count);
    // Must match the stride computed in ReadVertices. With flags 3 colours start at byte 24 and
    // coordinates at 40; with flags 0 the coordinates start at 12.
    const size_t colorsAt = 12 + (v.Flags & 1 ? 12 : 0), coordsAt = colorsAt + (v.Flags & 2 ? 16 : 0);
    // Each field of record i sits `offset` bytes into it.
    auto each = [&](size_t offset, auto fill) {
      const uint8_t* p = v.Records + offset;
      for (int i = 0; i < count; ++i, p += v.Stride) fill(i, p);
    };
    TAffineVector3f* vertices = AppendForFilling(object.Vertices(), count);
    each(0, [&](int i, const uint8_t* p) {
      const TAffineVector3f position = VectorAt(p);
      vertices[i] = VectorTransformAffine({position.y, position.x, position.z}, placement);
    });
    if (v.Flags & 1) {
      TAffineVector3f* normals = AppendForFilling(object.Normals(), count);
      each(12, [&](int i, const uint8_t* p) {
        const TAffineVector3f normal = VectorAt(p);
        normals[i] = VectorNormalizeAffine({normal.y, normal.x, normal.z});
      });
    }
    if (v.Flags & 2) {
      TVector4f* colors = AppendForFilling(object.Colors(), count);
      each(colorsAt, [&](int i, const uint8_t* p) { colors[i] = {FloatAt(p), FloatAt(p + 4), FloatAt(p + 8), FloatAt(p + 12)}; });
    }
    // Other layouts leave the texture coordinate list untouched. The second value is negated, so
    // 0.25 becomes -0.25, and a two-value set gets 0 as its third.
    if ((v.SetCount == 1 || v.SetCount == 2) && (v.SetSize == 2 || v.SetSize == 3)) {
      TAffineVector3f* texCoords = AppendForFilling(object.TexCoords(), count);
      if (v.SetSize == 3)
        each(coordsAt, [&](int i, const uint8_t* p) { texCoords[i] = {FloatAt(p), -FloatAt(p + 4), FloatAt(p + 8)}; });
      else
        each(coordsAt, [&](int i, const uint8_t* p) { texCoords[i] = {FloatAt(p), -FloatAt(p + 4), 0}; });
    }
    // The light-map pair follows the first set; a set of one value holds no pair.
    if (v.SetCount == 2 && v.SetSize >= 2) {
      TTexPoint* lightmap = AppendForFilling(object.LightmapTexCoords(), count);
      // Skips the whole first set, 12 bytes when sets hold 3 values, and takes only the first two
      // values of the second.
      each(coordsAt + 4 * size_t(v.SetSize), [&](int i, const uint8_t* p) { lightmap[i] = {FloatAt(p), -FloatAt(p + 4)}; });
    }
  }

  const TGLB3DVectorFile& file_;
  TGLBaseMesh& mesh_;
  TFileB3D& data_;
  std::vector<int> lightmapIndex_;  // per brush, -1 without a light-map material
};

}  // namespace

// Expects a fresh object: textures and brushes are appended to what is there, and an existing root
// would be kept.
void TFileB3D::Parse(const uint8_t* data, size_t size) {
  TByteReader r(data, size, FailB3D);
  TB3DParser(*this, r).Parse();
}

void TGLB3DVectorFile::LoadDataFromStream(TStream& stream) {
  TStreamBytes bytes(stream);
  TFileB3D file;
  file.Parse(bytes.Data(), bytes.Size());
  // Parsing and all id checks are over by now, so a file they refuse has added nothing to the
  // owner's mesh or libraries.
  TB3DBuilder(*this, file).Build();
  bytes.Finish(bytes.Size());
}

}  // namespace kv

// Face groups: the faces of one mesh object drawn with one library material (and optionally one
// lightmap), as index lists into the mesh object's vertex, normal and texture-coordinate arrays.
#pragma once
#include <cstdint>
#include <string>

#include "core/persist/persistent_object_list.h"
#include "core/persist/value_lists.h"
#include "core/persist/vector_lists.h"

namespace kv {

class TMeshObject;
class TFaceGroups;
class TGLLibMaterial;
class TGLMaterialLibrary;
struct TRenderContextInfo;

// How a face group's indices make faces. The OpenGL primitive of each, in order: triangles, strip,
// triangles, fan, quads.
enum TFaceGroupMeshMode : uint8_t { fgTriangles, fgTriangleStrip, fgFlatTriangles, fgTriangleFan, fgQuads };

// Base of the face-group kinds.
class TFaceGroup : public TPersistentObject {
  KV_CLASS(TFaceGroup)
public:
  TFaceGroup() = default;
  // Appends itself to `owner` when given (LightmapIndex -1).
  explicit TFaceGroup(TFaceGroups* owner);
  // Leaves its owner list.
  ~TFaceGroup() override;

  TFaceGroups* Owner() const { return owner_; }
  void SetOwner(TFaceGroups* owner) { owner_ = owner; }
  // The mesh object of the owner list, or nullptr.
  TMeshObject* OwnerMeshObject() const;
  const std::string& MaterialName() const { return materialName_; }
  void SetMaterialName(const std::string& name) { materialName_ = name; }
  int LightmapIndex() const { return lightmapIndex_; }
  void SetLightmapIndex(int index) { lightmapIndex_ = index; }
  TGLLibMaterial* MaterialCache() const { return materialCache_; }
  int RenderTag() const { return renderTag_; }
  void SetRenderTag(int tag) { renderTag_ = tag; }

  // MaterialCache := the library material named MaterialName (exact), nullptr for an empty name or
  // no library.
  void PrepareMaterialCache(const TGLMaterialLibrary* library);
  void DropMaterialCache() { materialCache_ = nullptr; }

  // Appends the group's triangles (three corners each) to `triangles`, and the matching texture
  // coordinates and normals to the lists given; nothing in the base.
  virtual void AppendTriangles(TAffineVectorList* triangles, TAffineVectorList* texCoords,
                               TAffineVectorList* normals) const;
  virtual int TriangleCount() const = 0;
  virtual void ReverseWinding() {}
  virtual void InvalidatePrepared() {}
  // Raises EReadError naming the first index beyond the owner mesh object's lists.
  virtual void ValidateIndices(const TMeshObject& mesh) const { (void)mesh; }
  // Issues the group's faces with OpenGL (materials are applied by the mesh object).
  virtual void DrawGroup(TRenderContextInfo& rci) = 0;

  // Version 0 (MaterialName) without lightmap, else version 1 (MaterialName, LightmapIndex).
  void WriteToArchive(TVirtualWriter& writer) const override;
  void ReadFromArchive(TVirtualReader& reader) override;

protected:
  // Binds the lightmap texture on unit 1 for groups drawn from the owner's vertex arrays.
  void ApplyLightmap(TRenderContextInfo& rci);

private:
  TFaceGroups* owner_ = nullptr;
  std::string materialName_;
  TGLLibMaterial* materialCache_ = nullptr;
  int lightmapIndex_ = -1;
  int renderTag_ = 0;
  // Whether the cached material blends, worked out once per sort rather than per comparison.
  bool blendedForSort_ = false;
  friend class TFaceGroups;
};

// Faces as indices into the owner's vertex, normal and texture-coordinate arrays.
class TFGVertexIndexList : public TFaceGroup {
  KV_CLASS(TFGVertexIndexList)
public:
  TFGVertexIndexList() = default;
  explicit TFGVertexIndexList(TFaceGroups* owner) : TFaceGroup(owner) {}
  TIntegerList& VertexIndices() { return vertexIndices_; }
  const TIntegerList& VertexIndices() const { return vertexIndices_; }
  TFaceGroupMeshMode Mode() const { return mode_; }
  void SetMode(TFaceGroupMeshMode mode) { mode_ = mode; }
  void AddIndex(int i) { vertexIndices_.AppendValue(i); }

  // Appends source[indices[...]] to destination by `mode`, triangle by triangle: nothing for a
  // null destination or fewer than 3 indices; n zero vectors (one per corner) when the source is
  // empty, so lists collected together stay aligned.
  static void AppendIndexed(TFaceGroupMeshMode mode, const TAffineVectorList& source,
                            TAffineVectorList* destination, const TIntegerList& indices);
  // Corners of the faces of `count` indices by mode: triangles 3 per face, strips and fans
  // count - 2 faces, quads 2 faces per 4 indices (the last indices short of a quad ignored).
  static int CornerCount(TFaceGroupMeshMode mode, int count);

  void AppendTriangles(TAffineVectorList* triangles, TAffineVectorList* texCoords,
                       TAffineVectorList* normals) const override;
  // Triangles: count div 3; strips and fans: max(count - 2, 0); quads: count div 2.
  int TriangleCount() const override;
  // Reverses VertexIndices (not the other index lists of the derived kinds).
  void ReverseWinding() override { vertexIndices_.Reverse(); }
  void ValidateIndices(const TMeshObject& mesh) const override;
  void DrawGroup(TRenderContextInfo& rci) override;
  void WriteToArchive(TVirtualWriter& writer) const override;
  void ReadFromArchive(TVirtualReader& reader) override;

private:
  TIntegerList vertexIndices_;
  TFaceGroupMeshMode mode_ = fgTriangles;
};

// Separate index lists for vertices, normals and texture coordinates; an empty normal or
// texture-coordinate list means VertexIndices serves in its place.
class TFGVertexNormalTexIndexList : public TFGVertexIndexList {
  KV_CLASS(TFGVertexNormalTexIndexList)
public:
  TFGVertexNormalTexIndexList() = default;
  explicit TFGVertexNormalTexIndexList(TFaceGroups* owner) : TFGVertexIndexList(owner) {}
  TIntegerList& NormalIndices() { return normalIndices_; }
  const TIntegerList& NormalIndices() const { return normalIndices_; }
  TIntegerList& TexCoordIndices() { return texCoordIndices_; }
  const TIntegerList& TexCoordIndices() const { return texCoordIndices_; }
  // One entry in each of the three lists.
  void AddCorner(int vertexIndex, int normalIndex, int texCoordIndex);

  void AppendTriangles(TAffineVectorList* triangles, TAffineVectorList* texCoords,
                       TAffineVectorList* normals) const override;
  void ValidateIndices(const TMeshObject& mesh) const override;
  // Immediate mode, corner by corner; quads are not drawn by this kind.
  void DrawGroup(TRenderContextInfo& rci) override;
  void WriteToArchive(TVirtualWriter& writer) const override;
  void ReadFromArchive(TVirtualReader& reader) override;

private:
  TIntegerList normalIndices_;
  TIntegerList texCoordIndices_;
};

// Vertex indices plus the group's own texture coordinates, one per index (s, t in x, y).
class TFGIndexTexCoordList : public TFGVertexIndexList {
  KV_CLASS(TFGIndexTexCoordList)
public:
  TFGIndexTexCoordList() = default;
  explicit TFGIndexTexCoordList(TFaceGroups* owner) : TFGVertexIndexList(owner) {}
  TAffineVectorList& TexCoords() { return texCoords_; }
  const TAffineVectorList& TexCoords() const { return texCoords_; }
  // Appends (s, t, 0) and the vertex index.
  void AddCorner(int vertexIndex, float s, float t);

  // Quads cannot be collected with texture coordinates (assertion).
  void AppendTriangles(TAffineVectorList* triangles, TAffineVectorList* texCoords,
                       TAffineVectorList* normals) const override;
  void ValidateIndices(const TMeshObject& mesh) const override;
  void DrawGroup(TRenderContextInfo& rci) override;
  void WriteToArchive(TVirtualWriter& writer) const override;
  void ReadFromArchive(TVirtualReader& reader) override;

private:
  TAffineVectorList texCoords_;
};

// The ordered, owning list of a mesh object's face groups.
class TFaceGroups : public TPersistentObjectList {
  KV_CLASS(TFaceGroups)
public:
  TFaceGroups() = default;
  explicit TFaceGroups(TMeshObject* owner) : owner_(owner) {}
  // An empty list has nothing to free (its storage goes with it).
  ~TFaceGroups() override {
    if (Count() > 0) Clear();
  }
  TMeshObject* Owner() const { return owner_; }
  void SetOwner(TMeshObject* owner) { owner_ = owner; }
  // Item i, unchecked.
  TFaceGroup* FaceGroupAt(int i) const { return static_cast<TFaceGroup*>(ReadItem(i)); }
  // Frees every group.
  void Clear();
  void PrepareMaterialCaches(const TGLMaterialLibrary* library);
  void DropMaterialCaches();
  void AppendTriangles(TAffineVectorList* triangles, TAffineVectorList* texCoords,
                       TAffineVectorList* normals) const;
  // Groups without blending first, then by material name (ordinal), then by lightmap index; the
  // material caches are prepared against the owning mesh's library first.
  void SortByMaterial();
  // Only face-group classes are read; each group's owner becomes this list.
  void ReadFromArchive(TVirtualReader& reader) override;

private:
  TMeshObject* owner_ = nullptr;
};

}  // namespace kv

// Mesh objects: named pieces of geometry inside a mesh scene object (vertices, normals, texture
// coordinates, colours, and a triangle list, a strip or face groups indexing them), and the owning
// list a mesh scene object holds.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/persist/persistent_object_list.h"
#include "core/persist/vector_lists.h"
#include "mesh/face_group.h"
#include "mesh/list_copy.h"

namespace kv {

class TGLBaseMesh;
class TMeshObjectList;

// Vertices, normals, name and visibility: the part mesh objects share with morph targets.
class TBaseMeshObject : public TPersistentObject {
  KV_CLASS(TBaseMeshObject)
public:
  TBaseMeshObject() = default;

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  TAffineVectorList& Vertices() { return vertices_; }
  const TAffineVectorList& Vertices() const { return vertices_; }
  // Empty, one per vertex, or a pool indexed by face groups. Deferred normals are made here, on
  // their first read.
  TAffineVectorList& Normals() { return MakeDeferredNormals(), normals_; }
  const TAffineVectorList& Normals() const { return MakeDeferredNormals(), normals_; }
  bool NormalsDeferred() const { return normalsDeferred_; }
  // Makes deferred normals now; nothing when there are none.
  void MakeDeferredNormals() const {
    if (normalsDeferred_) const_cast<TBaseMeshObject*>(this)->MakeNormalsNow();
  }
  // Invisible objects are not drawn but still count in triangles, extents and archives.
  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }

  // Empties vertices and normals (capacity 0).
  virtual void Clear();
  // sum += every vertex, count += the vertex count.
  void AddToBarycenterSum(TAffineVector3f& sum, int& count) const;
  virtual void TranslateVertices(const TAffineVector3f& delta);
  // A copy of the vertices when their count is a multiple of 3, else an empty list; `normals`
  // (when given) receives a copy of Normals under the same condition.
  virtual std::unique_ptr<TAffineVectorList> CollectTriangles(TAffineVectorList* texCoords,
                                                              TAffineVectorList* normals) const;
  // Face normals of the triangles or strip that vertexIndices describes, summed per vertex and
  // normalised: into Normals (one per vertex) without normalIndices; else appended as new normals,
  // one per distinct vertex used, whose indices go to normalIndices corner by corner. A face
  // without area adds nothing, and a vertex of no face (or only of such faces) gets a zero normal.
  void GenerateNormals(const TIntegerList& vertexIndices, uint8_t mode, TIntegerList* normalIndices);
  void AssignVertices(const TAffineVectorList& list) { CopyListItems(vertices_, list); }
  void AssignNormals(const TAffineVectorList& list) {
    normalsDeferred_ = false;
    CopyListItems(normals_, list);
  }

  // Version 1: Name, Vertices, Normals, Visible (version 0 has no Visible).
  void WriteToArchive(TVirtualWriter& writer) const override;
  void ReadFromArchive(TVirtualReader& reader) override;

protected:
  // The normals are made by MakeNormals on their first read, unless they are replaced whole first
  // (Clear, AssignNormals, GenerateNormals into Normals, reading an archive). For normals that
  // are costly to make and seldom read, such as those of animation frames.
  void DeferNormals() { normalsDeferred_ = true; }
  // Makes the deferred normals into Normals; classes that defer them override it.
  virtual void MakeNormals() {}

private:
  void MakeNormalsNow() {
    normalsDeferred_ = false;
    MakeNormals();
  }

  std::string name_;
  TAffineVectorList vertices_;
  TAffineVectorList normals_;
  bool visible_ = true;
  // Deferred normals are a cache of the object's state: reading them, even through a const
  // reference, makes them.
  bool normalsDeferred_ = false;
};

enum TMeshObjectMode : uint8_t { moTriangles, moTriangleStrip, moFaceGroups };
enum TMeshObjectRenderingOption : uint8_t { roGroupByMaterial = 1 };
using TMeshObjectRenderingOptions = uint8_t;

// The drawable mesh object.
class TMeshObject : public TBaseMeshObject {
  KV_CLASS(TMeshObject)
public:
  TMeshObject();
  // Appends itself to `owner` when given.
  explicit TMeshObject(TMeshObjectList* owner);
  // Leaves its owner list.
  ~TMeshObject() override;

  TMeshObjectList* Owner() const { return owner_; }
  void SetOwner(TMeshObjectList* owner) { owner_ = owner; }
  // Only s and t (x, y) are drawn.
  TAffineVectorList& TexCoords() { return texCoords_; }
  const TAffineVectorList& TexCoords() const { return texCoords_; }
  TTexPointList& LightmapTexCoords() { return lightmapTexCoords_; }
  const TTexPointList& LightmapTexCoords() const { return lightmapTexCoords_; }
  // RGBA per vertex, used only when its count equals the vertex count.
  TVectorList& Colors() { return colors_; }
  const TVectorList& Colors() const { return colors_; }
  TFaceGroups& FaceGroups() { return faceGroups_; }
  const TFaceGroups& FaceGroups() const { return faceGroups_; }
  TMeshObjectMode Mode() const { return mode_; }
  void SetMode(TMeshObjectMode mode) { mode_ = mode; }
  TMeshObjectRenderingOptions RenderingOptions() const { return renderingOptions_; }
  void SetRenderingOptions(TMeshObjectRenderingOptions options) { renderingOptions_ = options; }
  int ExtraTexCoordCount() const { return int(extraTexCoords_.size()); }
  // Extra coordinate list i (4 floats per vertex, for texture unit i), created up to i on demand.
  TVectorList& ExtraTexCoordList(int i);
  int BinormalTexCoordSet() const { return binormalTexCoordSet_; }
  // Both sets must be >= 0 (assertion).
  void SetBinormalTexCoordSet(int set);
  int TangentTexCoordSet() const { return tangentTexCoordSet_; }
  void SetTangentTexCoordSet(int set);

  // Base clear, then the face groups freed and colours, texture, lightmap and extra coordinates
  // emptied (the extra lists stay).
  void Clear() override;
  // By Mode: the triangles (three corners each) with matching texture coordinates and normals.
  std::unique_ptr<TAffineVectorList> CollectTriangles(TAffineVectorList* texCoords,
                                                      TAffineVectorList* normals) const override;
  // moTriangles: vertices div 3; strip: max(vertices - 2, 0); face groups: their sum.
  virtual int TriangleCount() const;
  // Component-wise bounds of the vertices (+inf / -inf when empty).
  virtual void Extents(TAffineVector3f& min, TAffineVector3f& max) const;
  // Inclusive test against Extents.
  virtual bool ContainsPoint(const TAffineVector3f& p) const;
  void PrepareMaterialCaches(const TGLMaterialLibrary* library) { faceGroups_.PrepareMaterialCaches(library); }
  void DropMaterialCaches() { faceGroups_.DropMaterialCaches(); }
  // Raises EReadError naming the mesh object and the first face-group index beyond its lists.
  void ValidateIndices() const;
  // Raises EReadError naming the mesh object and its first vertex with a coordinate that is an
  // infinity or NaN: such a point lies nowhere, and the mesh's and the scene's extents with it.
  void ValidateVertices() const;

  // ---- Morphing: only morphable mesh objects have morph targets ----
  // The number of morph targets; -1 for objects that cannot morph.
  virtual int MorphTargetCount() const { return -1; }
  virtual void MorphTo(int i) { (void)i; }
  virtual void Lerp(int i1, int i2, float factor) { (void)i1, (void)i2, (void)factor; }

  // ---- Drawing (mesh_object_rendering.cpp) ----
  virtual void InvalidatePreparedArrays();
  // Uploads the textures of the face groups' library materials (face-group mode only).
  virtual void PrepareMaterials(TRenderContextInfo& rci);
  virtual void DrawMesh(TRenderContextInfo& rci);
  // Vertex-array state shared by the face groups of one draw.
  void DeclareArrays(TRenderContextInfo& rci, bool force);
  void ReleaseArrays(TRenderContextInfo& rci);
  void EnableLightmapArray(TRenderContextInfo& rci);
  void DisableLightmapArray(TRenderContextInfo& rci);
  int LastLightmapIndex() const { return lastLightmapIndex_; }
  void SetLastLightmapIndex(int index) { lastLightmapIndex_ = index; }

  // The base record, then version 2: TexCoords, LightmapTexCoords, Colors, FaceGroups, Mode,
  // the integer 1 and the RenderingOptions byte, the extra lists, BinormalTexCoordSet,
  // TangentTexCoordSet. Reads versions 0 to 2.
  void WriteToArchive(TVirtualWriter& writer) const override;
  void ReadFromArchive(TVirtualReader& reader) override;

protected:
  // After drawing with library materials, which may change face culling: back to the buffer's setting.
  static void RestoreBufferFaceCulling(TRenderContextInfo& rci);

private:
  void DrawVertexList(TRenderContextInfo& rci);
  void DrawFaceGroups(TRenderContextInfo& rci);

  TMeshObjectList* owner_ = nullptr;
  TAffineVectorList texCoords_;
  TTexPointList lightmapTexCoords_;
  TVectorList colors_;
  TFaceGroups faceGroups_{this};
  TMeshObjectMode mode_ = moTriangles;
  TMeshObjectRenderingOptions renderingOptions_ = 0;
  std::vector<std::unique_ptr<TVectorList>> extraTexCoords_;
  int binormalTexCoordSet_ = 2;
  int tangentTexCoordSet_ = 1;
  // Vertex-array state of the current draw.
  bool arraysDeclared_ = false;
  bool arraysLocked_ = false;
  bool lightmapArrayEnabled_ = false;
  int lastLightmapIndex_ = -1;
  int lastTexCoordUnitMask_ = 0;
};

// The ordered, owning list of mesh objects of a mesh scene object.
class TMeshObjectList : public TPersistentObjectList {
  KV_CLASS(TMeshObjectList)
public:
  TMeshObjectList() = default;
  explicit TMeshObjectList(TGLBaseMesh* owner) : owner_(owner) {}
  ~TMeshObjectList() override { Clear(); }
  TGLBaseMesh* Owner() const { return owner_; }

  // Item i, unchecked.
  TMeshObject* MeshObjectAt(int i) const { return static_cast<TMeshObject*>(ReadItem(i)); }
  TMeshObject* operator[](int i) const { return MeshObjectAt(i); }
  // The first item named exactly `name`, or nullptr.
  TMeshObject* FindByName(const std::string& name) const;
  // Drops the material caches, then frees every item.
  void Clear();
  void PrepareMaterialCaches(const TGLMaterialLibrary* library);
  void DropMaterialCaches();
  // Forwarded to every visible item in order.
  void PrepareMaterials(TRenderContextInfo& rci);
  void DrawMeshes(TRenderContextInfo& rci);
  // Forwarded to the morphable items.
  void MorphTo(int i);
  void Lerp(int i1, int i2, float factor);
  // The smallest target count of the morphable items; 0 without any.
  int MorphTargetCount() const;
  // Per component over the items, starting from (1e30, ...) and (-1e30, ...).
  void Extents(TAffineVector3f& min, TAffineVector3f& max) const;
  void TranslateAll(const TAffineVector3f& delta);
  // Every item's triangles in order, with their texture coordinates and normals when asked.
  std::unique_ptr<TAffineVectorList> CollectTriangles(TAffineVectorList* texCoords = nullptr,
                                                      TAffineVectorList* normals = nullptr) const;
  int TriangleCount() const;
  void InvalidatePreparedArrays();
  // Raises EReadError for the first face-group index beyond its mesh object's lists.
  void ValidateIndices() const;
  // Moves every item of `other` to the end of this list.
  void TakeItemsOf(TMeshObjectList& other);
  // Only mesh-object classes are read; each item's owner becomes this list.
  void ReadFromArchive(TVirtualReader& reader) override;

private:
  TGLBaseMesh* owner_ = nullptr;
};

}  // namespace kv

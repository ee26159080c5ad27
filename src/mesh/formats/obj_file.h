// Wavefront OBJ models ("obj", and "objf" for files with triangle strips) with their MTL material
// files. A load adds one mesh object whose faces stay polygons, in named per-material face groups;
// materials the file names are created in the mesh's material library from the MTL file.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mesh/face_group.h"
#include "mesh/vector_file.h"
#include "platform/assertion.h"

namespace kv {

// A bad line of an OBJ file; LineNumber is the line being processed (the first line is 1).
class EGLOBJFileError : public Exception {
public:
  EGLOBJFileError(const std::string& message, int lineNumber) : Exception(message), lineNumber_(lineNumber) {}
  int LineNumber() const { return lineNumber_; }

private:
  int lineNumber_;
};

// How an OBJ face group's corners make faces.
enum TOBJFaceGroupMode : uint8_t { objfgmmPolygons, objfgmmStrip };

// The face group of OBJ meshes: one entry in each of the three index lists per corner, -1 for a
// corner without normal or texture coordinate; in polygon mode the corners form polygons whose sizes
// PolygonVertexCounts lists, in strip mode one triangle strip.
class TOBJFGVertexNormalTexIndexList : public TFGVertexNormalTexIndexList {
  KV_CLASS(TOBJFGVertexNormalTexIndexList)
public:
  TOBJFGVertexNormalTexIndexList() = default;
  // Appends itself to `owner`, in strip mode.
  explicit TOBJFGVertexNormalTexIndexList(TFaceGroups* owner);

  // The OBJ mode (the inherited Mode() stays the index-list mode, unused here).
  TOBJFaceGroupMode GroupMode() const { return groupMode_; }
  // Asserts "Decide on the mode before adding vertices." once corners exist.
  void SetGroupMode(TOBJFaceGroupMode mode);
  const std::string& Name() const { return name_; }
  void SetName(std::string_view name) { name_.assign(name); }
  const std::vector<int>& PolygonVertexCounts() const { return polygonVertexCounts_; }
  int OpenPolygonVertexCount() const { return openPolygonVertexCount_; }

  // One corner (indices, -1 for none) of the open polygon.
  void AddCorner(int vertexIndex, int normalIndex, int texCoordIndex) {
    VertexIndices().AppendValue(vertexIndex);
    NormalIndices().AppendValue(normalIndex);
    TexCoordIndices().AppendValue(texCoordIndex);
    ++openPolygonVertexCount_;
  }
  // Closes the open polygon (polygon mode only, as CheckPolygonMode asserts).
  void PolygonComplete() {
    CheckPolygonMode();
    polygonVertexCounts_.push_back(openPolygonVertexCount_);
    openPolygonVertexCount_ = 0;
  }
  // Asserts "PolygonComplete may only be called for Facegroups with Mode=objfgmmPolygons." unless
  // the group is in polygon mode.
  void CheckPolygonMode() const {
    KV_ASSERT_MSG(groupMode_ == objfgmmPolygons,
                  "PolygonComplete may only be called for Facegroups with Mode=objfgmmPolygons.");
  }
  // Many corners at once, as AddCorner and PolygonComplete in turn would add them: the corners'
  // vertex, normal and texture coordinate indices (three spans of one length), then the sizes of the
  // polygons closed (each counting the open polygon's corners before it); `openCorners` corners are
  // left open. The lists grow to exactly their new size.
  void AppendCorners(std::span<const int32_t> vertexIndices, std::span<const int32_t> normalIndices,
                     std::span<const int32_t> texCoordIndices, std::span<const int> polygonSizes, int openCorners);

  // Polygons as TPolygonTriangulator splits them (a convex one as the fan from its first corner);
  // strips by the strip rule. A corner without texture coordinate or normal gives a zero entry, so
  // the lists stay aligned.
  void AppendTriangles(TAffineVectorList* triangles, TAffineVectorList* texCoords,
                       TAffineVectorList* normals) const override;
  int TriangleCount() const override;
  // The completed polygons that give no triangles (fewer than three corners, all on a line, edges
  // that cross, a vertex index outside the list), which are neither drawn nor counted.
  int DroppedPolygonCount() const;
  // Vertex indices must be in range; normal and texture indices in range or -1; the polygons must
  // not cover more corners than there are.
  void ValidateIndices(const TMeshObject& mesh) const override;
  void DrawGroup(TRenderContextInfo& rci) override;
  // The record of TFGVertexNormalTexIndexList, holding the group's triangles (AppendTriangles'
  // corners), so that any reader of that record draws them; read back, each is a polygon.
  void WriteToArchive(TVirtualWriter& writer) const override;
  void ReadFromArchive(TVirtualReader& reader) override;

private:
  // Calls polygon(first corner, corner count, split, triangles' corners within the polygon) for each
  // completed polygon.
  template <class Polygon>
  void SplitPolygons(Polygon&& polygon) const;
  // Calls triangle(a, b, c) with the corners of each triangle (polygon or strip).
  template <class Triangle>
  void ForEachTriangle(Triangle&& triangle) const;

  TOBJFaceGroupMode groupMode_ = objfgmmPolygons;
  std::string name_;
  std::vector<int> polygonVertexCounts_;
  int openPolygonVertexCount_ = 0;
};

// Reads and writes OBJ files.
class TGLOBJVectorFile : public TVectorFile {
  KV_CLASS(TGLOBJVectorFile)
public:
  using TVectorFile::TVectorFile;
  unsigned SupportedAccess() const override { return dfcRead | dfcWrite; }
  // Appends one mesh object; raises EGLOBJFileError on a bad line. The MTL file and texture images
  // the file names are resolved from the OBJ file's own folder, inside the game folder.
  void LoadDataFromStream(TStream& stream) override;
  // Writes every mesh object of the owner (a TGLFreeForm: assertion "Can only save FreeForms."):
  // positions, normals and texture coordinates, then per mesh object a group with its faces in every
  // mode, each face group after "usemtl" with its material name. References are 1-based and offset
  // by the items of earlier mesh objects in their own list; a corner without texture coordinate or
  // normal is written without it. Lines end with CR LF.
  // With the owner's library materials the faces use, after SaveDataToFile set the MTL file: a
  // "mtllib" line names it and the materials are written into it.
  void SaveDataToStream(TStream& stream) override;
  // Saves the model, and its materials into the file of the same name with the extension ".mtl".
  void SaveDataToFile(const std::string& fileName) override;

private:
  std::string materialFilePath_;  // set while a save by file name runs
};

}  // namespace kv

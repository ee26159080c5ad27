// The OBJ writer.
#include "mesh/formats/obj_writer.h"

#include <array>
#include <vector>

#include "mesh/formats/obj_file.h"
#include "mesh/formats/obj_text.h"
#include "mesh/mesh_object.h"
#include "platform/assertion.h"
#include "platform/text_utils.h"

namespace kv {

namespace {

// One corner reference: v, v/t, v//n or v/t/n, 1-based, -1 for none.
std::string Corner(int v, int t, int n) {
  // OBJ indices start at 1 while the mesh lists start at 0, so Corner(4, -1, 2) gives "5//3".
  std::string text = std::to_string(v + 1);
  // The slash is also written when only a normal follows, since the empty middle field keeps the
  // normal in third place.
  if (t >= 0 || n >= 0) text += "/" + (t >= 0 ? std::to_string(t + 1) : std::string());
  if (n >= 0) text += "/" + std::to_string(n + 1);
  return text;
}

// Builds the text in out_ in one pass: the coordinate sections of all mesh objects first, then
// their faces. Both passes walk the objects in the same order, which is what makes the running
// offsets match the positions of the written records. Write appends to out_ without clearing it,
// so an instance serves for one call.
class TOBJWriter {
public:
  explicit TOBJWriter(const TMeshObjectList& objects) : objects_(objects) {}

  // The OBJ text; with a library file name, a "mtllib" line names it.
  std::string Write(const std::string& libraryFileName) {
    Line("# OBJ-File exported by SceneGraph");
    if (!libraryFileName.empty()) Line("mtllib " + libraryFileName);
    Line("");
    WriteSection("v", "Vertices", [](const TMeshObject& m) -> const TAffineVectorList& { return m.Vertices(); }, 3);
    WriteSection("vn", "Normals", [](const TMeshObject& m) -> const TAffineVectorList& { return m.Normals(); }, 3);
    WriteTexCoords();
    // OBJ numbers its records through the whole file, not per group. After a first mesh of 8
    // vertices, vertex 0 of the second is written as 9.
    TOffsets offsets;
    for (int k = 0; k < objects_.Count(); ++k) {
      const TMeshObject& mesh = *objects_[k];
      Line("g " + (mesh.Name().empty() ? Format("Mesh%d", k + 1) : mesh.Name()));
      WriteFaces(mesh, offsets);
      // Advanced only after the mesh's faces are out, and by what the sections wrote for it,
      // including lists its faces do not refer to.
      offsets.vertices += mesh.Vertices().Count();
      offsets.normals += mesh.Normals().Count();
      offsets.texCoords += TexCoordCount(mesh);
    }
    return out_;
  }

private:
  struct TOffsets {
    int vertices = 0, normals = 0, texCoords = 0;
  };

  void Line(const std::string& text) { out_ += text + "\r\n"; }

  // Writes one list of each mesh object; listOf picks the list and returns it by reference, so
  // nothing is copied.
  template <class ListOf>
  void WriteSection(const char* command, const char* what, ListOf listOf, int components) {
    int total = 0;
    for (int k = 0; k < objects_.Count(); ++k) {
      Line(Format("# Mesh %d", k + 1));
      const TAffineVectorList& list = listOf(*objects_[k]);
      for (int i = 0; i < list.Count(); ++i) WriteVector(command, list[i], components);
      total += list.Count();
    }
    Line(Format("# %d %s", total, what));
    Line("");
  }

  void WriteVector(const char* command, const TAffineVector3f& v, int components) {
    std::string line = command;
    // With two components the third value of the stored vector is left out, as for texture
    // coordinates.
    for (int c = 0; c < components; ++c) (line += ' ') += obj_text::NumberText(v[c]);
    Line(line);
  }

  // The mesh object's texture coordinates, then those of its groups that carry their own.
  static int TexCoordCount(const TMeshObject& mesh) {
    // Must count exactly what WriteTexCoords writes for the mesh, or the texture indices of later
    // meshes shift.
    int count = mesh.TexCoords().Count();
    for (int g = 0; g < mesh.FaceGroups().Count(); ++g)
      if (auto* own = dynamic_cast<const TFGIndexTexCoordList*>(mesh.FaceGroups().FaceGroupAt(g)))
        count += own->TexCoords().Count();
    return count;
  }

  void WriteTexCoords() {
    int total = 0;
    for (int k = 0; k < objects_.Count(); ++k) {
      const TMeshObject& mesh = *objects_[k];
      Line(Format("# Mesh %d", k + 1));
      // The shared list comes first, then the groups' own lists in group order; WriteFaces numbers
      // them by the same order.
      for (int i = 0; i < mesh.TexCoords().Count(); ++i) WriteVector("vt", mesh.TexCoords()[i], 2);
      for (int g = 0; g < mesh.FaceGroups().Count(); ++g)
        if (auto* own = dynamic_cast<const TFGIndexTexCoordList*>(mesh.FaceGroups().FaceGroupAt(g)))
          for (int i = 0; i < own->TexCoords().Count(); ++i) WriteVector("vt", own->TexCoords()[i], 2);
      total += TexCoordCount(mesh);
    }
    Line(Format("# %d Texture-Coordinates", total));
    Line("");
  }

  // One face of corners given as (vertex, texture, normal) indices within the mesh object.
  void Face(const std::vector<std::array<int, 3>>& corners, const TOffsets& o) {
    std::string line = "f";
    // A negative index is passed on as -1 before the offset is added; with an offset of 10 it
    // would otherwise turn into 9 and refer to another mesh's record.
    for (const auto& c : corners)
      line += " " + Corner(o.vertices + c[0], c[1] < 0 ? -1 : o.texCoords + c[1], c[2] < 0 ? -1 : o.normals + c[2]);
    Line(line);
  }

  // Faces of a list of corners by a face-group mode (strips alternate so every face keeps its winding).
  void FacesByMode(TFaceGroupMeshMode mode, const std::vector<std::array<int, 3>>& c, const TOffsets& o) {
    // Corners that do not fill a last face are dropped: 7 corners as triangles give two faces, and
    // corner 6 is left out.
    const int n = int(c.size());
    switch (mode) {
      case fgTriangles:
      case fgFlatTriangles:
        for (int i = 0; i + 2 < n; i += 3) Face({c[size_t(i)], c[size_t(i) + 1], c[size_t(i) + 2]}, o);
        break;
      case fgTriangleStrip:
        for (int i = 0; i + 2 < n; ++i) {
          // Odd steps are reversed: corners 0 to 3 give the faces 0 1 2 and 3 2 1.
          if (i & 1) Face({c[size_t(i) + 2], c[size_t(i) + 1], c[size_t(i)]}, o);
          else Face({c[size_t(i)], c[size_t(i) + 1], c[size_t(i) + 2]}, o);
        }
        break;
      case fgTriangleFan:
        // A fan becomes one polygon with all its corners rather than separate triangles.
        if (n >= 3) Face(c, o);
        break;
      case fgQuads:
        for (int i = 0; i + 3 < n; i += 4) Face({c.begin() + i, c.begin() + i + 4}, o);
        break;
    }
  }

  void WriteFaces(const TMeshObject& mesh, const TOffsets& o) {
    // Per-vertex coordinates and normals are referred to only when their list is as long as the
    // vertex list, because the vertex index then serves for them too.
    const bool texCoords = mesh.TexCoords().Count() == mesh.Vertices().Count();
    const bool normals = mesh.Normals().Count() == mesh.Vertices().Count();
    auto plain = [&](int v) { return std::array<int, 3>{v, texCoords ? v : -1, normals ? v : -1}; };
    // Without face groups the vertices are the corners in stored order, and a mode other than
    // moTriangles is written as a strip.
    if (mesh.Mode() != moFaceGroups) {
      std::vector<std::array<int, 3>> corners;
      for (int v = 0; v < mesh.Vertices().Count(); ++v) corners.push_back(plain(v));
      FacesByMode(mesh.Mode() == moTriangles ? fgTriangles : fgTriangleStrip, corners, o);
      return;
    }
    // Index within the mesh of the next group's own coordinates. With 10 shared ones and a first
    // such group of 6, the second such group starts at 16.
    int ownTexCoords = mesh.TexCoords().Count();
    for (int g = 0; g < mesh.FaceGroups().Count(); ++g) {
      const TFaceGroup* group = mesh.FaceGroups().FaceGroupAt(g);
      Line(Format("s %d", g + 1));
      if (!group->MaterialName().empty()) Line("usemtl " + group->MaterialName());
      // Each branch below takes its corners from VertexIndices, so the group has to be of this
      // class or derived from it.
      auto* indexed = dynamic_cast<const TFGVertexIndexList*>(group);
      KV_ASSERT_MSG(indexed, "Face groups of this kind cannot be written to OBJ files");
      const TIntegerList& vertices = indexed->VertexIndices();
      std::vector<std::array<int, 3>> corners;
      // The more specific classes are tried first; the last branch handles groups with vertex
      // indices alone. Here the three index lists run in parallel, one entry per corner.
      if (auto* obj = dynamic_cast<const TOBJFGVertexNormalTexIndexList*>(group)) {
        for (int i = 0; i < vertices.Count(); ++i)
          corners.push_back({vertices[i], obj->TexCoordIndices()[i], obj->NormalIndices()[i]});
        if (obj->GroupMode() == objfgmmStrip) {
          FacesByMode(fgTriangleStrip, corners, o);
        } else {
          // The counts cut the corners into consecutive polygons: 4 and 3 give corners 0 to 3 and
          // 4 to 6. Their sum must not exceed the number of corners.
          size_t first = 0;
          for (int count : obj->PolygonVertexCounts()) {
            Face({corners.begin() + ptrdiff_t(first), corners.begin() + ptrdiff_t(first) + count}, o);
            first += size_t(count);
          }
        }
      } else if (auto* separate = dynamic_cast<const TFGVertexNormalTexIndexList*>(group)) {
        // An empty index list means that the vertex indices are used in its place.
        const TIntegerList& t = separate->TexCoordIndices().Count() ? separate->TexCoordIndices() : vertices;
        const TIntegerList& n = separate->NormalIndices().Count() ? separate->NormalIndices() : vertices;
        for (int i = 0; i < vertices.Count(); ++i)
          corners.push_back({vertices[i], mesh.TexCoords().Count() ? t[i] : -1, mesh.Normals().Count() ? n[i] : -1});
        FacesByMode(indexed->Mode(), corners, o);
      } else if (auto* own = dynamic_cast<const TFGIndexTexCoordList*>(group)) {
        // The group's own coordinates go by corner, not by vertex: corner i takes the i-th. The
        // normal follows the vertex under the same length rule as plain.
        for (int i = 0; i < vertices.Count(); ++i) corners.push_back({vertices[i], ownTexCoords + i, plain(vertices[i])[2]});
        ownTexCoords += own->TexCoords().Count();
        FacesByMode(indexed->Mode(), corners, o);
      } else {
        for (int i = 0; i < vertices.Count(); ++i) corners.push_back(plain(vertices[i]));
        FacesByMode(indexed->Mode(), corners, o);
      }
      Line("");
    }
  }

  // Held by reference, so the list has to outlive the writer.
  const TMeshObjectList& objects_;
  std::string out_;
};

}  // namespace

std::string OBJText(const TMeshObjectList& objects, const std::string& libraryFileName) {
  // A new writer for each call, so the text and the offsets start empty.
  return TOBJWriter(objects).Write(libraryFileName);
}

}  // namespace kv

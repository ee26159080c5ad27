// The OBJ face group, and the OBJ vector file's load and save (the reader, the writer and the MTL
// file are each in their own file).
#include "mesh/formats/obj_file.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "core/gl/gl_binding.h"
#include "core/gl/tex_coord_routing.h"
#include "core/persist/application_file_io.h"
#include "mesh/base_mesh.h"
#include "mesh/formats/mtl_file.h"
#include "mesh/formats/obj_reader.h"
#include "mesh/formats/obj_writer.h"
#include "mesh/polygon_triangulation.h"
#include "platform/assertion.h"
#include "platform/scope_exit.h"
#include "platform/streams.h"
#include "platform/text_utils.h"

namespace kv {

// Holds a model's corners as three parallel index lists plus the sizes of the polygons they form,
// and turns them into triangles, GL calls, archive records or OBJ text. Polygon sizes carry no
// start positions, so each walk over the polygons adds the sizes up from corner 0. SplitPolygons
// does that walk, and counting, drawing and, through ForEachTriangle, extraction and archiving
// build on it, so they agree on which polygons are dropped. Strip groups have no sizes and take
// their own branch. On the file side, a save by name sets the material path before the stream save
// reads it.
KV_REGISTER_CLASS(TOBJFGVertexNormalTexIndexList, TFGVertexNormalTexIndexList)
KV_REGISTER_CLASS(TGLOBJVectorFile, TVectorFile)

// ---- the face group

TOBJFGVertexNormalTexIndexList::TOBJFGVertexNormalTexIndexList(TFaceGroups* owner)
    : TFGVertexNormalTexIndexList(owner), groupMode_(objfgmmStrip) {}

void TOBJFGVertexNormalTexIndexList::SetGroupMode(TOBJFaceGroupMode mode) {
  // Setting the mode a group already has passes even when corners exist; only a real change must
  // come before the first corner, since the same corners would then make other faces.
  if (mode == groupMode_) return;
  KV_ASSERT_MSG(VertexIndices().Count() == 0, "Decide on the mode before adding vertices.");
  groupMode_ = mode;
  polygonVertexCounts_.clear();
}

// The caller counts any corners already open into its numbers. With 2 corners open, adding 5 more
// with sizes {4} and openCorners 3 closes a polygon of 2 old and 2 new corners and leaves 3 open,
// 7 in all.
void TOBJFGVertexNormalTexIndexList::AppendCorners(std::span<const int32_t> vertexIndices,
                                                   std::span<const int32_t> normalIndices,
                                                   std::span<const int32_t> texCoordIndices,
                                                   std::span<const int> polygonSizes, int openCorners) {
  KV_ASSERT_MSG(normalIndices.size() == vertexIndices.size() && texCoordIndices.size() == vertexIndices.size(),
                "AppendCorners: index spans of different lengths");
  // Each list gets its part of every corner at its end; every new item is written, so an empty list
  // takes a block without clearing it first.
  auto append = [](TIntegerList& list, std::span<const int32_t> indices) {
    if (indices.empty()) return;
    const int first = list.Count(), added = int(indices.size());
    // Overwriting is allowed only for an empty list, as there are no earlier items to keep;
    // otherwise SetCount keeps them and the copy starts after them.
    if (first == 0) list.SetCountForOverwrite(added);
    else list.SetCount(first + added);
    std::memcpy(list.List() + first, indices.data(), indices.size_bytes());
  };
  append(VertexIndices(), vertexIndices);
  append(NormalIndices(), normalIndices);
  append(TexCoordIndices(), texCoordIndices);
  polygonVertexCounts_.insert(polygonVertexCounts_.end(), polygonSizes.begin(), polygonSizes.end());
  // Assigned rather than added, because openCorners is the total left open after this call, not an
  // increase.
  openPolygonVertexCount_ = openCorners;
}

namespace {

// Appends source[index] for each corner index given, or a zero vector for index -1 or an empty source.
void AppendIndexedCorners(const TAffineVectorList& source, TAffineVectorList* destination, const TIntegerList& indices,
                          std::initializer_list<int> corners) {
  if (!destination) return;
  for (int corner : corners) {
    // An empty index list means the corner number is itself the index into the source.
    const int index = indices.Count() ? indices[corner] : corner;
    destination->AppendVector(source.Count() && index >= 0 ? source[index] : TAffineVector3f{});
  }
}

}  // namespace

// The corners passed on count from the polygon's own first corner, so callers add `first` to reach
// the index lists. The span may point into the triangulator, which the next polygon reuses, so it
// must be used up within the callback.
template <class Polygon>
void TOBJFGVertexNormalTexIndexList::SplitPolygons(Polygon&& polygon) const {
  static constexpr int kTriangle[3] = {0, 1, 2};
  const TMeshObject* mesh = OwnerMeshObject();
  // Without an owning mesh there are no positions, and the triangulator gets an empty span instead
  // of a null dereference.
  const std::span<const TAffineVector3f> positions =
      mesh ? std::span<const TAffineVector3f>(mesh->Vertices().List(), size_t(mesh->Vertices().Count()))
           : std::span<const TAffineVector3f>();
  TPolygonTriangulator triangulator;
  int first = 0;
  for (int n : polygonVertexCounts_) {
    // Three corners are already one triangle, so the common case goes past the triangulator.
    if (n == 3) {
      polygon(first, n, TPolygonSplit::Fan, std::span<const int>(kTriangle));
    } else {
      const TPolygonSplit split =
          n < 3 ? TPolygonSplit::None : triangulator.SplitIndexed(positions, {VertexIndices().List() + first, size_t(n)});
      // Fewer than three corners leave the triangulator holding the last polygon's triangles.
      polygon(first, n, split,
              split == TPolygonSplit::None ? std::span<const int>() : std::span<const int>(triangulator.Triangles()));
    }
    // Dropped polygons are stepped over too; otherwise each later polygon would start at the wrong
    // corner.
    first += n;
  }
}

template <class Triangle>
void TOBJFGVertexNormalTexIndexList::ForEachTriangle(Triangle&& triangle) const {
  if (groupMode_ == objfgmmStrip) {
    // Writing the bound as i + 2 < count leaves lists of fewer than three corners without a
    // triangle.
    for (int i = 0; i + 2 < VertexIndices().Count(); ++i) {
      // Each odd triangle of a strip runs the other way round, so its corners are reversed to keep
      // one facing. Five corners give (0,1,2), (3,2,1) and (2,3,4).
      if (i & 1) triangle(i + 2, i + 1, i);
      else triangle(i, i + 1, i + 2);
    }
    return;
  }
  SplitPolygons([&](int first, int, TPolygonSplit, std::span<const int> corners) {
    for (size_t k = 0; k < corners.size(); k += 3) triangle(first + corners[k], first + corners[k + 1], first + corners[k + 2]);
  });
}

void TOBJFGVertexNormalTexIndexList::AppendTriangles(TAffineVectorList* triangles, TAffineVectorList* texCoords,
                                                     TAffineVectorList* normals) const {
  const TMeshObject& mesh = *OwnerMeshObject();
  // All three lists are fed from the same corner numbers in the same order, which keeps entry i of
  // each about the same corner. A null list is skipped.
  ForEachTriangle([&](int a, int b, int c) {
    AppendIndexedCorners(mesh.Vertices(), triangles, VertexIndices(), {a, b, c});
    AppendIndexedCorners(mesh.TexCoords(), texCoords, TexCoordIndices(), {a, b, c});
    AppendIndexedCorners(mesh.Normals(), normals, NormalIndices(), {a, b, c});
  });
}

int TOBJFGVertexNormalTexIndexList::TriangleCount() const {
  if (groupMode_ == objfgmmStrip) return std::max(VertexIndices().Count() - 2, 0);
  int count = 0;
  // A polygon of n corners splits into n - 2 triangles, so sizes 4, 3 and 2 count 2 + 1 + 0 = 3.
  // The polygons are really split here, because only the split tells which ones are dropped.
  SplitPolygons([&](int, int n, TPolygonSplit split, std::span<const int>) { count += split == TPolygonSplit::None ? 0 : n - 2; });
  return count;
}

int TOBJFGVertexNormalTexIndexList::DroppedPolygonCount() const {
  int count = 0;
  if (groupMode_ == objfgmmPolygons)
    SplitPolygons([&](int, int, TPolygonSplit split, std::span<const int>) { count += split == TPolygonSplit::None; });
  return count;
}

void TOBJFGVertexNormalTexIndexList::ValidateIndices(const TMeshObject& mesh) const {
  // The base class checks first; the checks below cover what this class adds to it.
  TFGVertexIndexList::ValidateIndices(mesh);
  const int corners = VertexIndices().Count();
  auto check = [&](const TIntegerList& indices, int limit, const char* what) {
    // One pass without branches (-1 moved to 0, the other negatives far beyond any limit); the bad
    // index is looked for only when there is one. Not bool: the compiler vectorises an unsigned
    // or-reduction, not a bool one.
    const int32_t* items = indices.List();
    unsigned bad = 0;
    // Adding 1 as unsigned folds both bounds into one comparison. With a limit of 4, -1 becomes 0
    // and 3 becomes 4, which pass, while 4 becomes 5 and -2 becomes 4294967295, which fail. With a
    // limit of 0 only -1 passes.
    for (int i = 0; i < indices.Count(); ++i) bad |= unsigned(uint32_t(items[i]) + 1 > uint32_t(limit));
    if (!bad) return;
    for (int i = 0; i < indices.Count(); ++i)
      if (indices[i] < -1 || indices[i] >= limit)
        throw EReadError(Format("Mesh object \"%s\": %s index %d is %d, beyond the %d items", mesh.Name().c_str(),
                                what, i, indices[i], limit));
  };
  check(NormalIndices(), mesh.Normals().Count(), "normal");
  check(TexCoordIndices(), mesh.TexCoords().Count(), "texture coordinate");
  int covered = 0;
  for (int n : polygonVertexCounts_) covered += n;
  // Fewer covered corners than there are is allowed: the rest belong to a polygon still open, or
  // to a strip, which has no sizes.
  if (NormalIndices().Count() != corners || TexCoordIndices().Count() != corners || covered > corners)
    throw EReadError(Format("Mesh object \"%s\": an OBJ face group's lists do not match its %d corners",
                            mesh.Name().c_str(), corners));
}

void TOBJFGVertexNormalTexIndexList::DrawGroup(TRenderContextInfo&) {
  const TMeshObject& mesh = *OwnerMeshObject();
  const int count = VertexIndices().Count();
  // Texture coordinate indices may be missing altogether but not in part, while normal indices are
  // required, since `corner` reads them at every position.
  KV_ASSERT_MSG(!(TexCoordIndices().Count() && TexCoordIndices().Count() < count) && NormalIndices().Count() >= count,
                "Number of Vertices does not match number of Normals or Texture coordinates.");
  const bool texCoords = TexCoordIndices().Count() > 0;
  auto corner = [&](int i) {
    // The normal and texture coordinate go before the vertex because glVertex takes whatever is
    // current. A corner with index -1 sends nothing, so the value set last stays in force.
    if (NormalIndices()[i] >= 0) GL->glNormal3fv(&mesh.Normals()[NormalIndices()[i]].x);
    if (texCoords && TexCoordIndices()[i] >= 0) XGL.glTexCoord2fv(&mesh.TexCoords()[TexCoordIndices()[i]].x);
    GL->glVertex3fv(&mesh.Vertices()[VertexIndices()[i]].x);
  };
  if (groupMode_ == objfgmmStrip) {
    GL->glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i < count; ++i) corner(i);
    GL->glEnd();
    return;
  }
  // A convex polygon as one, a concave one as its triangles.
  SplitPolygons([&](int first, int n, TPolygonSplit split, std::span<const int> corners) {
    if (split == TPolygonSplit::None) return;
    // GL_POLYGON is only right for convex outlines, which is what a Fan split stands for; it takes
    // the polygon's corners in order, whereas GL_TRIANGLES takes three per triangle.
    GL->glBegin(split == TPolygonSplit::Fan ? GL_POLYGON : GL_TRIANGLES);
    if (split == TPolygonSplit::Fan)
      for (int i = first; i < first + n; ++i) corner(i);
    else
      for (int k : corners) corner(first + k);
    GL->glEnd();
  });
}

// The archive keeps the record of the base group, as other programs read it: the corners of the
// group's triangles, three to a polygon. Read back, they are the group's polygons.
void TOBJFGVertexNormalTexIndexList::WriteToArchive(TVirtualWriter& writer) const {
  // A temporary base group without an owner collects the triangles, so this group's own lists stay
  // as they are. The group's name, open corners and dropped polygons do not reach the record.
  TFGVertexNormalTexIndexList triangles;
  triangles.SetMaterialName(MaterialName());
  triangles.SetLightmapIndex(LightmapIndex());
  triangles.SetMode(fgTriangles);
  auto corner = [&](int i) {
    triangles.VertexIndices().AppendValue(VertexIndices()[i]);
    triangles.NormalIndices().AppendValue(NormalIndices()[i]);
    triangles.TexCoordIndices().AppendValue(TexCoordIndices()[i]);
  };
  // Corners shared by triangles are written once for each: a quad's 4 corners become 6. All three
  // index lists are read at every corner, so they must be equally long.
  ForEachTriangle([&](int a, int b, int c) { corner(a), corner(b), corner(c); });
  triangles.WriteToArchive(writer);
}

void TOBJFGVertexNormalTexIndexList::ReadFromArchive(TVirtualReader& reader) {
  TFGVertexNormalTexIndexList::ReadFromArchive(reader);
  // Set directly, since SetGroupMode would assert on a strip group now that the base class has
  // filled the lists.
  groupMode_ = objfgmmPolygons;
  // The sizes are rebuilt from the corner count: 7 corners give two triangles and leave 1 corner
  // open.
  polygonVertexCounts_.assign(size_t(VertexIndices().Count() / 3), 3);
  openPolygonVertexCount_ = VertexIndices().Count() % 3;
}

// ---- the file

void TGLOBJVectorFile::LoadDataFromStream(TStream& stream) { ReadOBJ(*this, *Owner(), stream); }

void TGLOBJVectorFile::SaveDataToStream(TStream& stream) {
  KV_ASSERT_MSG(Owner()->Is<TGLFreeForm>(), "Can only save FreeForms.");
  const TMeshObjectList& objects = Owner()->MeshObjects();
  const std::vector<const TGLLibMaterial*> materials = UsedMaterials(objects, Owner()->MaterialLibrary());
  // Left empty when no library material is used or when the save did not come through
  // SaveDataToFile; either way no material file is written.
  const std::string libraryPath = materials.empty() ? std::string() : materialFilePath_;
  const size_t slash = libraryPath.find_last_of("/\\");
  // The model names its material file without a folder, while the folder goes to MTLText:
  // "models/ship.mtl" gives "ship.mtl" and "models".
  const std::string libraryName = slash == std::string::npos ? libraryPath : libraryPath.substr(slash + 1);
  const std::string text = OBJText(objects, libraryName);
  stream.Write(text.data(), int64_t(text.size()));
  if (libraryPath.empty()) return;
  const std::string mtl = MTLText(materials, libraryPath.substr(0, slash == std::string::npos ? 0 : slash));
  OpenApplicationFileStream(libraryPath, fmCreate)->Write(mtl.data(), int64_t(mtl.size()));
}

void TGLOBJVectorFile::SaveDataToFile(const std::string& fileName) {
  const size_t slash = fileName.find_last_of("/\\"), dot = fileName.rfind('.');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // A dot before the last slash belongs to a folder and is no extension. "a/ship.obj" becomes
  // "a/ship.mtl", and "models.v2/ship" becomes "models.v2/ship.mtl".
  materialFilePath_ = fileName.substr(0, dot == std::string::npos || dot < nameStart ? fileName.size() : dot) + ".mtl";
  // Cleared on every way out, exceptions included, or a later save to a bare stream would write
  // materials to this path.
  TScopeExit forget([&] { materialFilePath_.clear(); });
  TVectorFile::SaveDataToFile(fileName);
}

}  // namespace kv

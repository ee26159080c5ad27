// Walking a VRML node tree into mesh objects, face groups and library materials.
#include "mesh/formats/vrml_file.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/material/lib_material.h"
#include "core/material/material.h"
#include "core/material/material_library.h"
#include "core/math/matrix_geometry.h"
#include "core/math/vector_geometry.h"
#include "core/persist/byte_reader.h"
#include "mesh/base_mesh.h"
#include "mesh/face_group.h"
#include "mesh/formats/model_text.h"
#include "mesh/formats/vrml_corners.h"
#include "mesh/formats/vrml_parser.h"
#include "mesh/mesh_utils.h"
#include "platform/text_utils.h"

namespace kv {

KV_CLASS_IMPL(TGLVRMLVectorFile, TVectorFile)

namespace {

// Ear clipping costs the cube of the corner count; larger polygons are refused.
constexpr int kMaxTessellatedCorners = 256;

[[noreturn]] void FailVRML(int line, const std::string& message) {
  throw EReadError(Format("VRML: line %d: %s", line, message.c_str()));
}

float Det(const TAffineVector3f& a, const TAffineVector3f& b, const TAffineVector3f& c) {
  return MatrixDeterminantAffine(TAffineMatrix3f{{a, b, c}});
}

// Splits a polygon of more than four corners into triangles by ear clipping, the shortest
// diagonal first; appends their corners to `out`.
void TessellatePolygon(const TAffineVectorList& positions, const int* polygon, int n, TIntegerList& out, int line) {
  if (n > kMaxTessellatedCorners)
    FailVRML(line, Format("a polygon of %d corners; at most %d are split into triangles", n, kMaxTessellatedCorners));
  auto p = [&](int index) -> const TAffineVector3f& { return positions[index]; };
  float turn = 0;
  for (int k = 0; k < n; ++k) turn += Det(p(polygon[k]), p(polygon[(k + 1) % n]), p(polygon[(k + 2) % n]));
  const bool orientation = turn < 0;
  auto negative = [](const TAffineVector3f& a, const TAffineVector3f& b, const TAffineVector3f& c) { return Det(a, b, c) < 0; };
  std::vector<int> work(polygon, polygon + n);
  while (work.size() > 3) {
    const int m = int(work.size());
    int best = -1;
    float bestDistance = 0;
    for (int i = 0; i < m; ++i) {
      const TAffineVector3f &prev = p(work[size_t((i + m - 1) % m)]), &at = p(work[size_t(i)]), &next = p(work[size_t((i + 1) % m)]);
      if (negative(prev, at, next) != orientation) continue;
      bool empty = true;
      for (int j = 0; j < m && empty; ++j) {
        if (j == i || j == (i + m - 1) % m || j == (i + 1) % m) continue;
        const TAffineVector3f& q = p(work[size_t(j)]);
        empty = !(negative(at, prev, q) != orientation && negative(prev, next, q) != orientation &&
                  negative(next, at, q) != orientation);
      }
      if (!empty || !(TriangleAreaAffine(prev, at, next) > 0)) continue;
      const float distance = VectorDistanceSquaredAffine(prev, next);
      if (distance < 1e8f && (best < 0 || distance < bestDistance)) best = i, bestDistance = distance;
    }
    if (best < 0) FailVRML(line, "Failed to tessellate polygon.");
    out.AppendThree(work[size_t((best + m - 1) % m)], work[size_t(best)], work[size_t((best + 1) % m)]);
    work.erase(work.begin() + best);
  }
  out.AppendThree(work[0], work[1], work[2]);
}

class TVRMLConverter {
public:
  explicit TVRMLConverter(TGLBaseMesh& mesh) : mesh_(mesh) {}

  void Convert(const TVRMLNode& root) {
    ConvertNode(root);
    FinishMesh();
  }

private:
  void ConvertNode(const TVRMLNode& node) {
    const TMatrix savedMatrix = matrix_;
    TGLLibMaterial* const savedMaterial = material_;
    for (const auto& child : node.Children) ApplyState(*child);
    if (node.Name == "Coordinate3" && node.ChildCount() > 0) {
      FinishMesh();
      object_ = new TMeshObject(&mesh_.MeshObjects());
      ReadTriples(*node.Child(0), object_->Vertices());
      object_->Vertices().ApplyMatrixToPoints(matrix_);
    } else if (node.Name == "Normal" && node.ChildCount() > 0 && object_) {
      ReadTriples(*node.Child(0), object_->Normals());
      object_->Normals().ApplyMatrixToDirections(matrix_);
    } else if (node.Name == "TextureCoordinate2" && node.ChildCount() > 0 && object_) {
      if (auto* array = dynamic_cast<const TVRMLSingleArray*>(node.Child(0))) {
        object_->TexCoords().EnsureCapacity(object_->TexCoords().Count() + int(array->Values.size() / 2));
        for (size_t i = 0; i + 1 < array->Values.size(); i += 2)
          object_->TexCoords().AppendVector({array->Values[i], array->Values[i + 1], 0});
      }
    } else if (node.Name == "IndexedFaceSet" && node.ChildCount() > 0 && object_) {
      ConvertFaceSet(node);
    } else {
      for (const auto& child : node.Children) ConvertNode(*child);
    }
    matrix_ = savedMatrix;
    material_ = savedMaterial;
  }

  void ApplyState(const TVRMLNode& node) {
    if (auto* transform = dynamic_cast<const TVRMLTransform*>(&node)) matrix_ = MatrixMultiply(TransformMatrix(*transform), matrix_);
    else if (auto* material = dynamic_cast<const TVRMLMaterial*>(&node)) material_ = ConvertMaterial(*material);
    else if (auto* hints = dynamic_cast<const TVRMLShapeHints*>(&node)) creaseAngle_ = hints->CreaseAngle;
    else if (auto* use = dynamic_cast<const TVRMLUse*>(&node); use && mesh_.MaterialLibrary())
      if (TGLLibMaterial* found = mesh_.MaterialLibrary()->Materials()->FindByName(use->UsedName)) material_ = found;
  }

  // The rotation (a quarter turn about Z after it), the scale on the rows and the centre as the
  // translation.
  static TMatrix TransformMatrix(const TVRMLTransform& t) {
    TMatrix m = IdentityHmgMatrix;
    const TVector4f& r = t.Rotation;
    if (!(std::bit_cast<uint32_t>(r.x) == 0 && std::bit_cast<uint32_t>(r.y) == 0 && std::bit_cast<uint32_t>(r.z) == 0 &&
          std::bit_cast<uint32_t>(r.w) == 0))
      m = MatrixMultiply(CreateRotationMatrixAffine({r.x, r.y, r.z}, r.w), CreateRotationMatrixZ(std::numbers::pi_v<float> / 2));
    const float scale[3] = {t.ScaleFactor.x, t.ScaleFactor.y, t.ScaleFactor.z};
    for (int row = 0; row < 3; ++row) m[row] = {m[row].x * scale[row], m[row].y * scale[row], m[row].z * scale[row], m[row].w * scale[row]};
    m[3] = {t.Center.x, t.Center.y, t.Center.z, 1};
    return m;
  }

  static void ReadTriples(const TVRMLNode& node, TAffineVectorList& list) {
    auto* array = dynamic_cast<const TVRMLSingleArray*>(&node);
    if (!array) return;
    const size_t count = array->Values.size() / 3;
    const int at = list.Count();
    GrowForOverwrite(list, int(count));
    for (size_t i = 0; i < count; ++i) list[at + int(i)] = {array->Values[3 * i], array->Values[3 * i + 1], array->Values[3 * i + 2]};
  }

  TGLLibMaterial* ConvertMaterial(const TVRMLMaterial& node) {
    TGLMaterialLibrary* library = mesh_.MaterialLibrary();
    if (!library) return nullptr;
    std::string name = node.DefName;
    if (name.empty())
      do name = "UntitledMaterial" + std::to_string(untitled_++);
      while (library->Materials()->FindByName(name));
    TGLLibMaterial* material = library->Materials()->FindByName(name);
    if (!material) {
      material = library->Materials()->NewMaterial();
      material->SetName(name);
    }
    TGLFaceProperties& front = *material->Material()->FrontProperties();
    if (material_) front.Assign(material_->Material()->FrontProperties());
    auto color = [](TGLColor& target, const TAffineVector3f& c) { target.SetColorVector({c.x, c.y, c.z, target.Color().w}); };
    if (node.DiffuseGiven) color(*front.Diffuse(), node.DiffuseColor);
    if (node.AmbientGiven) color(*front.Ambient(), node.AmbientColor);
    if (node.SpecularGiven) color(*front.Specular(), node.SpecularColor);
    if (node.EmissiveGiven) color(*front.Emission(), node.EmissiveColor);
    if (front.Shininess() == 0) front.SetShininess(16);
    if (node.ShininessGiven) {
      const double shininess = std::floor(128.0 * double(node.Shininess));
      front.SetShininess(std::isfinite(shininess) ? int(uint8_t(int64_t(std::fmin(std::fmax(shininess, -1e9), 1e9)))) : 0);
    }
    if (node.TransparencyGiven) {
      for (TGLColor* c : {front.Diffuse(), front.Ambient(), front.Specular(), front.Emission()}) {
        const TVector4f v = c->Color();
        c->SetColorVector({v.x, v.y, v.z, 1 - node.Transparency});
      }
      material->Material()->SetBlendingMode(bmTransparency);
    }
    return material;
  }

  void ConvertFaceSet(const TVRMLNode& node) {
    auto* group = new TFGVertexNormalTexIndexList(&object_->FaceGroups());
    group->SetMode(fgTriangles);
    object_->SetMode(moFaceGroups);
    if (material_) group->SetMaterialName(material_->Name());
    groupLines_[group] = node.Line;
    std::vector<int> polygon;  // indices after an array's last -1 lead the next array's first polygon
    for (const auto& child : node.Children) {
      auto* array = dynamic_cast<const TVRMLIntegerArray*>(child.get());
      TIntegerList* target = !array ? nullptr
                             : array->Name == "CoordIndexArray"   ? &group->VertexIndices()
                             : array->Name == "NormalIndexArray"  ? &group->NormalIndices()
                             : array->Name == "TextureCoordIndexArray" ? &group->TexCoordIndices()
                                                                     : nullptr;
      if (!target) continue;
      const std::vector<int>& values = array->Values;
      // A first array with no polygon left open before it (the common case) writes its triangles
      // straight into its list, sized from the array and not cleared first; others are appended.
      const bool direct = target->Count() == 0 && polygon.empty();
      if (direct) target->SetCountForOverwrite(TriangleCorners(values));
      else target->EnsureCapacity(target->Count() + TriangleCorners(values));
      int* out = target->List();
      auto emit = [&](const int* corner, int n) {
        if (!direct) return EmitPolygon(corner, n, *target, array->Line);
        if (n == 3 || n == 4) {
          out[0] = corner[0], out[1] = corner[1], out[2] = corner[2], out += 3;
          if (n == 4) out[0] = corner[0], out[1] = corner[2], out[2] = corner[3], out += 3;
        } else if (n > 4) {
          TIntegerList triangles;
          EmitPolygon(corner, n, triangles, array->Line);
          out = std::copy(triangles.List(), triangles.List() + triangles.Count(), out);
        }
      };
      const size_t count = values.size();
      size_t at = 0;
      // A polygon the array before left open ends at this array's first -1.
      if (!polygon.empty()) {
        for (; at < count && values[at] != -1; ++at) polygon.push_back(values[at]);
        if (at == count) continue;
        EmitPolygon(polygon.data(), int(polygon.size()), *target, array->Line);
        polygon.clear();
        ++at;
      }
      // The rest straight from the array: each polygon up to its -1, the open one after the last kept.
      while (at < count) {
        size_t stop = at;
        while (stop < count && values[stop] != -1) ++stop;
        if (stop == count) {
          polygon.assign(values.begin() + ptrdiff_t(at), values.end());
          break;
        }
        emit(values.data() + at, int(stop - at));
        at = stop + 1;
      }
    }
  }

  // The triangle corners the polygons an index array ends give (a polygon it leaves open is not counted).
  static int TriangleCorners(const std::vector<int>& values) {
    int corners = 0, n = 0;
    for (int value : values)
      if (value != -1) ++n;
      else corners += n >= 3 ? 3 * (n - 2) : 0, n = 0;
    return corners;
  }

  void EmitPolygon(const int* polygon, int n, TIntegerList& target, int line) {
    if (n > 4) {
      for (int k = 0; k < n; ++k)
        if (polygon[k] < 0 || polygon[k] >= object_->Vertices().Count())
          FailVRML(line, Format("polygon corner %d is beyond the %d points", polygon[k], object_->Vertices().Count()));
      TessellatePolygon(object_->Vertices(), polygon, n, target, line);
    } else if (n >= 3) {
      // Lists grow by a fixed step: doubled here, or a long face set would be copied over and over.
      if (target.Count() + 6 > target.Capacity()) target.EnsureCapacity(std::max(16, target.Count() * 2 + 6));
      target.AppendThree(polygon[0], polygon[1], polygon[2]);
      if (n == 4) target.AppendThree(polygon[0], polygon[2], polygon[3]);
    }
  }

  // Rebuilds each face group of the mesh object with welded corners and their own normals.
  void FinishMesh() {
    TMeshObject* object = std::exchange(object_, nullptr);
    if (!object) return;
    if (object->Vertices().Count() == 0) {  // kept as it is, unless its faces name points it lacks
      for (int k = 0; k < object->FaceGroups().Count(); ++k)
        if (auto* g = dynamic_cast<TFGVertexIndexList*>(object->FaceGroups().FaceGroupAt(k)); g && g->VertexIndices().Count())
          FailVRML(groupLines_[g], Format("coordinate index %d is beyond the 0 given", g->VertexIndices()[0]));
      return;
    }
    const bool hasNormals = object->Normals().Count() > 0, hasTexCoords = object->TexCoords().Count() > 0;
    TAffineVectorList allPositions, allNormals, allTexCoords;
    TFaceGroups& groups = object->FaceGroups();
    // The corners of a lone group of triangles are made in the object's own lists, read from copies
    // of what those held (fewer items than the corners), not copied there at the end.
    const bool single = groups.Count() == 1;
    auto* lone = single ? dynamic_cast<TFGVertexIndexList*>(groups.FaceGroupAt(0)) : nullptr;
    TReadCopies copies(*object, lone && lone->VertexIndices().Count() >= 3);
    const TAffineVectorList &vertices = copies.Vertices(*object), &fileNormals = copies.Normals(*object),
                            &fileTexCoords = copies.TexCoords(*object);
    const TSamePoints samePoints(vertices);
    // Made once for the object: built again for each group, they then cost what its corners do.
    TVRMLCornerLists byPoint, byFirstPoint;
    for (int k = 0; k < groups.Count(); ++k) {
      auto* g = dynamic_cast<TFGVertexNormalTexIndexList*>(groups.FaceGroupAt(k));
      if (!g) continue;
      const int line = groupLines_[g];
      const TIntegerList& vertexIndices = g->VertexIndices();
      const int corners = vertexIndices.Count() / 3 * 3;
      const int offset = allPositions.Count();
      TAffineVectorList groupPositions, groupNormals, groupTexCoords;
      TAffineVectorList& positions = copies.made ? object->Vertices() : single ? allPositions : groupPositions;
      TAffineVectorList& normals = copies.made ? object->Normals() : single ? allNormals : groupNormals;
      TAffineVectorList& texCoords = copies.made ? object->TexCoords() : single ? allTexCoords : groupTexCoords;
      Gather(vertices, vertexIndices, corners, positions, line, "coordinate");
      byPoint.Build(vertexIndices.List(), corners, vertices.Count());
      if (hasNormals) {
        Gather(fileNormals, g->NormalIndices().Count() ? g->NormalIndices() : vertexIndices, corners, normals, line, "normal");
      } else {
        GrowForOverwrite(normals, corners);
        CreasedNormals(vertices, vertexIndices.List(), corners, byPoint, creaseAngle_, normals.List());
      }
      if (hasTexCoords)
        Gather(fileTexCoords, g->TexCoordIndices().Count() ? g->TexCoordIndices() : vertexIndices, corners, texCoords, line,
               "texture coordinate");
      std::unique_ptr<TIntegerList> welded =
          WeldCorners(samePoints, vertexIndices, positions, normals, hasTexCoords ? &texCoords : nullptr, byPoint, byFirstPoint);
      CompactWelded(*welded, positions, normals, hasTexCoords ? &texCoords : nullptr);
      if (offset > 0)
        for (int i = 0; i < welded->Count(); ++i) (*welded)[i] += offset;
      auto* rebuilt = new TFGVertexIndexList();
      rebuilt->SetMode(g->Mode());
      rebuilt->SetMaterialName(g->MaterialName());
      rebuilt->VertexIndices().SetCountForOverwrite(welded->Count());
      std::copy(welded->List(), welded->List() + welded->Count(), rebuilt->VertexIndices().List());
      rebuilt->SetOwner(&groups);
      groups.WriteItem(k, rebuilt);
      g->SetOwner(nullptr);
      groupLines_.erase(g);
      delete g;
      if (!single) {
        Append(allPositions, positions);
        Append(allNormals, normals);
        Append(allTexCoords, texCoords);
      }
    }
    if (allPositions.Count()) Replace(object->Vertices(), allPositions);
    if (allNormals.Count()) Replace(object->Normals(), allNormals);
    if (allTexCoords.Count()) Replace(object->TexCoords(), allTexCoords);
  }

  // Copies of a mesh object's points, normals and texture coordinates, when `make`, to read them
  // from while the object's lists are emptied and filled with the corners (a refused file's mesh
  // objects are dropped whole).
  struct TReadCopies {
    TReadCopies(TMeshObject& object, bool make) : made(make) {
      if (!made) return;
      for (auto [copy, list] : {std::pair{&vertices, &object.Vertices()}, std::pair{&normals, &object.Normals()},
                                std::pair{&texCoords, &object.TexCoords()}}) {
        Append(*copy, *list);
        list->SetCount(0);
      }
    }
    const TAffineVectorList& Vertices(TMeshObject& o) const { return made ? vertices : o.Vertices(); }
    const TAffineVectorList& Normals(TMeshObject& o) const { return made ? normals : o.Normals(); }
    const TAffineVectorList& TexCoords(TMeshObject& o) const { return made ? texCoords : o.TexCoords(); }

    const bool made;
    TAffineVectorList vertices, normals, texCoords;
  };

  // The first point equal to each point of a mesh object, where one equals an earlier point.
  struct TSamePoints {
    explicit TSamePoints(const TAffineVectorList& points) : first(BuildWeldedIndices(points, nullptr, nullptr)) {
      for (int i = 0; i < first->Count() && !any; ++i) any = (*first)[i] != i;
    }
    std::unique_ptr<TIntegerList> first;
    bool any = false;
  };

  // The corners welded as BuildWeldedIndices welds them. Equal corners share a position, so they
  // are looked for among the corners of the same point, or of equal points where there are any.
  static std::unique_ptr<TIntegerList> WeldCorners(const TSamePoints& samePoints, const TIntegerList& vertexIndices,
                                                   const TAffineVectorList& positions, const TAffineVectorList& normals,
                                                   const TAffineVectorList* texCoords, const TVRMLCornerLists& byPoint,
                                                   TVRMLCornerLists& byFirstPoint) {
    const int corners = positions.Count();
    if (samePoints.any) {
      std::vector<int> keys(static_cast<size_t>(corners));
      for (int c = 0; c < corners; ++c) keys[size_t(c)] = (*samePoints.first)[vertexIndices[c]];
      byFirstPoint.Build(keys.data(), corners, samePoints.first->Count());
    }
    auto welded = std::make_unique<TIntegerList>();
    welded->SetCountForOverwrite(corners);
    if (WeldCornersByLists(positions, normals, texCoords, samePoints.any ? byFirstPoint : byPoint, welded->List())) return welded;
    return BuildWeldedIndices(positions, &normals, texCoords);
  }

  // Keeps the corners the welding kept, in order, and points every corner at its kept corner's new
  // place. Welding points each corner at the first corner equal to it, so the kept ones point at
  // themselves and any other's comes before it: one pass does it all.
  static void CompactWelded(TIntegerList& welded, TAffineVectorList& positions, TAffineVectorList& normals,
                            TAffineVectorList* texCoords) {
    int* index = welded.List();
    TAffineVector3f *position = positions.List(), *normal = normals.List(), *texCoord = texCoords ? texCoords->List() : nullptr;
    int kept = 0;
    for (int i = 0; i < welded.Count(); ++i) {
      if (index[i] != i) {
        index[i] = index[index[i]];
        continue;
      }
      position[kept] = position[i], normal[kept] = normal[i];
      if (texCoord) texCoord[kept] = texCoord[i];
      index[i] = kept++;
    }
    for (TAffineVectorList* list : {&positions, &normals, texCoords})
      if (list) list->SetCount(kept);
  }

  // Room for `n` more items at the list's end, which the caller fills: an empty list is not cleared first.
  static void GrowForOverwrite(TAffineVectorList& list, int n) {
    if (list.Count() == 0) list.SetCountForOverwrite(n);
    else list.SetCount(list.Count() + n);
  }

  // The list's items dropped for a copy of `from`'s, its room not cleared first as an assignment clears it.
  static void Replace(TAffineVectorList& list, const TAffineVectorList& from) {
    list.SetCount(0);
    Append(list, from);
  }

  static void Append(TAffineVectorList& to, const TAffineVectorList& from) {
    const int at = to.Count();
    GrowForOverwrite(to, from.Count());
    std::copy(from.List(), from.List() + from.Count(), to.List() + at);
  }

  // source[indices[c]] for the first `corners` corners; the index list must cover them all.
  static void Gather(const TAffineVectorList& source, const TIntegerList& indices, int corners, TAffineVectorList& out, int line,
                     const char* what) {
    if (indices.Count() < corners)
      FailVRML(line, Format("%d %s indices for %d corners", indices.Count(), what, corners));
    GrowForOverwrite(out, corners);
    // The lists' places and the count held in registers: the stores could otherwise change them.
    const TAffineVector3f* const from = source.List();
    TAffineVector3f* const to = out.List();
    const int* const index = indices.List();
    const unsigned count = unsigned(source.Count());
    for (int c = 0; c < corners; ++c) {
      if (unsigned(index[c]) >= count)  // a negative index too
        FailVRML(line, Format("%s index %d is beyond the %d given", what, index[c], source.Count()));
      to[c] = from[index[c]];
    }
  }

  TGLBaseMesh& mesh_;
  TMatrix matrix_ = IdentityHmgMatrix;
  float creaseAngle_ = 0.5f;
  TMeshObject* object_ = nullptr;
  TGLLibMaterial* material_ = nullptr;
  int untitled_ = 0;
  std::unordered_map<const TFaceGroup*, int> groupLines_;  // the line of each face set, for messages
};

}  // namespace

void TGLVRMLVectorFile::LoadDataFromStream(TStream& stream) {
  TStreamBytes bytes(stream);
  const std::string_view text(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
  bytes.Finish(bytes.Size());
  model_text::RefuseUtf16Text(text);
  // A header of another VRML version would be taken for a comment; its nodes are not these.
  if (text.starts_with("#VRML") && !text.starts_with("#VRML V1.0"))
    throw EReadError(Format("VRML: only VRML 1.0 files are read; the file begins \"%s\"",
                            std::string(text.substr(0, std::min(text.find_first_of("\r\n"), size_t(40)))).c_str()));
  TVRMLParser parser;
  parser.ParseText(text);
  TVRMLConverter(*Owner()).Convert(parser.Root());
}

}  // namespace kv

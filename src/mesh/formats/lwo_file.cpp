// Converting an LWO2 chunk tree into mesh objects and library materials.
#include "mesh/formats/lwo_file.h"

#include <cmath>
#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/material/lib_material.h"
#include "core/material/material_library.h"
#include "core/material/texture.h"
#include "core/material/texture_image.h"
#include "core/persist/byte_reader.h"
#include "mesh/base_mesh.h"
#include "mesh/face_group.h"
#include "mesh/formats/lwo_chunks.h"
#include "mesh/formats/skeleton_building.h"
#include "mesh/polygon_triangulation.h"
#include "platform/text_utils.h"

namespace kv {

KV_CLASS_IMPL(TGLLWOVectorFile, TVectorFile)

namespace {

TVector4f Color(const TAffineVector3f& c, float scale, float alpha) { return {c.x * scale, c.y * scale, c.z * scale, alpha}; }

// The file's bare name: what follows its last slash or backslash.
std::string ClipFileName(const std::string& name) {
  const size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

class TLWOConverter {
public:
  TLWOConverter(TGLLWOVectorFile& file, const TLWObjectFile& lwo) : file_(file), mesh_(*file.Owner()), lwo_(lwo) {}

  void Convert() {
    for (const auto& chunk : lwo_.Chunks)
      if (auto* surface = ChunkAs<TLWSurf>(chunk.get())) ConvertSurface(*surface);
    for (const auto& chunk : lwo_.Chunks)
      if (auto* layer = ChunkAs<TLWLayr>(chunk.get())) ConvertLayer(*layer);
  }

private:
  // The sub-chunks a material is made from, found in one walk over the surface and its sources.
  enum TSurfaceField { kTRAN, kCOLR, kDIFF, kLUMI, kSPEC, kGLOS, kSIDE, kREFL, kRFOP, kRIMG, kFieldCount };
  static constexpr TLWID4 kFieldIDs[kFieldCount] = {LWID("TRAN"), LWID("COLR"), LWID("DIFF"), LWID("LUMI"), LWID("SPEC"),
                                                   LWID("GLOS"), LWID("SIDE"), LWID("REFL"), LWID("RFOP"), LWID("RIMG")};
  using TSurfaceFields = std::array<const TLWChunk*, kFieldCount>;

  void ConvertSurface(const TLWSurf& surface) {
    TGLMaterialLibrary* library = mesh_.MaterialLibrary();
    if (!library || library->Materials()->FindByName(surface.SurfaceName)) return;
    TSurfaceFields fields;
    surface.FindSubchunks(kFieldIDs, fields);
    TGLLibMaterial* libMaterial = library->Materials()->NewMaterial(surface.SurfaceName);
    TGLMaterial& material = *libMaterial->Material();
    TGLFaceProperties& front = *material.FrontProperties();
    const float transparency = LWChunkFloat(fields[kTRAN]);
    if (transparency != 0) material.SetBlendingMode(bmTransparency);
    const TAffineVector3f color = LWChunkVector(fields[kCOLR]);
    front.Ambient()->SetColorVector({0, 0, 0, 1});
    // The alpha is the transparency as written.
    front.Diffuse()->SetColorVector(Color(color, LWChunkFloat(fields[kDIFF]), transparency));
    front.Emission()->SetColorVector(Color(color, LWChunkFloat(fields[kLUMI]), 1));
    front.Specular()->SetColorVector(Color(color, LWChunkFloat(fields[kSPEC]), 1));
    const double shininess = std::round(std::pow(2.0, 7.0 * double(LWChunkFloat(fields[kGLOS]))));
    front.SetShininess(std::isfinite(shininess) ? int(uint8_t(int64_t(std::fmin(std::fmax(shininess, 0.0), 1e9)))) : 0);
    if (LWChunkWord(fields[kSIDE]) & 2) {  // double-sided: the back looks like the front
      material.SetBackProperties(&front);
      material.SetFaceCulling(fcNoCull);
    }
    ApplyReflectionImage(fields, *libMaterial);
  }

  void ApplyReflectionImage(const TSurfaceFields& fields, TGLLibMaterial& libMaterial) {
    const float reflection = LWChunkFloat(fields[kREFL]);
    if (!(reflection > 0) || LWChunkWord(fields[kRFOP]) <= 1) return;
    const TLWClip* clip = lwo_.ClipByIndex(LWChunkVX(fields[kRIMG]));
    const TLWChunk* still = clip ? clip->SubchunkData(LWID("STIL")) : nullptr;
    if (!still) return;
    const char* text = reinterpret_cast<const char*>(still->Data.data());
    const std::string name(text, strnlen(text, still->Data.size()));
    // The name as written from the model's folder, else the bare file name beside the model.
    std::optional<std::string> path = ModelTextureFile(file_, name);
    if (!path) path = ModelTextureFile(file_, ClipFileName(name));
    if (!path) return;
    TGLTexture& texture = *libMaterial.Material()->Texture();
    try {
      texture.Image()->LoadFromFile(*path);
    } catch (const ETexture&) {
      if (!mesh_.IgnoreMissingTextures()) throw;
      return;
    }
    texture.SetDisabled(false);
    texture.SetMappingMode(tmmCubeMapReflection);
    texture.SetTextureMode(reflection >= 100 ? tmDecal : tmBlend);
    libMaterial.SetTexture2Name("REFL_" + ClipFileName(*path));
  }

  // The polygons of one SURF tag of a POLS chunk, which become one face group.
  struct TTagGroup {
    const TLWPols* Polygons;
    int Tag;
    std::span<const int> Members;
    int Corners;
  };

  // The most triangle corners a polygon gives: two corners make a degenerate triangle, n >= 3 make
  // n - 2 triangles unless the polygon has none (then it is dropped), one corner none.
  static int TriangleCorners(int vertexCount) { return vertexCount >= 3 ? 3 * (vertexCount - 2) : vertexCount == 2 ? 3 : 0; }

  void ConvertLayer(const TLWLayr& layer) {
    auto* object = new TMeshObject(&mesh_.MeshObjects());
    object->SetName(layer.LayerName);
    object->SetMode(moFaceGroups);
    const TLWPnts* points = layer.FirstItem<TLWPnts>();
    if (!points) throw EReadError(Format("LWO: layer \"%s\" has no points", layer.LayerName.c_str()));
    const int count = int(points->Points.size());
    object->TexCoords().AppendZeroed(count);
    object->Vertices().SetCountForOverwrite(count);
    std::copy(points->Points.begin(), points->Points.end(), object->Vertices().List());
    for (const auto& item : points->Items)
      if (auto* map = ChunkAs<TLWVMap>(item.get()); map && map->MapType == LWID("TXUV"))
        for (size_t e = 0; e < map->PointIndices.size(); ++e) {
          const float* values = map->Values.data() + e * size_t(map->Dimension);
          object->TexCoords().WriteItem(map->PointIndices[e], {values[0], map->Dimension > 1 ? values[1] : 0.0f, 0});
        }
    // The groups are known before any is filled: the layer's normals (one per corner) and each
    // group's index lists are sized once and written in place.
    groupings_.clear();
    // Only FACE polygons are drawn: subdivision patches (PTCH), curves, metaballs and bones are not,
    // and are counted as skipped so that a model of them does not load as nothing without a word.
    for (const auto& item : layer.Items)
      if (auto* polygons = ChunkAs<TLWPols>(item.get()); polygons && polygons->PolsType != LWID("FACE"))
        mesh_.LoadOmissions().skippedRecords += polygons->PolyCount();
    for (const auto& item : layer.Items)
      if (auto* polygons = ChunkAs<TLWPols>(item.get()); polygons && polygons->PolsType == LWID("FACE"))
        for (const auto& polygonItem : polygons->Items)
          if (auto* tags = ChunkAs<TLWPTag>(polygonItem.get()); tags && tags->TagType == LWID("SURF"))
            groupings_.emplace_back(polygons, tags->PolygonsByTag());
    groups_.clear();
    int corners = 0;
    for (const auto& [polygons, grouping] : groupings_)
      for (int g = 0; g < grouping.Count(); ++g) {
        int groupCorners = 0;
        for (int p : grouping.Polygons(g)) groupCorners += TriangleCorners(polygons->VertexCount(p));
        corners += groupCorners;
        groups_.push_back({polygons, grouping.Tags[size_t(g)], grouping.Polygons(g), groupCorners});
      }
    object->Normals().SetCountForOverwrite(corners);
    TAffineVector3f* normal = object->Normals().List();
    const TAffineVector3f* positions = points->Points.data();
    int normalIndex = 0;
    for (const TTagGroup& tagGroup : groups_) {
      auto* group = new TFGVertexNormalTexIndexList(&object->FaceGroups());
      group->SetMode(fgTriangles);
      const TLWSurf* surface = lwo_.SurfaceByTag(tagGroup.Tag);
      group->SetMaterialName(surface ? surface->SurfaceName : std::string());
      for (TIntegerList* list : {&group->VertexIndices(), &group->NormalIndices(), &group->TexCoordIndices()})
        list->SetCountForOverwrite(tagGroup.Corners);
      int* vertexIndex = group->VertexIndices().List();
      int* const firstVertexIndex = vertexIndex;
      // The polygons' lists through plain pointers: stores through the lists' members would make
      // every member be read again.
      const int *vertices = tagGroup.Polygons->Vertices.data(), *starts = tagGroup.Polygons->PolyStarts.data();
      const TAffineVector3f* cornerNormals = tagGroup.Polygons->CornerNormals.data();
      for (int p : tagGroup.Members) {
        const int start = starts[p], n = starts[p + 1] - start;
        auto corner = [&](int k) {
          *vertexIndex++ = vertices[start + k];
          *normal++ = cornerNormals[start + k];
        };
        const int* v = vertices + start;
        if (n == 3) {
          corner(0), corner(1), corner(2);
        } else if (n == 4 && QuadFanFits(positions[v[0]], positions[v[1]], positions[v[2]], positions[v[3]])) {
          corner(0), corner(1), corner(2), corner(0), corner(2), corner(3);
        } else if (n == 2) {
          corner(0), corner(1), corner(0);
        } else if (n >= 4 && triangulator_.SplitIndexed({positions, points->Points.size()}, {v, size_t(n)}) != TPolygonSplit::None) {
          for (int k : triangulator_.Triangles()) corner(k);
        } else {
          ++mesh_.LoadOmissions().droppedPolygons;
        }
      }
      // Dropped polygons leave the lists shorter than they were sized. A corner's vertex is its
      // texture coordinate too; its normal is its own, the next of the layer's.
      const int groupCorners = int(vertexIndex - firstVertexIndex);
      for (TIntegerList* list : {&group->VertexIndices(), &group->NormalIndices(), &group->TexCoordIndices()})
        list->SetCount(groupCorners);
      std::iota(group->NormalIndices().List(), group->NormalIndices().List() + groupCorners, normalIndex);
      normalIndex += groupCorners;
      std::copy(group->VertexIndices().List(), vertexIndex, group->TexCoordIndices().List());
    }
    object->Normals().SetCount(normalIndex);
  }

  TGLLWOVectorFile& file_;
  TGLBaseMesh& mesh_;
  const TLWObjectFile& lwo_;
  // The layer being converted: its tag chunks' groupings and the face groups they make, kept from
  // layer to layer so that their room is taken once.
  std::vector<std::pair<const TLWPols*, TLWTagGroups>> groupings_;
  std::vector<TTagGroup> groups_;
  TPolygonTriangulator triangulator_;
};

}  // namespace

void TGLLWOVectorFile::LoadDataFromStream(TStream& stream) {
  TStreamBytes bytes(stream);  // viewed by the raw chunks: it outlives them
  TLWObjectFile lwo;
  lwo.ReadObject(bytes.Data(), bytes.Size());
  bytes.Finish(bytes.Size());
  TLWOConverter(*this, lwo).Convert();
}

}  // namespace kv

// OCT files: parsing, then the mesh object, its fan face groups and the light-map materials.
#include "mesh/formats/oct_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "core/image/graphics.h"
#include "core/material/material_library.h"
#include "core/material/texture.h"
#include "core/persist/byte_reader.h"
#include "mesh/base_mesh.h"
#include "mesh/formats/binary_fields.h"
#include "platform/text_utils.h"

namespace kv {

KV_REGISTER_CLASS(TGLOCTVectorFile, TVectorFile)

namespace {

constexpr size_t kOctHeaderSize = 20, kVertexSize = 28, kFaceSize = 32, kTextureSize = 68, kLightSize = 28;

[[noreturn]] void FailOCT(const std::string& message) { FailModelData("OCT", message); }


// A count from the header, checked to be non-negative and its records within the bytes left.
void CheckCount(int32_t count, size_t recordSize, const TByteReader& r, const char* what) {
  if (count < 0) FailOCT(Format("negative %s count %d", what, count));
  if (uint64_t(count) * recordSize > r.Left())
    FailOCT(Format("%d %s records need %llu bytes, the file has %llu left", count, what,
                   (unsigned long long)(uint64_t(count) * recordSize), (unsigned long long)r.Left()));
}

// Light map n as a top-first bitmap: the file's rows run bottom first, and each pixel's three
// bytes go to the bitmap's blue, green and red as they are.
void LightmapBitmap(const TOCTFile& file, int n, TBitmap& bitmap) {
  constexpr size_t kRowSize = 3 * kOCTLightmapSize;
  const uint8_t* rows = file.LightmapPixels(n);
  for (int r = 0; r < kOCTLightmapSize; ++r)
    std::memcpy(bitmap.ScanLine(kOCTLightmapSize - 1 - r), rows + size_t(r) * kRowSize, kRowSize);
}

// Every face's run of vertices within the vertex records. Each face owns its run (its corners
// carry its own light-map coordinates), so all of them together hold at most as many corners as
// there are vertices: runs reaching over each other again and again would make index lists far
// larger than the file.
void CheckFaces(const TOCTFile& file) {
  int64_t corners = 0;
  for (int i = 0; i < file.FaceCount; ++i) {
    const TOCTFace& face = file.Faces[size_t(i)];
    if (face.FirstVertex < 0 || face.VertexCount < 0 || int64_t(face.FirstVertex) + face.VertexCount > file.VertexCount)
      FailOCT(Format("face %d: %d vertices from vertex %d, the file has %d", i, face.VertexCount, face.FirstVertex,
                     file.VertexCount));
    corners += face.VertexCount;
  }
  if (corners > file.VertexCount)
    FailOCT(Format("the faces have %lld corners, more than the %d vertices", (long long)corners, file.VertexCount));
}

}  // namespace

void TOCTFile::LoadFromStream(TStream& stream) {
  *this = TOCTFile();
  Bytes.resize(size_t(std::max<int64_t>(stream.Size() - stream.Position(), 0)));
  Bytes.resize(size_t(std::max<int64_t>(stream.Read(Bytes.data(), int64_t(Bytes.size())), 0)));
  TByteReader r(Bytes.data(), Bytes.size(), FailOCT);
  r.Need(kOctHeaderSize);
  VertexCount = r.I32(), FaceCount = r.I32(), TextureCount = r.I32(), LightmapCount = r.I32(), LightCount = r.I32();
  CheckCount(VertexCount, kVertexSize, r, "vertex");
  Vertices.resize(size_t(VertexCount));
  for (TOCTVertex& v : Vertices) {
    v.TexU = ReadFloat(r), v.TexV = ReadFloat(r), v.LightmapU = ReadFloat(r), v.LightmapV = ReadFloat(r);
    v.Position = {ReadFloat(r), ReadFloat(r), ReadFloat(r)};
  }
  CheckCount(FaceCount, kFaceSize, r, "face");
  Faces.resize(size_t(FaceCount));
  for (TOCTFace& f : Faces) {
    f.FirstVertex = r.I32(), f.VertexCount = r.I32();
    r.Skip(4);
    f.LightmapId = r.I32();
    r.Skip(16);
  }
  CheckCount(TextureCount, kTextureSize, r, "texture");
  r.Skip(size_t(TextureCount) * kTextureSize);
  CheckCount(LightmapCount, kOCTLightmapRecordSize, r, "light map");
  LightmapOffset = r.Position();
  r.Skip(size_t(LightmapCount) * kOCTLightmapRecordSize);
  CheckCount(LightCount, kLightSize, r, "light");
}

void TGLOCTVectorFile::LoadDataFromStream(TStream& stream) {
  TOCTFile file;
  file.LoadFromStream(stream);
  auto* object = new TMeshObject(&Owner()->MeshObjects());
  object->SetMode(moFaceGroups);

  // Light maps go after what the library holds already, and the faces count from there.
  TGLMaterialLibrary* library = Owner()->LightmapLibrary();
  const int firstLightmap = library ? library->Materials()->Count() : 0;
  if (library) {
    TBitmap bitmap(kOCTLightmapSize, kOCTLightmapSize, TPixelFormat::pf24bit);
    for (int n = 0; n < file.LightmapCount; ++n) {
      LightmapBitmap(file, n, bitmap);
      TGLTexture* texture = library->NewTextureMaterialFromGraphic(std::to_string(n), &bitmap)->Material()->Texture();
      texture->SetMinFilter(miLinear);
      texture->SetTextureWrap(twNone);
      texture->SetTextureFormat(tfRGB);
    }
  }

  const int vertexCount = file.VertexCount;
  object->Vertices().SetCapacity(vertexCount);
  object->TexCoords().SetCapacity(vertexCount);
  object->LightmapTexCoords().SetCapacity(vertexCount);
  for (const TOCTVertex& v : file.Vertices) {
    object->Vertices().AppendVector(v.Position);
    object->TexCoords().AppendXYZ(v.TexU, v.TexV, 0);
    object->LightmapTexCoords().AppendST(v.LightmapU, v.LightmapV);
  }

  CheckFaces(file);
  for (int i = 0; i < file.FaceCount; ++i) {
    const TOCTFace& face = file.Faces[size_t(i)];
    auto* group = new TFGVertexIndexList(&object->FaceGroups());
    group->SetMode(fgTriangleFan);
    group->VertexIndices().SetCapacity(face.VertexCount);
    for (int k = 0; k < face.VertexCount; ++k) group->AddIndex(face.FirstVertex + k);
    if (library && face.LightmapId >= 0 && face.LightmapId < file.LightmapCount)
      group->SetLightmapIndex(firstLightmap + face.LightmapId);
  }
}

}  // namespace kv

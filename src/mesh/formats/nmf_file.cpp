// NMF files: the chunked layout, the reader and the writer.
#include "mesh/formats/nmf_file.h"

#include <cstring>
#include <memory>
#include <string>

#include "core/persist/byte_reader.h"
#include "mesh/base_mesh.h"
#include "mesh/formats/binary_fields.h"
#include "mesh/formats/face_normal.h"
#include "platform/text_utils.h"

namespace kv {

// Converts between NMF bytes and mesh objects in two steps, with a flat vector of triangle records
// in the middle. TFileNMF moves the records to and from the stream as raw memory, while
// TGLNMFVectorFile spreads them into a new mesh object or gathers them from the owner's objects.
// Corners are not shared: each triangle brings three of its own.
KV_REGISTER_CLASS(TGLNMFVectorFile, TVectorFile)

namespace {

constexpr size_t kNmfTriangleSize = 96;
// Three corners of 12 + 12 + 8 bytes make 96; padding or a new field would shift every record
// after the first.
static_assert(sizeof(TNMFTriangle) == kNmfTriangleSize, "records are copied as they are stored");

[[noreturn]] void FailNMF(const std::string& message) { FailModelData("NMF", message); }

}  // namespace

void TFileNMF::LoadFromStream(TStream& stream) {
  Triangles.clear();
  TStreamBytes bytes(stream);
  TByteReader r(bytes.Data(), bytes.Size(), FailNMF);
  // Take(8) consumes the tag together with the size after it, which is not looked at.
  if (r.Left() < 8 || std::memcmp(r.Take(8), "NMF ", 4) != 0) FailNMF("the file does not begin with \"NMF \"");
  // Chunk headers follow one another until "TRIS"; another chunk's content is not skipped.
  for (;;) {
    // Each pass uses up 8 bytes, so the search ends. "TRIS" is recognised only at offsets that are
    // multiples of 8.
    if (r.Left() < 8) FailNMF("no \"TRIS\" chunk");
    if (std::memcmp(r.Take(8), "TRIS", 4) == 0) break;
  }
  const int32_t count = r.I32();
  if (count < 0) FailNMF(Format("negative triangle count %d", count));
  // Done in 64 bits so the product cannot wrap, and before the resize so that a false count
  // allocates nothing.
  if (uint64_t(count) * kNmfTriangleSize > r.Left())
    FailNMF(Format("%d triangles need %llu bytes, the file has %llu left", count,
                   (unsigned long long)(uint64_t(count) * kNmfTriangleSize), (unsigned long long)r.Left()));
  Triangles.resize(size_t(count));
  const uint8_t* records = r.Take(size_t(count) * kNmfTriangleSize);
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (count) std::memcpy(Triangles.data(), records, size_t(count) * kNmfTriangleSize);
  bytes.Finish(r.Position());
}

// The head takes 20 bytes: two tags, two sizes and the count. Two triangles give 212 bytes with
// size fields 208 and 200.
void TFileNMF::SaveToStream(TStream& stream) const {
  const uint32_t n = uint32_t(Triangles.size());
  std::string out(20 + size_t(n) * kNmfTriangleSize, '\0');
  const uint32_t fileSize = uint32_t(kNmfTriangleSize) * n + 16, chunkSize = uint32_t(kNmfTriangleSize) * n + 8;
  std::memcpy(out.data(), "NMF ", 4);
  std::memcpy(out.data() + 4, &fileSize, 4);
  std::memcpy(out.data() + 8, "TRIS", 4);
  std::memcpy(out.data() + 12, &chunkSize, 4);
  std::memcpy(out.data() + 16, &n, 4);
  if (n) std::memcpy(out.data() + 20, Triangles.data(), size_t(n) * kNmfTriangleSize);
  stream.WriteBuffer(out.data(), int64_t(out.size()));
}

// The file is read completely before the mesh object is created, so a malformed one raises without
// leaving a partly filled object. The three lists grow in step: corner k of triangle t is entry 3
// * t + k in each.
void TGLNMFVectorFile::LoadDataFromStream(TStream& stream) {
  TFileNMF file;
  file.LoadFromStream(stream);
  auto* object = new TMeshObject(&Owner()->MeshObjects());
  object->SetMode(moTriangles);
  const int corners = 3 * int(file.Triangles.size());
  for (TAffineVectorList* list : {&object->Vertices(), &object->Normals(), &object->TexCoords()})
    list->SetCapacity(corners);
  for (const TNMFTriangle& t : file.Triangles) {
    for (int k = 0; k < 3; ++k) {
      object->Vertices().AppendVector(t.Positions[k]);
      object->Normals().AppendVector(t.Normals[k]);
      object->TexCoords().AppendXYZ(t.TexCoords[k].s, t.TexCoords[k].t, 0);
    }
  }
}

void TGLNMFVectorFile::SaveDataToStream(TStream& stream) {
  TFileNMF file;
  const TMeshObjectList& objects = Owner()->MeshObjects();
  for (int i = 0; i < objects.Count(); ++i) {
    TAffineVectorList texCoords, normals;
    const std::unique_ptr<TAffineVectorList> positions = objects[i]->CollectTriangles(&texCoords, &normals);
    const int count = positions->Count() / 3;
    // Normals and texture coordinates are used only if there is one for each position; otherwise
    // the object counts as having none.
    const bool hasNormals = normals.Count() == positions->Count();
    const bool hasTexCoords = texCoords.Count() == positions->Count();
    for (int t = 0; t < count; ++t) {
      // The new record starts zeroed, which supplies the (0, 0) texture coordinates. The reference
      // holds only until the next emplace_back.
      TNMFTriangle& record = file.Triangles.emplace_back();
      const TAffineVector3f* p = positions->List() + 3 * t;
      const TAffineVector3f faceNormal = hasNormals ? TAffineVector3f{} : FaceNormalOrZero(p[0], p[1], p[2]);
      for (int k = 0; k < 3; ++k) {
        record.Positions[k] = p[k];
        record.Normals[k] = hasNormals ? normals[3 * t + k] : faceNormal;
        if (hasTexCoords) record.TexCoords[k] = {texCoords[3 * t + k].x, texCoords[3 * t + k].y};
      }
    }
  }
  file.SaveToStream(stream);
}

}  // namespace kv
